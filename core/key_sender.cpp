#include "core/key_sender.h"

#include <cstdint>
#include <limits>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "runtime/runtime.h"
#include "runtime/winapi.h"

namespace tastra {

namespace {

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Keys typed into a pad would be lost: the pads never hold the user's work.
bool PadInFront() {
  try {
    const platform::HWND front = platform::GetForegroundWindow();
    return front == frmTastra().hWnd() || front == FrmkeyPad().hWnd() ||
           front == frmSymPad().hWnd();
  } catch (const platform::RuntimeError&) {
    return true;  // not known: send nothing
  }
}

void InjectPress(int vk) {
  const auto key = static_cast<std::uint8_t>(vk);
  try {
    platform::keybd_event(key, 1, 0, 1);
  } catch (const platform::RuntimeError&) {
  }
  try {
    platform::keybd_event(key, 1, platform::KEYEVENTF_KEYUP, 1);
  } catch (const platform::RuntimeError&) {
  }
}

// A sequence the sender refuses is dropped; the repeat goes on.
void SendSequence(const std::string& keyText) {
  try {
    platform::SendKeys("{" + keyText + "}");
  } catch (const platform::RuntimeError&) {
  }
}

void Wait(float seconds, bool (*done)()) {
  const double start = platform::Clock();
  for (;;) {
    platform::DoEvents();
    const double elapsed = platform::Clock() - start;
    if (elapsed >= seconds || (done != nullptr && done())) break;
    platform::WaitForWork(seconds - elapsed);
  }
}

// Past the nesting bound a new touch waits until this wait ends; once this key is released
// nothing is left to wait for, and quick touches would queue up at one per wait.
void WaitForRepeat(float seconds) {
  Wait(seconds, [] { return padState.keyHeld != -1 && platform::TouchHeldBack(); });
}

}  // namespace

int VirtualKeyFor(const std::string& lowerKeyText) {
  if (lowerKeyText.size() == 1) {
    const char c = lowerKeyText[0];
    if (c >= '0' && c <= '9') return c;
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c == ' ') return platform::VK_SPACE;
    return 0;
  }
  if (lowerKeyText == "tab") return platform::VK_TAB;
  if (lowerKeyText == "clear") return platform::VK_CLEAR;
  if (lowerKeyText == "enter") return platform::VK_RETURN;
  if (lowerKeyText == "del") return platform::VK_DELETE;
  if (lowerKeyText == "bksp") return platform::VK_BACK;
  return 0;
}

void SendPadKey(const std::string& keyText) {
  if (PadInFront()) return;
  padState.lastKeyText = keyText;
  const int vk = VirtualKeyFor(LowerAscii(keyText));
  std::int16_t waits = 0;
  // The touch-up runs nested inside a wait and clears keyHeld, which ends the repeat.
  while (padState.keyHeld == -1) {
    if (vk != 0) {
      InjectPress(vk);
    } else {
      SendSequence(keyText);
    }
    if (padState.keyHeld != -1) break;
    WaitForRepeat(waits <= 1 ? 0.2f : 0.02f);
    if (waits < std::numeric_limits<std::int16_t>::max()) ++waits;
  }
}

void WaitSeconds(float seconds) { Wait(seconds, nullptr); }

void ResendLastKey() {
  if (!padState.lastKeyText.empty()) ClickForKey();
  SendSequence(padState.lastKeyText);
}

void ClickForKey() {
  if (padState.clickSound == -1) platform::KeyClick();
}

}  // namespace tastra
