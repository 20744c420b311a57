// The legends of the shifting keys follow Shift: latched on a pad, or held physically.
#include "touch/shifted_legends.h"

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "runtime/winapi.h"

namespace tastra {

namespace {

struct LegendRow {
  platform::Form& (*pad)();
  int index;
  const char* unshifted;
  const char* shifted;  // nullptr: the shifted set leaves the legend alone
};

// Applied in this order.
// clang-format off
const LegendRow kLegends[] = {
    {frmTastra, 1,  "`",   "~"},
    {frmTastra, 2,  "1",   "!"},
    {frmTastra, 3,  "2",   "@"},
    {frmTastra, 4,  "3",   "#"},
    {frmTastra, 5,  "4",   "$"},
    {frmTastra, 6,  "5",   "%"},
    {frmTastra, 7,  "6",   "^"},
    {frmTastra, 8,  "7",   "&"},
    {frmTastra, 9,  "8",   "*"},
    {frmTastra, 10, "9",   "("},
    {frmTastra, 11, "0",   ")"},
    {frmTastra, 12, "-",   "_"},
    {frmTastra, 13, "=",   "+"},
    {frmTastra, 14, "/",   "?"},
    {frmTastra, 15, "*",   nullptr},
    {frmTastra, 16, "Del", nullptr},
    {frmSymPad, 0,  "[",   "{"},
    {frmSymPad, 1,  "]",   "}"},
    {frmSymPad, 2,  "\\",  "|"},
    {frmSymPad, 3,  ";",   ":"},
    {frmSymPad, 4,  "'",   "\""},
    {frmSymPad, 5,  ",",   "<"},
    {frmSymPad, 6,  ".",   ">"},
    {frmSymPad, 7,  "/",   "?"},
    {FrmkeyPad, 10, "[",   "{"},
    {FrmkeyPad, 11, "]",   "}"},
    {FrmkeyPad, 12, "\\",  "|"},
    {FrmkeyPad, 38, ";",   ":"},
    {FrmkeyPad, 37, "'",   "\""},
    {FrmkeyPad, 36, ",",   "<"},
    {FrmkeyPad, 35, ".",   ">"},
    {FrmkeyPad, 30, "/",   "?"},
};
// clang-format on

}  // namespace

// Reaching a pad that is not loaded loads it first; the start-up relies on that.
void SetShiftedLegends(bool shifted) {
  for (const LegendRow& row : kLegends) {
    if (shifted && row.shifted == nullptr) continue;
    auto& keys = cmdKey(row.pad());
    if (!keys.Exists(row.index)) continue;
    keys(row.index).SetCaption(shifted ? row.shifted : row.unshifted);
  }
}

namespace {
bool shiftDownWhenWatched = false;  // the down bit of the watcher's last answer
}  // namespace

void WatchShiftKey() {
  const std::int16_t s = platform::GetAsyncKeyState(platform::VK_SHIFT);
  shiftDownWhenWatched = (s & 0x8000) != 0;
  if (padState.shiftLegends == 0 && padState.shiftLatch == 0 && s != 0) {
    SetShiftedLegends(true);
    padState.shiftLegends = 1;
    return;
  }
  const std::int16_t s2 = platform::GetAsyncKeyState(platform::VK_SHIFT);
  shiftDownWhenWatched = (s2 & 0x8000) != 0;
  if (s2 == 0 && padState.shiftLegends == 1) {
    SetShiftedLegends(false);
    padState.shiftLegends = 0;
  }
}

bool ShiftWatcherSettled() {
  // What the next watch would find if the key stays as it was last found, with no press.
  const bool down = shiftDownWhenWatched;
  if (padState.shiftLegends == 0 && padState.shiftLatch == 0 && down) return false;
  return !(padState.shiftLegends == 1 && !down);
}

}  // namespace tastra
