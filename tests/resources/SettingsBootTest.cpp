// The boot reads the settings store Kernel\Cookies.ini of the program directory.
#include <gtest/gtest.h>

#include "support/KernelFixture.h"

namespace kelvo::testing {
namespace {

class SettingsBootTest : public KernelFixture {};

TEST_F(SettingsBootTest, TheBootReadsCookiesIni) {
  dir.Write("kernel\\Cookies.ini", "env:statusBar=0\r\n");
  EXPECT_EQ(Boot().Settings.getSetting("statusBar"), "0");
  dir.Write("kernel\\Cookies.ini", "env:statusBar=1\r\n");
  EXPECT_EQ(Boot().Settings.getSetting("STATUSBAR"), "1");
}

TEST_F(SettingsBootTest, NoFileMeansNoSettings) { EXPECT_TRUE(Boot().Settings.Lines().empty()); }

}  // namespace
}  // namespace kelvo::testing
