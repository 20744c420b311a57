// Switch scanning: the rows of the pads shown are highlighted in turn (the companion pad's,
// its control buttons as a row of their own, then the strip's), a switch picks the row, then
// its keys are highlighted in turn and a switch types the one highlighted, as a touch on it
// would. With one switch the highlight steps by itself every scantime ms; with two, the
// right button steps and the left picks. The highlight is the pressed background.
#include <algorithm>
#include <vector>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/dwell_scan.h"
#include "pads/idle.h"
#include "pads/keypad/FrmkeyPad.h"
#include "runtime/runtime.h"
#include "touch/dispatcher.h"

namespace tastra {

using platform::BackendEvent;
using platform::ButtonRef;
using platform::CommandButton;
using platform::EventType;
using platform::Form;

namespace {

using Keys = platform::ControlArray<CommandButton>;
using Row = std::vector<ButtonRef>;

struct Scan {
  bool inRow = false;  // stepping through the keys of a row, not through the rows
  std::size_t row = 0;
  std::size_t key = 0;
  std::vector<ButtonRef> lit;
};
Scan scan;

platform::TimerControl& ScanTimer() { return frmTastra().Timers("tmrScan"); }

bool Shown(Form& f) { return f.IsLoaded() && f.Visible(); }

// A folded pad or a collapsed strip keeps its keys, out of its client area or with a sliver
// in it: a key takes part when its middle shows.
bool OnPad(Form& f, CommandButton& b) {
  return b.Visible() && b.Left() + b.Width() / 2 < f.ClientWidth() &&
         b.Top() + b.Height() / 2 < f.ClientHeight();
}

std::vector<CommandButton*> OnPad(Form& f, Keys& keys) {
  std::vector<CommandButton*> out;
  keys.ForEach([&](CommandButton& b) {
    if (OnPad(f, b)) out.push_back(&b);
  });
  return out;
}

bool LeftOf(CommandButton* a, CommandButton* b) {
  return a->Left() != b->Left() ? a->Left() < b->Left() : a->Top() < b->Top();
}

// One row of the keys, from left to right.
void AddLeftToRight(std::vector<Row>& rows, std::vector<CommandButton*>& keys) {
  std::sort(keys.begin(), keys.end(), LeftOf);
  Row row;
  for (CommandButton* b : keys) row.emplace_back(*b);
  rows.push_back(std::move(row));
}

// A key belongs to a row when its middle lies within the height of the row's top key; a
// row goes from left to right, keys stacked in one place from the top.
void AddRows(std::vector<Row>& rows, Form& f, Keys& keys) {
  std::vector<CommandButton*> shown = OnPad(f, keys);
  const auto above = [](CommandButton* a, CommandButton* b) {
    return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
  };
  std::sort(shown.begin(), shown.end(), above);
  std::vector<std::vector<CommandButton*>> grouped;
  for (CommandButton* b : shown) {
    const float middle = b->Top() + b->Height() / 2;
    if (grouped.empty() || middle >= grouped.back()[0]->Top() + grouped.back()[0]->Height())
      grouped.emplace_back();
    grouped.back().push_back(b);
  }
  for (auto& g : grouped) AddLeftToRight(rows, g);
}

void AddRow(std::vector<Row>& rows, Form& f, Keys& buttons, int leftOut = -1) {
  std::vector<CommandButton*> shown = OnPad(f, buttons);
  std::erase_if(shown, [&](CommandButton* b) { return b->Index() == leftOut; });
  if (!shown.empty()) AddLeftToRight(rows, shown);
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  // Click-through pads take no switch.
  if (padState.ghostMode == -1) return rows;
  if (padState.symMode == 0 && Shown(FrmkeyPad())) {
    if (padState.keyPadFolded == 0) AddRows(rows, FrmkeyPad(), cmdKey(FrmkeyPad()));
    // Ghost mode lets every click through to the application: no switch would reach the
    // pads again.
    AddRow(rows, FrmkeyPad(), cmdEx(FrmkeyPad()), keypad::Gh);
  }
  if (padState.symMode == -1 && Shown(frmSymPad())) AddRows(rows, frmSymPad(), cmdKey(frmSymPad()));
  // The strip shows once its Load, where scanning starts, has run.
  if (frmTastra().IsLoaded()) {
    AddRows(rows, frmTastra(), cmdKey(frmTastra()));
    AddRow(rows, frmTastra(), cmdEx(frmTastra()));
  }
  return rows;
}

// Back to the key background, as the dispatcher puts back a key it pressed: a colour kept
// from before would be stale once a touch had pressed and restored the key meanwhile.
void Unlight() {
  for (const ButtonRef& ref : scan.lit)
    if (CommandButton* b = ref.Get()) b->SetBackColor(padState.keyBgdColor);
  scan.lit.clear();
}

void Light(const ButtonRef& ref) {
  CommandButton* b = ref.Get();
  if (b == nullptr) return;
  scan.lit.push_back(ref);
  b->SetBackColor(kPressedBackground);
}

// The rows may have changed since the last step (a pad shown, folded, switched).
void Highlight(const std::vector<Row>& rows) {
  Unlight();
  if (rows.empty()) return;
  if (scan.row >= rows.size()) {
    scan.row = 0;
    scan.inRow = false;
  }
  const Row& row = rows[scan.row];
  if (!scan.inRow) {
    for (const ButtonRef& b : row) Light(b);
  } else if (scan.key < row.size()) {
    Light(row[scan.key]);
  }
}

void Step() {
  const std::vector<Row> rows = Rows();
  if (!rows.empty() && scan.row < rows.size()) {
    if (!scan.inRow) {
      scan.row = (scan.row + 1) % rows.size();
    } else if (++scan.key >= rows[scan.row].size()) {
      // A round of the row's keys with no pick: the rows again, from this one.
      scan.inRow = false;
    }
  }
  Highlight(rows);
}

// Where a touch on the key reaches it: its middle, or near a corner when a neighbour or the
// Key Pad's touch zones take the middle.
void TapKey(CommandButton& key) {
  Form& f = key.Parent();
  const std::optional<PadId> pad = PadOf(f);
  const float inset = std::min(key.Width(), key.Height()) / 4;
  const float xs[] = {key.Left() + key.Width() / 2, key.Left() + inset,
                      key.Left() + key.Width() - inset};
  const float ys[] = {key.Top() + key.Height() / 2, key.Top() + inset,
                      key.Top() + key.Height() - inset};
  for (float y : ys)
    for (float x : xs)
      if (pad && KeyUnder(f, *pad, x, y) == &key) {
        f.Tap(x, y);
        return;
      }
}

void Pick() {
  const std::vector<Row> rows = Rows();
  if (rows.empty() || scan.row >= rows.size()) {
    Highlight(rows);
    return;
  }
  if (!scan.inRow) {
    scan.inRow = true;
    scan.key = 0;
    Highlight(rows);
    return;
  }
  const ButtonRef picked = scan.key < rows[scan.row].size() ? rows[scan.row][scan.key] : ButtonRef();
  Unlight();
  scan.inRow = false;
  scan.row = 0;
  if (CommandButton* key = picked.Get()) TapKey(*key);
  Highlight(Rows());
}

void RestartTimer() {
  if (padState.scanMode == 1) ScanTimer().SetInterval(padState.scanTime);
}

}  // namespace

void StartScanning() {
  scan = Scan{};
  if (padState.scanMode == 0) return;
  Form& strip = frmTastra();
  strip.OnTimer("tmrScan") = [] { ScanTick(); };
  if (padState.scanMode == 1) {
    ScanTimer().SetInterval(padState.scanTime);
    ScanTimer().SetEnabled(true);
  }
  Highlight(Rows());
}

void ScanPadsChanged() {
  if (padState.scanMode == 0) return;
  Unlight();
  scan = Scan{};
  RestartTimer();
  Highlight(Rows());
}

bool ScanningSees(Form& pad, const BackendEvent& e, float, float) {
  if (e.type != EventType::PointerDown) return false;
  // In ghost mode the ghost button is the way out, and no other pad takes a click; else it
  // is a pad like the others, over the Key Pad's "Gh".
  const std::optional<PadId> id = PadOf(pad);
  if (!id || (*id == kGhostButton && padState.ghostMode == -1)) return false;
  if (padState.autoFaded == -1) {
    WakeFromFade();
    return true;
  }
  padState.idleTicks = 0;
  if (padState.scanMode == 2 && e.button == 2) {
    Step();
    return true;
  }
  // From the switch on: a pick that types runs on through the key's first wait.
  RestartTimer();
  Pick();
  return true;
}

void ScanTick() {
  if (padState.autoFaded == -1) return;
  // Watching the highlight is using the keyboard: it does not idle away meanwhile.
  padState.idleTicks = 0;
  Step();
}

}  // namespace tastra
