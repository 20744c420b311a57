/*
 * Answers a small set of Windows window, key and drawing calls from the runtime's own tables and
 * the installed backend. A handle is looked up in the window table, or among the handles given to
 * other programs' windows, and turned into the native window the backend works with. Styles,
 * opacity, topmost state, window procedures and properties are kept in the window's record, so
 * they can be read back, and PushWindowState can send the visual ones again to a native window
 * made anew. Drawing goes through a device context whose origin is added to the coordinates.
 */
#include "runtime/winapi.h"

#include <cmath>

#include "runtime/runtime.h"
#include "runtime/runtime_internal.h"

namespace platform {

using internal::FindWindow;
using internal::State;

namespace {

// A button's handle gives null even if its record names a form, so calls meant for whole windows
// never act on a button.
Form* FormOf(HWND h) {
  internal::WindowRecord* rec = FindWindow(h);
  return rec != nullptr && rec->button == nullptr ? rec->form : nullptr;
}

NativeWindow NativeOf(HWND h) {
  if (Form* f = FormOf(h)) return f->Native();
  auto& st = State();
  auto it = st.foreignNatives.find(h);
  return it == st.foreignNatives.end() ? 0 : it->second;
}

// Another program's window gets a handle on first sight and the same one after that. Both maps are
// filled together, so NativeOf can turn the handle back; the first such window gets 0x40000000,
// the next 0x40000001.
HWND HandleOf(NativeWindow w) {
  if (w == 0) return 0;
  if (Form* f = internal::FormOfNative(w)) return f->hWnd();
  auto& st = State();
  auto it = st.foreignHandles.find(w);
  if (it != st.foreignHandles.end()) return it->second;
  const HWND h = st.nextForeign++;
  st.foreignHandles[w] = h;
  st.foreignNatives[h] = w;
  return h;
}

WindowFlags FlagsOf(LONG_PTR exStyle) {
  WindowFlags f;
  f.noActivate = (exStyle & WS_EX_NOACTIVATE) != 0;
  f.layered = (exStyle & WS_EX_LAYERED) != 0;
  f.clickThrough = (exStyle & WS_EX_TRANSPARENT) != 0;
  return f;
}

// Red is the lowest byte. Each channel is clamped by itself, so none carries into its neighbour:
// 0xF0 plus 0x50 stops at 0xFF, and black less 0x50 stays black.
Colour Shade(Colour c, int delta) {
  auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  const int r = clamp((c & 0xFF) + delta);
  const int g = clamp(((c >> 8) & 0xFF) + delta);
  const int b = clamp(((c >> 16) & 0xFF) + delta);
  return r | (g << 8) | (b << 16);
}

}  // namespace

void keybd_event(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                 std::uintptr_t dwExtraInfo) {
  if (!HasBackend()) return;
  CurrentKeys().InjectKey({static_cast<Key>(bVk), (dwFlags & KEYEVENTF_KEYUP) == 0, bScan,
                           dwExtraInfo});
}

std::int16_t GetAsyncKeyState(int vKey) {
  if (!HasBackend() || vKey < 0 || vKey > 0xFF) return 0;
  // What the window system sees, and what our own keys hold where it cannot see them.
  const KeyState seen = CurrentBackend().QueryKeyState(static_cast<Key>(vKey));
  const KeyState own = CurrentKeys().OwnKeyState(static_cast<Key>(vKey));
  const KeyState k{seen.down || own.down, seen.pressedSinceLastAsked || own.pressedSinceLastAsked};
  // A key held down sets the top bit, which makes the 16-bit result negative; a key only pressed
  // since the last query gives 1.
  return static_cast<std::int16_t>((k.down ? 0x8000 : 0) | (k.pressedSinceLastAsked ? 1 : 0));
}

// The answer may be a handle for another program's window, which SetForegroundWindow accepts later
// to bring that window back.
HWND GetForegroundWindow() {
  return HasBackend() ? HandleOf(CurrentBackend().ForegroundWindow()) : 0;
}

bool SetForegroundWindow(HWND h) {
  const NativeWindow w = NativeOf(h);
  return w != 0 && HasBackend() && CurrentBackend().SetForeground(w);
}

HWND SetActiveWindow(HWND h) {
  const NativeWindow w = NativeOf(h);
  if (w == 0 || !HasBackend()) return 0;
  // Read before the switch, since afterwards the foreground window may already be the new one.
  const HWND previous = GetForegroundWindow();
  CurrentBackend().SetActive(w);
  return previous;
}

// Only HWND_TOPMOST has an effect; position, size and flags are ignored, and any other request on
// a form still returns true.
bool SetWindowPos(HWND h, HWND insertAfter, int, int, int, int, UINT) {
  Form* f = FormOf(h);
  if (f == nullptr) return false;
  if (insertAfter == HWND_TOPMOST) {
    CurrentBackend().SetTopmost(f->Native());
    // Remembered so that PushWindowState can repeat it. The record exists, because FormOf has just
    // found the form through it.
    FindWindow(h)->topmost = true;
  }
  return true;
}

LONG_PTR GetWindowLongA(HWND h, int index) {
  internal::WindowRecord* rec = FindWindow(h);
  if (rec == nullptr) return 0;
  if (index == GWL_EXSTYLE) return rec->exStyle;
  if (index == GWL_WNDPROC) return reinterpret_cast<LONG_PTR>(rec->proc);
  return 0;
}

// Returns the value replaced, or 0 for an unknown handle or index. For a button the style is only
// stored; for a form it also goes to the backend.
LONG_PTR SetWindowLongA(HWND h, int index, LONG_PTR value) {
  internal::WindowRecord* rec = FindWindow(h);
  if (rec == nullptr) return 0;
  if (index == GWL_EXSTYLE) {
    const LONG_PTR old = rec->exStyle;
    rec->exStyle = value;
    if ((value & WS_EX_LAYERED) == 0) rec->alpha = -1;  // a layered window's level goes with it
    if (rec->button == nullptr && rec->form != nullptr && HasBackend())
      CurrentBackend().SetWindowFlags(rec->form->Native(), FlagsOf(value));
    return old;
  }
  if (index == GWL_WNDPROC) {
    const LONG_PTR old = reinterpret_cast<LONG_PTR>(rec->proc);
    rec->proc = reinterpret_cast<WNDPROC>(value);
    return old;
  }
  return 0;
}

// The form must have WS_EX_LAYERED set through SetWindowLongA first, or the call fails. Since
// alpha is -1 until a level is sent, the first level always differs and goes out, even 0.
bool SetLayeredWindowAttributes(HWND h, COLORREF, std::uint8_t bAlpha, std::uint32_t dwFlags) {
  internal::WindowRecord* rec = FindWindow(h);
  Form* f = FormOf(h);
  if (f == nullptr || (rec->exStyle & WS_EX_LAYERED) == 0) return false;
  // The same level again changes nothing on the screen and is not sent.
  if ((dwFlags & LWA_ALPHA) != 0 && rec->alpha != bAlpha) {
    CurrentBackend().SetOpacity(f->Native(), bAlpha);
    rec->alpha = bAlpha;
  }
  return true;
}

namespace internal {
// Sends straight to the backend: going through SetLayeredWindowAttributes would send nothing, as
// the record already holds the same level. An alpha of -1 is skipped, because the cast would turn
// it into 255.
void PushWindowState(HWND h) {
  WindowRecord* rec = FindWindow(h);
  if (rec == nullptr || rec->form == nullptr || rec->button != nullptr || !HasBackend()) return;
  const NativeWindow w = rec->form->Native();
  if (rec->exStyle != 0) CurrentBackend().SetWindowFlags(w, FlagsOf(rec->exStyle));
  if (rec->topmost) CurrentBackend().SetTopmost(w);
  if ((rec->exStyle & WS_EX_LAYERED) != 0 && rec->alpha >= 0)
    CurrentBackend().SetOpacity(w, static_cast<std::uint8_t>(rec->alpha));
}
}  // namespace internal

// Fails until a level has been set, even on a layered window. Each output pointer may be null.
bool GetLayeredWindowAttributes(HWND h, COLORREF* pcrKey, std::uint8_t* pbAlpha,
                                std::uint32_t* pdwFlags) {
  internal::WindowRecord* rec = FindWindow(h);
  if (rec == nullptr || (rec->exStyle & WS_EX_LAYERED) == 0 || rec->alpha < 0) return false;
  if (pcrKey != nullptr) *pcrKey = 0;
  if (pbAlpha != nullptr) *pbAlpha = static_cast<std::uint8_t>(rec->alpha);
  if (pdwFlags != nullptr) *pdwFlags = LWA_ALPHA;
  return true;
}

bool SystemParametersInfoA(UINT action, UINT, void* pvParam, UINT) {
  if (action != SPI_GETWORKAREA || pvParam == nullptr || !HasBackend()) return false;
  PixelRect r;
  if (!CurrentBackend().WorkArea(r)) return false;
  auto* out = static_cast<RECT*>(pvParam);
  *out = {r.left, r.top, r.right, r.bottom};
  return true;
}

// True for the program's own forms and buttons; handles given to other programs' windows are not
// in this table.
bool IsWindow(HWND h) { return FindWindow(h) != nullptr; }

HWND GetParent(HWND h) {
  internal::WindowRecord* rec = FindWindow(h);
  return rec == nullptr ? 0 : rec->parent;
}

bool SetPropA(HWND h, const char* name, LONG_PTR value) {
  internal::WindowRecord* rec = FindWindow(h);
  if (rec == nullptr || name == nullptr) return false;
  // The map's key is a string of its own, so the caller's name need not outlive the call. Setting
  // a name again replaces its value.
  rec->props[name] = value;
  return true;
}

// A missing property and one stored as 0 both give 0.
LONG_PTR GetPropA(HWND h, const char* name) {
  internal::WindowRecord* rec = FindWindow(h);
  if (rec == nullptr || name == nullptr) return 0;
  auto it = rec->props.find(name);
  return it == rec->props.end() ? 0 : it->second;
}

LONG_PTR RemovePropA(HWND h, const char* name) {
  internal::WindowRecord* rec = FindWindow(h);
  if (rec == nullptr || name == nullptr) return 0;
  auto it = rec->props.find(name);
  if (it == rec->props.end()) return 0;
  // Copied out first, since erasing the entry invalidates the iterator.
  const LONG_PTR v = it->second;
  rec->props.erase(it);
  return v;
}

LRESULT CallWindowProcA(WNDPROC previous, HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A record starts with a null procedure, so the first one installed gets 0 back from
  // SetWindowLongA as its predecessor, and the chain ends here.
  return previous == nullptr ? 0 : previous(h, msg, wParam, lParam);
}

LRESULT SendMessageA(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  internal::WindowRecord* rec = FindWindow(h);
  if (rec == nullptr || rec->proc == nullptr) return 0;
  // A direct call: the handler has finished when this returns. It may change the window table, so
  // rec is not used afterwards.
  return rec->proc(h, msg, wParam, lParam);
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  return hdc == nullptr ? 0 : hdc->SetTextColour(colour);
}

bool GetTextExtentPoint32A(HDC hdc, const char* text, int length, SIZE* size) {
  if (hdc == nullptr || size == nullptr || !HasBackend()) return false;
  // A zero or negative length gives an empty string; otherwise exactly length bytes are taken,
  // with no search for a terminator.
  const std::string s(text, text + (length > 0 ? length : 0));
  const PixelSize ps = CurrentBackend().TextExtent(s, internal::OnScreen(hdc->Font()));
  size->cx = ps.cx;
  size->cy = ps.cy;
  return true;
}

bool TextOutA(HDC hdc, int x, int y, const char* text, int length) {
  if (hdc == nullptr || !HasBackend()) return false;
  const std::string s(text, text + (length > 0 ? length : 0));
  // The font is scaled by OnScreen as in GetTextExtentPoint32A, so measured and drawn sizes agree.
  CurrentBackend().DrawText(hdc->OriginX() + x, hdc->OriginY() + y, s, hdc->TextColour(),
                            internal::OnScreen(hdc->Font()));
  return true;
}

// A graphical push button: its face, a raised or sunken edge, the legend centred.
LRESULT DefFormProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  // lParam carries the address of the DRAWITEMSTRUCT. The result is 1 once the button is drawn and
  // 0 for anything not handled.
  if (msg != WM_DRAWITEM || lParam == 0 || !HasBackend()) return 0;
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  internal::WindowRecord* rec = FindWindow(dis->hwndItem);
  if (rec == nullptr || rec->button == nullptr || dis->hDC == nullptr) return 0;
  const CommandButton& b = *rec->button;
  Backend& be = CurrentBackend();
  const int ox = dis->hDC->OriginX();
  const int oy = dis->hDC->OriginY();
  // Only the size of rcItem is used; the place comes from the device context's origin.
  const int w = dis->rcItem.right - dis->rcItem.left;
  const int h = dis->rcItem.bottom - dis->rcItem.top;
  const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
  be.FillRect({ox, oy, ox + w, oy + h}, b.BackColor());
  // Keys on a black face still need a visible edge.
  const Colour light = Shade(b.BackColor(), 0x50);
  const Colour dark = Shade(b.BackColor(), -0x50);
  be.FrameRect({ox, oy, ox + w, oy + h}, pressed ? dark : light);
  // The inner frame has the two shades swapped, and pressing swaps both frames, which turns raised
  // into sunken. At a width or height of 2 or less the inner rectangle would be empty or inverted.
  if (w > 2 && h > 2) be.FrameRect({ox + 1, oy + 1, ox + w - 1, oy + h - 1}, pressed ? light : dark);
  const std::string& text = b.Caption();
  if (!text.empty()) {
    const PixelSize size = be.TextExtent(text, internal::OnScreen(dis->hDC->Font()));
    // The shift is added before halving, so a pressed legend moves one pixel right and down: width
    // 40 with text 20 gives x 10, and 11 when pressed.
    const int shift = pressed ? 2 : 0;
    const int x = (w - size.cx + shift) / 2;
    const int y = (h - size.cy + shift) / 2;
    const Colour colour = (dis->itemState & ODS_DISABLED) != 0 ? 0x808080 : 0x000000;
    be.DrawText(ox + x, oy + y, text, colour, internal::OnScreen(dis->hDC->Font()));
  }
  return 1;
}

}  // namespace platform
