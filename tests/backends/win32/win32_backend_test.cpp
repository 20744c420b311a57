// The Win32 backend against the real window system (under Wine on a virtual display here):
// the window styles the pads rely on, geometry, events, drawing, keys and the program facts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "runtime/app_paths.h"
#include "backends/win32/win32_backend.h"
#include "backends/win32/win32_keys.h"

#include <tpcshrd.h>

namespace platform::win32 {
namespace {

constexpr WindowFlags kNoActivateLayered{.noActivate = true, .layered = true};
constexpr WindowFlags kGhost{.noActivate = true, .layered = true, .clickThrough = true};

WindowSpec Spec(bool framed, PixelRect outer = {40, 50, 240, 150}) {
  WindowSpec s;
  s.formName = framed ? "FrmkeyPad" : "frmGhostButton";
  s.appName = "tastra3";
  s.caption = framed ? "Key Pad" : "";
  s.framed = framed;
  s.outer = outer;
  s.clientOffsetX = framed ? 3 : 0;
  s.clientOffsetY = framed ? 21 : 0;
  s.clientWidth = outer.Width() - (framed ? 6 : 0);
  s.clientHeight = outer.Height() - (framed ? 24 : 0);
  return s;
}

LONG_PTR Style(NativeWindow w) { return ::GetWindowLongPtrW(ToHwnd(w), GWL_STYLE); }
LONG_PTR ExStyle(NativeWindow w) { return ::GetWindowLongPtrW(ToHwnd(w), GWL_EXSTYLE); }

std::vector<BackendEvent> Drain(Win32Backend& b) {
  std::vector<BackendEvent> out;
  BackendEvent e;
  while (b.PollEvent(e)) out.push_back(e);
  return out;
}

TEST(Win32Windows, PadsAreFixedToolWindowsOrPopupsThatNeverTakeTheActivation) {
  Win32Backend b("tastra3");
  const NativeWindow pad = b.CreateNativeWindow(Spec(true));
  const NativeWindow ghost = b.CreateNativeWindow(Spec(false));
  ASSERT_NE(pad, 0u);
  ASSERT_NE(ghost, 0u);
  EXPECT_EQ(Style(pad) & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(Style(pad) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_POPUP), 0);
  EXPECT_EQ(Style(ghost) & (WS_POPUP | WS_CAPTION), WS_POPUP);
  for (NativeWindow w : {pad, ghost}) {
    EXPECT_EQ(ExStyle(w) & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW),
              WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
    EXPECT_FALSE(::IsWindowVisible(ToHwnd(w)));
    EXPECT_EQ(::SendMessageW(ToHwnd(w), WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);
  }
  b.SetVisible(pad, true);
  b.SetTopmost(pad);
  EXPECT_TRUE(::IsWindowVisible(ToHwnd(pad)));
  EXPECT_NE(ExStyle(pad) & WS_EX_TOPMOST, 0);
  EXPECT_NE(::GetForegroundWindow(), ToHwnd(pad));
}

// A held finger must reach the pad at once and as a press, not later as a right click.
TEST(Win32Windows, EveryPadTurnsOffPressAndHoldFlicksAndTouchFeedback) {
  constexpr auto kOff = static_cast<LONG_PTR>(
      TABLET_DISABLE_PRESSANDHOLD | TABLET_DISABLE_PENTAPFEEDBACK |
      TABLET_DISABLE_PENBARRELFEEDBACK | TABLET_DISABLE_FLICKS);
  constexpr wchar_t kProperty[] = L"MicrosoftTabletPenServiceProperty";
  Win32Backend b("tastra3");
  for (const bool framed : {true, false}) {
    SCOPED_TRACE(framed ? "pad" : "ghost button");
    const HWND h = ToHwnd(b.CreateNativeWindow(Spec(framed)));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(::GetPropW(h, kProperty)), kOff);
    // The system's touch service looks the property up by its global atom.
    const ATOM atom = ::GlobalFindAtomW(kProperty);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(::GetPropW(h, MAKEINTATOM(atom))), kOff);
    EXPECT_EQ(::SendMessageW(h, WM_TABLET_QUERYSYSTEMGESTURESTATUS, 0, MAKELPARAM(10, 10)), kOff);
  }
}

TEST(Win32Windows, ExtendedStyleAndAlphaFollowTheRuntime) {
  Win32Backend b("tastra3");
  const NativeWindow w = b.CreateNativeWindow(Spec(true));
  struct Case {
    WindowFlags asked;
    bool layered, clickThrough;
  };
  const Case cases[] = {
      {kNoActivateLayered, true, false},
      {kGhost, true, true},               // ghost mode on
      {kNoActivateLayered, true, false},  // and off again
      {{}, false, false},  // whatever the runtime asks, the pad stays no-activate
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    b.SetWindowFlags(w, c.asked);
    EXPECT_EQ((ExStyle(w) & WS_EX_LAYERED) != 0, c.layered);
    EXPECT_EQ((ExStyle(w) & WS_EX_TRANSPARENT) != 0, c.clickThrough);
    EXPECT_NE(ExStyle(w) & WS_EX_NOACTIVATE, 0);
    EXPECT_NE(ExStyle(w) & WS_EX_TOOLWINDOW, 0);
  }
  b.SetWindowFlags(w, kNoActivateLayered);
  b.SetOpacity(w, 30);
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(::GetLayeredWindowAttributes(ToHwnd(w), nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 30);
  EXPECT_EQ(flags & LWA_ALPHA, static_cast<DWORD>(LWA_ALPHA));
}

TEST(Win32Windows, TheRuntimesRectangleWinsAndIsNoMoveByTheUser) {
  Win32Backend b("tastra3");
  const NativeWindow w = b.CreateNativeWindow(Spec(true));
  Drain(b);
  // The collapsed strip is narrower than a captioned window's minimum tracking size.
  const PixelRect rects[] = {{135, -20, 165, 27}, {111, 522, 887, 768}, {0, 0, 1, 1}};
  for (const PixelRect& r : rects) {
    SCOPED_TRACE(r.left);
    b.SetGeometry(w, r, std::max(1, r.Width() - 6), std::max(1, r.Height() - 24));
    RECT got;
    ASSERT_TRUE(::GetWindowRect(ToHwnd(w), &got));
    EXPECT_EQ(got.left, r.left);
    EXPECT_EQ(got.top, r.top);
    EXPECT_EQ(got.right, r.right);
    EXPECT_EQ(got.bottom, r.bottom);
  }
  for (const BackendEvent& e : Drain(b)) EXPECT_NE(e.type, EventType::Moved);
  // Moved by anyone else: the runtime hears where to.
  ::SetWindowPos(ToHwnd(w), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  bool moved = false;
  for (const BackendEvent& e : Drain(b)) {
    if (e.type != EventType::Moved) continue;
    moved = true;
    EXPECT_EQ(e.window, w);
    EXPECT_EQ(e.x, 300);
    EXPECT_EQ(e.y, 200);
  }
  EXPECT_TRUE(moved);
}

TEST(Win32Events, PointerInClientPixelsCloseBoxAndALostCapture) {
  Win32Backend b("tastra3");
  const NativeWindow w = b.CreateNativeWindow(Spec(true));
  const NativeWindow other = b.CreateNativeWindow(Spec(false));
  b.SetVisible(w, true);
  Drain(b);
  const HWND h = ToHwnd(w);
  ::SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
  ::SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(15, 30));
  ::SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(16, 31));
  ::SendMessageW(h, WM_CLOSE, 0, 0);
  // A key held while another window takes the pointer, or while the system cancels the mode
  // for a dialog of its own, must not repeat for ever; a release after it is an ordinary one.
  ::SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 41));
  ::SetCapture(ToHwnd(other));
  ::SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 51));
  ::SendMessageW(h, WM_CANCELMODE, 0, 0);
  const bool captureKept = ::GetCapture() == h;
  struct Want {
    EventType type;
    int x, y, button;
  };
  const Want want[] = {{EventType::PointerDown, 12, 34, 1}, {EventType::PointerMove, 15, 30, 1},
                       {EventType::PointerUp, 16, 31, 1},   {EventType::CloseRequest, 0, 0, 0},
                       {EventType::PointerDown, 40, 41, 1}, {EventType::PointerCancel, 40, 41, 1},
                       {EventType::PointerDown, 50, 51, 1}, {EventType::PointerCancel, 50, 51, 1}};
  std::vector<BackendEvent> got;
  for (const BackendEvent& e : Drain(b))
    if (e.type != EventType::Expose && e.window == w) got.push_back(e);
  ASSERT_EQ(got.size(), std::size(want));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].x, want[i].x);
    EXPECT_EQ(got[i].y, want[i].y);
    EXPECT_EQ(got[i].button, want[i].button);
  }
  EXPECT_FALSE(captureKept);
  EXPECT_TRUE(::IsWindow(h));  // the close box only asks
  ::ReleaseCapture();
}

// A move over the window asks the system to say when the pointer leaves it, which it does
// once the pointer has gone elsewhere.
TEST(Win32Events, ThePointerLeavingIsSaid) {
  Win32Backend b("tastra3");
  const NativeWindow w = b.CreateNativeWindow(Spec(true));
  b.SetVisible(w, true);
  ::SetCursorPos(100, 100);
  Drain(b);
  ::SendMessageW(ToHwnd(w), WM_MOUSEMOVE, 0, MAKELPARAM(57, 29));
  ::SetCursorPos(5, 5);
  bool left = false;
  for (int i = 0; i < 40 && !left; ++i) {
    b.WaitForEvent(0.05);
    for (const BackendEvent& e : Drain(b)) left = left || (e.type == EventType::PointerLeave && e.window == w);
  }
  EXPECT_TRUE(left);
}

TEST(Win32Drawing, TheBackBufferReachesTheWindowAndTextHasExtent) {
  Win32Backend b("tastra3");
  const NativeWindow w = b.CreateNativeWindow(Spec(false, {100, 100, 200, 160}));
  b.SetVisible(w, true);
  b.BeginPaint(w);
  b.FillRect({0, 0, 100, 60}, 0x0000FF);
  b.FillRect({50, 0, 100, 60}, 0x00FF00);
  b.DrawText(2, 2, "Gh", 0xFFFFFF, {});
  b.EndPaint();
  const HDC dc = ::GetDC(ToHwnd(w));
  EXPECT_EQ(::GetPixel(dc, 10, 50), RGB(255, 0, 0));
  EXPECT_EQ(::GetPixel(dc, 90, 50), RGB(0, 255, 0));
  ::ReleaseDC(ToHwnd(w), dc);
  const PixelSize one = b.TextExtent("M", {});
  const PixelSize four = b.TextExtent("MMMM", {});
  const PixelSize arrow = b.TextExtent("\xE2\x86\x91", {"Times New Roman", 8.25f, 400});
  EXPECT_GT(one.cx, 0);
  EXPECT_GT(one.cy, 0);
  EXPECT_GT(four.cx, 3 * one.cx);
  EXPECT_GT(arrow.cx, 0);
}

// The columns and rows a colour covers in a window's back buffer: right - left, bottom - top.
PixelSize Covered(Win32Backend& b, NativeWindow w, COLORREF colour) {
  Win32Window* win = b.Lookup(ToHwnd(w));
  const HDC dc = ::CreateCompatibleDC(nullptr);
  const HGDIOBJ old = ::SelectObject(dc, win->buffer);
  int left = win->clientWidth, top = win->clientHeight, right = 0, bottom = 0;
  for (int y = 0; y < win->clientHeight; ++y)
    for (int x = 0; x < win->clientWidth; ++x)
      if (::GetPixel(dc, x, y) == colour) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return {std::max(0, right - left), std::max(0, bottom - top)};
}

TEST(Win32Dpi, TheRuntimesPixelsAreTheScreensAndTheWindowsCarryTheIcon) {
  Win32Backend b("tastra3");
  const NativeWindow w = b.CreateNativeWindow(Spec(true));
  // The session's DPI, where it says. (Wine makes every process DPI aware, manifest or not;
  // tests/windows/check_resources.py reads the manifest.)
  wchar_t session[8] = L"";
  if (::GetEnvironmentVariableW(L"TASTRA_WINE_DPI", session, 8) > 0) {
    EXPECT_EQ(b.PixelsPerInchX(), std::wcstol(session, nullptr, 10));
  }
  EXPECT_EQ(b.PixelsPerInchY(), b.PixelsPerInchX());
  EXPECT_EQ(b.Lookup(ToHwnd(w))->dpi, b.ReferenceDpi());
  // A point of text is dpi / 72 pixels.
  const PixelSize text = b.TextExtent("Shift", {"Tahoma", 24, 400});
  EXPECT_NEAR(text.cy, 24 * b.PixelsPerInchY() / 72 * 1.2, 24 * b.PixelsPerInchY() / 72 * 0.25);

  const auto icon = reinterpret_cast<HICON>(::GetClassLongPtrW(ToHwnd(w), GCLP_HICON));
  const auto small = reinterpret_cast<HICON>(::GetClassLongPtrW(ToHwnd(w), GCLP_HICONSM));
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(small, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(small, &info));
  BITMAP bits{};
  ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bits, &bits);
  EXPECT_EQ(bits.bmWidth, ::GetSystemMetrics(SM_CXSMICON));
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
}

TEST(Win32Dpi, OnAMonitorOfAnotherDpiAPadKeepsItsSizeInTwips) {
  Win32Backend b("tastra3");
  const UINT dpi = b.ReferenceDpi() * 3 / 2;
  const NativeWindow same = b.CreateNativeWindow(Spec(false, {0, 0, 200, 100}));
  const NativeWindow moved = b.CreateNativeWindow(Spec(false, {40, 50, 240, 150}));
  b.SetVisible(moved, true);
  Drain(b);
  // Windows suggests the rectangle 1.5 times the size; here it also moved the window.
  RECT suggested{60, 70, 360, 220};
  const HWND h = ToHwnd(moved);
  EXPECT_EQ(::SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                           reinterpret_cast<LPARAM>(&suggested)),
            0);
  RECT got;
  ASSERT_TRUE(::GetWindowRect(h, &got));
  EXPECT_EQ(got.left, 60);
  EXPECT_EQ(got.top, 70);
  EXPECT_EQ(got.right - got.left, 300);
  EXPECT_EQ(got.bottom - got.top, 150);
  EXPECT_EQ(b.Lookup(h)->clientWidth, 300);
  EXPECT_EQ(b.Lookup(h)->clientHeight, 150);
  bool moveHeard = false;
  bool exposed = false;
  for (const BackendEvent& e : Drain(b)) {
    if (e.window != moved) continue;
    if (e.type == EventType::Moved) moveHeard = e.x == 60 && e.y == 70;
    exposed |= e.type == EventType::Expose;
  }
  EXPECT_TRUE(moveHeard);
  EXPECT_TRUE(exposed);  // drawn again, at the new size

  // The runtime's rectangles and text, in its pixels, come out 1.5 times as large.
  for (NativeWindow w : {same, moved}) {
    b.BeginPaint(w);
    b.FillRect({0, 0, 200, 100}, 0x000000);
    b.FillRect({10, 20, 30, 60}, 0x0000FF);
    b.DrawText(40, 10, "Shift", 0xFFFFFF, {"Tahoma", 24, 400});
    b.EndPaint();
  }
  const PixelSize block = Covered(b, moved, RGB(255, 0, 0));
  EXPECT_EQ(block.cx, 30);
  EXPECT_EQ(block.cy, 60);
  EXPECT_EQ(Covered(b, same, RGB(255, 0, 0)).cx, 20);
  const PixelSize small = Covered(b, same, RGB(255, 255, 255));
  const PixelSize large = Covered(b, moved, RGB(255, 255, 255));
  ASSERT_GT(small.cx, 0);
  EXPECT_NEAR(static_cast<double>(large.cx) / small.cx, 1.5, 0.15);
  EXPECT_NEAR(static_cast<double>(large.cy) / small.cy, 1.5, 0.2);

  // The pointer comes back in the runtime's pixels, and its next rectangle is scaled too.
  ::SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 45));
  ::SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(30, 45));
  bool pressed = false;
  for (const BackendEvent& e : Drain(b))
    if (e.type == EventType::PointerDown) pressed = e.x == 20 && e.y == 30;
  EXPECT_TRUE(pressed);
  b.SetGeometry(moved, {100, 100, 300, 140}, 200, 40);
  ASSERT_TRUE(::GetWindowRect(h, &got));
  EXPECT_EQ(got.left, 100);
  EXPECT_EQ(got.right - got.left, 300);
  EXPECT_EQ(got.bottom - got.top, 60);
  EXPECT_EQ(b.Lookup(h)->clientHeight, 60);
}

// A window of the test's own in the foreground, with the focus in an edit control.
class TypingTarget {
 public:
  TypingTarget() {
    window_ = ::CreateWindowExW(0, L"STATIC", L"target", WS_OVERLAPPEDWINDOW, 300, 300, 300, 100,
                                nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    edit_ = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 280, 30, window_,
                              nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
    ::SetFocus(edit_);
  }
  ~TypingTarget() { ::DestroyWindow(window_); }
  TypingTarget(const TypingTarget&) = delete;
  TypingTarget& operator=(const TypingTarget&) = delete;

  // Pumps until the edit control holds at least n characters, or two seconds have passed.
  std::wstring Text(std::size_t n) {
    const ULONGLONG until = ::GetTickCount64() + 2000;
    std::wstring text;
    while (::GetTickCount64() < until) {
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      text.assign(static_cast<std::size_t>(::GetWindowTextLengthW(edit_)), L'\0');
      ::GetWindowTextW(edit_, text.data(), static_cast<int>(text.size()) + 1);
      if (text.size() >= n) break;
      ::Sleep(10);
    }
    return text;
  }

 private:
  HWND window_ = nullptr;
  HWND edit_ = nullptr;
};

KeyStroke Char(const char* utf8, int modifiers = 0) {
  return {KeyStroke::Kind::Character, utf8, modifiers};
}
KeyStroke Named(const char* name, int modifiers = 0) {
  return {KeyStroke::Kind::Named, name, modifiers};
}

TEST(Win32Keys, SequencesTypeWhatTheLayoutHasAndWhatItLacks) {
  TypingTarget target;
  SendInputKeys b;
  // "*" needs Shift on the layout, "B" gets it asked, "ж" and "€" are not on it at all;
  // BACKSPACE takes the "x" back.
  ASSERT_TRUE(b.SendKeySequence({Char("a"), Char("*"), Char("b", KeyStroke::kShift), Char("x"),
                                 Named("BACKSPACE"), Char("\xD0\xB6"), Char("\xE2\x82\xAC")}));
  EXPECT_EQ(target.Text(5), L"a*B\u0436\u20AC");
  EXPECT_FALSE(b.SendKeySequence({Named("NOSUCHKEY")}));
  // Every key went up again.
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) EXPECT_EQ(::GetAsyncKeyState(vk) & 0x8000, 0);
}

TEST(Win32Program, OneCopyPerProgramAndTheFolderOfTheExe) {
  const std::string name = "tastra-test-" + std::to_string(::GetCurrentProcessId());
  {
    Win32Backend first(name);
    Win32Backend second(name);
    Win32Backend other(name + "-other");
    EXPECT_FALSE(first.AnotherInstanceRunning(name));
    EXPECT_FALSE(first.AnotherInstanceRunning(name));  // asking again is no second copy
    EXPECT_TRUE(second.AnotherInstanceRunning(name));
    EXPECT_FALSE(other.AnotherInstanceRunning(name + "-other"));
  }
  Win32Backend after(name);
  EXPECT_FALSE(after.AnotherInstanceRunning(name));  // the first copy's end frees the name

  wchar_t exe[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dir(exe, n);
  dir.resize(dir.find_last_of(L'\\'));
  EXPECT_EQ(after.ProgramDirectory(), Narrow(dir));
  EXPECT_NE(after.ProgramDirectory().back(), '\\');
}

// Files left in a folder, "." and ".." not counted.
int FilesIn(const std::wstring& dir) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  int n = 0;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") ++n;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return n;
}

// The settings go beside the .exe only where a file can really be made; a probe that only
// got a name back would lose them.
TEST(Win32Program, AFolderIsWritableOnlyWhereAFileCanBeMadeAndNoProbeIsLeft) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring dir =
      std::wstring(temp) + L"tastra-probe-" + std::to_wstring(::GetCurrentProcessId());
  ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
  const std::wstring file = dir + L"\\settings.ini";
  const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::CloseHandle(h);

  struct Case {
    std::wstring dir;
    bool writable;
  };
  std::vector<Case> cases = {
      {dir, true},
      {dir + L"\\missing", false},          // no such folder
      {dir + L"\\missing\\deeper", false},  // nor its parent
      {file, false},                        // a file where the folder should be
  };
  // Under Wine, Z: is the Unix root; even root may make no file in /proc, and there Wine
  // names a temporary file it did not make.
  const DWORD proc = ::GetFileAttributesW(L"Z:\\proc");
  if (proc != INVALID_FILE_ATTRIBUTES && (proc & FILE_ATTRIBUTE_DIRECTORY) != 0)
    cases.push_back({L"Z:\\proc", false});
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.dir));
    EXPECT_EQ(DirectoryWritable(Narrow(c.dir)), c.writable);
    EXPECT_EQ(FilesIn(dir), 1);  // settings.ini alone: the probe went again
  }
  ::DeleteFileW(file.c_str());
  ::RemoveDirectoryW(dir.c_str());
}

}  // namespace
}  // namespace platform::win32
