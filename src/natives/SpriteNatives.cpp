#include "natives/SpriteNatives.h"

#include <memory>
#include <string>

#include "graphics/Graphics.h"
#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/HostObject.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Argument i as an integer when the call passed it, else the default.
int32_t IntArg(TScriptValue& r, int32_t n, int32_t i, int32_t otherwise) {
  return n >= i ? ValToInt(ArgAt(r, i)) : otherwise;
}

// The owner of a sprite: the receiver when it is an object.
TInstance* Receiver(TScriptValue& r) { return GetObject(r); }

// A panel: an off-screen surface scripts draw into.
class TPanelSurface : public THostObject {
 public:
  TPanelSurface(THostRegistry& hosts, int32_t width, int32_t height)
      : THostObject(hosts, THostKind::Other), Surface(std::make_shared<TSurface>(width, height)) {}
  std::string HostClassName() const override { return "TDirectDrawSurface"; }
  std::shared_ptr<TSurface> Surface;
};

TPanelSurface* PanelOf(TVirtualMachine& vm, const TScriptValue& v) {
  if (v.Tag != vkHost) return nullptr;
  return dynamic_cast<TPanelSurface*>(vm.Hosts().Find(v.Host));
}

// A line or rectangle sprite of the Sprite natives: corners from arguments 1-4, colour 5
// (white) and depth 6 (0), owned by the receiver.
template <class T>
std::unique_ptr<TfSprite> CornersSprite(TGraphics& g, TScriptValue& r, int32_t n) {
  auto s = std::make_unique<T>(g.Context);
  s->Owner = Receiver(r);
  s->X = ValToInt(ArgAt(r, 1));
  s->Y = ValToInt(ArgAt(r, 2));
  s->X2 = ValToInt(ArgAt(r, 3));
  s->Y2 = ValToInt(ArgAt(r, 4));
  s->Color = static_cast<uint32_t>(IntArg(r, n, 5, kWhite));
  s->Depth = IntArg(r, n, 6, 0);
  return s;
}

// The same for a panel: corners from arguments 2-5, colour 6; no owner, depth 0.
template <class T>
std::unique_ptr<TfSprite> PanelCorners(TGraphics& g, TScriptValue& r) {
  auto s = std::make_unique<T>(g.Context);
  s->X = ValToInt(ArgAt(r, 2));
  s->Y = ValToInt(ArgAt(r, 3));
  s->X2 = ValToInt(ArgAt(r, 4));
  s->Y2 = ValToInt(ArgAt(r, 5));
  s->Color = static_cast<uint32_t>(ValToInt(ArgAt(r, 6)));
  return s;
}

}  // namespace

TNativeBindings SpriteNatives(TGraphics& g, TVirtualMachine& vm) {
  auto add = [&g](std::unique_ptr<TfSprite> sprite) { g.Sprites.Add(std::move(sprite)); };
  return {
      {"native_init", [](TScriptValue& r, int32_t) { SetInt(r, 1); }},
      {"native_set",
       [&g, add](TScriptValue& r, int32_t n) {
         if (n < 4 || !g.DrawStep()) return;
         auto s = std::make_unique<TGrpSprite>(g.Context);
         s->Owner = Receiver(r);
         s->X = ValToInt(ArgAt(r, 2));
         s->Y = ValToInt(ArgAt(r, 3));
         s->Pat = ValToInt(ArgAt(r, 4));
         s->Flip = IntArg(r, n, 5, 0) == 1;
         s->Depth = IntArg(r, n, 6, 0);
         add(std::move(s));
       }},
      {"native_setText",
       [&g, &vm, add](TScriptValue& r, int32_t n) {
         if (!g.DrawStep()) return;
         if (n < 5) vm.Diagnostics().MessageBox("SetText..." + std::to_string(n));
         if (n < 3) return;
         auto s = std::make_unique<TTxtSprite>(g.Context);
         s->Owner = Receiver(r);
         s->X = ValToInt(ArgAt(r, 1));
         s->Y = ValToInt(ArgAt(r, 2));
         s->Text = ValToText(vm, ArgAt(r, 3));
         s->Color = static_cast<uint32_t>(IntArg(r, n, 4, kWhite));
         s->Size = IntArg(r, n, 5, 12);
         s->Depth = IntArg(r, n, 6, 0);
         s->Font = g.Context.CurFont;
         add(std::move(s));
       }},
      {"_n_setFont",
       [&g, &vm](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         TFontChoice& font = g.Context.CurFont;
         font.Face = ValToText(vm, ArgAt(r, 1));
         font.Bold = n >= 2 && ValIsTrue(ArgAt(r, 2));
         font.Italic = n >= 3 && ValIsTrue(ArgAt(r, 3));
         font.Underline = n >= 4 && ValIsTrue(ArgAt(r, 4));
       }},
      {"native_textExtent",
       [&g, &vm](TScriptValue& r, int32_t n) {
         if (n < 3) return;
         const int32_t which = ValToInt(ArgAt(r, 1));
         const std::string text = ValToText(vm, ArgAt(r, 2));
         TSurface& surface = g.Screen.CurrentSurface();
         surface.Font.Points = ValToInt(ArgAt(r, 3));
         const TTextSize size = g.Fonts.Measure(surface, text);
         SetInt(r, which == 0 ? size.Width : size.Height);
       }},
      {"native_drawLine", [&g, add](TScriptValue& r, int32_t n) {
         if (n >= 4 && g.DrawStep()) add(CornersSprite<TLineSprite>(g, r, n));
       }},
      {"native_fillRect", [&g, add](TScriptValue& r, int32_t n) {
         if (n >= 4 && g.DrawStep()) add(CornersSprite<TRectSprite>(g, r, n));
       }},
      {"native_free", [](TScriptValue&, int32_t) {}},
      {"native_getPWidth",
       [&g](TScriptValue& r, int32_t n) {
         if (n >= 1) SetInt(r, g.Patterns.PatSize(ValToInt(ArgAt(r, 1))).first);
       }},
      {"native_getPHeight",
       [&g](TScriptValue& r, int32_t n) {
         if (n >= 1) SetInt(r, g.Patterns.PatSize(ValToInt(ArgAt(r, 1))).second);
       }},
      // The map surface belongs to the map editor, which this player does not have: with no
      // map there is nothing to draw a chip on or to show.
      {"_n_drawChip", [](TScriptValue&, int32_t) {}},
      {"_n_drawMapSprite", [](TScriptValue&, int32_t) {}},
      {"_n_drawDxSprite",
       [&g, add](TScriptValue& r, int32_t n) {
         if (n < 8 || !g.DrawStep()) return;
         auto s = std::make_unique<TDxGrpSprite>(g.Context);
         s->Owner = Receiver(r);
         s->X = ValToInt(ArgAt(r, 1));
         s->Y = ValToInt(ArgAt(r, 2));
         s->Pat = ValToInt(ArgAt(r, 3));
         s->Flip = ValToInt(ArgAt(r, 4)) == 1;
         s->Depth = ValToInt(ArgAt(r, 5));
         s->Angle = ValToInt(ArgAt(r, 6));
         s->Alpha = ValToInt(ArgAt(r, 7));
         s->ScaleX = ValToFloat(ArgAt(r, 8));
         s->ScaleY = n >= 9 ? ValToFloat(ArgAt(r, 9)) : s->ScaleX;
         add(std::move(s));
       }},
  };
}

TNativeBindings WindowNatives(TGraphics& g) {
  return {
      {"_n_setSize",
       [&g](TScriptValue& r, int32_t n) {
         if (n < 3) return;
         TFormScr& screen = g.Screen;
         screen.PublishSize = ValIsTrue(ArgAt(r, 3));
         const int32_t width = ValToInt(ArgAt(r, 1));
         const int32_t height = ValToInt(ArgAt(r, 2));
         if (width != screen.ClientWidth()) screen.SetClientSize(width, screen.ClientHeight());
         if (height != screen.GameHeight()) screen.SetGameHeight(height);
       }},
  };
}

TNativeBindings PanelNatives(TGraphics& g, TVirtualMachine& vm) {
  // Draws one sprite onto the panel at once, so the panel looks as the screen would; nothing
  // without a live panel.
  auto drawOn = [](TPanelSurface* panel, const std::unique_ptr<TfSprite>& sprite) {
    if (panel) sprite->Draw(*panel->Surface);
  };
  return {
      {"_n_init",
       [&vm](TScriptValue& r, int32_t n) {
         if (n < 2) return;
         const int32_t w = ValToInt(ArgAt(r, 1));
         const int32_t h = ValToInt(ArgAt(r, 2));
         if (!TSurface::SizeAllowed(w, h))
           throw EScriptError(SJ("パネルが大きすぎます: ") + std::to_string(w) + " x " +
                              std::to_string(h));
         TPanelSurface* panel =
             vm.Hosts().Adopt(std::make_unique<TPanelSurface>(vm.Hosts(), w, h));
         SetHost(r, panel->HostHandle());
       }},
      {"_n_free",
       [&vm](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         if (TPanelSurface* panel = PanelOf(vm, ArgAt(r, 1))) vm.Hosts().Free(panel->HostHandle());
       }},
      {"_n_drawSprite",
       [&g, &vm, drawOn](TScriptValue& r, int32_t n) {
         TPanelSurface* panel = n >= 4 ? PanelOf(vm, ArgAt(r, 1)) : nullptr;
         if (!panel) return;
         auto s = std::make_unique<TGrpSprite>(g.Context);
         s->X = ValToInt(ArgAt(r, 2));
         s->Y = ValToInt(ArgAt(r, 3));
         s->Pat = ValToInt(ArgAt(r, 4));
         drawOn(panel, std::move(s));
       }},
      {"_n_drawLine", [&g, &vm, drawOn](TScriptValue& r, int32_t n) {
         if (n >= 6) drawOn(PanelOf(vm, ArgAt(r, 1)), PanelCorners<TLineSprite>(g, r));
       }},
      {"_n_fillRect", [&g, &vm, drawOn](TScriptValue& r, int32_t n) {
         if (n >= 6) drawOn(PanelOf(vm, ArgAt(r, 1)), PanelCorners<TRectSprite>(g, r));
       }},
      {"_n_drawText",
       [&g, &vm, drawOn](TScriptValue& r, int32_t n) {
         TPanelSurface* panel = n >= 6 ? PanelOf(vm, ArgAt(r, 1)) : nullptr;
         if (!panel) return;
         auto s = std::make_unique<TTxtSprite>(g.Context);
         s->X = ValToInt(ArgAt(r, 2));
         s->Y = ValToInt(ArgAt(r, 3));
         s->Text = ValToText(vm, ArgAt(r, 4));
         s->Color = static_cast<uint32_t>(ValToInt(ArgAt(r, 5)));
         s->Size = ValToInt(ArgAt(r, 6));
         s->Font = g.Context.CurFont;
         drawOn(panel, std::move(s));
       }},
      {"_n_getPixel",
       [&vm](TScriptValue& r, int32_t n) {
         TPanelSurface* panel = n >= 3 ? PanelOf(vm, ArgAt(r, 1)) : nullptr;
         if (!panel) return;
         SetInt(r, static_cast<int32_t>(panel->Surface->Pixel(ValToInt(ArgAt(r, 2)),
                                                              ValToInt(ArgAt(r, 3)))));
       }},
      {"_n_draw",
       [&g, &vm](TScriptValue& r, int32_t n) {
         TPanelSurface* panel = n >= 11 ? PanelOf(vm, ArgAt(r, 1)) : nullptr;
         if (!panel) return;
         auto s = std::make_unique<TMapSprite>(g.Context);
         s->Map = panel->Surface;
         s->X = ValToInt(ArgAt(r, 2));
         s->Y = ValToInt(ArgAt(r, 3));
         s->W = ValToInt(ArgAt(r, 4));
         s->H = ValToInt(ArgAt(r, 5));
         s->ScrollX = ValToInt(ArgAt(r, 6));
         s->ScrollY = ValToInt(ArgAt(r, 7));
         s->VW = ValToInt(ArgAt(r, 8));
         s->VH = ValToInt(ArgAt(r, 9));
         s->Depth = ValToInt(ArgAt(r, 10));
         s->Alpha = ValToInt(ArgAt(r, 11));
         g.Sprites.Add(std::move(s));
       }},
  };
}

TNativeBindings ObjectDrawingNatives() {
  return {{"pset", [](TScriptValue&, int32_t) {}}};
}

}  // namespace kelvo
