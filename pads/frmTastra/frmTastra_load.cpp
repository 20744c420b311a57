// The number strip's life: its Load is the program's start-up, its Unload the shutdown.
#include "core/command_button_color.h"
#include "core/common.h"
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "core/settings_file.h"
#include "pads/dwell_scan.h"
#include "pads/frmTastra/frmTastra.h"
#include "pads/graphics.h"
#include "pads/idle.h"
#include "pads/pad_life.h"
#include "pads/places.h"
#include "pads/remote_commands.h"
#include "pads/screen_module.h"
#include "pads/switching.h"
#include "pads/work_area.h"
#include "runtime/runtime.h"
#include "runtime/winapi.h"
#include "touch/latches.h"
#include "touch/shifted_legends.h"

namespace tastra {

using namespace platform;

namespace {

using namespace numberstrip;

void BuildKeyRow(Form& strip) {
  ControlArray<CommandButton>& keys = cmdKey(strip);
  for (int i = 2; i <= kKeys; ++i) {
    CommandButton& key = keys.Load(i);
    CommandButton& previous = keys(i - 1);
    key.SetLeft(previous.Left() + previous.Width());
    key.SetTop(previous.Top());
    key.SetWidth(previous.Width());
    key.SetHeight(previous.Height());
    key.SetVisible(true);
  }
}

void StartUp(Form& strip) {
  // A second instance closes its strip at once and touches nothing.
  if (App::PrevInstance()) {
    strip.Unload();
    return;
  }
  App::HideFromTaskList();
  LoadSettings(SettingsLoadPath());
  ValidateSettings();
  if (!Screen::ChooseMonitor(padState.monitor))
    SayOnStderr("monitor \"" + padState.monitor +
                "\" is not there: the pads go to the usual one until it comes");
  ControlArray<CommandButton>& keys = cmdKey(strip);
  padState.highlightedKey = ButtonRef(keys(1));
  if (padState.autoHideTime == 0) padState.autoHideTime = 5;
  padState.targetWindow = GetForegroundWindow();
  SetButtonTextColor(keys(1), padState.keyFgdColor);
  BuildKeyRow(strip);
  // Before any pad is placed, with the strip's keys all there to measure it: the work area
  // and every pad in the twips of the factor that fits the chosen monitor.
  FitScaleToWorkArea();
  // The first use of the Symbol Pad and the Key Pad: both load here, hidden.
  SetShiftedLegends(false);
  for (int i = 1; i <= keys.Count(); ++i) keys(i).SetTag(keys(i).Caption());
  ColourButtons(keys, 1, keys.Count());
  ColourButtons(cmdEx(strip), Exit, Sym);
  strip.SetWidth(ExpandedStripWidth());
  StretchTouchLabel(strip);
  SetPadsAlpha(padState.normalTrans);
  KeepOnTop(strip);
  PlaceStrip(strip);
  PutPadsWhereTheUserLeftThem();
  SetStripCollapsed(-1);
  OnWorkAreaChanged(FollowWorkArea);
  OnRemoteCommand(RunRemoteCommand);
  StartDesktopWatches();
  StartDwellAndScanning();
}

void ShutDown(Form& strip) {
  if (App::PrevInstance()) return;
  // Ends every key repeat still running: nothing may be typed once the pads are gone.
  padState.keyHeld = 0;
  SaveSettings(SettingsPath());
  ReleaseButtons(cmdEx(strip), Exit, Sym);
  ReleaseButtons(cmdKey(strip), 1, cmdKey(strip).Count());
  FrmkeyPad().Unload();
  frmSymPad().Unload();
  frmGhostButton().Unload();
  ReleaseModifiersAtExit();
}

}  // namespace

// At load the strip is expanded; collapsed, it keeps the left end of the expanded place.
void PlaceStrip(Form& strip) {
  padState.workArea = GetWorkArea();
  const WorkArea& area = padState.workArea;
  const double left = (static_cast<double>(area.right) + area.left - ExpandedStripWidth() -
                       cmdKey(strip)(1).Width()) /
                          2 -
                      kLeftOfCentre;
  // The caption bar goes above the work area's top edge.
  const double top = static_cast<double>(area.top) - kCaptionAboveWorkArea;
  strip.SetLeft(static_cast<float>(left));
  strip.SetTop(static_cast<float>(top));
}

void InstallTastraLife(Form& form) {
  form.OnLoad = [&form] { StartUp(form); };
  form.OnUnload = [&form] { ShutDown(form); };
  form.OnMoved = [&form] { RememberPlace(form); };
  form.OnTimer("Timer1") = [] { Timer1Tick(); };
  form.OnTimerLapse("Timer1") = [](int ticks) { Timer1Lapsed(ticks); };
  form.Events("cmdEx").Click = [](int index) { StripButtonClick(index); };
}

}  // namespace tastra
