// From a touch on a pad to the key it hits: the hit test, the pointer handlers every pad's
// touch label installs, and the point where a pad gives its control buttons their action.
#pragma once

#include <cstdint>

#include "core/pad_forms.h"
#include "runtime/forms.h"

namespace tastra {

constexpr std::int32_t kPressedBackground = 0xC0C0C0;

void DispatchTouch(std::int16_t padId, std::int16_t x, std::int16_t y, std::int16_t offsetX,
                   std::int16_t offsetY, std::int16_t zoneIndex);
// The key or control button a press on the pad's touch label at (x, y), in the label's
// twips, would act on now (the fade aside), or nullptr: what TouchDown there would dispatch to.
platform::CommandButton* KeyAt(PadId padId, const platform::Label& label, float x, float y);
// Twips from a pointer event to a 16-bit whole number, half to even.
std::int16_t TouchCoordinate(float twips);
// The pointer handlers every pad's lblPad shares (the ghost button adds its own MouseUp).
// A press at (x, y) on the label, in its twips.
void TouchDown(PadId padId, const platform::Label& label, float x, float y);
void TouchUp();
// The touch label handlers of a pad whose one label covers the whole window; a pointer moving
// over it runs onMove.
void InstallPadTouch(platform::Form& form, PadId padId, void (*onMove)());
// What a touch on one of the pad's control buttons (its cmdEx, tested before its keys) does,
// given the button's index. Only the Key Pad and the ghost button have control buttons.
using ControlAction = void (*)(int index);
void InstallControlButtons(PadId padId, ControlAction action);

}  // namespace tastra
