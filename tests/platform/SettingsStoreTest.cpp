// The settings store: reading Cookies.ini, lookups that ignore case, and changes that stay in
// memory.
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "support/ScratchDir.h"

namespace kelvo {
namespace {

TEST(SettingsStoreTest, ReadsLinesOfTheFileAndFindsTheFirstOfANameIgnoringCase) {
  testing::ScratchDir dir;
  const std::string path =
      dir.Write("Kernel\\Cookies.ini", "env:statusBar=0\r\nenv:Other=a=b\nENV:STATUSBAR=1\r\n");
  TSettingsStore store;
  store.loadSettings(path);
  EXPECT_EQ(store.Lines().size(), 3u);
  EXPECT_EQ(store.getSetting("statusbar"), "0");
  EXPECT_EQ(store.getSetting("other"), "a=b");
  EXPECT_EQ(store.getSetting("missing"), "");
  EXPECT_EQ(store.getSetting("Other=a"), "");  // a line's name ends at its first "="
  EXPECT_EQ(store.getSetting("stat"), "");

  store.loadSettings(dir.system + "\\nowhere.ini");
  EXPECT_TRUE(store.Lines().empty());
}

TEST(SettingsStoreTest, SetReplacesEveryLineOfTheNameInMemoryOnly) {
  testing::ScratchDir dir;
  const std::string text = "env:statusBar=0\r\nenv:keep=1\r\nenv:STATUSBAR=2\r\n";
  const std::string path = dir.Write("Cookies.ini", text);
  TSettingsStore store;
  store.loadSettings(path);
  store.setSetting("StatusBar", "1");
  EXPECT_EQ(store.Lines(), (std::vector<std::string>{"env:keep=1", "env:StatusBar=1"}));
  EXPECT_EQ(store.getSetting("statusbar"), "1");
  EXPECT_EQ(*ReadFileBytes(path), text);

  // Pattern characters in a name are only characters.
  store.setSetting(".*", "x");
  EXPECT_EQ(store.Lines().size(), 3u);
  EXPECT_EQ(store.getSetting(".*"), "x");
  EXPECT_EQ(store.getSetting("keep"), "1");
}

}  // namespace
}  // namespace kelvo
