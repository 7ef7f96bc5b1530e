// Game folders that try the player's scale: pages with very many placed objects or pages,
// huge names and values, placements that fail, games that only ever make garbage, and sound
// effects played every pass. Each runs through the built player; memory cases compare the
// peak of a short and a ten times longer run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/RunKelvo.h"
#include "sound/SoundTestSupport.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// A page file: the classes (name and source file) and the generator lines.
std::string PageText(const std::vector<std::string>& classes, const std::string& generators) {
  std::string page =
      "<resourcelist name=\"usr\">\r\n <resourcelist name=\"patterns\">\r\n"
      " </resourcelist>\r\n <resourcelist name=\"classes\">\r\n";
  for (const std::string& c : classes)
    page += "  <class name=\"" + c + "\" src=\"" + c + ".kelvo\"/>\r\n";
  return page + " </resourcelist>\r\n <resourcelist name=\"gen\">\r\n" + generators +
         " </resourcelist>\r\n</resourcelist>\r\n";
}

std::string Generator(const std::string& cls, const std::string& name,
                      const std::string& attrs = {}) {
  return "  <generator className=\"" + cls + "\" name=\"" + name + "\"" + attrs + "/>\r\n";
}

// The peak memory (resident, in KiB) of a headless play run of the page for the passes, and
// its exit status. In the sanitizer build freed memory waits in a quarantine that grows to
// 256 MiB by design; it is kept small here, so that the peak tells what the player holds.
struct TPeak {
  int exitCode = -1;
  long kib = 0;
};
TPeak PeakOfPlay(const std::string& page, int passes) {
  const std::string frames = std::to_string(passes);
  std::vector<const char*> argv{KELVO_EXE,      "--headless", "--frames",
                                frames.c_str(), page.c_str(), nullptr};
  std::string asan = "quarantine_size_mb=8";
  if (const char* set = std::getenv("ASAN_OPTIONS")) asan = std::string(set) + ":" + asan;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  TPeak peak;
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    peak.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    peak.kib = usage.ru_maxrss;
  }
  return peak;
}

// Memory stays flat: ten times the passes take no more than a quarter more at their peak.
void ExpectFlat(const std::string& page, int passes) {
  const TPeak shortRun = PeakOfPlay(page, passes);
  const TPeak longRun = PeakOfPlay(page, 10 * passes);
  EXPECT_EQ(shortRun.exitCode, 0);
  EXPECT_EQ(longRun.exitCode, 0);
  EXPECT_LT(longRun.kib, shortRun.kib + shortRun.kib / 4)
      << passes << " passes: " << shortRun.kib << " KiB, " << 10 * passes
      << " passes: " << longRun.kib << " KiB";
}

class HostileScale : public ::testing::Test {
 protected:
  // Writes a file of the game folder; answers its host path.
  std::string Game(const std::string& file, const std::string& content) const {
    dir.Write("game/" + file, content);
    return dir.HostPath("game/" + file);
  }
  TKelvoRun Play(const std::string& page, int frames, std::vector<std::string> more = {}) const {
    std::vector<std::string> args{"--headless", "--frames", std::to_string(frames)};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(page);
    return RunKelvo(args);
  }

  ScratchDir dir;
};

// ---- Sound ----

// Each effect used to mark the next render as the first, and a first render skips the time
// since the last one: an effect every pass left the recording almost empty.
TEST_F(HostileScale, EffectsPlayedEveryPassNeverSkipSynthesizedTime) {
  Game("hit.wav", WavBytes(1, 44100, 8, std::vector<uint8_t>(400, 200)));
  Game("Once.kelvo",
       "extends classes.game.Char;\nse = new SoundEffect(\"hit.wav\");\nse.play();\n"
       "while (1) update();\n");
  Game("Always.kelvo",
       "extends classes.game.Char;\nse = new SoundEffect(\"hit.wav\");\n"
       "while (1) { se.play(); update(); }\n");
  auto samples = [&](const std::string& cls) {
    const std::string page = Game(cls + ".cmml", PageText({cls}, Generator(cls, "$s")));
    const std::string wav = dir.HostPath(cls + ".wav");
    const TKelvoRun run = Play(page, 60, {"--wav", wav});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return static_cast<int64_t>(fs::file_size(wav)) - 44;
  };
  const int64_t once = samples("Once");
  EXPECT_GT(once, 59 * 17 * 44);  // the time of the passes after the first
  EXPECT_EQ(samples("Always"), once);
}

// ---- Memory that only grows ----

// Each placed object and its process hold each other once $chars lets them go: every page
// change used to leave them behind (11 objects reopening their page every pass reached 1 GB).
TEST_F(HostileScale, ChangingPagesLeavesNothingBehind) {
  Game("Mover.kelvo",
       "extends classes.game.Char;\n"
       "while (1) { x += 1; if (x > 3) { pg = new Page(); pg.open(\"loop.cmml\"); } "
       "update(); }\n");
  std::string gen;
  for (int i = 0; i < 11; ++i)
    gen +=
        Generator("Mover", "$m" + std::to_string(i), " inst_x=\"" + std::to_string(i % 3) + "\"");
  ExpectFlat(Game("loop.cmml", PageText({"Mover"}, gen)), 150);
}

// Objects that hold themselves (through a table) are garbage only a collection finds: the
// player collects by itself between passes, before they pile up.
TEST_F(HostileScale, CyclicGarbageIsCollected) {
  Game("Holder.kelvo",
       "extends classes.lang.Object;\n"
       "constructor init() { t = new HashTable(); t.put(\"me\", this); }\n");
  Game("Maker.kelvo",
       "extends classes.game.Char;\n"
       "while (1) { i = 0; while (i < 50) { h = new Holder(); i += 1; } update(); }\n");
  ExpectFlat(Game("cycles.cmml", PageText({"Holder", "Maker"}, Generator("Maker", "$m"))), 200);
}

// A page of a huge generator name or inst_ value costs a small multiple of its size: reading
// a name of megabytes as a global's name took 1.35 GB. Such a name or value is longer than the
// grammar reads, so the page fails as an initialiser that does not compile does.
TEST_F(HostileScale, HugeNamesAndValuesCostASmallMultipleOfTheirSize) {
  Game("Dot.kelvo", "extends classes.game.Char;\nwhile (1) update();\n");
  const TPeak small = PeakOfPlay(Game("small.cmml", PageText({"Dot"}, Generator("Dot", "$d"))), 3);
  EXPECT_EQ(small.exitCode, 0);
  const struct {
    std::string name, generator;
  } cases[] = {
      {"name", Generator("Dot", "$" + std::string(4 << 20, 'a'))},
      {"value", Generator("Dot", "$d", " inst_x=\"$" + std::string(8 << 20, 'b') + "\"")},
  };
  for (const auto& c : cases) {
    const std::string page = PageText({"Dot"}, c.generator);
    const TPeak huge = PeakOfPlay(Game(c.name + ".cmml", page), 3);
    EXPECT_EQ(huge.exitCode, 2) << c.name;
    EXPECT_LT(huge.kib - small.kib, 24 * static_cast<long>(page.size() / 1024))
        << c.name << ": " << small.kib << " KiB for a small page, " << huge.kib << " KiB";
  }
}

// ---- Placements ----

// Every placement happens, however many: 20,000 objects (each with an inst_ value) used to
// make more statements than the grammar repeats, and the page started with none of them.
TEST_F(HostileScale, TwentyThousandPlacementsAllHappen) {
  Game("Dot.kelvo",
       "extends classes.game.Char;\nfunction onGenerate() { $placed += 1; }\n"
       "$ran += 1;\nwhile (1) update();\n");
  Game("Count.kelvo",
       "extends classes.game.Char;\nupdate();\nupdate();\n"
       "print(\"placed \" + $placed + \" ran \" + $ran + \" x \" + $o19999.x);\n"
       "while (1) update();\n");
  std::string gen = Generator("Count", "$count");
  for (int i = 0; i < 20000; ++i)
    gen +=
        Generator("Dot", "$o" + std::to_string(i), " inst_x=\"" + std::to_string(i % 500) + "\"");
  // The kernel's loop over 20,000 objects takes several steps of the root process's budget:
  // the counter's third turn comes some frames later.
  const TKelvoRun run = Play(Game("big.cmml", PageText({"Dot", "Count"}, gen)), 40, {"--log", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\nplaced 20000 ran 20000 x 499\n"), std::string::npos)
      << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
}

// An error in one placement ends that placement only; a page whose placements do not compile
// fails the run (exit status 2), as a page that does not load does.
TEST_F(HostileScale, ABadPlacementEndsItselfAndPlacementsThatDoNotCompileFailTheRun) {
  Game("Broken.kelvo", "extends classes.game.Char;\nconstructor init() { var n; n.go(); }\n");
  Game("Fine.kelvo", "extends classes.game.Char;\nprint(\"fine \" + x);\nwhile (1) update();\n");
  const std::string gen = Generator("Broken", "$first") + Generator("Fine", "$a", " inst_x=\"1\"") +
                          Generator("Fine", "$b", " inst_x=\"2\"");
  TKelvoRun run = Play(Game("bad.cmml", PageText({"Broken", "Fine"}, gen)), 3, {"--log", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\nfine 1\nfine 2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Broken"), std::string::npos) << run.err;  // the error is told

  run = Play(Game("odd.cmml", PageText({"Fine"}, Generator("Fine", "$a", " inst_x=\"1 +* 2\""))), 3,
             {"--log", "-"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("init_"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("fine"), std::string::npos);
}

// ---- Lists ----

// A project file of 50,000 page entries (its pages are looked up, summed and replaced by the
// folder's pages) loads, and its page plays. How long it takes: bench/page_load_bench.
TEST_F(HostileScale, AProjectOfFiftyThousandPagesLoads) {
  std::string project = "<resourcelist name=\"project\">\r\n <resourcelist name=\"pages\">\r\n";
  for (int i = 0; i < 50000; ++i)
    project += "  <page name=\"$page_" + std::to_string(i) + "\" src=\"p" + std::to_string(i) +
               ".cmml\"/>\r\n";
  Game("default.kelvoprj", project + " </resourcelist>\r\n</resourcelist>\r\n");
  Game("Say.kelvo", "extends classes.game.Char;\nprint(\"page \" + $p);\nwhile (1) update();\n");
  const TKelvoRun run =
      Play(Game("main.cmml", PageText({"Say"}, Generator("Say", "$p"))), 2, {"--log", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\npage Say@"), std::string::npos) << run.out.substr(0, 2000);
}

}  // namespace
}  // namespace kelvo::testing
