// kelvo: the player's command line.
#include <malloc.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "platform/Errors.h"
#include "platform/TerminalText.h"
#include "resources/Boot.h"

namespace {

// Printed whole on standard output by --help, and after each usage error on standard error by
// Usage. The one-line usages that main prints for about, export-web, card and the file commands
// repeat parts of it, so a changed syntax must be changed in both places.
constexpr const char* kUsage =
    "Usage: kelvo [options] [play options] [PAGE.cmml | FILE.kelvo]\n"
    "       kelvo [options] debug [play options] [PAGE.cmml | FILE.kelvo]\n"
    "       kelvo [options] eval FILE.kelvo\n"
    "       kelvo [options] dump FILE.kelvo\n"
    "       kelvo [options] check PAGE.cmml | FILE.kelvo\n"
    "       kelvo tokens FILE.kelvo\n"
    "       kelvo [options] render SONG.svo OUT.wav [--seconds S] [--tones FILE] [--play]\n"
    "       kelvo card FILE [KEY VALUE]\n"
    "       kelvo [options] about [PAGE.cmml | PROJECT.kelvoprj]\n"
    "       kelvo [options] export-web [PAGE.cmml | PROJECT.kelvoprj] OUT_DIR\n"
    "       kelvo --help | --version\n"
    "\n"
    "Playing:\n"
    "  (no page)           open Usr/default.kelvoprj and play its main page (in a\n"
    "                      window without one: a page chosen in the file dialog)\n"
    "  PAGE.cmml           play the page, in the project of its folder (default.kelvoprj,\n"
    "                      created when missing); a missing page is created empty.\n"
    "                      Exit status 0, 2 when the page does not load or compile\n"
    "  FILE.kelvo          run the class as the one game object of an empty page, in a\n"
    "                      window (exit status 0, 2 when it does not compile)\n"
    "  --headless          no window, simulated clock: each pass is one 17 ms step\n"
    "  --frames N          stop after N passes (default 60 with --headless)\n"
    "  --screenshot F.png  after the last pass, write the presented frame as a PNG\n"
    "  --input FILE        scripted input: FRAME key down|up VK,\n"
    "                      FRAME mouse move|down|up X Y [left|right],\n"
    "                      FRAME touch FILE, FRAME copy FROM FILE (docs/graphics.md)\n"
    "  --watch, --no-watch reload on save: when a class source, the page or a picture of\n"
    "                      the game is saved, the page starts again with it (on with a\n"
    "                      window, off with --headless unless asked)\n"
    "  --check             list the warnings of kelvo check in the log once each page\n"
    "                      has started (always with a window, where the console shows\n"
    "                      them)\n"
    "  --log FILE|-        write log lines (LogLine, print) as UTF-8 to FILE or stdout\n"
    "  --wav FILE          write every sample played (music and effects) to a WAV file\n"
    "  --gif FILE          record the game area as a GIF animation: the passes from\n"
    "                      --gif-from N (default 1), --gif-frames M of them (default:\n"
    "                      to the end of the run)\n"
    "  --design            open the page in design mode\n"
    "  --scale N           window scaling, nearest neighbour (1 to 8)\n"
    "  --fullscreen        full screen (also Alt+Enter)\n"
    "  --verbose           the log and the console also show each source compiled and\n"
    "                      each file summed\n"
    "  --profile FILE      time the phases of the run and write the analyzer's table\n"
    "                      to FILE when it ends (tab-separated, one line per slot)\n"
    "  In the window: F1 help, F3 pause, Alt+Enter full screen; Alt+F, Alt+O and Alt+H\n"
    "  open the menus. Without a display a window run ends with exit status 2\n"
    "\n"
    "Commands:\n"
    "  debug [play options] PAGE\n"
    "                      play headless and take debugger commands from standard\n"
    "                      input, one a line: frames N, step, continue, until $ADDR,\n"
    "                      stop, list, stack, dump CLASS [FUNCTION], gc, files,\n"
    "                      profile, quit (see docs/debugging.md)\n"
    "  eval FILE.kelvo     boot the kernel and run the file as a snippet (without extends\n"
    "                      it extends classes.lang.Object); standard output carries the\n"
    "                      lines print() writes. Exit status 0, 1 when it does not\n"
    "                      compile, 2 when it ended with a run-time error\n"
    "  dump FILE.kelvo     compile a class and print the code listing of its main code\n"
    "                      and of each of its own functions\n"
    "  check PAGE.cmml | FILE.kelvo\n"
    "                      compile the page's classes (or the class) without running\n"
    "                      them and print warnings, one FILE:LINE:COLUMN: warning: TEXT\n"
    "                      a line. Exit status 0 when clean, 1 with warnings, 2 when\n"
    "                      something does not compile\n"
    "  tokens FILE.kelvo   print the tokens of a class source, one per line:\n"
    "                      the token's definition name, a tab, its text\n"
    "  render SONG.svo OUT.wav [--seconds S] [--tones FILE]\n"
    "                      render a song (10 seconds unless S is given) to an 8-bit mono\n"
    "                      44100 Hz WAV file, with the tone file FILE (default: tones.wdt\n"
    "                      in the program directory). Exit status 1 when the song or the\n"
    "                      tone file does not load. --play also plays the song through\n"
    "                      the sound card for S seconds\n"
    "  A source file may hold at most 64 MiB and must be a regular file.\n"
    "  card FILE           create the memory card FILE when it does not exist and list\n"
    "                      its entries, one KEY, a tab and VALUE per line (a backslash,\n"
    "                      tab and line ends in them written \\\\, \\t, \\n, \\r)\n"
    "  card FILE KEY VALUE store VALUE under KEY in the memory card FILE\n"
    "  about [PAGE.cmml | PROJECT.kelvoprj]\n"
    "                      print what the About window shows of the project (of the\n"
    "                      page's folder; without an argument Usr/default.kelvoprj), one\n"
    "                      \"LABEL: VALUE\" a line, then the kernel's ID and the version\n"
    "  export-web [PAGE.cmml | PROJECT.kelvoprj] OUT_DIR\n"
    "                      write a folder that plays the game in a browser: index.html,\n"
    "                      the web player (built by scripts/build-web.sh) and the game's\n"
    "                      files packed (docs/sharing.md); prints the page's size\n"
    "\n"
    "Options:\n"
    "  --root DIR          the program directory, holding kernel/ (default: the\n"
    "                      directory of the kelvo program when it holds kernel/, else\n"
    "                      ../share/kelvo from it, as installed)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n";

// The commands that take one source file.
struct TFileCommand {
  // Matched exactly against the command word, and also used by Guarded as the prefix of the
  // command's error message.
  std::string_view name;
  const char* operand;  // what the usage line names
  // Called only after main has checked that exactly one operand follows the command word.
  int (*run)(const kelvo::cli::TOptions& options, const char* path);
};
// main walks this table only after render, about, export-web and card have been tried, so a name
// added here must not be one of those.
constexpr TFileCommand kFileCommands[] = {{"eval", "FILE.kelvo", kelvo::cli::RunEval},
                                          {"dump", "FILE.kelvo", kelvo::cli::RunDump},
                                          {"check", "PAGE.cmml | FILE.kelvo", kelvo::cli::RunCheck},
                                          {"tokens", "FILE.kelvo", kelvo::cli::RunTokens}};

// Runs a command. An error that escapes it ends the program with "kelvo COMMAND: " and the
// error's text, and exit status 2, never with an abort: above all an allocation the system
// could not satisfy ("Out of memory"), which may happen anywhere (a script that builds ever
// larger strings, a source too big to parse).
template <class Run>
int Guarded(std::string_view command, Run run) {
  // A status that run returns, 1 and 2 included, passes through unchanged; only an escaping
  // exception gives the 2 below.
  try {
    return run();
  } catch (...) {
    // An empty command, used for playing, gives the plain "kelvo: " prefix.
    kelvo::WriteTerminalMessage(
        command.empty() ? std::string("kelvo: ") : "kelvo " + std::string(command) + ": ",
        kelvo::CaughtErrorText());
  }
  // Pushes out whatever the command had already buffered on standard output before the status is
  // returned.
  std::fflush(stdout);
  return 2;
}

// Only the text is lowered, so suffix must be written in lower case: "Game.CMML" matches ".cmml"
// but would never match ".CMML". A text shorter than the suffix never matches.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t k = 0; k < suffix.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + k])) !=
        suffix[k])
      return false;
  return true;
}

// The problem comes first, then a blank line and the whole usage text, all on standard error; it
// always answers 2, the status of a command line error.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "kelvo: %s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

// Reads the global and play options up to the first word that is not an option, then dispatches on
// that word. The named commands check their own argument counts, the one-file commands come from
// kFileCommands, and any other word must be a page or class source to play. Every command runs
// inside Guarded.
int main(int argc, char** argv) {
  // A reader that goes away (`kelvo eval X | head -1`) must not kill the player: writes to it
  // fail with EPIPE instead, and each command treats that as the end of its output.
  std::signal(SIGPIPE, SIG_IGN);
  // Scripts make and drop objects, strings and arrays all the time: the heap keeps some room
  // instead of handing freed memory back to the system and faulting it in again.
  mallopt(M_TOP_PAD, 16 << 20);
  // M_TOP_PAD asks for 16 MiB more each time the heap grows, and M_TRIM_THRESHOLD keeps up to 32
  // MiB free at its top before it is returned to the system.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  // Both are filled by the option loop; options is passed to every command but card, and play is
  // used only when playing.
  kelvo::cli::TOptions options;
  kelvo::cli::TPlayOptions play;
  // An option's value, or the usage error when it is missing.
  auto value = [&](int& at, const char*& out) {
    // The option is the last argument, so it has no value.
    if (at + 1 >= argc) return false;
    // Advances at past the value, so the loop's ++i then lands on the next argument.
    out = argv[++at];
    return true;
  };
  // Accepts only a whole base-10 number of 0 or more: "12" gives 12, while "", "12x", "-1" and a
  // value beyond long long are refused. As strtoll allows, leading spaces and a plus sign pass.
  auto number = [](const char* text, int64_t& out) {
    char* end = nullptr;
    // Cleared because strtoll sets errno only on overflow (ERANGE), which must not be mistaken for
    // an older error.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || v < 0) return false;
    out = v;
    return true;
  };
  // Kept after the loop: it indexes the first word that is not an option, or equals argc when
  // there is none.
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    // --help and --version end the program at once, so the arguments after them are never checked.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("Kelvo System ver %s\n", kelvo::kVersionText);
      return 0;
    }
    if (arg == "--root") {
      if (i + 1 >= argc) return Usage("--root needs a directory");
      options.Root = argv[++i];
      continue;
    }
    // Scratch for the options below that take a value.
    const char* v = nullptr;
    int64_t n = 0;
    if (arg == "--headless") {
      play.Headless = true;
      continue;
    }
    if (arg == "--design") {
      play.Design = true;
      continue;
    }
    if (arg == "--verbose") {
      play.Verbose = true;
      continue;
    }
    if (arg == "--fullscreen") {
      play.Fullscreen = true;
      continue;
    }
    // Watch has three states: negative when not given, 1 and 0. RunPlay turns the negative state
    // into on with a window and off headless, so --no-watch is needed to turn watching off in a
    // window.
    if (arg == "--watch") {
      play.Watch = 1;
      continue;
    }
    if (arg == "--no-watch") {
      play.Watch = 0;
      continue;
    }
    // RunPlay turns Check on for every window run anyway, so the flag changes only headless runs.
    if (arg == "--check") {
      play.Check = true;
      continue;
    }
    if (arg == "--frames") {
      // Any count of 0 or more is accepted here, with no upper bound.
      if (!value(i, v) || !number(v, n)) return Usage("--frames needs a count");
      play.Frames = n;
      continue;
    }
    if (arg == "--scale") {
      // "--scale 0" and "--scale 9" are both usage errors.
      if (!value(i, v) || !number(v, n) || n < 1 || n > 8) return Usage("--scale needs 1 to 8");
      play.Scale = static_cast<int>(n);
      continue;
    }
    if (arg == "--screenshot") {
      if (!value(i, v)) return Usage("--screenshot needs a file");
      play.Screenshot = v;
      continue;
    }
    if (arg == "--input") {
      if (!value(i, v)) return Usage("--input needs a file");
      play.Input = v;
      continue;
    }
    if (arg == "--log") {
      // "-" is kept as given; RunPlay takes it to mean standard output.
      if (!value(i, v)) return Usage("--log needs a file or -");
      play.Log = v;
      continue;
    }
    if (arg == "--gif") {
      if (!value(i, v)) return Usage("--gif needs a file");
      play.Gif = v;
      continue;
    }
    if (arg == "--gif-from") {
      // Passes are counted from 1, so 0 is refused.
      if (!value(i, v) || !number(v, n) || n < 1)
        return Usage("--gif-from needs a pass (1 or more)");
      play.GifFrom = n;
      continue;
    }
    if (arg == "--gif-frames") {
      if (!value(i, v) || !number(v, n) || n < 1)
        return Usage("--gif-frames needs a count (1 or more)");
      play.GifFrames = n;
      continue;
    }
    if (arg == "--profile") {
      if (!value(i, v)) return Usage("--profile needs a file");
      play.Profile = v;
      continue;
    }
    // Recognized only once: it turns on headless play, and the loop goes on so that play options
    // may follow. A second "debug" ends the loop as the command word and then fails the page check
    // below.
    if (arg == "debug" && !play.Debug) {  // the play options may follow
      play.Debug = true;
      play.Headless = true;
      continue;
    }
    if (arg == "--wav") {
      if (!value(i, v)) return Usage("--wav needs a file");
      play.Wav = v;
      continue;
    }
    // Any word of two or more characters that starts with '-' is unknown here; a lone "-" ends the
    // loop as the command word and is later refused as an unknown command.
    if (arg.size() > 1 && arg[0] == '-') return Usage("unknown option '" + std::string(arg) + "'");
    break;
  }
  // No command: play the default project's main page.
  if (i >= argc) return Guarded("", [&] { return kelvo::cli::RunPlay(options, play, nullptr); });
  const std::string_view command = argv[i];
  // Decided by the suffix alone, case-insensitively: "Game.KELVO" counts as a page, while a page
  // file named just "render" would be taken as the command.
  const bool isPage = EndsWithNoCase(command, ".kelvo") || EndsWithNoCase(command, ".cmml");
  // debug combines only with a page, so "kelvo debug render ..." fails here before render is
  // tried.
  if (play.Debug && !isPage) return Usage("debug plays a page: PAGE.cmml or FILE.kelvo");
  // Gets every argument after the word without checking them; RunRender reads its own options and
  // operands.
  if (command == "render")
    return Guarded(command,
                   [&] { return kelvo::cli::RunRender(options, argc - i - 1, argv + i + 1); });
  if (command == "about") {
    // argc - i counts the command word itself, so 1 means no operand and 2 means one.
    if (argc - i > 2) {
      std::fputs("Usage: kelvo about [PAGE.cmml | PROJECT.kelvoprj]\n", stderr);
      return 2;
    }
    return Guarded(command, [&] {
      return kelvo::cli::RunAbout(options, argc - i == 2 ? argv[i + 1] : nullptr);
    });
  }
  if (command == "export-web") {
    if (argc - i != 2 && argc - i != 3) {
      std::fputs("Usage: kelvo export-web [PAGE.cmml | PROJECT.kelvoprj] OUT_DIR\n", stderr);
      return 2;
    }
    // With three words the middle one names the page or project; OUT_DIR is always the last
    // argument.
    const bool named = argc - i == 3;
    return Guarded(command, [&] {
      return kelvo::cli::RunExportWeb(options, named ? argv[i + 1] : nullptr, argv[argc - 1]);
    });
  }
  if (command == "card") {
    // Either FILE alone, to list, or FILE KEY VALUE, to store. Card gets no options, so --root has
    // no effect on it.
    if (argc - i != 2 && argc - i != 4) {
      std::fputs("Usage: kelvo card FILE [KEY VALUE]\n", stderr);
      return 2;
    }
    const bool set = argc - i == 4;
    return Guarded(command, [&] {
      return kelvo::cli::RunCard(argv[i + 1], set ? argv[i + 2] : nullptr,
                                 set ? argv[i + 3] : nullptr);
    });
  }
  // A word that matches no entry falls through to the page case below.
  for (const TFileCommand& c : kFileCommands) {
    if (command != c.name) continue;
    if (argc - i != 2) {
      // argv[i] equals c.name here, so the usage line names the command as it was typed.
      std::fprintf(stderr, "Usage: kelvo %s %s\n", argv[i], c.operand);
      return 2;
    }
    return Guarded(c.name, [&] { return c.run(options, argv[i + 1]); });
  }
  // Anything else is a page to play: a page file, or a class source.
  if (!isPage) return Usage("unknown command '" + std::string(command) + "'");
  // Playing takes exactly one page, so anything after it is refused: "kelvo game.cmml --headless"
  // is a usage error, and the option must come before the page.
  if (argc - i != 1) return Usage("one page to play");
  // The page is passed as typed; RunPlay resolves it against the current directory.
  return Guarded("", [&] { return kelvo::cli::RunPlay(options, play, argv[i]); });
}
