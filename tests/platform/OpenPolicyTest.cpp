// What a game may hand to the desktop's opener: web pages, and the game's own documents.
#include "platform/OpenPolicy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

// Builds a game folder holding documents, a shell script, a desktop entry, a named pipe and a link
// to a file outside it. JudgeOpenTarget must pass an address on as a web page unchanged, or as a
// document with its real host path, and refuse everything else.
TEST(OpenPolicyTest, WebAddressesAndTheGamesDocumentsAreOpenedAndNothingElse) {
  ScratchDir dir;
  dir.Write("game\\help.html", "<p>help</p>");
  dir.Write("game\\doc\\Manual.PDF", "%PDF");
  dir.Write("game\\run.sh", "#!/bin/sh\n");
  dir.Write("game\\notes.txt.desktop", "[Desktop Entry]\n");
  dir.Write("secret.txt", "outside");
  // The pipe's name ends in .txt, yet it must be refused because it is not a regular file.
  ASSERT_EQ(mkfifo(dir.HostPath("game/pipe.txt").c_str(), 0600), 0);
  // The link sits inside the game folder but leads to secret.txt outside it; it must be refused.
  std::filesystem::create_symlink(dir.HostPath("secret.txt"), dir.HostPath("game/link.txt"));
  const std::string game = dir.system + "\\game";

  using K = TOpenKind;
  const struct {
    std::string address;
    TOpenKind kind;
    std::string target;  // for an allowed one
  } cases[] = {
      {"http://ranking.example/a?x=1&ID=5", K::WebPage, "http://ranking.example/a?x=1&ID=5"},
      {"HTTPS://example.com", K::WebPage, "HTTPS://example.com"},
      {"help.html", K::Document, dir.HostPath("game/help.html")},
      {"doc/manual.pdf", K::Document, dir.HostPath("game/doc/Manual.PDF")},
      {"http://", K::Refused, ""},
      {"http:///etc/passwd", K::Refused, ""},
      {"file:///home/me/Desktop/evil.desktop#?score=10&ID=1", K::Refused, ""},
      {"javascript:alert(1)", K::Refused, ""},
      {"ftp://example.com/x.txt", K::Refused, ""},
      {"http://example.com/\nx", K::Refused, ""},
      {"run.sh", K::Refused, ""},
      {"notes.txt.desktop", K::Refused, ""},
      {"missing.html", K::Refused, ""},
      {"..\\secret.txt", K::Refused, ""},
      {"link.txt", K::Refused, ""},
      {"pipe.txt", K::Refused, ""},
      {dir.system + "\\game\\help.html", K::Refused, ""},
      {"", K::Refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Relative names are looked up in the game folder, given in its system form. "doc/manual.pdf"
    // finds Manual.PDF, so the lookup ignores case and returns the file's real spelling.
    const TOpenDecision d = JudgeOpenTarget(c.address, game);
    EXPECT_EQ(d.Kind, c.kind) << d.Reason;
    EXPECT_EQ(d.Target, c.target);
    // A reason is given exactly when the address is refused.
    EXPECT_EQ(d.Reason.empty(), c.kind != K::Refused);
  }
  // Without a game folder only web pages are opened.
  EXPECT_EQ(JudgeOpenTarget("help.html", "").Kind, K::Refused);
  EXPECT_EQ(JudgeOpenTarget("https://example.com/", "").Kind, K::WebPage);
}

}  // namespace
}  // namespace kelvo::testing
