// The one way the Win32 backend includes <windows.h>.
// NOTE: never together with runtime/winapi.h (and so forms.h or runtime.h): that header
// gives the program's own HWND, RECT, WS_EX_* ... in namespace platform, which <windows.h>
// turns into macros or which hide the real types from code inside platform::win32.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>

// HACK: <windows.h> maps these names onto their A/W functions by macro, and they are also
// methods of platform::Backend; without the macros the backend calls the W functions by
// their full names (DrawTextW, MessageBoxW, CreateWindowExW).
#undef CreateWindow
#undef DrawText
#undef MessageBox
