/*
 * Builds one system's graphics with the sheet cache's status and failure text routed to the
 * system, and finds or installs them in its graphics slot.
 */
#include "graphics/Graphics.h"

#include "resources/KelvoSystem.h"

namespace kelvo {

TGraphics::TGraphics(TKelvoSystem& system)
    : Cache([&system](const std::string& text) { system.StatusText(text); },
            [&system](const std::string& text) { system.Diagnostics.LogLine(text); }),
      Patterns(Cache, system.Diagnostics),
      Context{Patterns, Fonts, {}},
      Screen(system, Sprites) {}

TGraphics* TGraphics::Of(TKelvoSystem& system) {
  return dynamic_cast<TGraphics*>(system.Graphics.get());
}

TGraphics& InstallGraphics(TKelvoSystem& system) {
  auto graphics = std::make_unique<TGraphics>(system);
  // The reference is taken before the move, since `graphics` is empty afterwards.
  TGraphics& installed = *graphics;
  system.Graphics = std::move(graphics);
  return installed;
}

}  // namespace kelvo
