// The companion pad, the strip's collapse and buttons, and the Key Pad's control strip.
#include "pads/switching.h"

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/dwell_scan.h"
#include "pads/keypad/FrmkeyPad.h"
#include "pads/frmTastra/frmTastra.h"
#include "pads/graphics.h"

namespace tastra {

using namespace platform;

namespace {

constexpr std::int16_t kAlphaStep = 20;
constexpr std::int16_t kHighestBeforeStep = 235;


// The folded pad is "Mi" alone, with no "Gh" for the ghost button to cover: left shown, the
// nearly invisible button would take the touches meant for whatever lies below. Ghost mode
// keeps it, as its one way back.
bool GhostButtonWanted() { return padState.keyPadFolded == 0 || padState.ghostMode == -1; }

void ShowGhostButtonOverKeyPad() {
  Form& ghost = frmGhostButton();
  if (GhostButtonWanted()) {
    ghost.Show();
    ghost.ZOrder(0);
  } else {
    ghost.Hide();
  }
}

void FoldKeyPad() {
  padState.keyPadFolded = Not(padState.keyPadFolded);
  Form& keyPad = FrmkeyPad();
  if (padState.keyPadFolded != 0) {
    keyPad.SetWidth(keypad::kFoldedWidth);
    keyPad.SetHeight(cmdEx(frmTastra())(numberstrip::Exit).Height() +
                     keypad::kFoldedHeightOverExit);
  } else {
    keyPad.SetWidth(keypad::kUnfoldedWidth);
    keyPad.SetHeight(keypad::kUnfoldedHeight);
  }
  PlaceGhostButton();
  if (keyPad.Visible()) ShowGhostButtonOverKeyPad();
}

// Ghost mode has its own level; the level is applied again even when it did not move.
std::int16_t& LevelInUse() {
  return padState.ghostMode != 0 ? padState.ghostTrans : padState.normalTrans;
}

void RaiseAlpha() {
  std::int16_t& level = LevelInUse();
  if (level <= kHighestBeforeStep) level = static_cast<std::int16_t>(level + kAlphaStep);
  SetPadsAlpha(level);
}

void LowerAlpha() {
  std::int16_t& level = LevelInUse();
  if (level > kAlphaStep) level = static_cast<std::int16_t>(level - kAlphaStep);
  SetPadsAlpha(level);
}

}  // namespace

float ExpandedStripWidth() {
  Form& strip = frmTastra();
  return static_cast<float>(cmdKey(strip).Count()) * cmdKey(strip)(1).Width() +
         2 * cmdEx(strip)(numberstrip::Exit).Width();
}

void ShowPads(std::int16_t show) {
  if (show == 0) {
    FrmkeyPad().Hide();
    frmSymPad().Hide();
    frmGhostButton().Hide();
  } else if (padState.symMode == -1) {
    FrmkeyPad().Hide();
    frmGhostButton().Hide();
    frmSymPad().Show();
  } else {
    frmSymPad().Hide();
    FrmkeyPad().Show();
    ShowGhostButtonOverKeyPad();
  }
}

void SetStripCollapsed(std::int16_t collapse) {
  Form& strip = frmTastra();
  CommandButton& min = cmdEx(strip)(numberstrip::Min);
  if (collapse != 0) {
    min.SetHeight(min.Height() / 2);
    strip.SetWidth(cmdEx(strip)(numberstrip::Exit).Width() + numberstrip::kCollapsedWidthOverExit);
    strip.SetHeight(numberstrip::kCollapsedHeight);
    ShowPads(0);
    padState.stripCollapsed = -1;
  } else {
    strip.SetWidth(ExpandedStripWidth());
    min.SetHeight(cmdKey(strip)(1).Height());
    strip.SetHeight(numberstrip::kExpandedHeight);
    ShowPads(-1);
    padState.stripCollapsed = 0;
  }
  ScanPadsChanged();
}

void StripButtonClick(int index) {
  if (index == numberstrip::Exit) {
    frmTastra().Unload();
  } else if (index == numberstrip::Min) {
    SetStripCollapsed(Not(padState.stripCollapsed));
  } else {
    padState.symMode = Not(padState.symMode);
    ShowPads(-1);
  }
  // The application being typed into gets the focus back, after "Exit" too.
  SetForegroundWindow(padState.targetWindow);
  SetActiveWindow(padState.targetWindow);
}

void KeyPadControl(int index) {
  switch (index) {
    case keypad::Mi:
      FoldKeyPad();
      break;
    case keypad::Gh:
      ToggleGhostMode();
      break;
    case keypad::AlphaUp:
      RaiseAlpha();
      break;
    case keypad::AlphaDown:
      LowerAlpha();
      break;
    default:
      break;
  }
}

}  // namespace tastra
