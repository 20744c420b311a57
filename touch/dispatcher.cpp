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

void PressKey(CommandButton& key, std::int16_t padId, int index) {
  key.SetBackColor(kPressedBackground);
  ClickForKey();
  if (IsSpecialKey(padId, index)) {
    ButtonRef ref(key);
    HandleSpecialKey(padId, index);
    padState.highlightedKey = ref;
  } else {
    SendOrdinaryKey(key);
  }
}

// A control button acts, cancels the latches and becomes the highlighted key; it is never
// drawn pressed.
template <class Action>
bool ActOnControlAt(Keys& controls, float px, float py, Action act) {
  std::optional<int> hit = FirstHit(controls, px, py);
  if (!hit) return false;
  ButtonRef ref(controls(*hit));
  act(*hit);
  ClearLatches();
  padState.highlightedKey = ref;
  return true;
}

// The pad's control buttons, with the action the pad installed for them.
bool TouchControls(PadId padId, float px, float py) {
  const ControlAction act = controlActions[padId];
  return act != nullptr && ActOnControlAt(cmdEx(PadForm(padId)), px, py, act);
}

bool StripKey(float px, float py) {
  Keys& keys = cmdKey(frmTastra());
  std::optional<int> hit = FirstHit(keys, px, py);
  if (!hit) return false;
  CommandButton& key = keys(*hit);
  key.SetBackColor(kPressedBackground);
  ClickForKey();
  SendOrdinaryKey(key);
  return true;
}

bool PadKey(platform::Form& pad, std::int16_t padId, float px, float py, std::int16_t zoneIndex) {
  Keys& keys = cmdKey(pad);
  std::optional<int> hit = padId == kKeyPad
                               ? FirstHit(keys, px, py, [&](int i) { return InZone(zoneIndex, i); })
                               : FirstHit(keys, px, py);
  if (!hit) return false;
  PressKey(keys(*hit), padId, *hit);
  return true;
}

}  // namespace

void DispatchTouch(std::int16_t padId, std::int16_t x, std::int16_t y, std::int16_t offsetX,
                   std::int16_t offsetY, std::int16_t zoneIndex) {
  if (padState.autoFaded == -1) return;
  RestoreHighlightedKey();
  const float px = static_cast<float>(x + offsetX);
  const float py = static_cast<float>(y + offsetY);
  padState.idleTicks = 0;
  bool found = false;

  if (padId == kKeyPad && padState.symMode == 0) found = TouchControls(kKeyPad, px, py);
  if (padId == kGhostButton && !found) found = TouchControls(kGhostButton, px, py);
  if (padState.ghostMode == -1) {
    // A key that switched ghost mode on has cleared the latches: their modifiers must not
    // stay pressed for the application, which now gets the user's own typing.
    if (found) ApplyModifierLatches();
    return;
  }
  if (padId == kStrip && !found) found = StripKey(px, py);
  if (padId == kSymPad && !found && padState.symMode == -1)
    found = PadKey(frmSymPad(), padId, px, py, 0);
  if (padId == kKeyPad && !found && padState.keyPadFolded == 0)
    found = PadKey(FrmkeyPad(), padId, px, py, zoneIndex);

  // The program ended inside the key's wait; touching the pads now would create them again.
  if (!frmTastra().IsLoaded()) return;
  ApplyModifierLatches();
  if (found) RestoreHighlightedKey();
}

CommandButton* KeyAt(std::int16_t padId, std::int16_t x, std::int16_t y, std::int16_t offsetX,
                     std::int16_t offsetY, std::int16_t zoneIndex) {
  const float px = static_cast<float>(x + offsetX);
  const float py = static_cast<float>(y + offsetY);
  const auto in = [&](Keys& keys, std::optional<int> hit) {
    return hit ? &keys(*hit) : nullptr;
  };
  if ((padId == kKeyPad && padState.symMode == 0) || padId == kGhostButton) {
    if (controlActions[padId] != nullptr) {
      Keys& controls = cmdEx(PadForm(static_cast<PadId>(padId)));
      if (CommandButton* b = in(controls, FirstHit(controls, px, py))) return b;
    }
  }
  if (padState.ghostMode == -1) return nullptr;
  if (padId == kStrip) return in(cmdKey(frmTastra()), FirstHit(cmdKey(frmTastra()), px, py));
  if (padId == kSymPad && padState.symMode == -1)
    return in(cmdKey(frmSymPad()), FirstHit(cmdKey(frmSymPad()), px, py));
  if (padId == kKeyPad && padState.keyPadFolded == 0) {
    Keys& keys = cmdKey(FrmkeyPad());
    return in(keys, FirstHit(keys, px, py, [&](int i) { return InZone(zoneIndex, i); }));
  }
  return nullptr;
}

std::int16_t TouchCoordinate(float twips) {
  // A pointer captured outside a pad can report any position; clamping keeps the
  // conversion from raising inside an event handler.
  double v = twips;
  if (!(v >= -32768.0)) v = -32768.0;  // NaN as well
  if (v > 32767.0) v = 32767.0;
  return platform::CInt(v);
}

void TouchDown(std::int16_t padId, float x, float y, float offsetX, float offsetY,
               std::int16_t zoneIndex) {
  padState.keyHeld = -1;
  try {
    DispatchTouch(padId, TouchCoordinate(x), TouchCoordinate(y), TouchCoordinate(offsetX),
                  TouchCoordinate(offsetY), zoneIndex);
  } catch (const platform::RuntimeError&) {
    // The dispatcher reports nothing and carries on.
  }
}

void TouchUp() { padState.keyHeld = 0; }

void InstallPadTouch(platform::Form& form, PadId padId, void (*onMove)()) {
  platform::ArrayEvents& pad = form.Events("lblPad");
  pad.MouseDown = [padId](int, int, int, float x, float y) { TouchDown(padId, x, y, 0, 0, 0); };
  pad.MouseUp = [](int, int, int, float, float) { TouchUp(); };
  pad.MouseMove = [onMove](int, int, int, float, float) { onMove(); };
  pad.DblClick = [](int) { ResendLastKey(); };
}

void InstallControlButtons(PadId padId, ControlAction action) { controlActions[padId] = action; }

}  // namespace tastra
