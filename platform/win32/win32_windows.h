// The one way the Win32 backend includes <windows.h>.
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
