// The keys through SendInput (keybd_event for one key): a character the target's layout
// lacks goes as the character itself.
#include "backends/win32/win32_keys.h"

#include <memory>
#include <string_view>
#include <vector>

#include "os/win32/win32_text.h"
#include "os/win32/win32_windows.h"

namespace platform::win32 {

namespace {

constexpr ULONG_PTR kExtraInfo = 1;  // every key the program injects carries it

struct NamedKey {
  std::string_view name;
  WORD vk;
  bool extended;  // else the numeric keypad's twin is typed
};

constexpr NamedKey kNamedKeys[] = {
    {"BACKSPACE", VK_BACK, false}, {"BREAK", VK_CANCEL, true},  {"CAPSLOCK", VK_CAPITAL, false},
    {"DELETE", VK_DELETE, true},   {"DOWN", VK_DOWN, true},     {"END", VK_END, true},
    {"ENTER", VK_RETURN, false},   {"ESC", VK_ESCAPE, false},   {"HELP", VK_HELP, false},
    {"HOME", VK_HOME, true},       {"INSERT", VK_INSERT, true}, {"LEFT", VK_LEFT, true},
    {"NUMLOCK", VK_NUMLOCK, true}, {"PGDN", VK_NEXT, true},     {"PGUP", VK_PRIOR, true},
    {"PRTSC", VK_SNAPSHOT, true},  {"RIGHT", VK_RIGHT, true},   {"SCROLLLOCK", VK_SCROLL, false},
    {"TAB", VK_TAB, false},        {"UP", VK_UP, true},
};

bool NamedVirtualKey(const std::string& name, WORD& vk, bool& extended) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) {
      vk = k.vk;
      extended = k.extended;
      return true;
    }
  }
  // F1 to F16
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return false;
      n = n * 10 + (name[i] - '0');
    }
    if (n < 1 || n > 16) return false;
    vk = static_cast<WORD>(VK_F1 + n - 1);
    extended = false;
    return true;
  }
  return false;
}

// The layout of the window that receives the keys, not ours.
HKL TargetLayout() {
  const HWND fg = ::GetForegroundWindow();
  const DWORD thread = fg != nullptr ? ::GetWindowThreadProcessId(fg, nullptr) : 0;
  return ::GetKeyboardLayout(thread);
}

class InputBatch {
 public:
  explicit InputBatch(HKL layout) : layout_(layout) {}

  void Key(WORD vk, bool up, bool extended = false) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(::MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC, layout_));
    in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    in.ki.dwExtraInfo = kExtraInfo;
    inputs_.push_back(in);
  }

  void Unicode(wchar_t unit, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wScan = unit;
    in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    in.ki.dwExtraInfo = kExtraInfo;
    inputs_.push_back(in);
  }

  // Shift, Ctrl and Alt held around a key; bit values as VkKeyScanEx returns them.
  void Modifiers(int shiftState, bool up) {
    static constexpr WORD kVk[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int i = 0; i < 3; ++i) {
      const int at = up ? 2 - i : i;  // released in the reverse order
      if ((shiftState & (1 << at)) != 0) Key(kVk[at], up);
    }
  }

  bool Send() {
    if (inputs_.empty()) return true;
    const UINT sent = ::SendInput(static_cast<UINT>(inputs_.size()), inputs_.data(), sizeof(INPUT));
    return sent == inputs_.size();
  }

 private:
  HKL layout_;
  std::vector<INPUT> inputs_;
};

int ToShiftState(int modifiers) {
  return ((modifiers & KeyStroke::kShift) != 0 ? 1 : 0) |
         ((modifiers & KeyStroke::kCtrl) != 0 ? 2 : 0) |
         ((modifiers & KeyStroke::kAlt) != 0 ? 4 : 0);
}

}  // namespace

void SendInputKeys::InjectKey(const KeyEvent& e) {
  held_[e.key] = e.down;
  ::keybd_event(static_cast<BYTE>(e.key), e.scanHint, e.down ? 0 : KEYEVENTF_KEYUP,
                static_cast<ULONG_PTR>(e.tag));
}

bool SendInputKeys::SendKeySequence(const std::vector<KeyStroke>& keys) {
  const HKL layout = TargetLayout();
  InputBatch batch(layout);
  for (const KeyStroke& k : keys) {
    const int held = ToShiftState(k.modifiers);
    if (k.kind == KeyStroke::Kind::Named) {
      WORD vk = 0;
      bool extended = false;
      if (!NamedVirtualKey(k.text, vk, extended)) return false;
      batch.Modifiers(held, false);
      batch.Key(vk, false, extended);
      batch.Key(vk, true, extended);
      batch.Modifiers(held, true);
      continue;
    }
    const std::wstring units = Widen(k.text);
    if (units.empty()) return false;
    const SHORT scan = units.size() == 1 ? ::VkKeyScanExW(units[0], layout) : -1;
    if (scan != -1 && LOBYTE(scan) != 0xFF) {
      // Only the modifiers the character needs beyond those already asked for.
      const int needs = HIBYTE(scan) & 7;
      const int extra = needs & ~held;
      batch.Modifiers(held, false);
      batch.Modifiers(extra, false);
      batch.Key(LOBYTE(scan), false);
      batch.Key(LOBYTE(scan), true);
      batch.Modifiers(extra, true);
      batch.Modifiers(held, true);
    } else {
      // Not on the layout: the character itself, whole surrogate pairs included.
      batch.Modifiers(held, false);
      for (wchar_t u : units) {
        batch.Unicode(u, false);
        batch.Unicode(u, true);
      }
      batch.Modifiers(held, true);
    }
  }
  return batch.Send();
}

// The system's key state holds ours too: down is enough.
KeyState SendInputKeys::OwnKeyState(Key k) {
  auto it = held_.find(k);
  return {it != held_.end() && it->second, false};
}

void SendInputKeys::ReleaseAll() {
  for (auto& [key, down] : held_)
    if (down) InjectKey({key, false, 0, kExtraInfo});
}

std::unique_ptr<KeyOutput> CreateSendInputKeys() { return std::make_unique<SendInputKeys>(); }

}  // namespace platform::win32
