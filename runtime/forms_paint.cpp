// Painting a form: its face, the labels, then each button through the form's window
// procedure (WM_DRAWITEM), as owner-drawn buttons are.
#include <algorithm>
#include <cmath>

#include "runtime/forms.h"
#include "runtime/runtime.h"
#include "runtime/runtime_internal.h"

namespace platform {

using internal::Guarded;
using internal::State;

namespace {

// Stands in wherever a form's or an opaque label's design keeps kSystemDefaultColour, which is -1
// and no colour to draw with.
constexpr Colour kFaceColour = 0x00F0F0F0;  // the system's default window background

// Ties the backend's BeginPaint and EndPaint to a C++ scope and counts it in paintDepth. While the
// count is above zero, Paint returns at once and PaintButton only invalidates, so one paint never
// starts inside another.
struct PaintScope {
  explicit PaintScope(NativeWindow w) {
    ++State().paintDepth;
    CurrentBackend().BeginPaint(w);
  }
  ~PaintScope() {
    CurrentBackend().EndPaint();
    --State().paintDepth;
  }
};

// Position and size are rounded separately, so a control keeps its pixel size wherever it lies. At
// 15 twips per pixel, left 100 and width 100 give 7 and 7, a right edge of 14, though 200 twips
// alone would round to 13.
PixelRect PixelsOf(const Control& c) {
  const int x = internal::ToPixelsX(c.Left());
  const int y = internal::ToPixelsY(c.Top());
  return {x, y, x + internal::ToPixelsX(c.Width()), y + internal::ToPixelsY(c.Height())};
}

// The lowest sixth of the button, at least 3 pixels, from the left.
PixelRect FillBar(const PixelRect& r, float fraction) {
  // A button 40 pixels high gets a bar of 6; one of 12 would get 2 and is raised to 3.
  const int height = std::max(3, r.Height() / 6);
  const int width = static_cast<int>(std::lround(r.Width() * std::min(fraction, 1.0f)));
  return {r.left, r.bottom - height, r.left + width, r.bottom};
}

}  // namespace

void Form::Paint() {
  if (!loaded_ || !HasBackend() || State().paintDepth > 0) return;
  // Cleared before drawing, so that an Invalidate made by a button's handler during this paint
  // still counts for the next pump.
  dirty_ = false;
  const std::uint64_t gen = generation_;
  PaintScope scope(native_);
  Backend& be = CurrentBackend();
  const Colour bg = design_.backColor == kSystemDefaultColour ? kFaceColour : design_.backColor;
  be.FillRect({0, 0, internal::ToPixelsX(ClientWidth()), internal::ToPixelsY(ClientHeight())}, bg);
  PaintLabels();
  // Copy: drawing a button may pump events that change the form.
  std::vector<Control*> order = zOrder_;
  for (Control* c : order) {
    // A changed generation means that the form was unloaded while a button was drawn; the copied
    // pointers then belong to the earlier load.
    if (gen != generation_) return;
    auto* b = dynamic_cast<CommandButton*>(c);
    if (b != nullptr && b->Visible() && !b->dead_) DrawButton(*b);
  }
}

void Form::PaintLabels() {
  Backend& be = CurrentBackend();
  for (Control* c : zOrder_) {
    auto* l = dynamic_cast<Label*>(c);
    if (l == nullptr || !l->Visible()) continue;
    const PixelRect r = PixelsOf(*l);
    if (!l->transparent_) {
      be.FillRect(r, l->backColor_ == kSystemDefaultColour ? kFaceColour : l->backColor_);
    }
    if (l->border_) be.FrameRect(r, 0x000000);
    if (!l->Caption().empty()) {
      // The clip keeps a long caption inside its label. A centred text of 60 pixels in a label of
      // 100 starts 20 from its left; one wider than the label starts left of it and is cut on both
      // sides.
      be.SetClip(&r);
      const PixelSize size = be.TextExtent(l->Caption(), internal::OnScreen(l->Font()));
      const int x = l->centred_ ? r.left + (r.Width() - size.cx) / 2 : r.left + 2;
      be.DrawText(x, r.top + 1, l->Caption(), l->foreColor_, internal::OnScreen(l->Font()));
      be.SetClip(nullptr);
    }
  }
}

void Form::PaintButton(CommandButton& b) {
  if (!loaded_ || !HasBackend() || !b.Visible()) return;
  // Dirty instead of drawn: inside a paint the backend is busy with another one, and a hidden form
  // is painted when it shows.
  if (State().paintDepth > 0 || !visible_) {
    Invalidate();
    return;
  }
  PaintScope scope(native_);
  DrawButton(b);
}

void Form::DrawButton(CommandButton& b) {
  const PixelRect r = PixelsOf(b);
  DeviceContext dc(r.left, r.top, b.Font());
  DRAWITEMSTRUCT dis;
  dis.CtlID = static_cast<UINT>(b.Index());
  dis.itemState = (b.pressed_ ? ODS_SELECTED : 0) | (focused_ == &b ? ODS_FOCUS : 0) |
                  (b.Enabled() ? 0 : ODS_DISABLED);
  dis.hwndItem = b.hwnd_;
  dis.hDC = &dc;
  // The handler draws relative to the button's own corner, while the clip below is in client
  // pixels.
  dis.rcItem = {0, 0, r.Width(), r.Height()};
  CurrentBackend().SetClip(&r);
  Guarded([&] { SendMessageA(hwnd_, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis)); });
  // The handler may have pumped events that took the backend away, and CurrentBackend would throw.
  if (!HasBackend()) return;
  if (b.fill_ > 0) CurrentBackend().FillRect(FillBar(r, b.fill_), b.fillColour_);
  CurrentBackend().SetClip(nullptr);
}

}  // namespace platform
