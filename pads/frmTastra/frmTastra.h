// The number strip: its design table, its buttons and sizes by name, and the two halves of
// its event wiring.
#pragma once

#include "runtime/forms.h"

namespace tastra {

namespace numberstrip {

// cmdEx by index.
enum ButtonIndex : int { Exit = 0, Min = 1, Sym = 2 };
// cmdKey(1) is designed; the load builds keys 2 to kKeys to its right.
constexpr int kKeys = 16;

// Outer sizes in twips: collapsed, "Exit"'s width plus this much and this high; expanded,
// as wide as its keys and buttons and this high.
constexpr float kCollapsedWidthOverExit = 80;
constexpr float kCollapsedHeight = 700;
constexpr float kExpandedHeight = 960;
// Its place at start-up: centred on the top edge, moved this much left, and this much
// higher, which puts its caption bar above the work area.
constexpr double kLeftOfCentre = 50;
constexpr double kCaptionAboveWorkArea = 300;

}  // namespace numberstrip

platform::FormDesign TastraDesign();
// The lblPad pointer handlers.
void InstallTastraTouch(platform::Form& form);
// Load, Unload, timers, clicks and the window's own pointer events.
void InstallTastraLife(platform::Form& form);

}  // namespace tastra
