/*
 * Binds the drawing natives of scripts to the graphics state. The Sprite natives build one sprite
 * per call and queue it in g.Sprites, but only while g.DrawStep() is true. The Panel natives
 * instead create off-screen surfaces held as host objects in the VM's registry, draw sprites onto
 * them at once, and can queue a map sprite that shows a panel on screen. _n_setFont changes
 * g.Context.CurFont, and every text sprite made afterwards takes that font. Script arguments are
 * numbered from 1, and Int(k, d) yields d when argument k is absent.
 */
#include "natives/SpriteNatives.h"

#include <memory>
#include <string>

#include "graphics/Graphics.h"
#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/HostObject.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// The default colour of line, rectangle and text sprites when the colour argument is missing.
constexpr uint32_t kWhite = 0xFFFFFF;

// The owner of a sprite: the receiver when it is an object.
TInstance* Receiver(TScriptValue& r) { return GetObject(r); }

// A panel: an off-screen surface scripts draw into.
class TPanelSurface : public THostObject {
 public:
  // The surface sits in a shared_ptr so that a map sprite queued by _n_draw can hold the same
  // surface as the panel.
  TPanelSurface(THostRegistry& hosts, int32_t width, int32_t height)
      : THostObject(hosts, THostKind::Other), Surface(std::make_shared<TSurface>(width, height)) {}
  // The class name the registry reports for this host object.
  std::string HostClassName() const override { return "TDirectDrawSurface"; }
  std::shared_ptr<TSurface> Surface;
};

// Yields null for a value that is not tagged as a host reference, and also for a host object of
// another class, because dynamic_cast rejects it; the panel natives return early or draw nothing
// on null.
TPanelSurface* PanelOf(TVirtualMachine& vm, const TScriptValue& v) {
  if (v.Tag != vkHost) return nullptr;
  return dynamic_cast<TPanelSurface*>(vm.Hosts().Find(v.Host));
}

// A line or rectangle sprite of the Sprite natives: corners from arguments 1-4, colour 5
// (white) and depth 6 (0), owned by the receiver.
template <class T>
std::unique_ptr<TfSprite> CornersSprite(TGraphics& g, TScriptValue& r, const TNativeArgs& args) {
  // T must be constructible from the graphics context and have Owner, X, Y, X2, Y2, Color and
  // Depth members.
  auto s = std::make_unique<T>(g.Context);
  s->Owner = Receiver(r);
  s->X = args.Int(1);
  s->Y = args.Int(2);
  s->X2 = args.Int(3);
  s->Y2 = args.Int(4);
  s->Color = static_cast<uint32_t>(args.Int(5, kWhite));
  s->Depth = args.Int(6, 0);
  return s;
}

// The same for a panel: corners from arguments 2-5, colour 6; no owner, depth 0.
template <class T>
std::unique_ptr<TfSprite> PanelCorners(TGraphics& g, const TNativeArgs& args) {
  auto s = std::make_unique<T>(g.Context);
  s->X = args.Int(2);
  s->Y = args.Int(3);
  s->X2 = args.Int(4);
  s->Y2 = args.Int(5);
  // Unlike CornersSprite, the colour has no default here, and Owner and Depth are left as the
  // sprite type sets them.
  s->Color = static_cast<uint32_t>(args.Int(6));
  return s;
}

}  // namespace

// The bindings capture g and vm by reference, so both must outlive the returned table; add moves
// each sprite into the frame's sprite list.
TNativeBindings SpriteNatives(TGraphics& g, TVirtualMachine& vm) {
  auto add = [&g](std::unique_ptr<TfSprite> sprite) { g.Sprites.Add(std::move(sprite)); };
  return {
      {"native_init", 0, [](TScriptValue& r, int32_t) { SetInt(r, 1); }},
      {"native_set", 4,
       [&g, &vm, add](TScriptValue& r, int32_t n) {
         // Outside the drawing step the call is ignored and nothing is queued.
         if (!g.DrawStep()) return;
         const TNativeArgs args(vm, r, n);
         auto s = std::make_unique<TGrpSprite>(g.Context);
         s->Owner = Receiver(r);
         s->X = args.Int(2);
         s->Y = args.Int(3);
         s->Pat = args.Int(4);
         // Only the exact value 1 flips the sprite; for example 2 or -1 leave it unflipped.
         s->Flip = args.Int(5, 0) == 1;
         s->Depth = args.Int(6, 0);
         add(std::move(s));
       }},
      // Short calls are told of in a message box, in the drawing step only.
      {"native_setText", 0,
       [&g, &vm, add](TScriptValue& r, int32_t n) {
         if (!g.DrawStep()) return;
         // For example, n = 3 shows "SetText...3" and still queues a white text of size 12 at
         // depth 0, while n = 2 shows "SetText...2" and queues nothing.
         if (n < 5) vm.Diagnostics().MessageBox("SetText..." + std::to_string(n));
         if (n < 3) return;
         const TNativeArgs args(vm, r, n);
         auto s = std::make_unique<TTxtSprite>(g.Context);
         s->Owner = Receiver(r);
         s->X = args.Int(1);
         s->Y = args.Int(2);
         s->Text = args.Str(3);
         s->Color = static_cast<uint32_t>(args.Int(4, kWhite));
         s->Size = args.Int(5, 12);
         s->Depth = args.Int(6, 0);
         // The text sprite takes whatever font the last _n_setFont chose.
         s->Font = g.Context.CurFont;
         add(std::move(s));
       }},
      {"_n_setFont", 1,
       [&g, &vm](TScriptValue& r, int32_t n) {
         // There is no drawing-step check here. Style arguments that are absent reset to false, so
         // _n_setFont("X") clears any bold, italic or underline set earlier.
         const TNativeArgs args(vm, r, n);
         TFontChoice& font = g.Context.CurFont;
         font.Face = args.Str(1);
         font.Bold = args.Bool(2, false);
         font.Italic = args.Bool(3, false);
         font.Underline = args.Bool(4, false);
       }},
      {"native_textExtent", 3,
       [&g, &vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         // 0 asks for the width; any other value asks for the height.
         const int32_t which = args.Int(1);
         const std::string text = args.Str(2);
         TSurface& surface = g.Screen.CurrentSurface();
         // The point size is set on the current screen surface's font before measuring, and it
         // stays set on that surface afterwards.
         surface.Font.Points = args.Int(3);
         const TTextSize size = g.Fonts.Measure(surface, text);
         SetInt(r, which == 0 ? size.Width : size.Height);
       }},
      {"native_drawLine", 4,
       [&g, &vm, add](TScriptValue& r, int32_t n) {
         if (g.DrawStep()) add(CornersSprite<TLineSprite>(g, r, TNativeArgs(vm, r, n)));
       }},
      {"native_fillRect", 4,
       [&g, &vm, add](TScriptValue& r, int32_t n) {
         if (g.DrawStep()) add(CornersSprite<TRectSprite>(g, r, TNativeArgs(vm, r, n)));
       }},
      {"native_free", 0, [](TScriptValue&, int32_t) {}},
      {"native_getPWidth", 1,
       [&g, &vm](TScriptValue& r, int32_t n) {
         // PatSize gives a pair: first is the width and second is the height.
         SetInt(r, g.Patterns.PatSize(TNativeArgs(vm, r, n).Int(1)).first);
       }},
      {"native_getPHeight", 1,
       [&g, &vm](TScriptValue& r, int32_t n) {
         SetInt(r, g.Patterns.PatSize(TNativeArgs(vm, r, n).Int(1)).second);
       }},
      // The map surface belongs to the map editor, which this player does not have: with no
      // map there is nothing to draw a chip on or to show.
      {"_n_drawChip", 0, [](TScriptValue&, int32_t) {}},
      {"_n_drawMapSprite", 0, [](TScriptValue&, int32_t) {}},
      {"_n_drawDxSprite", 8,
       [&g, &vm, add](TScriptValue& r, int32_t n) {
         // All arguments from 1 to 8 are read without defaults; only argument 9 is optional.
         if (!g.DrawStep()) return;
         const TNativeArgs args(vm, r, n);
         auto s = std::make_unique<TDxGrpSprite>(g.Context);
         s->Owner = Receiver(r);
         s->X = args.Int(1);
         s->Y = args.Int(2);
         s->Pat = args.Int(3);
         s->Flip = args.Int(4) == 1;
         s->Depth = args.Int(5);
         s->Angle = args.Int(6);
         s->Alpha = args.Int(7);
         s->ScaleX = args.Float(8);
         // With argument 9 absent, the vertical scale copies the horizontal one, so a single scale
         // value scales evenly.
         s->ScaleY = args.Float(9, s->ScaleX);
         add(std::move(s));
       }},
  };
}

TNativeBindings WindowNatives(TGraphics& g, TVirtualMachine& vm) {
  return {
      {"_n_setSize", 3,
       [&g, &vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         TFormScr& screen = g.Screen;
         // Argument 3 is stored even when neither dimension changes.
         screen.PublishSize = args.Bool(3);
         const int32_t width = args.Int(1);
         const int32_t height = args.Int(2);
         // Width is compared with the client width but height with the game height. A width change
         // keeps the current client height, and each dimension is set only when it differs.
         if (width != screen.ClientWidth()) screen.SetClientSize(width, screen.ClientHeight());
         if (height != screen.GameHeight()) screen.SetGameHeight(height);
       }},
  };
}

TNativeBindings PanelNatives(TGraphics& g, TVirtualMachine& vm) {
  // Draws one sprite onto the panel at once, so the panel looks as the screen would; nothing
  // without a live panel.
  auto drawOn = [](TPanelSurface* panel, const std::unique_ptr<TfSprite>& sprite) {
    // Taking the sprite by const reference lets callers pass std::move(s); the temporary is
    // destroyed once the call has drawn it, so panel sprites are never queued.
    if (panel) sprite->Draw(*panel->Surface);
  };
  return {
      {"_n_init", 2,
       [&vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         const int32_t w = args.Int(1);
         const int32_t h = args.Int(2);
         // A refused size becomes a script error carrying the width and height, and no panel is
         // made.
         if (!TSurface::SizeAllowed(w, h))
           throw EScriptError(Say(TText::PanelTooLarge, std::to_string(w), std::to_string(h)));
         // The registry takes ownership of the panel; the script gets back only its handle as a
         // host reference.
         TPanelSurface* panel = vm.Hosts().Adopt(std::make_unique<TPanelSurface>(vm.Hosts(), w, h));
         SetHost(r, panel->HostHandle());
       }},
      {"_n_free", 1,
       [&vm](TScriptValue& r, int32_t n) {
         // Only a live panel is freed; any other value is ignored.
         if (TPanelSurface* panel = PanelOf(vm, TNativeArgs(vm, r, n).Cell(1)))
           vm.Hosts().Free(panel->HostHandle());
       }},
      {"_n_drawSprite", 4,
       [&g, &vm, drawOn](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         TPanelSurface* panel = PanelOf(vm, args.Cell(1));
         if (!panel) return;
         auto s = std::make_unique<TGrpSprite>(g.Context);
         s->X = args.Int(2);
         s->Y = args.Int(3);
         s->Pat = args.Int(4);
         drawOn(panel, std::move(s));
       }},
      {"_n_drawLine", 6,
       [&g, &vm, drawOn](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         // The line sprite is built even without a live panel, and is then dropped undrawn.
         drawOn(PanelOf(vm, args.Cell(1)), PanelCorners<TLineSprite>(g, args));
       }},
      {"_n_fillRect", 6,
       [&g, &vm, drawOn](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         drawOn(PanelOf(vm, args.Cell(1)), PanelCorners<TRectSprite>(g, args));
       }},
      {"_n_drawText", 6,
       [&g, &vm, drawOn](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         TPanelSurface* panel = PanelOf(vm, args.Cell(1));
         if (!panel) return;
         auto s = std::make_unique<TTxtSprite>(g.Context);
         s->X = args.Int(2);
         s->Y = args.Int(3);
         s->Text = args.Str(4);
         s->Color = static_cast<uint32_t>(args.Int(5));
         s->Size = args.Int(6);
         s->Font = g.Context.CurFont;
         drawOn(panel, std::move(s));
       }},
      {"_n_getPixel", 3,
       [&vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         TPanelSurface* panel = PanelOf(vm, args.Cell(1));
         if (!panel) return;
         // Without a live panel the result is left untouched; otherwise the pixel value is
         // returned cast to int32.
         SetInt(r, static_cast<int32_t>(panel->Surface->Pixel(args.Int(2), args.Int(3))));
       }},
      {"_n_draw", 11,
       [&g, &vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         TPanelSurface* panel = PanelOf(vm, args.Cell(1));
         if (!panel) return;
         // Unlike the other panel natives, this one queues a sprite in the frame's list, with no
         // drawing-step check. Arguments 2 to 11 fill its position, size, scroll, view size, depth
         // and alpha in that order.
         auto s = std::make_unique<TMapSprite>(g.Context);
         s->Map = panel->Surface;
         s->X = args.Int(2);
         s->Y = args.Int(3);
         s->W = args.Int(4);
         s->H = args.Int(5);
         s->ScrollX = args.Int(6);
         s->ScrollY = args.Int(7);
         s->VW = args.Int(8);
         s->VH = args.Int(9);
         s->Depth = args.Int(10);
         s->Alpha = args.Int(11);
         g.Sprites.Add(std::move(s));
       }},
  };
}

TNativeBindings ObjectDrawingNatives() {
  return {{"pset", 0, [](TScriptValue&, int32_t) {}}};
}

}  // namespace kelvo
