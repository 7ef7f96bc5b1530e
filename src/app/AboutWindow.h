#pragma once
// The About window (TFormAbout), "アプリケーション情報": which game this is, from the project's
// parameters, and that it was made with the Kelvo System, with two identity numbers — AppID
// from the checksum of the game's source files and the kernel's ID from the kernel's — so that
// a player or a support page can tell whether a copy was changed. `kelvo about` prints the
// same fields.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ToolWindows.h"
#include "platform/Surface.h"
#include "platform/Texts.h"

namespace kelvo {

class TKelvoSystem;

// One line of the upper panel: the fixed label (UTF-8) and its value (Shift-JIS).
struct TAboutField {
  const char* Label;
  std::string Value;
};

// The upper panel: タイトル, バージョン, 製作者名, メールアドレス, Webページアドレス and 配布条件
// from the project parameters title, version, author, mail, web and cond (empty when
// missing), then アプリケーションID, hashId of the project's checksum in decimal.
std::vector<TAboutField> ProjectAboutFields(TKelvoSystem& system);
// hashId of the kernel's checksum, in decimal.
std::string KernelIdText(TKelvoSystem& system);
// "Kelvo System ver 1.11".
std::string KelvoTitleText();

class TAboutWindow : public TToolWindow {
 public:
  static constexpr const char* kCaption = Caption(TText::AboutCaption);
  static constexpr const char* kBannerFile = "Kernel\\banner.bmp";
  // The fields of the web page label in the upper panel.
  static constexpr size_t kWebField = 4;

  explicit TAboutWindow(TKelvoSystem& system) : system_(system) {}

  // Opens the window (FormActivate fills it).
  void Show();
  // Fills the labels from the project, loads the banner, computes the two IDs.
  void FormActivate();
  void BOKClick() { open_ = false; }
  // The maker's web page label and the banner: what the homepage item does.
  void Label9Click() {
    if (OpenMakerPage) OpenMakerPage();
  }
  void Image1Click() { Label9Click(); }
  // The game's web address, opened as a game's address may be.
  void LWebClick();
  std::function<void()> OpenMakerPage;
  std::function<void(const std::string& sjisAddress)> OpenGameAddress;

  const std::vector<TAboutField>& Fields() const { return fields_; }
  const std::string& KerID() const { return kerID_; }
  const std::string& LabelTitle() const { return labelTitle_; }
  // The banner picture; nullptr while Kernel\banner.bmp is missing.
  const std::shared_ptr<const TSurface>& Banner() const { return banner_; }
  // Where the OK button was drawn last, in picture pixels.
  TRect OkRect() const { return okButton_; }

  // ---- TToolWindow ----
  bool IsOpen() const override { return open_; }
  // Enter and Escape are its OK button.
  bool KeyTyped(int virtualKey) override;
  void Draw(TUi& ui) override;

 private:
  TKelvoSystem& system_;
  bool open_ = false;
  std::vector<TAboutField> fields_;
  std::string kerID_;
  std::string labelTitle_;
  std::shared_ptr<const TSurface> banner_;
  TRect okButton_;
};

}  // namespace kelvo
