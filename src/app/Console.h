#pragma once
// The console (Ctrl+F11): every line the game and the player log while a page plays, newest
// last — the game's print lines, the player's log lines, warnings of likely mistakes and
// errors (compile errors, run-time errors with their call traces) — with a filter that shows
// only the errors and warnings. A run-time error (any message box) also raises a one-line
// banner over the game until it is dismissed; the message box itself still shows.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "app/ToolWindows.h"
#include "platform/Reporter.h"
#include "platform/Surface.h"
#include "platform/Texts.h"

namespace kelvo {

enum class TConsoleKind { Log, Print, Warning, Error };

struct TConsoleLine {
  std::string Text;  // Shift-JIS; an error's call trace follows its message on lines of its own
  TConsoleKind Kind = TConsoleKind::Log;
};

class TConsole : public TToolWindow {
 public:
  static constexpr const char* kCaption = Caption(TText::ConsoleCaption);
  static constexpr const char* kErrorsOnlyCaption = Caption(TText::ConsoleErrorsOnly);
  // The oldest lines go beyond this many.
  static constexpr size_t kMaxLines = 5000;

  // A report of the system: an error (a compile, run-time, load or file error) is an error
  // line, and one shown in a message box also raises the banner with its first line; a log
  // line that names a place of a source followed by "warning:" is a warning.
  // A detail line of the system's progress is left out unless ShowDetail.
  void Report(const TReport& report);
  bool ShowDetail = false;
  // A print line of the game: the log line just added with the same text becomes one.
  void Printed(const std::string& sjis);

  const std::deque<TConsoleLine>& Lines() const { return lines_; }
  // The lines the console shows: all of them, or with the filter only errors and warnings.
  std::vector<const TConsoleLine*> Shown() const;
  bool ErrorsOnly = false;

  // The banner's text (UTF-8); "" when none shows.
  const std::string& Banner() const { return banner_; }
  void DismissBanner() { banner_.clear(); }

  void Toggle() { open_ = !open_; }
  // Where the banner's close box was drawn last, in picture pixels.
  TRect BannerCloseRect() const { return bannerClose_; }
  // Draws the banner over the game area (left, top, width), when one shows.
  void DrawBanner(TUi& ui, float left, float top, float width);

  // ---- TToolWindow ----
  bool IsOpen() const override { return open_; }
  void Draw(TUi& ui) override;

 private:
  void Add(const std::string& sjis, TConsoleKind kind);
  std::deque<TConsoleLine> lines_;
  std::string banner_;
  bool open_ = false;
  bool scrollToEnd_ = false;  // a line came: the view follows it when it was at the end
  TRect bannerClose_;
};

}  // namespace kelvo
