// Turns a touch on a pad into the action of the key or control button under it.
#include "touch/dispatcher.h"

#include <cmath>
#include <optional>

#include "core/key_sender.h"
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "runtime/runtime.h"
#include "touch/latches.h"

namespace tastra {

using platform::ButtonRef;
using platform::CommandButton;
using platform::ControlArray;

namespace {

using Keys = ControlArray<CommandButton>;

ControlAction controlActions[kGhostButton + 1] = {};

// The zone filter: a key outside the table is never mapped to any zone.
bool InZone(int zone, int key) {
  if (zone < 0 || zone >= kZoneCount || key < 0 || key >= kZoneKeyCount) return false;
  return padState.zoneMap[zone][key] == -1;
}

// Ascending index order, first hit wins: on a shared edge or an overlap the lower index
// takes the touch.
template <class Filter>
std::optional<int> FirstHit(Keys& keys, float px, float py, Filter candidate) {
  for (int i = keys.LBound(); i <= keys.UBound(); ++i) {
    if (!keys.Exists(i) || !candidate(i)) continue;
    if (keys(i).Contains(px, py)) return i;
  }
  return std::nullopt;
}
std::optional<int> FirstHit(Keys& keys, float px, float py) {
  return FirstHit(keys, px, py, [](int) { return true; });
}

void RestoreHighlightedKey() {
  // A key of a pad unloaded since has nothing left to restore.
  if (CommandButton* b = padState.highlightedKey.Get()) b->SetBackColor(padState.keyBgdColor);
}

// The key stays pressed until the key sender returns, which is after the touch is
// released; the form may have gone meanwhile, so the key is held by reference only.
void SendOrdinaryKey(CommandButton& key) {
  ButtonRef ref(key);
  std::string keyText = key.Tag();
  SendPadKey(keyText);
  ClearLatches();
  padState.highlightedKey = ref;
}

// What a touch acts on: a control button of the pad, or one of its keys.
struct Target {
  Keys* keys;
  int index;
  bool control;
  CommandButton& Button() const { return (*keys)(index); }
};

// The pad's control buttons first (those with an action installed), then, unless ghost mode
// lets the touch through, its keys: the Key Pad's only those of the touched zone.
std::optional<Target> TargetAt(std::int16_t padId, float px, float py, std::int16_t zoneIndex) {
  if ((padId == kKeyPad && padState.symMode == 0) || padId == kGhostButton) {
    if (controlActions[padId] != nullptr) {
      Keys& controls = cmdEx(PadForm(static_cast<PadId>(padId)));
      if (std::optional<int> hit = FirstHit(controls, px, py)) return Target{&controls, *hit, true};
    }
  }
  if (padState.ghostMode == -1) return std::nullopt;
  Keys* keys = nullptr;
  std::optional<int> hit;
  if (padId == kStrip) {
    keys = &cmdKey(frmTastra());
    hit = FirstHit(*keys, px, py);
  } else if (padId == kSymPad && padState.symMode == -1) {
    keys = &cmdKey(frmSymPad());
    hit = FirstHit(*keys, px, py);
  } else if (padId == kKeyPad && padState.keyPadFolded == 0) {
    keys = &cmdKey(FrmkeyPad());
    hit = FirstHit(*keys, px, py, [&](int i) { return InZone(zoneIndex, i); });
  }
  if (!hit) return std::nullopt;
  return Target{keys, *hit, false};
}

// A control button acts, cancels the latches and becomes the highlighted key; it is never
// drawn pressed.
void ActOnControl(std::int16_t padId, const Target& control) {
  ButtonRef ref(control.Button());
  controlActions[padId](control.index);
  ClearLatches();
  padState.highlightedKey = ref;
}

void PressKey(const Target& key, std::int16_t padId) {
  CommandButton& b = key.Button();
  b.SetBackColor(kPressedBackground);
  ClickForKey();
  // The strip's keys are all ordinary ones.
  if (padId != kStrip && IsSpecialKey(padId, key.index)) {
    ButtonRef ref(b);
    HandleSpecialKey(padId, key.index);
    padState.highlightedKey = ref;
  } else {
    SendOrdinaryKey(b);
  }
}

// Where a press on one of the pad's touch labels lands, the point in the label's twips: the
// Key Pad's labels are its touch zones, each in its own place; any other pad has one label.
struct LabelTouch {
  std::int16_t x, y, offsetX, offsetY, zone;
};

LabelTouch OnLabel(PadId padId, const platform::Label& label, float x, float y) {
  if (padId != kKeyPad) return {TouchCoordinate(x), TouchCoordinate(y), 0, 0, 0};
  return {TouchCoordinate(x), TouchCoordinate(y), TouchCoordinate(label.Left()),
          TouchCoordinate(label.Top()), static_cast<std::int16_t>(label.Index())};
}

}  // namespace

void DispatchTouch(std::int16_t padId, std::int16_t x, std::int16_t y, std::int16_t offsetX,
                   std::int16_t offsetY, std::int16_t zoneIndex) {
  if (padState.autoFaded == -1) return;
  RestoreHighlightedKey();
  const float px = static_cast<float>(x + offsetX);
  const float py = static_cast<float>(y + offsetY);
  padState.idleTicks = 0;
  const std::optional<Target> target = TargetAt(padId, px, py, zoneIndex);
  const bool control = target && target->control;
  if (control) ActOnControl(padId, *target);
  if (padState.ghostMode == -1) {
    // A key that switched ghost mode on has cleared the latches: their modifiers must not
    // stay pressed for the application, which now gets the user's own typing.
    if (control) ApplyModifierLatches();
    return;
  }
  if (target && !control) PressKey(*target, padId);

  // The program ended inside the key's wait; touching the pads now would create them again.
  if (!frmTastra().IsLoaded()) return;
  ApplyModifierLatches();
  if (target) RestoreHighlightedKey();
}

CommandButton* KeyAt(PadId padId, const platform::Label& label, float x, float y) {
  const LabelTouch t = OnLabel(padId, label, x, y);
  const std::optional<Target> target = TargetAt(
      padId, static_cast<float>(t.x + t.offsetX), static_cast<float>(t.y + t.offsetY), t.zone);
  return target ? &target->Button() : nullptr;
}

std::int16_t TouchCoordinate(float twips) {
  // A pointer captured outside a pad can report any position; clamping keeps the
  // conversion from raising inside an event handler.
  double v = twips;
  if (!(v >= -32768.0)) v = -32768.0;  // NaN as well
  if (v > 32767.0) v = 32767.0;
  return platform::CInt(v);
}

void TouchDown(PadId padId, const platform::Label& label, float x, float y) {
  padState.keyHeld = -1;
  try {
    const LabelTouch t = OnLabel(padId, label, x, y);
    DispatchTouch(padId, t.x, t.y, t.offsetX, t.offsetY, t.zone);
  } catch (const platform::RuntimeError&) {
    // The dispatcher reports nothing and carries on.
  }
}

void TouchUp() { padState.keyHeld = 0; }

void InstallPadTouch(platform::Form& form, PadId padId, void (*onMove)()) {
  platform::ArrayEvents& pad = form.Events("lblPad");
  pad.MouseDown = [&form, padId](int index, int, int, float x, float y) {
    TouchDown(padId, lblPad(form)(index), x, y);
  };
  pad.MouseUp = [](int, int, int, float, float) { TouchUp(); };
  pad.MouseMove = [onMove](int, int, int, float, float) { onMove(); };
  pad.DblClick = [](int) { ResendLastKey(); };
}

void InstallControlButtons(PadId padId, ControlAction action) { controlActions[padId] = action; }

}  // namespace tastra
