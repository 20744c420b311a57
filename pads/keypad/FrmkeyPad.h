// The Key Pad, in both builds: its keys by name, its special keys, its fold sizes, and what
// each build gives the shared code. tastra3 links pads/keypad/full/, tastra
// pads/keypad/compact/.
#pragma once

#include "core/pad_forms.h"
#include "runtime/forms.h"

namespace tastra {

namespace keypad {

// cmdKey by index, the same in both Key Pads; the compact one has no Del.
enum KeyIndex : int {
  Q = 0, W = 1, E = 2, R = 3, T = 4, Y = 5, U = 6, I = 7, O = 8, P = 9,
  BracketLeft = 10, BracketRight = 11, Backslash = 12,
  A = 13, S = 14, D = 15, M = 16, N = 17, B = 18, V = 19, C = 20, X = 21, Z = 22,
  L = 23, K = 24, J = 25, H = 26, G = 27, F = 28,
  Space = 29, Slash = 30, Enter = 31, ShiftLeft = 32, End = 33, Home = 34, Period = 35,
  Comma = 36, Apostrophe = 37, Semicolon = 38, Desktop = 39, Ctrl = 40, ShiftRight = 41,
  PrintScreen = 42, Alt = 43, Tab = 44, CapsLock = 45, Backspace = 46, Escape = 47,
  Explorer = 48, Del = 49,
};

// What the special keys do, the same in both Key Pads; every other key types its tag.
// clang-format off
inline constexpr SpecialKey kSpecialKeys[] = {
    {ShiftLeft,   KeyRole::Shift},
    {Desktop,     KeyRole::Desktop},
    {Ctrl,        KeyRole::Ctrl},
    {ShiftRight,  KeyRole::Shift},
    {PrintScreen, KeyRole::PrintScreen},
    {Alt,         KeyRole::Alt},
    {CapsLock,    KeyRole::CapsLock},
    {Explorer,    KeyRole::Explorer},
};
// clang-format on

// The control strip, cmdEx by index: "Mi", "Gh", "↑", "↓".
enum ControlIndex : int { Mi = 0, Gh = 1, AlphaUp = 2, AlphaDown = 3 };

// Outer sizes "Mi" gives the pad, in twips, the same in both builds: folded to the width of
// "Mi" and the strip's Exit height plus this much, unfolded to a fixed size that is not the
// designed one (a pad that was folded once is this size from then on).
constexpr float kFoldedWidth = 255;
constexpr float kFoldedHeightOverExit = 700;
constexpr float kUnfoldedWidth = 11625;
constexpr float kUnfoldedHeight = 3675;

}  // namespace keypad

// Both builds' design tables (pads/keypad/full/, pads/keypad/compact/).
platform::FormDesign FullKeyPadDesign();
platform::FormDesign CompactKeyPadDesign();

// Where the two builds' Key Pads differ.
struct KeyPadBuild {
  platform::FormDesign (*design)();
  // The touch zones its Load builds.
  void (*buildZones)(platform::Form& keyPad);
  // Its place at the bottom edge, as if it had the given outer size.
  void (*place)(platform::Form& keyPad, float width, float height);
  bool compact;
  double leftShift;  // how far left of the work area's centre place puts it, in twips
};
// This build's Key Pad: each build's folder defines it, and the program starts with it.
const KeyPadBuild& ThisBuildsKeyPad();

// The Key Pad of this run, made from the build the pads were installed with (pads/pads.h):
// its accessor, which wires the build's touch handlers and both builds' life.
void InstallKeyPad(const KeyPadBuild& build);
platform::Form& KeyPadForm();
// Whether this run's Key Pad is the compact one.
bool CompactKeyPad();
// The room in twips, across and down, a work area needs for this run's Key Pad, at its
// designed size or unfolded, to lie inside it where its Load places it.
double KeyPadRoomAcross();
double KeyPadRoomDown();

}  // namespace tastra
