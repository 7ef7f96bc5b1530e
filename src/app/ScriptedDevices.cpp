/*
 * Finds the native library's input devices by casting the system's natives, and routes each
 * scripted event kind to the cursor, the scripted joysticks or the input box. Without that library
 * every event is dropped. The switch names every kind, so key, touch and copy events reach it and
 * do nothing.
 */
#include "app/ScriptedDevices.h"

#include "natives/NativeLibrary.h"
#include "resources/KelvoSystem.h"

namespace kelvo {

TInputDevices* InputDevicesOf(TKelvoSystem& system) {
  auto* library = dynamic_cast<TNativeLibrary*>(system.Natives.get());
  return library ? &library->Input() : nullptr;
}

void DeliverToDevices(TKelvoSystem& system, const TInputEvent& e) {
  TInputDevices* devices = InputDevicesOf(system);
  if (!devices) return;
  using K = TInputEvent::TKind;
  switch (e.Kind) {
    case K::MouseMove:
    case K::MouseDown:
    case K::MouseUp:
      devices->RecordedCursor.MoveCursor(e.X, e.Y);
      break;
    case K::JoyAxis:
      // X and Y carry the two axis positions and are passed on as unsigned values.
      devices->ScriptedJoysticks.SetAxis(e.Joy, static_cast<uint32_t>(e.X),
                                         static_cast<uint32_t>(e.Y));
      break;
    case K::JoyButtonDown:
    case K::JoyButtonUp:
      // Key carries the joystick button's number here; Down sets it pressed, Up releases it.
      devices->ScriptedJoysticks.SetButton(e.Joy, e.Key, e.Kind == K::JoyButtonDown);
      break;
    case K::Text:
      devices->InputBox.Type(e.Text);
      break;
    case K::InputBoxOk:
      devices->InputBox.Ok();
      break;
    case K::InputBoxCancel:
      devices->InputBox.Cancel();
      break;
    case K::KeyDown:
    case K::KeyUp:
    case K::Touch:
    case K::Copy:
      break;
  }
}

}  // namespace kelvo
