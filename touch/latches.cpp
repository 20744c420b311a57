// One-shot Shift, Ctrl and Alt, CapsLock, Print Screen and the two Windows-key shortcuts.
#include "touch/latches.h"

#include "core/command_button_color.h"
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "platform/winapi.h"
#include "touch/dispatcher.h"
#include "touch/shifted_legends.h"

namespace tastra {

using platform::KEYEVENTF_KEYUP;

namespace {

// clang-format off
enum SymPadKey { kSymCtrl = 9, kSymAlt = 10, kSymShift = 15, kSymPrintScreen = 16 };
enum KeyPadKey {
  kShiftLeft = 32, kDesktop = 39, kCtrl = 40, kShiftRight = 41, kPrintScreen = 42, kAlt = 43,
  kCapsLock = 45, kExplorer = 48,
};
// clang-format on

constexpr std::uint8_t kLetterD = 68;
constexpr std::uint8_t kLetterE = 69;

void KeyDown(int vk, std::uint8_t scan = 1) {
  platform::keybd_event(static_cast<std::uint8_t>(vk), scan, 0, 1);
}
void KeyUp(int vk) { platform::keybd_event(static_cast<std::uint8_t>(vk), 1, KEYEVENTF_KEYUP, 1); }

// Keys are named by index; a pad that lacks one (the compact Key Pad has no 49) skips it.
void Legend(platform::Form& pad, int index, platform::COLORREF colour) {
  auto& keys = cmdKey(pad);
  if (keys.Exists(index)) SetButtonTextColor(keys(index), colour);
}

platform::COLORREF LatchColour(std::int16_t latch) {
  return latch == 1 ? padState.keyFgdPressedColor : padState.keyFgdColor;
}

void PrintScreen() {
  KeyDown(platform::VK_SNAPSHOT, 0);
  KeyUp(platform::VK_SNAPSHOT);
}

// The Windows key goes up before the letter.
void WindowsShortcut(std::uint8_t letter) {
  KeyDown(platform::VK_LWIN);
  KeyDown(letter);
  KeyUp(platform::VK_LWIN);
  KeyUp(letter);
}

void CapsLock() {
  padState.capsLatch = Toggle(padState.capsLatch);
  KeyDown(platform::VK_CAPITAL);
  KeyUp(platform::VK_CAPITAL);
  Legend(FrmkeyPad(), kCapsLock, LatchColour(padState.capsLatch));
}

void SymPadSpecial(int index) {
  platform::Form& pad = frmSymPad();
  switch (index) {
    case kSymCtrl:
      padState.ctrlLatch = Toggle(padState.ctrlLatch);
      Legend(pad, kSymCtrl, LatchColour(padState.ctrlLatch));
      break;
    case kSymAlt:
      padState.altLatch = Toggle(padState.altLatch);
      Legend(pad, kSymAlt, LatchColour(padState.altLatch));
      break;
    case kSymShift:
      padState.shiftLatch = Toggle(padState.shiftLatch);
      Legend(pad, kSymShift, LatchColour(padState.shiftLatch));
      break;
    case kSymPrintScreen:
      PrintScreen();
      ClearLatches();
      break;
  }
}

// None of the Key Pad's special keys clears a latch.
void KeyPadSpecial(int index) {
  platform::Form& pad = FrmkeyPad();
  switch (index) {
    case kShiftLeft:
    case kShiftRight:
      padState.shiftLatch = Toggle(padState.shiftLatch);
      Legend(pad, kShiftLeft, LatchColour(padState.shiftLatch));
      Legend(pad, kShiftRight, LatchColour(padState.shiftLatch));
      break;
    case kDesktop:
      WindowsShortcut(kLetterD);
      break;
    case kCtrl:
      padState.ctrlLatch = Toggle(padState.ctrlLatch);
      Legend(pad, kCtrl, LatchColour(padState.ctrlLatch));
      break;
    case kPrintScreen:
      PrintScreen();
      break;
    case kAlt:
      padState.altLatch = Toggle(padState.altLatch);
      Legend(pad, kAlt, LatchColour(padState.altLatch));
      break;
    case kCapsLock:
      CapsLock();
      break;
    case kExplorer:
      WindowsShortcut(kLetterE);
      break;
  }
}

}  // namespace

bool IsSpecialKey(std::int16_t padId, int index) {
  switch (padId) {
    case kSymPad:
      return index == kSymCtrl || index == kSymAlt || index == kSymShift ||
             index == kSymPrintScreen;
    case kKeyPad:
      return index == kShiftLeft || index == kDesktop || index == kCtrl || index == kShiftRight ||
             index == kPrintScreen || index == kAlt || index == kCapsLock || index == kExplorer;
    default:
      return false;
  }
}

void HandleSpecialKey(std::int16_t padId, int index) {
  if (padId == kSymPad) SymPadSpecial(index);
  if (padId == kKeyPad) KeyPadSpecial(index);
}

void ClearLatches() {
  padState.shiftLatch = 0;
  padState.ctrlLatch = 0;
  padState.altLatch = 0;
}

// Both pads' modifier legends follow the latches, the hidden pad's included.
void ApplyModifierLatches() {
  if (padState.altLatch == 1) {
    KeyDown(platform::VK_MENU);
  } else {
    KeyUp(platform::VK_MENU);
    Legend(FrmkeyPad(), kAlt, padState.keyFgdColor);
    Legend(frmSymPad(), kSymAlt, padState.keyFgdColor);
  }
  if (padState.ctrlLatch == 1) {
    KeyDown(platform::VK_CONTROL);
  } else {
    KeyUp(platform::VK_CONTROL);
    Legend(FrmkeyPad(), kCtrl, padState.keyFgdColor);
    Legend(frmSymPad(), kSymCtrl, padState.keyFgdColor);
  }
  if (padState.shiftLatch == 1) {
    KeyDown(platform::VK_SHIFT);
    padState.shiftLegends = 0;
    SetShiftedLegends(true);
  } else {
    KeyUp(platform::VK_SHIFT);
    Legend(FrmkeyPad(), kShiftLeft, padState.keyFgdColor);
    Legend(FrmkeyPad(), kShiftRight, padState.keyFgdColor);
    Legend(frmSymPad(), kSymShift, padState.keyFgdColor);
    SetShiftedLegends(false);
  }
}

void ReleaseModifiersAtExit() {
  KeyUp(platform::VK_MENU);
  KeyUp(platform::VK_CONTROL);
  KeyUp(platform::VK_SHIFT);
  KeyUp(platform::VK_CAPITAL);
}

}  // namespace tastra
