// The bundled shooter in Usr/: its pattern sheets carry the patterns its classes count on, and
// its logic (the high-score table on the memory card, hit boxes, enemies and scoring) works
// when its classes run in the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "e2e/RunKelvo.h"
#include "graphics/PatternSheets.h"
#include "resources/SGML.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kProgramDir = fs::path(KELVO_EXE).parent_path();

TEST(BundledGame, TheSheetsHoldThePatternsTheClassesNumber) {
  // The classes draw $pat_ships + 0 .. 5, $pat_fx + 0 .. 5 and $pat_digits + 0 .. 9.
  struct Sheet {
    const char* file;
    size_t count;
    int firstWidth, firstHeight;
  };
  for (const Sheet& s : {Sheet{"ships.png", 6, 26, 28}, Sheet{"effects.png", 6, 32, 32},
                         Sheet{"digits.png", 10, 10, 14}}) {
    SCOPED_TRACE(s.file);
    std::vector<std::string> log;
    TPatCache cache([](const std::string&) {}, [&log](const std::string& t) { log.push_back(t); });
    std::shared_ptr<TPatRects> sheet =
        cache.MakeAllSpPats((kProgramDir / "Usr" / "images" / s.file).string());
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(sheet->Elems.size(), s.count);
    EXPECT_EQ(sheet->Elems[0].Right - sheet->Elems[0].Left, s.firstWidth);
    EXPECT_EQ(sheet->Elems[0].Bottom - sheet->Elems[0].Top, s.firstHeight);
  }
}

const fs::path kUsr = fs::path(KELVO_SOURCE_DIR) / "Usr";

std::unique_ptr<TSGML> ReadMarkup(const fs::path& file) {
  const std::string text = ReadWholeFile(file.string());
  const char* cursor = text.c_str();
  return TSGML::readElement(cursor);
}

// The sub-list of `list` with that name; null when there is none.
const TSGML* SubList(const TSGML& list, const std::string& name) {
  if (!list.subItems) return nullptr;
  for (const auto& item : *list.subItems)
    if (item->tagName == "resourcelist" && item->getAttr("name") == name) return item.get();
  return nullptr;
}

fs::path UsrPath(std::string src) {
  for (char& c : src) c = c == '\\' ? '/' : c;
  return kUsr / src;
}

TEST(BundledGame, TheProjectAndItsPagesNameWhatExists) {
  const std::unique_ptr<TSGML> project = ReadMarkup(kUsr / "default.kelvoprj");
  ASSERT_TRUE(project);
  const TSGML* pages = SubList(*project, "pages");
  const TSGML* params = SubList(*project, "params");
  ASSERT_TRUE(pages && pages->subItems && params && params->subItems);
  std::map<std::string, std::string> param;
  for (const auto& p : *params->subItems) param[p->getAttr("name")] = p->getAttr("value");
  EXPECT_FALSE(param["title"].empty());
  EXPECT_FALSE(param["version"].empty());
  std::set<std::string> pageNames, pageFiles;
  for (const auto& page : *pages->subItems) {
    EXPECT_EQ(page->tagName, "page");
    pageNames.insert(page->getAttr("name"));
    pageFiles.insert(page->getAttr("src"));
  }
  EXPECT_TRUE(pageNames.count(param["mainPage"])) << param["mainPage"];

  for (const std::string& file : pageFiles) {
    SCOPED_TRACE(file);
    const std::unique_ptr<TSGML> page = ReadMarkup(kUsr / file);
    ASSERT_TRUE(page);
    const TSGML* classes = SubList(*page, "classes");
    const TSGML* patterns = SubList(*page, "patterns");
    const TSGML* gen = SubList(*page, "gen");
    ASSERT_TRUE(classes && classes->subItems && patterns && patterns->subItems && gen &&
                gen->subItems);
    std::set<std::string> classNames;
    for (const auto& c : *classes->subItems) {
      EXPECT_TRUE(fs::exists(UsrPath(c->getAttr("src")))) << c->getAttr("src");
      classNames.insert(c->getAttr("name"));
    }
    // Every sheet is one the build makes from a pixel-art text.
    for (const auto& p : *patterns->subItems) {
      const fs::path image = UsrPath(p->getAttr("src"));
      EXPECT_EQ(image.parent_path().filename(), "images");
      EXPECT_TRUE(fs::exists(kUsr / "art" / (image.stem().string() + ".txt"))) << image;
    }
    for (const auto& g : *gen->subItems) {
      EXPECT_TRUE(classNames.count(g->getAttr("className"))) << g->getAttr("className");
      EXPECT_EQ(g->getAttr("name").substr(0, 1), "$");
    }
  }
  // The pages the classes open are pages of the project.
  const std::regex opens("leavePage\\(\"([^\"]+)\"\\)");
  int opened = 0;
  for (const auto& entry : fs::directory_iterator(kUsr / "shooter")) {
    const std::string source = ReadWholeFile(entry.path().string());
    for (std::sregex_iterator m(source.begin(), source.end(), opens), end; m != end; ++m, ++opened)
      EXPECT_TRUE(pageFiles.count((*m)[1])) << entry.path() << " opens " << (*m)[1];
  }
  EXPECT_EQ(opened, 4);
}

// Makes the scratch folder a program directory whose kernel also lists the game's classes, so
// that a snippet can use them without the game's pages; answers its path.
std::string GameRoot(const ScratchDir& scratch) {
  const fs::path root = scratch.host;
  fs::copy(kProgramDir / "kernel", root / "kernel", fs::copy_options::recursive);
  fs::copy(kProgramDir / "tones.wdt", root / "tones.wdt");
  const fs::path resources = root / "kernel" / "resource.kelvores";
  std::string text = ReadWholeFile(resources.string());
  std::string list = " <resourcelist name=\"shooter\">\r\n";
  for (const auto& entry : fs::directory_iterator(fs::path(KELVO_SOURCE_DIR) / "Usr" / "shooter")) {
    std::string src = entry.path().string();
    for (char& c : src) c = c == '/' ? '\\' : c;
    list += "  <class name=\"" + entry.path().stem().string() + "\" src=\"" + src + "\"/>\r\n";
  }
  list += " </resourcelist>\r\n";
  text.insert(text.rfind("</resourcelist>"), list);
  std::ofstream(resources, std::ios::binary | std::ios::trunc) << text;
  return root.string();
}

TEST(BundledGame, HighScoresHitBoxesAndScoringWork) {
  ScratchDir scratch;
  const std::string root = GameRoot(scratch);
  const std::string dir = root + "/play";
  fs::create_directories(dir);
  std::ofstream(dir + "/logic.kelvo")
      << "extends classes.lang.Object;\n"
         // There is no card: the table makes an empty one. It keeps the five best in order; a
         // score below all five takes no place.
         "t = new HighScores();\n"
         "print(t.best());\n"
         "print(\"\" + t.insert(500) + t.insert(900) + t.insert(100) + t.insert(700) + "
         "t.insert(50) + t.insert(10));\n"
         "t.save();\n"
         "t.setLast(123);\n"
         "u = new HighScores();\n"
         "print(\"\" + u.get(0) + \",\" + u.get(1) + \",\" + u.get(3) + \",\" + u.get(4) + \",\" + "
         "u.last);\n"
         // Hit boxes overlap only with pixels in common: touching edges do not count.
         "a = new Actor(); a.x = 100; a.y = 100; a.setBox(10, 10);\n"
         "b = new Actor(); b.setBox(5, 5);\n"
         "b.x = 114; b.y = 100; print(a.touches(b));\n"
         "b.x = 115; print(a.touches(b));\n"
         "b.x = 100; b.y = 85; print(a.touches(b));\n"
         "b.y = 86; print(a.touches(b));\n"
         "print(a.touches(null));\n"
         // An enemy of two hits: listed while it lives, its points, a blast and six sparks.
         "$chars = new Array();\n"
         "g = newInstance(\"GameMaster\"); g.score = 0; g.best = 250; g.effects = new "
         "HashTable();\n"
         "$game = g;\n"
         "e = new Bug(100); e.x = 100; e.y = 50; e.setBox(12, 9); e.enlist(2, 150);\n"
         "e.damage(1);\n"
         "print(\"\" + $enemies.size() + \" \" + g.score);\n"
         "e.damage(1); e.damage(1);\n"
         "print(\"\" + $enemies.size() + \" \" + g.score + \" \" + g.best + \" \" + "
         "$chars.size());\n"
         "g.addScore(200);\n"
         "print(g.best);\n"
         // The result page names the place a score took.
         "r = newInstance(\"ResultScreen\");\n"
         "print(r.placeText(0) + \",\" + r.placeText(1) + \",\" + r.placeText(2) + \",\" + "
         "r.placeText(4));\n";
  TKelvoRun run = RunKelvo({"--root", root, "eval", dir + "/logic.kelvo"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "0\n"
            "00214-1\n"
            "900,700,100,50,123\n"
            "1\n0\n0\n1\n0\n"
            "1 0\n"
            "0 150 250 7\n"
            "350\n"
            "NEW RECORD!,2ND PLACE,3RD PLACE,5TH PLACE\n");
  // The card the game made is one the card tool reads.
  TKelvoRun card = RunKelvo({"card", dir + "/files/scores.dat"});
  EXPECT_EQ(card.exitCode, 0) << card.err;
  EXPECT_NE(card.out.find("score1\t900\n"), std::string::npos) << card.out;
}

TEST(BundledGame, APlayedGameScores) {
  // A class stands in for the game page: the starfield and the game master (who brings the
  // ship), fire held from the start, the score and the objects counted after 650 steps.
  ScratchDir scratch;
  const std::string root = GameRoot(scratch);
  std::ofstream(root + "/Play.kelvo") << "extends classes.game.Char;\n"
                                         "appear(new Stars());\n"
                                         "appear(new GameMaster());\n"
                                         "i = 0;\n"
                                         "while (i < 650) { i += 1; suspend(); }\n"
                                         "print(\"score \" + $game.score + \" lives \" + "
                                         "$game.lives + \" objects \" + $chars.size());\n"
                                         "while (1) suspend();\n";
  std::ofstream(root + "/fire.txt") << "5 key down 90\n";
  TKelvoRun run = RunKelvo({"--root", root, "--headless", "--frames", "660", "--input",
                            root + "/fire.txt", "--log", "-", root + "/Play.kelvo"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::smatch m;
  const std::regex line("score (\\d+) lives (\\d+) objects (\\d+)");
  ASSERT_TRUE(std::regex_search(run.out, m, line)) << run.out;
  const int score = std::stoi(m[1]), lives = std::stoi(m[2]), objects = std::stoi(m[3]);
  EXPECT_GT(score, 0);
  EXPECT_EQ(score % 50, 0);
  EXPECT_GE(lives, 1);
  EXPECT_LE(lives, 3);
  EXPECT_GT(objects, 10);  // the ship, its shots, enemies and the rest, each a process
}

// Makes the scratch folder a program directory holding the game as it ships, with no score card
// yet; answers its path.
fs::path ShippedGame(const ScratchDir& scratch) {
  const fs::path root = scratch.host;
  fs::copy(kProgramDir / "kernel", root / "kernel", fs::copy_options::recursive);
  fs::copy(kProgramDir / "Usr", root / "Usr", fs::copy_options::recursive);
  fs::copy(kProgramDir / "tones.wdt", root / "tones.wdt");
  fs::remove(root / "Usr" / "files" / "scores.dat");
  return root;
}

// The pages a run's log shows loading, in order, by their base names.
std::vector<std::string> PagesLoaded(const std::string& log) {
  std::vector<std::string> pages;
  const std::regex loading("Loading Page (?:.*/)?(\\w+)\\.cmml");
  for (std::sregex_iterator m(log.begin(), log.end(), loading), end; m != end; ++m)
    pages.push_back((*m)[1]);
  return pages;
}

TEST(BundledGame, TheTitleLeadsToAGameAndTheResultBackToTheTitle) {
  // The player opens the project's main page, Enter starts a game, the ship stands still until
  // it is lost, the result page keeps the score on the card, and a key goes back to the title.
  ScratchDir scratch;
  const fs::path root = ShippedGame(scratch);
  const std::string input = (root / "input.txt").string();
  std::ofstream(input) << "30 key down 13\n33 key up 13\n2950 key down 32\n2953 key up 32\n";
  TKelvoRun run = RunKelvo({"--root", root.string(), "--headless", "--frames", "3100", "--input",
                            input, "--screenshot", (root / "last.png").string(), "--log", "-"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(PagesLoaded(run.out), (std::vector<std::string>{"title", "game", "result", "title"}))
      << run.out;
  TKelvoRun card = RunKelvo({"card", (root / "Usr" / "files" / "scores.dat").string()});
  ASSERT_EQ(card.exitCode, 0) << card.err;
  std::smatch best;
  ASSERT_TRUE(std::regex_search(card.out, best, std::regex("score1\t(\\d+)\n"))) << card.out;
  EXPECT_GT(std::stoi(best[1]), 0);
  EXPECT_NE(card.out.find("last\t0\n"), std::string::npos) << card.out;
}

TEST(BundledGame, AThousandStepsFromTheTitleBackToTheTitleWithTheJoystickAndTheKeys) {
  // A whole game in 1,000 steps: the stick and a key choose START on the title and a button
  // takes it; the ship sweeps left and right on the stick firing with the button, then with
  // the arrow keys firing with Z, then climbs into the saucers' path and is rammed until the
  // last ship is lost; a button leaves the result page. The log carries the score the game
  // ended with, its place in the table, and the best score each title shows.
  ScratchDir scratch;
  const fs::path root = ShippedGame(scratch);
  const std::string input = (root / "input.txt").string();
  std::ofstream(input) <<
      // The title: the stick down chooses EXIT, the down key START again, button 1 takes it
      // (were the stick not read, the key would choose EXIT and the button end the player).
      "20 joy 0 axis 32768 32768\n25 joy 0 axis 32768 65535\n28 joy 0 axis 32768 32768\n"
      "31 key down 40\n33 key up 40\n40 joy 0 button 0 down\n"
      // The game, with the button still held from the title: the stick left, right, left.
      "60 joy 0 axis 0 32768\n100 joy 0 axis 65535 32768\n180 joy 0 axis 0 32768\n"
      "220 joy 0 axis 32768 32768\n230 joy 0 button 0 up\n"
      // Z held, right and left; then no fire, up into the saucers' path, waiting there.
      "240 key down 90\n245 key down 39\n270 key up 39\n270 key down 37\n295 key up 37\n"
      "300 key up 90\n300 key down 38\n359 key up 38\n"
      // The result page: button 2 goes back to the title.
      "880 joy 0 button 1 down\n883 joy 0 button 1 up\n";
  TKelvoRun run = RunKelvo(
      {"--root", root.string(), "--headless", "--frames", "1000", "--input", input, "--log", "-"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // A run-time error would show on standard error (its message box) and in the log.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("\n  at "), std::string::npos) << run.out;
  EXPECT_EQ(PagesLoaded(run.out), (std::vector<std::string>{"title", "game", "result", "title"}))
      << run.out;

  std::smatch over, result;
  ASSERT_TRUE(
      std::regex_search(run.out, over, std::regex("game over: score (\\d+), shots hit (\\d+)\n")))
      << run.out;
  const int score = std::stoi(over[1]);
  EXPECT_GT(score, 0);
  EXPECT_GT(std::stoi(over[2]), 0);
  ASSERT_TRUE(std::regex_search(run.out, result, std::regex("score (\\d+) place (\\d+)\n")))
      << run.out;
  EXPECT_EQ(std::stoi(result[1]), score);
  EXPECT_EQ(result[2], "1");
  const std::string best = "high score " + std::to_string(score) + "\n";
  EXPECT_EQ(run.out.find("high score 0\n"), run.out.find("high score "));  // the first title
  EXPECT_NE(run.out.find(best), std::string::npos) << run.out;             // the title after

  // The next start of the same program directory shows that score from the card.
  TKelvoRun again =
      RunKelvo({"--root", root.string(), "--headless", "--frames", "2", "--log", "-"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find(best), std::string::npos) << again.out;
}

TEST(BundledGame, EscapeGoesBackToTheTitleAndOnTheTitleLeaves) {
  ScratchDir scratch;
  const fs::path root = ShippedGame(scratch);
  const std::string input = (root / "input.txt").string();
  const std::string gif = (root / "tail.gif").string();
  // Enter starts a game, Escape gives it up, Escape on the title ends the player: a recording
  // due from pass 400 is never started.
  std::ofstream(input) << "30 key down 13\n33 key up 13\n100 key down 27\n103 key up 27\n"
                          "200 key down 27\n203 key up 27\n";
  TKelvoRun run = RunKelvo({"--root", root.string(), "--headless", "--frames", "500", "--input",
                            input, "--gif", gif, "--gif-from", "400", "--log", "-"});
  EXPECT_EQ(PagesLoaded(run.out), (std::vector<std::string>{"title", "game", "title"})) << run.out;
  EXPECT_EQ(run.out.find("game over"), std::string::npos) << run.out;  // no score kept
  EXPECT_NE(run.err.find("ended before pass 400"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(gif));

  // On the result page Escape goes back at once, without the second's wait a key needs there.
  std::ofstream(input, std::ios::trunc) << "5 key down 27\n8 key up 27\n";
  run = RunKelvo({"--root", root.string(), "--headless", "--frames", "40", "--input", input,
                  "--log", "-", (root / "Usr" / "result.cmml").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(PagesLoaded(run.out), (std::vector<std::string>{"result", "title"})) << run.out;
}

}  // namespace
}  // namespace kelvo::testing
