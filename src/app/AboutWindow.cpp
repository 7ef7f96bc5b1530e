/*
 * Fills the About window from the running system: the project's parameters as labelled fields, two
 * decimal IDs from hashId of the boot checksums, the title text and the banner picture. Show opens
 * the window and refills it at once, so every opening reads the project afresh. The clicks and
 * keys only close the window or pass an address to the callbacks its owner set.
 */
#include "app/AboutWindow.h"

#include <exception>

#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "platform/Paths.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"
#include "platform/Texts.h"

namespace kelvo {

std::vector<TAboutField> ProjectAboutFields(TKelvoSystem& system) {
  const TPrjManager& projects = system.Projects;
  std::vector<TAboutField> fields = {
      {Caption(TText::AboutTitle), projects.getParam("title")},
      {Caption(TText::AboutVersion), projects.getParam("version")},
      {Caption(TText::AboutAuthor), projects.getParam("author")},
      {Caption(TText::AboutMail), projects.getParam("mail")},
      {Caption(TText::AboutWeb), projects.getParam("web")},
      {Caption(TText::AboutTerms), projects.getParam("cond")},
  };
  // The application ID is appended after the six parameter fields, so kWebField (4) still indexes
  // the web field.
  fields.push_back({Caption(TText::AboutApplicationId),
                    std::to_string(hashId(system.Random, system.Boot.appHash))});
  return fields;
}

std::string KernelIdText(TKelvoSystem& system) {
  return std::to_string(hashId(system.Random, system.Boot.kernelHash));
}

std::string KelvoTitleText() { return std::string("Kelvo System ver ") + kVersionText; }

void TAboutWindow::Show() {
  open_ = true;
  FormActivate();
}

void TAboutWindow::FormActivate() {
  fields_ = ProjectAboutFields(system_);
  kerID_ = KernelIdText(system_);
  labelTitle_ = KelvoTitleText();
  const std::string banner = ResolvePath(kBannerFile, system_.ProgramDir());
  // A missing banner file leaves banner_ as it was, just as a load that throws does.
  if (FileExists(banner)) {
    try {
      banner_ = LoadImageFile(banner);
    } catch (const std::exception&) {
      // A banner that does not load leaves the picture as it was.
    }
  }
}

void TAboutWindow::LWebClick() {
  // Does nothing without a callback, with fewer than five fields, or with an empty web value.
  if (OpenGameAddress && fields_.size() > kWebField && !fields_[kWebField].Value.empty())
    OpenGameAddress(fields_[kWebField].Value);
}

bool TAboutWindow::KeyTyped(int virtualKey) {
  // Keys other than 0x0D and 0x1B answer false, leaving them to the caller.
  if (virtualKey != 0x0D && virtualKey != 0x1B) return false;
  BOKClick();
  return true;
}

}  // namespace kelvo
