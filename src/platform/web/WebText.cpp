#include "platform/web/WebText.h"

#include <emscripten.h>

#include <cstdlib>

// Both answer a buffer of malloc (freed by the caller) and its length in *length.
// clang-format off
EM_JS(char*, kelvo_sjis_to_utf8, (const char* bytes, int count, int* length), {
  var text = new TextDecoder('shift_jis').decode(HEAPU8.subarray(bytes, bytes + count));
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  HEAP32[length >> 2] = size - 1;
  return out;
});
// clang-format on
// clang-format off
EM_JS(char*, kelvo_utf8_to_sjis, (const char* bytes, int count, int* length), {
  var table = Module.kelvoSjisTable;
  if (!table) {
    // Every double-byte code decoded once; a character with two codes takes the one Windows
    // writes (the IBM extensions of 0xFA-0xFC before their NEC copies in 0xED-0xEE).
    table = Module.kelvoSjisTable = new Map();
    var decoder = new TextDecoder('shift_jis');
    var leads = [];
    for (var b = 0x81; b <= 0x9F; b++) leads.push(b);
    for (var b = 0xE0; b <= 0xEC; b++) leads.push(b);
    for (var b = 0xFA; b <= 0xFC; b++) leads.push(b);
    for (var b = 0xED; b <= 0xF9; b++) leads.push(b);
    leads.forEach(function (lead) {
      for (var trail = 0x40; trail <= 0xFC; trail++) {
        if (trail === 0x7F) continue;
        var c = decoder.decode(new Uint8Array([lead, trail]));
        if (c.length === 1 && c !== '\ufffd' && !table.has(c)) table.set(c, [lead, trail]);
      }
    });
    for (var k = 0xA1; k <= 0xDF; k++) table.set(String.fromCharCode(0xFF61 + k - 0xA1), [k]);
  }
  var text = UTF8ToString(bytes, count);
  var out = [];
  for (var i = 0; i < text.length; i++) {
    var c = text.charCodeAt(i);
    if (c < 0x80) { out.push(c); continue; }
    if (c >= 0xD800 && c <= 0xDBFF) { i++; out.push(0x3F); continue; }  // no CP932 outside the BMP
    var code = table.get(text[i]);
    if (code) out.push.apply(out, code); else out.push(0x3F);
  }
  var buffer = _malloc(out.length + 1);
  HEAPU8.set(out, buffer);
  HEAP32[length >> 2] = out.length;
  return buffer;
});
// clang-format on

namespace kelvo {
namespace {

template <typename Convert>
std::string Converted(std::string_view in, Convert convert) {
  int length = 0;
  char* out = convert(in.data(), static_cast<int>(in.size()), &length);
  std::string text(out, static_cast<size_t>(length));
  std::free(out);
  return text;
}

}  // namespace

std::string WebSjisToUtf8(std::string_view sjis) { return Converted(sjis, kelvo_sjis_to_utf8); }
std::string WebUtf8ToSjis(std::string_view utf8) { return Converted(utf8, kelvo_utf8_to_sjis); }

}  // namespace kelvo
