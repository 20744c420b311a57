// One-shot Shift, Ctrl and Alt, CapsLock, Print Screen and the two Windows-key shortcuts.
#include "touch/latches.h"

#include <optional>
#include <span>

#include "core/command_button_color.h"
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "runtime/runtime.h"
#include "runtime/winapi.h"
#include "touch/dispatcher.h"
#include "touch/shifted_legends.h"

namespace tastra {

using platform::KEYEVENTF_KEYUP;

namespace {

constexpr std::uint8_t kLetterD = 68;
constexpr std::uint8_t kLetterE = 69;

void KeyDown(int vk, std::uint8_t scan = 1) {
  platform::keybd_event(static_cast<std::uint8_t>(vk), scan, 0, 1);
}
void KeyUp(int vk) { platform::keybd_event(static_cast<std::uint8_t>(vk), 1, KEYEVENTF_KEYUP, 1); }

std::span<const SpecialKey> SpecialKeys(std::int16_t padId) {
  switch (padId) {
    case kSymPad:
      return SymPadSpecialKeys();
    case kKeyPad:
      return KeyPadSpecialKeys();
    default:
      return {};
  }
}

std::optional<KeyRole> RoleOf(std::int16_t padId, int index) {
  for (const SpecialKey& k : SpecialKeys(padId))
    if (k.index == index) return k.role;
  return std::nullopt;
}

// The legends of the pad's keys with that role, in the order its list gives them.
void Legend(std::int16_t padId, KeyRole role, platform::COLORREF colour) {
  auto& keys = cmdKey(padId == kSymPad ? frmSymPad() : FrmkeyPad());
  for (const SpecialKey& k : SpecialKeys(padId))
    if (k.role == role && keys.Exists(k.index)) SetButtonTextColor(keys(k.index), colour);
}

platform::COLORREF LatchColour(std::int16_t latch) {
  return latch == 1 ? padState.keyFgdPressedColor : padState.keyFgdColor;
}

void PrintScreen() {
  KeyDown(platform::VK_SNAPSHOT, 0);
  KeyUp(platform::VK_SNAPSHOT);
}

// The Windows key goes up before the letter. Where it makes no such shortcut (GNOME, KDE)
// the key output does what the key means instead, and the letter is never typed.
void WindowsShortcut(std::uint8_t letter, platform::DesktopAction meaning) {
  if (platform::TakeDesktopAction(meaning)) return;
  KeyDown(platform::VK_LWIN);
  KeyDown(letter);
  KeyUp(platform::VK_LWIN);
  KeyUp(letter);
}

void CapsLock() {
  padState.capsLatch = Toggle(padState.capsLatch);
  KeyDown(platform::VK_CAPITAL);
  KeyUp(platform::VK_CAPITAL);
  Legend(kKeyPad, KeyRole::CapsLock, LatchColour(padState.capsLatch));
}

// Toggles a modifier's latch and colours the touched pad's keys for it.
void Latch(std::int16_t padId, KeyRole role, std::int16_t& latch) {
  latch = Toggle(latch);
  Legend(padId, role, LatchColour(latch));
}

// Print Screen on the Symbol Pad ends the latches; none of the Key Pad's special keys does.
void Special(std::int16_t padId, KeyRole role) {
  switch (role) {
    case KeyRole::Shift:
      Latch(padId, role, padState.shiftLatch);
      break;
    case KeyRole::Ctrl:
      Latch(padId, role, padState.ctrlLatch);
      break;
    case KeyRole::Alt:
      Latch(padId, role, padState.altLatch);
      break;
    case KeyRole::CapsLock:
      CapsLock();
      break;
    case KeyRole::PrintScreen:
      PrintScreen();
      if (padId == kSymPad) ClearLatches();
      break;
    case KeyRole::Desktop:
      WindowsShortcut(kLetterD, platform::DesktopAction::ShowDesktop);
      break;
    case KeyRole::Explorer:
      WindowsShortcut(kLetterE, platform::DesktopAction::OpenFileManager);
      break;
  }
}

}  // namespace

bool IsSpecialKey(std::int16_t padId, int index) { return RoleOf(padId, index).has_value(); }

void HandleSpecialKey(std::int16_t padId, int index) {
  if (const std::optional<KeyRole> role = RoleOf(padId, index)) Special(padId, *role);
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
    Legend(kKeyPad, KeyRole::Alt, padState.keyFgdColor);
    Legend(kSymPad, KeyRole::Alt, padState.keyFgdColor);
  }
  if (padState.ctrlLatch == 1) {
    KeyDown(platform::VK_CONTROL);
  } else {
    KeyUp(platform::VK_CONTROL);
    Legend(kKeyPad, KeyRole::Ctrl, padState.keyFgdColor);
    Legend(kSymPad, KeyRole::Ctrl, padState.keyFgdColor);
  }
  if (padState.shiftLatch == 1) {
    KeyDown(platform::VK_SHIFT);
    padState.shiftLegends = 0;
    SetShiftedLegends(true);
  } else {
    KeyUp(platform::VK_SHIFT);
    Legend(kKeyPad, KeyRole::Shift, padState.keyFgdColor);
    Legend(kSymPad, KeyRole::Shift, padState.keyFgdColor);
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
