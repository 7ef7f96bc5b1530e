#pragma once
// The graphics of one running system: the sheet cache and the pattern list, the glyph
// renderer, the frame's sprite list, the font of new text sprites and the main window's logic.
// Installed into the system object (as its graphics host) before the boot.
#include <memory>

#include "graphics/FormScr.h"
#include "graphics/PatternSheets.h"
#include "graphics/Sprites.h"
#include "platform/Fonts.h"
#include "resources/GraphicsHost.h"

namespace kelvo {

class TKelvoSystem;

class TGraphics : public TGraphicsHost {
 public:
  explicit TGraphics(TKelvoSystem& system);

  int32_t TotalPatternCount() const override { return Patterns.TotalCount(); }
  void AddSheet(const std::string& path) override { Patterns.AddSheet(path); }
  void TruncatePatternsAt(int32_t n) override { Patterns.TruncateAt(n); }

  // The graphics installed in the system, or nullptr.
  static TGraphics* Of(TKelvoSystem& system);

  TPatCache Cache;
  TPatternList Patterns;
  TFontRenderer Fonts;
  TSpriteContext Context;
  TSpriteList Sprites;
  TFormScr Screen;
  // The frame loop's flag: the current step is the frame's drawing step. Sprite requests made
  // in other steps are dropped. Without a frame loop every step draws.
  const bool* DrawStepFlag = nullptr;
  bool DrawStep() const { return DrawStepFlag ? *DrawStepFlag : true; }
};

// Makes the system's graphics and installs them; answers them.
TGraphics& InstallGraphics(TKelvoSystem& system);

}  // namespace kelvo
