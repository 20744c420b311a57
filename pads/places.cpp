/*
 * Keeps the places of dragged pads as text in padState and puts the pads back there. RememberPlace
 * writes a pad's field and hands its key to KeepSetting; PutPadsWhereTheUserLeftThem parses the
 * fields and limits them to the current work area. Both walk kPlaces and do nothing while
 * rememberPlace is 0.
 */
#include "pads/places.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "core/settings_file.h"
#include "pads/frmTastra/frmTastra.h"
#include "pads/graphics.h"
#include "pads/screen_module.h"

namespace tastra {

using platform::Form;

namespace {

struct KeptPlace {
  const char* key;  // in settings.ini
  std::string PadState::*field;
  Form& (*form)();
};

const KeptPlace kPlaces[] = {
    {"stripplace", &PadState::stripPlace, frmTastra},
    {"keypadplace", &PadState::keyPadPlace, FrmkeyPad},
    {"sympadplace", &PadState::symPadPlace, frmSymPad},
};

// "left,top" in whole twips; false for anything else.
bool ReadPlace(const std::string& text, int& left, int& top) {
  const char* end = text.data() + text.size();
  const auto [afterLeft, e1] = std::from_chars(text.data(), end, left);
  // The test for end must come before afterLeft is read; "120" alone stops here.
  if (e1 != std::errc() || afterLeft == end || *afterLeft != ',') return false;
  const auto [afterTop, e2] = std::from_chars(afterLeft + 1, end, top);
  return e2 == std::errc() && afterTop == end;
}

// As far inside [low, high - size] as it goes; at low when it is larger than that.
double Within(double v, double low, double high, double size) {
  // With low 0, high 15000 and size 4000, 13000 becomes 11000; size 16000 gives 0.
  return std::max(low, std::min(v, high - size));
}

}  // namespace

void RememberPlace(Form& pad) {
  if (padState.rememberPlace == 0) return;
  for (const KeptPlace& p : kPlaces) {
    // Pads are matched by address, so one outside the table changes nothing.
    if (&p.form() != &pad) continue;
    // The casts drop fractions: 1667.5 is kept as 1667.
    padState.*p.field = std::to_string(static_cast<long>(pad.Left())) + "," +
                        std::to_string(static_cast<long>(pad.Top()));
    KeepSetting(p.key);
  }
}

void PutPadsWhereTheUserLeftThem() {
  if (padState.rememberPlace == 0) return;
  const WorkArea area = GetWorkArea();
  for (const KeptPlace& p : kPlaces) {
    int left = 0, top = 0;
    // An empty or malformed place leaves the pad where it is.
    if (!ReadPlace(padState.*p.field, left, top)) continue;
    Form& pad = p.form();
    const double above = &pad == &frmTastra() ? numberstrip::kCaptionAboveWorkArea : 0;
    pad.SetLeft(static_cast<float>(Within(left, area.left, area.right, pad.Width())));
    pad.SetTop(static_cast<float>(Within(top, area.top - above, area.bottom, pad.Height())));
  }
  // Done last, since the Key Pad under the ghost button may have moved.
  PlaceGhostButton();
}

}  // namespace tastra
