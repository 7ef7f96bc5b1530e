#pragma once
// The host side of the drawing classes: classes.scr.Sprite (sprites asked for in the frame's
// drawing step, fonts, text and pattern measures), Window (the game area's size), Panel
// (off-screen surfaces scripts draw into and show as one sprite) and the empty pset of
// classes.lang.Object.
//
// A panel is a host object of the registry; a panel native given anything but a live panel
// (a freed one, an integer made into a host reference, another kind of host object) does
// nothing.
#include "natives/NativeBinding.h"

namespace kelvo {

class TGraphics;
class TVirtualMachine;

TNativeBindings SpriteNatives(TGraphics& graphics, TVirtualMachine& vm);
TNativeBindings WindowNatives(TGraphics& graphics, TVirtualMachine& vm);
TNativeBindings PanelNatives(TGraphics& graphics, TVirtualMachine& vm);
// pset: does nothing.
TNativeBindings ObjectDrawingNatives();

}  // namespace kelvo
