// kelvo: the player's command line.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "platform/ShiftJis.h"

namespace {

constexpr const char* kUsage =
    "Usage: kelvo [options] eval FILE.kelvo\n"
    "       kelvo [options] dump FILE.kelvo\n"
    "       kelvo tokens FILE.kelvo\n"
    "       kelvo [options] render SONG.svo OUT.wav [--seconds S] [--tones FILE] [--play]\n"
    "       kelvo card FILE [KEY VALUE]\n"
    "       kelvo --help | --version\n"
    "\n"
    "Commands:\n"
    "  eval FILE.kelvo     boot the kernel and run the file as a snippet; standard output\n"
    "                      carries the lines print() writes. Exit status 0, 1 when it\n"
    "                      does not compile, 2 when it ended with a run-time error\n"
    "  dump FILE.kelvo     compile a class and print the code listing of its main code\n"
    "                      and of each of its own functions\n"
    "  tokens FILE.kelvo   print the tokens of a class source, one per line:\n"
    "                      the token's definition name, a tab, its text\n"
    "  render SONG.svo OUT.wav [--seconds S] [--tones FILE]\n"
    "                      render a song (10 seconds unless S is given) to an 8-bit mono\n"
    "                      44100 Hz WAV file, with the tone file FILE (default: tones.wdt\n"
    "                      in the program directory). Exit status 1 when the song or the\n"
    "                      tone file does not load. --play also plays the song through\n"
    "                      the sound card for S seconds\n"
    "  A source file may hold at most 64 MiB.\n"
    "  card FILE           create the memory card FILE when it does not exist and list\n"
    "                      its entries, one KEY, a tab and VALUE per line\n"
    "  card FILE KEY VALUE store VALUE under KEY in the memory card FILE\n"
    "\n"
    "Options:\n"
    "  --root DIR          the program directory, holding kernel/ (default: the\n"
    "                      directory of the kelvo program)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n";

// The commands that take one source file.
struct TFileCommand {
  std::string_view name;
  int (*run)(const kelvo::cli::TOptions& options, const char* path);
};
constexpr TFileCommand kFileCommands[] = {{"eval", kelvo::cli::RunEval},
                                          {"dump", kelvo::cli::RunDump},
                                          {"tokens", kelvo::cli::RunTokens}};

// Runs the command. An error that escapes it ends the program with a message and exit
// status 2, never with an abort: above all an allocation the system could not satisfy, which
// may happen anywhere (a script that builds ever larger strings, a source too big to parse).
int RunCommand(const TFileCommand& c, const kelvo::cli::TOptions& options, const char* path) {
  try {
    return c.run(options, path);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "kelvo %s: out of memory\n", c.name.data());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvo %s: %s\n", c.name.data(), kelvo::SjisToUtf8(e.what()).c_str());
  }
  std::fflush(stdout);
  return 2;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "kelvo: %s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Scripts make and drop objects, strings and arrays all the time: the heap keeps some room
  // instead of handing freed memory back to the system and faulting it in again.
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  kelvo::cli::TOptions options;
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("Kelvo System ver %s\n", kelvo::cli::kVersionText);
      return 0;
    }
    if (arg == "--root") {
      if (i + 1 >= argc) return Usage("--root needs a directory");
      options.Root = argv[++i];
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') return Usage("unknown option '" + std::string(arg) + "'");
    break;
  }
  if (i >= argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string_view command = argv[i];
  if (command == "render") return kelvo::cli::RunRender(options, argc - i - 1, argv + i + 1);
  if (command == "card") {
    if (argc - i != 2 && argc - i != 4) {
      std::fputs("Usage: kelvo card FILE [KEY VALUE]\n", stderr);
      return 2;
    }
    const bool set = argc - i == 4;
    return kelvo::cli::RunCard(argv[i + 1], set ? argv[i + 2] : nullptr, set ? argv[i + 3] : nullptr);
  }
  for (const TFileCommand& c : kFileCommands) {
    if (command != c.name) continue;
    if (argc - i != 2) {
      std::fprintf(stderr, "Usage: kelvo %s FILE.kelvo\n", argv[i]);
      return 2;
    }
    return RunCommand(c, options, argv[i + 1]);
  }
  return Usage("unknown command '" + std::string(command) + "'");
}
