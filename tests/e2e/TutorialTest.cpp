// docs/tutorial.md, followed as a newcomer would: its file blocks must be the files kept in
// docs/tutorial/, and its commands, run in order in an empty folder with the built player and
// tools, must make a game that plays headless as the text says (the hero walks, the star is
// clicked, the result page opens, the score is on the memory card).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "e2e/RunKelvo.h"
#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(KELVO_SOURCE_DIR) / "docs";
constexpr const char* kGameFolder = "mygame/";

// One fenced block of the tutorial: a file it shows (named by the line "File `mygame/NAME`:"
// before it), shell commands (```sh), or other text such as the log it promises.
struct TBlock {
  std::string file;  // "" when the block is not a file
  std::string language;
  std::string text;
};

std::vector<TBlock> ReadBlocks(const std::string& markdown) {
  std::vector<TBlock> blocks;
  std::istringstream in(markdown);
  std::string line, pendingFile;
  const std::string filePrefix = std::string("File `") + kGameFolder;
  while (std::getline(in, line)) {
    if (line.rfind(filePrefix, 0) == 0 && line.size() > filePrefix.size() + 2 &&
        line.compare(line.size() - 2, 2, "`:") == 0) {
      pendingFile = line.substr(filePrefix.size(), line.size() - 2 - filePrefix.size());
      continue;
    }
    if (line.rfind("```", 0) != 0) continue;
    TBlock block{pendingFile, line.substr(3), ""};
    pendingFile.clear();
    while (std::getline(in, line) && line != "```") block.text += line + "\n";
    blocks.push_back(block);
  }
  return blocks;
}

// The command of a ```sh line with the built programs in place of build/kelvo and build/tools/.
std::string WithBuiltPrograms(std::string command) {
  const fs::path bin = fs::path(KELVO_EXE).parent_path();
  auto replace = [&](const std::string& from, const std::string& to) {
    for (size_t at = command.find(from); at != std::string::npos;
         at = command.find(from, at + to.size()))
      command.replace(at, from.size(), to);
  };
  replace("build/tools/", "'" + (bin / "tools").string() + "'/");
  replace("build/kelvo ", "'" + std::string(KELVO_EXE) + "' ");
  return command;
}

// A play command that needs a window; the headless run at the end stands for it.
bool OpensAWindow(const std::string& command) {
  return command.rfind("build/kelvo ", 0) == 0 && command.find(".cmml") != std::string::npos &&
         command.find("--headless") == std::string::npos;
}

uint32_t PixelAt(const fs::path& png, int32_t x, int32_t y) {
  std::unique_ptr<TSurface> frame = LoadImageFile(FromPosixPath(png.string()));
  return frame ? frame->Pixel(x, y) : 0xDEADBEEF;
}

class Tutorial : public ::testing::Test {
 protected:
  Tutorial() : blocks(ReadBlocks(ReadWholeFile((kDocs / "tutorial.md").string()))) {}

  // Runs one shell command in the scratch folder; answers its exit status, keeps its output.
  int Run(const std::string& command, std::string* out) {
    const std::string outPath = dir.HostPath("command.out");
    const std::string errPath = dir.HostPath("command.err");
    const int status = std::system(("cd '" + dir.host + "' && " + WithBuiltPrograms(command) +
                                    " >'" + outPath + "' 2>'" + errPath + "'")
                                       .c_str());
    *out = ReadWholeFile(outPath);
    lastErr = ReadWholeFile(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Follows the tutorial from the top: each file it shows copied from docs/tutorial/ where it
  // shows it, commands run where it gives them. Answers the output of each command.
  std::map<std::string, std::string> FollowTheSteps() {
    std::map<std::string, std::string> outputs;
    for (const TBlock& block : blocks) {
      if (!block.file.empty()) {
        fs::copy_file(kDocs / "tutorial" / block.file, game() / block.file,
                      fs::copy_options::overwrite_existing);
      } else if (block.language == "sh") {
        std::istringstream lines(block.text);
        std::string line;
        while (std::getline(lines, line)) {
          const std::string command = line.substr(0, line.find("  #"));
          if (command.empty() || OpensAWindow(command)) continue;
          std::string out;
          EXPECT_EQ(Run(command, &out), 0) << command << "\n" << lastErr;
          outputs[command] = out;
        }
      }
    }
    return outputs;
  }
  fs::path game() const { return fs::path(dir.host) / kGameFolder; }
  // An input script of the test's own, as a path for the command line.
  std::string Input(const std::string& name, const std::string& events) const {
    dir.Write(name, events);
    return dir.HostPath(name);
  }

  std::vector<TBlock> blocks;
  ScratchDir dir;
  std::string lastErr;
};

TEST_F(Tutorial, EveryFileItShowsIsTheFileKeptBesideIt) {
  std::map<std::string, int> shown;
  for (const TBlock& block : blocks) {
    if (block.file.empty()) continue;
    ++shown[block.file];
    EXPECT_EQ(block.text, ReadWholeFile((kDocs / "tutorial" / block.file).string())) << block.file;
  }
  for (const fs::directory_entry& kept : fs::directory_iterator(kDocs / "tutorial"))
    EXPECT_EQ(shown[kept.path().filename().string()], 1) << kept.path().filename();
  EXPECT_GE(shown.size(), 9u);
}

TEST_F(Tutorial, ItsStepsMakeAGameThatPlaysAsItSays) {
  const std::map<std::string, std::string> outputs = FollowTheSteps();

  // Step 1 made the project beside the page.
  EXPECT_TRUE(fs::exists(game() / "default.kelvoprj"));
  // The sheet maker listed the two patterns.
  const std::string sheet =
      outputs.at("build/tools/kelvo-sheetmaker mygame/sprites mygame/images/sheet.png");
  EXPECT_NE(sheet.find("a_hero"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("b_star"), std::string::npos) << sheet;

  // The headless run logs what the text promises, in that order.
  std::string log;
  for (const auto& [command, out] : outputs)
    if (command.find("--headless --frames 70") != std::string::npos) log = out;
  ASSERT_FALSE(log.empty());
  const auto promised = std::find_if(blocks.begin(), blocks.end(), [](const TBlock& b) {
    return b.file.empty() && b.language.empty() && b.text.find("result ") != std::string::npos;
  });
  ASSERT_NE(promised, blocks.end());
  std::istringstream lines(promised->text);
  std::string line;
  size_t from = 0;
  while (std::getline(lines, line)) {
    if (line == "…") continue;
    const size_t at = log.find("\n" + line + "\n", from == 0 ? 0 : from - 1);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    from = at + line.size() + 1;
  }
  EXPECT_NE(log.find("\nLoading Page result.cmml\n"), std::string::npos) << log;

  // The card holds the score; the screenshot is the result page's panel, not the play page.
  const TKelvoRun card = RunKelvo({"card", (game() / "save.dat").string()});
  ASSERT_EQ(card.exitCode, 0) << card.err;
  EXPECT_NE(card.out.find("best\t946\n"), std::string::npos) << card.out;
  EXPECT_NE(card.out.find("last\t946\n"), std::string::npos) << card.out;
  EXPECT_EQ(PixelAt(fs::path(dir.host) / "shot.png", 190, 150), 8404992u);

  // A second, slower game keeps the best score and records the last one. A click on the
  // result page plays again, and a click on an empty spot of the new play page does nothing.
  const TKelvoRun slower = RunKelvo(
      {"--headless", "--frames", "115", "--input",
       Input("slower.input",
             "2 key down 39\n50 key up 39\n75 mouse down 300 200 left\n75 mouse up 300 200 left\n"
             "90 mouse down 10 10 left\n90 mouse up 10 10 left\n"
             "105 mouse down 10 10 left\n105 mouse up 10 10 left\n"),
       "--log", "-", (game() / "play.cmml").string()});
  ASSERT_EQ(slower.exitCode, 0) << slower.err;
  EXPECT_NE(slower.out.find("\nresult 926, best 946\n"), std::string::npos) << slower.out;
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = slower.out.find(what); at != std::string::npos;
         at = slower.out.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("\nLoading Page play.cmml\n"), 2u) << slower.out;
  EXPECT_EQ(count("\nLoading Page result.cmml\n"), 1u) << slower.out;
}

TEST_F(Tutorial, TheHeroWalksWithTheKeysAndTheStarWantsItClose) {
  FollowTheSteps();
  const std::string play = (game() / "play.cmml").string();
  constexpr uint32_t kHeroBlue = 0xFF6030;  // its colour 3060FF as the frame holds it

  // Not moved: the hero stands at (100, 200), and a click on the far star does nothing.
  const fs::path still = fs::path(dir.host) / "still.png";
  TKelvoRun run =
      RunKelvo({"--headless", "--frames", "10", "--screenshot", still.string(), "--input",
                Input("still.input", "5 mouse down 300 200 left\n"), "--log", "-", play});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\ntoo far\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("mygame\\result.cmml"), std::string::npos) << run.out;
  EXPECT_EQ(PixelAt(still, 100, 200), kHeroBlue);

  // Thirty passes of the down arrow: four pixels a pass.
  const fs::path moved = fs::path(dir.host) / "moved.png";
  run = RunKelvo({"--headless", "--frames", "40", "--screenshot", moved.string(), "--input",
                  Input("down.input", "2 key down 40\n32 key up 40\n"), play});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(PixelAt(moved, 100, 200), 0u);
  EXPECT_EQ(PixelAt(moved, 100, 320), kHeroBlue);

  // In design mode the placed hero stands where the page puts it, its code not running.
  const fs::path design = fs::path(dir.host) / "design.png";
  run =
      RunKelvo({"--headless", "--design", "--frames", "2", "--screenshot", design.string(), play});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(PixelAt(design, 100, 200), kHeroBlue);
}

// The sound of the game comes from the files the tutorial makes: without one of them the
// recorded output of the same game is another.
TEST_F(Tutorial, TheCatchSoundsAndTheTunePlays) {
  FollowTheSteps();
  auto record = [&](const std::string& wav) {
    const TKelvoRun run =
        RunKelvo({"--headless", "--frames", "70", "--input", (game() / "play.input").string(),
                  "--wav", dir.HostPath(wav), (game() / "play.cmml").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadWholeFile(dir.HostPath(wav));
  };
  const std::string whole = record("whole.wav");
  ASSERT_GT(whole.size(), 44u);
  for (const char* made : {"ding.wav", "tune.svo"}) {
    SCOPED_TRACE(made);
    fs::rename(game() / made, fs::path(dir.host) / made);
    const std::string without = record("without.wav");
    EXPECT_NE(without, whole);
    fs::rename(fs::path(dir.host) / made, game() / made);
  }
}

}  // namespace
}  // namespace kelvo::testing
