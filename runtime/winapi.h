// The window-system calls the pads are written against, with their Windows names and
// arguments. They act on the runtime's own window table; a backend does the real work.
#pragma once

#include <cstdint>
#include <string>

#include "backends/backend.h"

namespace platform {

using HWND = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::int32_t;

class DeviceContext;
using HDC = DeviceContext*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr int GWL_WNDPROC = -4;
constexpr int GWL_EXSTYLE = -20;
constexpr LONG WS_EX_TRANSPARENT = 0x20;
constexpr LONG WS_EX_LAYERED = 0x80000;
constexpr LONG WS_EX_NOACTIVATE = 0x8000000;

constexpr UINT WM_DESTROY = 0x02;
constexpr UINT WM_DRAWITEM = 0x2B;
constexpr UINT ODS_SELECTED = 0x01;
constexpr UINT ODS_DISABLED = 0x04;
constexpr UINT ODS_FOCUS = 0x10;
constexpr UINT ODT_BUTTON = 4;

constexpr std::uint32_t KEYEVENTF_KEYUP = 2;
constexpr std::uint32_t LWA_ALPHA = 2;
constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
constexpr UINT SWP_NOSIZE = 0x01;
constexpr UINT SWP_NOMOVE = 0x02;
constexpr UINT SWP_NOACTIVATE = 0x10;
constexpr UINT SPI_GETWORKAREA = 48;

// The virtual keys are the backend's key numbers.
constexpr int VK_BACK = static_cast<int>(Key::Backspace);
constexpr int VK_TAB = static_cast<int>(Key::Tab);
constexpr int VK_CLEAR = static_cast<int>(Key::Clear);
constexpr int VK_RETURN = static_cast<int>(Key::Enter);
constexpr int VK_SHIFT = static_cast<int>(Key::Shift);
constexpr int VK_CONTROL = static_cast<int>(Key::Ctrl);
constexpr int VK_MENU = static_cast<int>(Key::Alt);
constexpr int VK_CAPITAL = static_cast<int>(Key::CapsLock);
constexpr int VK_SPACE = static_cast<int>(Key::Space);
constexpr int VK_SNAPSHOT = static_cast<int>(Key::PrintScreen);
constexpr int VK_DELETE = static_cast<int>(Key::Delete);
constexpr int VK_LWIN = static_cast<int>(Key::SuperLeft);

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};

struct DRAWITEMSTRUCT {
  UINT CtlType = ODT_BUTTON;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = 0;
  HDC hDC = nullptr;
  RECT rcItem;
  std::uintptr_t itemData = 0;
};

// Keyboard
void keybd_event(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                 std::uintptr_t dwExtraInfo);
std::int16_t GetAsyncKeyState(int vKey);

// Windows
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND h);
HWND SetActiveWindow(HWND h);
bool SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
LONG_PTR GetWindowLongA(HWND h, int index);
LONG_PTR SetWindowLongA(HWND h, int index, LONG_PTR value);
bool SetLayeredWindowAttributes(HWND h, COLORREF crKey, std::uint8_t bAlpha,
                                std::uint32_t dwFlags);
// False when no alpha has been set since the window became layered.
bool GetLayeredWindowAttributes(HWND h, COLORREF* pcrKey, std::uint8_t* pbAlpha,
                                std::uint32_t* pdwFlags);
bool SystemParametersInfoA(UINT action, UINT param, void* pvParam, UINT winIni);
bool IsWindow(HWND h);

// Button drawing
HWND GetParent(HWND h);
bool SetPropA(HWND h, const char* name, LONG_PTR value);
LONG_PTR GetPropA(HWND h, const char* name);
LONG_PTR RemovePropA(HWND h, const char* name);
LRESULT CallWindowProcA(WNDPROC previous, HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
COLORREF SetTextColor(HDC hdc, COLORREF colour);
// Text is UTF-8; length in bytes.
bool GetTextExtentPoint32A(HDC hdc, const char* text, int length, SIZE* size);
bool TextOutA(HDC hdc, int x, int y, const char* text, int length);

// The window procedure every form starts with: it draws buttons in the standard way.
LRESULT DefFormProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// A drawing context: the client area of one form, with its origin moved to a control.
class DeviceContext {
 public:
  DeviceContext(int originX, int originY, const FontSpec& font)
      : originX_(originX), originY_(originY), font_(font) {}
  COLORREF SetTextColour(COLORREF c) {
    COLORREF old = textColour_;
    textColour_ = c;
    return old;
  }
  COLORREF TextColour() const { return textColour_; }
  const FontSpec& Font() const { return font_; }
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }

 private:
  int originX_;
  int originY_;
  FontSpec font_;
  COLORREF textColour_ = 0;
};

}  // namespace platform
