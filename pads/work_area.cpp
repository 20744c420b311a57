#include "pads/work_area.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/common.h"
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/frmTastra/frmTastra.h"
#include "pads/graphics.h"
#include "pads/keypad/FrmkeyPad.h"
#include "pads/pad_life.h"
#include "pads/screen_module.h"
#include "pads/switching.h"
#include "runtime/runtime.h"

namespace tastra {

using namespace platform;

namespace {

// A hidden pad counts too: shown later where it was, it would come up outside. A closed one
// is not loaded for this; its Load places it when it is made again.
bool Loaded(Form& form) { return form.IsLoaded(); }

bool Inside(Form& form, const WorkArea& area) {
  return form.Left() >= area.left && form.Top() >= area.top &&
         form.Left() + form.Width() <= area.right && form.Top() + form.Height() <= area.bottom;
}

// Every loaded pad that fails the test goes back to its Load's place.
template <typename Moves>
void PlacePads(Moves moves) {
  const WorkArea area = GetWorkArea();
  Form& strip = frmTastra();
  if (Loaded(strip) && moves(strip, area)) PlaceStrip(strip);
  Form& symPad = frmSymPad();
  if (Loaded(symPad) && moves(symPad, area)) PlaceAtBottom(symPad, 0);
  Form& keyPad = FrmkeyPad();
  bool keyPadPlaced = false;
  if (Loaded(keyPad) && moves(keyPad, area)) {
    // Folded, it goes where a Key Pad placed unfolded and then folded would be: "Mi" keeps
    // the top left corner, so unfolding it there fills the work area's bottom edge again.
    if (padState.keyPadFolded != 0)
      PlaceKeyPad(keyPad, keypad::kUnfoldedWidth, keypad::kUnfoldedHeight);
    else
      PlaceKeyPad(keyPad, keyPad.Width(), keyPad.Height());
    keyPadPlaced = true;
  }
  Form& ghost = frmGhostButton();
  if (Loaded(ghost) && (keyPadPlaced || moves(ghost, area))) PlaceGhostButton();
}

std::string Number(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

}  // namespace

void PlacePadsInWorkArea() {
  PlacePads([](Form& form, const WorkArea& area) { return !Inside(form, area); });
}

double ScaleThatFits(double asked) {
  if (!(asked > 1)) return asked;
  // The work area in the twips of a factor of 1; the pads keep their twips at any factor.
  const WorkArea area = GetWorkArea();
  const double across = (static_cast<double>(area.right) - area.left) * Screen::Scale();
  const double down = (static_cast<double>(area.bottom) - area.top) * Screen::Scale();
  Form& strip = frmTastra();
  // Each pad's room: placed centred and moved left, it needs the move on both sides.
  const double stripAcross = ExpandedStripWidth() +
                             cmdKey(strip)(1).Width() + 2 * numberstrip::kLeftOfCentre;
  const double stripDown = numberstrip::kExpandedHeight - numberstrip::kCaptionAboveWorkArea;
  const FormDesign symPad = SymPadDesign();
  const double fits = std::min({across / stripAcross, down / stripDown,
                                across / KeyPadRoomAcross(), down / KeyPadRoomDown(),
                                across / OuterWidth(symPad), down / OuterHeight(symPad)});
  const double hundredths = std::floor(fits * 100 + 1e-6) / 100;
  return std::clamp(hundredths, 1.0, asked);
}

bool FitScaleToWorkArea() {
  const double asked = padState.scale;
  const double factor = ScaleThatFits(asked);
  if (factor < asked && !padState.scaleLoweredSaid) {
    padState.scaleLoweredSaid = true;
    const WorkArea area = GetWorkArea();
    const long across = std::lround((area.right - area.left) / Screen::TwipsPerPixelX());
    const long down = std::lround((area.bottom - area.top) / Screen::TwipsPerPixelY());
    SayOnStderr("scale=" + Number(asked) + " does not fit the " + std::to_string(across) + "x" +
                std::to_string(down) + " work area; the pads are drawn at " + Number(factor));
  }
  if (factor == Screen::Scale()) return false;
  Screen::SetScale(factor);
  return true;
}

void FollowWorkArea() {
  if (FitScaleToWorkArea())
    PlacePads([](Form&, const WorkArea&) { return true; });
  else
    PlacePadsInWorkArea();
}

}  // namespace tastra
