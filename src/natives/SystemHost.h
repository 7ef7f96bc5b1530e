#pragma once
// What the System and Ranking natives ask of the program around them: closing the main window
// (which ends the program) and opening a web page in the user's browser. The window installs
// its own; runs without a window use the headless one.
#include <string>

namespace kelvo {

class TDiagnostics;

class TSystemHost {
 public:
  virtual ~TSystemHost() = default;
  virtual void CloseMainWindow() = 0;
  virtual void OpenUrl(const std::string& url) = 0;
};

// Without a window: closing only records the request (the run ends when the script in hand
// returns), and a URL becomes the log line "browser: " + url.
class THeadlessSystemHost : public TSystemHost {
 public:
  explicit THeadlessSystemHost(TDiagnostics& log) : log_(log) {}
  void CloseMainWindow() override { closeRequested_ = true; }
  void OpenUrl(const std::string& url) override;
  bool CloseRequested() const { return closeRequested_; }

 private:
  TDiagnostics& log_;
  bool closeRequested_ = false;
};

}  // namespace kelvo

namespace kelvo {

// The host the natives are bound to: it passes every request on to the host in use, so the
// window can take over from the headless host after the natives are bound.
class TSystemHostSwitch : public TSystemHost {
 public:
  explicit TSystemHostSwitch(TSystemHost& initial) : current_(&initial) {}
  void Use(TSystemHost& host) { current_ = &host; }
  void CloseMainWindow() override { current_->CloseMainWindow(); }
  void OpenUrl(const std::string& url) override { current_->OpenUrl(url); }

 private:
  TSystemHost* current_;
};

}  // namespace kelvo
