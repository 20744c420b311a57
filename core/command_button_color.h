// Legends in a colour of their own: a registered button is drawn as usual, then its
// legend again in its colour by the form's replaced window procedure.
#pragma once

#include <string>

#include "runtime/forms.h"
#include "runtime/runtime.h"
#include "runtime/winapi.h"

namespace tastra {

extern platform::Collection<platform::ButtonRef> LegendRegistry;

bool SetButtonTextColor(platform::CommandButton& button, platform::COLORREF colour);
bool ReleaseButtonTextColor(platform::CommandButton& button);
platform::LRESULT LegendParentProc(platform::HWND window, platform::UINT message,
                                   platform::WPARAM wParam, platform::LPARAM lParam);
std::string LegendKey(platform::HWND handle);
bool IsLegendRegistered(const std::string& key);
// Draws a registered button in the standard way, then its legend again in its colour.
void DrawButtonLegend(platform::HWND parent, platform::UINT message, platform::WPARAM wParam,
                      platform::DRAWITEMSTRUCT& record, const std::string& key);
bool RestoreParentProc(platform::HWND parent);
void ReleaseParentButtons(platform::HWND parent);

}  // namespace tastra
