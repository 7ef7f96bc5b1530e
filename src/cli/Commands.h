#pragma once
// cli/ holds main() and the command-line modes; it may include every folder.
//
// The modes of the kelvo command line, one function each.
#include <cstdint>
#include <functional>
#include <string>

namespace kelvo {
class TKelvoSystem;
class TPlayer;
}  // namespace kelvo

namespace kelvo::cli {

// Options that come before the command.
struct TOptions {
  // The program directory as the user gave it (a POSIX path); empty: the executable's.
  std::string Root;
};

// Options of a play run.
struct TPlayOptions {
  bool Headless = false;
  int64_t Frames = -1;     // passes before the run stops; -1: 60 headless, else until closed
  std::string Screenshot;  // PNG file of the last presented frame
  std::string Input;       // scripted input (headless)
  std::string Log;         // log lines as UTF-8: a file, or "-" for standard output
  std::string Wav;         // WAV file of every sample the synthesizer renders
  bool Design = false;
  int Scale = 1;
  bool Fullscreen = false;
  int Watch = -1;      // reload on save: 1 on, 0 off, -1 on with a window, else off
  bool Check = false;  // a headless run lists the checker's warnings of each page too
  std::string Gif;     // GIF file of the passes GifFrom, GifFrom + 1, …
  int64_t GifFrom = 1;
  int64_t GifFrames = -1;  // how many passes it records; -1: to the end of the run
  std::string Profile;     // the analyzer's table, written when the run ends
  bool Debug = false;      // kelvo debug: headless, driven by debugger commands
  bool Verbose = false;    // the log and the console show the system's progress in detail
};

// kelvo [options] [PAGE]: boots, opens the default project and the page (PAGE, else the
// project's main page; `page` may be null) and plays it; a class source FILE.kelvo runs as the
// one game object of an empty page. 0, or 2 when the page could not be loaded or its classes
// did not compile.
int RunPlay(const TOptions& options, const TPlayOptions& play, const char* page);

// kelvo debug [play options] PAGE: after the start, reads debugger commands from standard
// input until quit or its end; `pass` runs one frame-loop pass and answers false once the game
// closed its window. 0, or 1 when the output could not be written.
int RunDebugSession(TKelvoSystem& system, TPlayer& player, const std::function<bool()>& pass);

// kelvo export-web [PAGE | PROJECT] OUT_DIR: writes the web player, its page and the game's
// pack (the kernel, the tones, the game's folder, a font) into OUT_DIR; `game` may be null for
// the default project. 0, or 2 when the web player is not built or a file cannot be written.
int RunExportWeb(const TOptions& options, const char* game, const char* outDir);

// kelvo tokens FILE: prints each token as its definition name, a tab and its text in UTF-8.
int RunTokens(const TOptions& options, const char* path);
// kelvo dump FILE: compiles the class and prints the listing of its main code and of each of
// its own functions, each under a header line. The kernel is booted when the program
// directory has one, so classes may extend kernel classes. 1 when it does not compile.
int RunDump(const TOptions& options, const char* path);
// kelvo eval FILE: boots the kernel and evaluates the file as a snippet; standard output
// carries exactly the lines print() wrote. 0, 1 when it does not compile (or the kernel does
// not boot), 2 when it ended with a run-time error.
int RunEval(const TOptions& options, const char* path);
// kelvo check PAGE.cmml | FILE.kelvo: compiles the page's classes (or the class source, which
// without extends extends classes.lang.Object, as under eval) without running anything, and
// prints the checker's warnings on standard output as "FILE:LINE:COLUMN: warning: TEXT";
// compile errors are reported on standard error as in a play run. 0 when clean, 1 with
// warnings, 2 when something does not compile or cannot be read.
int RunCheck(const TOptions& options, const char* path);
// kelvo render SONG.svo OUT.wav [--seconds S] [--tones FILE] (the arguments after "render"):
// renders the song to a WAV file on a fixed schedule (2205 samples a render, 20 renders a second).
// 1 when the song does not load (status 1 or 3) or the tone file cannot be read, 2 for bad
// arguments.
int RunRender(const TOptions& options, int argc, char** argv);

// kelvo about [PAGE.cmml | PROJECT.kelvoprj] (`path` may be null: the default project):
// boots the kernel, opens the project (that of the page's folder for a page) without writing
// anything, and prints the About window's fields as "LABEL: VALUE" lines, then
// "Kelvo-kernel-ID : N" and "Kelvo System ver 1.11". 1 when the file or the kernel is missing.
int RunAbout(const TOptions& options, const char* path);

// kelvo card FILE [KEY VALUE]: creates the memory card FILE when it does not exist; without a
// key lists its entries, one "KEY<tab>VALUE" line each in file order; with one stores VALUE
// under KEY. 0, or 1 with a message on standard error when the card is damaged or cannot be
// read or written.
int RunCard(const char* file, const char* key, const char* value);

}  // namespace kelvo::cli
