// The page's side of the web player, before the program starts: the game's pack fetched, the
// browser's storage mounted, the sound, the canvas's size and the file writes that must be
// kept.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.preRun = Module.preRun || [];
Module.kelvoPack = Module.kelvoPack || 'game.kelvopack';
Module.kelvoState = 'loading';  // loading, running, failed

Module.preRun.push(function () {
  // The game's files: one pack fetched before main runs, unpacked by the program.
  addRunDependency('kelvo-pack');
  fetch(Module.kelvoPack).then(function (response) {
    if (!response.ok) throw new Error(Module.kelvoPack + ': ' + response.status);
    return response.arrayBuffer();
  }).then(function (buffer) {
    FS.writeFile('/game.kelvopack', new Uint8Array(buffer));
    removeRunDependency('kelvo-pack');
  }).catch(function (e) {
    console.error('kelvo: the game could not be loaded: ' + e);
    Module.kelvoState = 'failed';
  });

  // What the games write (memory cards, their files) lives in the browser's storage.
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  addRunDependency('kelvo-storage');
  FS.syncfs(true, function (error) {
    if (error) console.warn('kelvo: the browser keeps no saved files: ' + error);
    removeRunDependency('kelvo-storage');
  });
  // A file written there is saved soon after it is closed (once the writes of that moment,
  // a file replaced through a temporary one, are done); one save at a time, and a save that
  // failed is tried again.
  var saving = false, pending = null, tries = 0;
  Module.kelvoSaving = function () { return saving || pending !== null; };
  function save() {
    if (pending === null) pending = setTimeout(run, 200);
  }
  function run() {
    pending = null;
    if (saving) { save(); return; }
    saving = true;
    FS.syncfs(false, function (error) {
      saving = false;
      if (error && ++tries <= 3) { save(); return; }
      if (error) console.warn('kelvo: could not save to the browser: ' + error);
      else Module.kelvoSaves = (Module.kelvoSaves || 0) + 1;  // what the tests wait for
      tries = 0;
    });
  }
  // Writes are noted by path; closing a file written below /persist saves, and so does a
  // rename into it (a file replaced whole).
  var written = {};
  var write = FS.write, close = FS.close, rename = FS.rename;
  FS.write = function (stream) {
    if (stream.path && stream.path.indexOf('/persist/') === 0) written[stream.path] = true;
    return write.apply(FS, arguments);
  };
  FS.close = function (stream) {
    var result = close.apply(FS, arguments);
    if (stream.path && written[stream.path]) { delete written[stream.path]; save(); }
    return result;
  };
  FS.rename = function (from, to) {
    var result = rename.apply(FS, arguments);
    if (to.indexOf('/persist/') === 0) save();
    return result;
  };
});

// The sound: the synthesizer's ring of unsigned 8-bit samples at 44100 per second, resampled
// to the context's rate. The context starts on the first click or key.
Module.kelvoAudio = (function () {
  var context = null, node = null, ring = 0, length = 0;
  var position = 0, playing = false;
  function unlock() {
    if (context && context.state !== 'running') context.resume();
  }
  ['keydown', 'mousedown', 'touchstart'].forEach(function (name) {
    window.addEventListener(name, unlock, true);
  });
  return {
    start: function (ringPointer, ringLength) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) { console.log('kelvo: this browser has no WebAudio: no sound'); return false; }
      ring = ringPointer; length = ringLength; playing = false;
      if (!context) {
        context = new Context();
        node = context.createScriptProcessor(2048, 0, 1);
        node.onaudioprocess = function (event) {
          var out = event.outputBuffer.getChannelData(0);
          if (!playing) { out.fill(0); return; }
          var step = 44100 / context.sampleRate, heap = HEAPU8;
          for (var i = 0; i < out.length; i++) {
            out[i] = (heap[ring + (Math.floor(position) % length)] - 128) / 128;
            position += step;
          }
        };
        node.connect(context.destination);
      }
      return true;
    },
    stop: function () { playing = false; },
    running: function () { return !!context && context.state === 'running'; },
    begin: function (from) { position = from; playing = true; },
    played: function () { return Math.floor(position); }
  };
})();
