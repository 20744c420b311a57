// The pointer resting on a key types it as a touch would. The time runs from the first move
// onto the key and shows as a bar filling along its bottom edge; a move to another key starts
// it again, and a key that has typed waits for the pointer to leave it (or move a few pixels)
// before it types again. The timer runs only while a time runs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/dwell_scan.h"
#include "pads/idle.h"
#include "runtime/runtime.h"
#include "touch/dispatcher.h"

namespace tastra {

using platform::BackendEvent;
using platform::ButtonRef;
using platform::CommandButton;
using platform::EventType;
using platform::Form;

namespace {

constexpr int kStepMs = 50;  // how often the bar grows
constexpr int kRearmPixels = 5;

struct Dwell {
  ButtonRef key;  // the key whose time runs; empty when none runs
  Form* form = nullptr;
  float x = 0, y = 0;  // the pointer on it, client twips
  int px = 0, py = 0;  // and in pixels
  double start = 0;
  bool fadedAtStart = false;
  ButtonRef spent;  // the key that typed last, until the pointer leaves it
  Form* spentForm = nullptr;
  int spentX = 0, spentY = 0;
};
Dwell dwell;

platform::TimerControl& DwellTimer() { return frmTastra().Timers("tmrDwell"); }

platform::Colour FillColour(const CommandButton& key) {
  return key.BackColor() == kPressedBackground ? padState.keyFgdColor : kPressedBackground;
}

void Stop() {
  if (CommandButton* key = dwell.key.Get()) key->SetFill(0, 0);
  dwell.key = {};
  dwell.form = nullptr;
  if (frmTastra().IsLoaded()) DwellTimer().SetEnabled(false);
}

void Forget() {
  dwell.spent = {};
  dwell.spentForm = nullptr;
}

// The key has typed: it waits for the pointer to leave it, or to move from (px, py).
void Spend(CommandButton& key, Form& f, int px, int py) {
  dwell.spent = ButtonRef(key);
  dwell.spentForm = &f;
  dwell.spentX = px;
  dwell.spentY = py;
}

void Start(CommandButton& key, Form& f) {
  dwell.key = ButtonRef(key);
  dwell.form = &f;
  dwell.start = platform::Clock();
  dwell.fadedAtStart = padState.autoFaded == -1;
  platform::TimerControl& timer = DwellTimer();
  timer.SetInterval(std::min(kStepMs, padState.dwellTime));
  timer.SetEnabled(true);
}

bool NearSpent(const BackendEvent& e) {
  return std::abs(e.x - dwell.spentX) <= kRearmPixels && std::abs(e.y - dwell.spentY) <= kRearmPixels;
}

void Moved(Form& f, const BackendEvent& e, float x, float y) {
  // Dragging with a button held is no rest.
  if (e.button != 0) {
    Stop();
    return;
  }
  const std::optional<PadId> pad = PadOf(f);
  CommandButton* key = pad ? KeyUnder(f, *pad, x, y) : nullptr;
  if (key != nullptr && dwell.key.Get() == key) {
    dwell.x = x, dwell.y = y, dwell.px = e.x, dwell.py = e.y;
    return;
  }
  if (key != nullptr && dwell.spent.Get() == key && NearSpent(e)) return;
  Stop();
  Forget();
  if (key == nullptr) return;
  dwell.x = x, dwell.y = y, dwell.px = e.x, dwell.py = e.y;
  Start(*key, f);
}

// A press of its own types the key; the dwell must not type it once more.
void Pressed(Form& f, const BackendEvent& e, float x, float y) {
  Stop();
  Forget();
  const std::optional<PadId> pad = PadOf(f);
  if (CommandButton* key = pad ? KeyUnder(f, *pad, x, y) : nullptr) Spend(*key, f, e.x, e.y);
}

void Complete() {
  Form& f = *dwell.form;
  CommandButton& key = *dwell.key.Get();
  const float x = dwell.x, y = dwell.y;
  const bool faded = dwell.fadedAtStart;
  Stop();
  Spend(key, f, dwell.px, dwell.py);
  // As a touch on faded pads, it wakes them and types nothing.
  if (padState.autoFaded == -1) {
    WakeFromFade();
    return;
  }
  if (faded || !f.IsLoaded() || !key.Visible()) return;
  // The key waits a while in case of a repeat; the pointer moving on meanwhile starts the
  // next key's time, and that must be able to end inside the wait, as a touch would.
  DwellTimer().LetNextTickNest();
  f.Tap(x, y);
}

}  // namespace

void StartDwell() {
  dwell = Dwell{};
  if (padState.dwellTime > 0) frmTastra().OnTimer("tmrDwell") = [] { DwellTick(); };
}

bool DwellSees(Form& pad, const BackendEvent& e, float x, float y) {
  switch (e.type) {
    case EventType::PointerMove:
      // The pointer is how the user types: its moves over the pads are no idle time.
      padState.idleTicks = 0;
      Moved(pad, e, x, y);
      break;
    case EventType::PointerLeave:
      if (dwell.form == &pad) Stop();
      if (dwell.spentForm == &pad) Forget();
      break;
    case EventType::PointerDown:
      Pressed(pad, e, x, y);
      break;
    default:
      break;
  }
  return false;
}

void DwellTick() {
  CommandButton* key = dwell.key.Get();
  // A pad hidden under the resting pointer (the idle collapse, a switch of pads) tells of no
  // leave: its time ends there.
  if (key == nullptr || dwell.form == nullptr || !dwell.form->IsLoaded() ||
      !dwell.form->Visible()) {
    Stop();
    return;
  }
  // Nor is resting on a key to type it.
  padState.idleTicks = 0;
  const double total = padState.dwellTime / 1000.0;
  const double elapsed = platform::Clock() - dwell.start;
  if (elapsed + 1e-6 >= total) {
    Complete();
    return;
  }
  key->SetFill(static_cast<float>(elapsed / total), FillColour(*key));
  const double leftMs = std::ceil((total - elapsed) * 1000.0 - 1e-3);
  DwellTimer().SetInterval(static_cast<int>(std::clamp<double>(leftMs, 1, kStepMs)));
}

}  // namespace tastra
