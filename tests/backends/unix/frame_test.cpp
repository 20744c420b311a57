// The frame's pointer gesture and clip, as both Unix backends carry them out, without a
// display: each case is a run of presses, moves and releases and what each one does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/unix/canvas.h"
#include "backends/unix/frame.h"

namespace platform::unix_shared {
namespace {

using Kind = FrameAction::Kind;

// A framed Key Pad at 100, 200: a 3-pixel frame, the client area from 3, 21, 194 x 126.
WindowSpec Framed() {
  WindowSpec s;
  s.framed = true;
  // The parts add up to the outer rectangle in Window: 3 + 194 + 3 is 200 across and 21 + 126 + 3
  // is 150 down. A change here must be carried into that rectangle and into the points the cases
  // expect.
  s.clientOffsetX = 3;
  s.clientOffsetY = 21;
  s.clientWidth = 194;
  s.clientHeight = 126;
  return s;
}

struct Window {
  WindowSpec spec;
  PixelRect outer{100, 200, 300, 350};
  int clientWidth = 194, clientHeight = 126;
};

enum class Op { Press, Release, Motion, Cancel, Leave };  // Leave: out of the window
struct Step {
  Op op;
  int x, y;      // in the window
  int button;    // for a motion, the buttons held
  FrameAction want;
  // The loop adds these to x, y to get the anchor for Press and Motion; the other operations take
  // none. With 500, 600 a press at 40, 10 anchors at 540, 610 and a motion at 45, 13 anchors at
  // 545, 613. That travel of 5, 3 takes the window from 100, 200 to 105, 203.
  int dx = 0, dy = 0;  // the anchor's offset from x, y: the screen beneath a window moved
};

// The point is in client pixels, the window point less the client offset: 13, 31 becomes 10, 10.
// With a button held it is not clamped, so 250, 5 becomes 247, -16. For a move, button holds the
// buttons that are down; for a cancel, those that were still down, 1 | 2 = 3.
FrameAction Pointer(EventType t, int x, int y, int button) {
  return {Kind::Pointer, t, x, y, button};
}
// Here x and y are the window's new left and top, not a pointer position, and the loop copies them
// into outer.
FrameAction MoveTo(int left, int top) { return {Kind::Move, EventType::PointerMove, left, top}; }
const FrameAction kNothing{};
const FrameAction kClose{Kind::Close};

struct Case {
  const char* name;
  bool framed;
  std::vector<Step> steps;
};

std::string Describe(const FrameAction& a) {
  return "kind " + std::to_string(static_cast<int>(a.kind)) + " type " +
         std::to_string(static_cast<int>(a.pointer)) + " at " + std::to_string(a.x) + "," +
         std::to_string(a.y) + " button " + std::to_string(a.button);
}

TEST(FrameGesture, PressMoveAndReleaseDoWhatTheFrameSays) {
  // 200 is the outer width. Aiming at the centre of whatever CloseBox returns keeps these presses
  // on the box if its size or place changes.
  const PixelRect box = CloseBox(Framed(), 200);
  const int bx = (box.left + box.right) / 2, by = (box.top + box.bottom) / 2;
  const Case cases[] = {
      {"a click in the client area, in client pixels",
       true,
       {{Op::Press, 13, 31, 1, Pointer(EventType::PointerDown, 10, 10, 1)},
        {Op::Motion, 14, 31, 1, Pointer(EventType::PointerMove, 11, 10, 1)},
        {Op::Release, 14, 31, 1, Pointer(EventType::PointerUp, 11, 10, 1)}}},
      {"a press held leaves the client area and still hears every move and its release",
       true,
       {{Op::Press, 13, 31, 2, Pointer(EventType::PointerDown, 10, 10, 2)},
        {Op::Motion, 250, 5, 2, Pointer(EventType::PointerMove, 247, -16, 2)},
        {Op::Release, 250, 5, 2, Pointer(EventType::PointerUp, 247, -16, 2)},
        {Op::Motion, 250, 5, 0, kNothing}}},
      {"the caption drags the window by the anchor's travel, once per new place",
       true,
       {{Op::Press, 40, 10, 1, kNothing, 500, 600},
        {Op::Motion, 40, 10, 1, kNothing, 500, 600},
        {Op::Motion, 45, 13, 1, MoveTo(105, 203), 500, 600},
        {Op::Press, 20, 40, 2, kNothing},  // no other press while dragging
        {Op::Release, 20, 40, 2, kNothing},
        {Op::Motion, 42, 8, 1, MoveTo(102, 198), 500, 600},
        {Op::Release, 42, 8, 1, kNothing},
        {Op::Motion, 60, 10, 0, kNothing}}},
      {"the close box closes when released over it",
       true,
       {{Op::Press, bx, by, 1, kNothing},
        {Op::Motion, bx + 40, by, 1, kNothing},
        {Op::Release, bx, by, 1, kClose}}},
      {"the close box left before the release does nothing",
       true,
       {{Op::Press, bx, by, 1, kNothing}, {Op::Release, 40, 10, 1, kNothing},
        {Op::Press, 13, 31, 1, Pointer(EventType::PointerDown, 10, 10, 1)}}},
      {"only the left button takes the caption; the frame's edge takes nothing",
       true,
       {{Op::Press, 40, 10, 2, kNothing}, {Op::Motion, 50, 10, 2, kNothing},
        {Op::Press, 1, 100, 1, kNothing}, {Op::Press, 40, -1, 1, kNothing},
        {Op::Motion, 45, 12, 1, kNothing}}},
      {"with a client button held a press on the caption is the client's",
       true,
       {{Op::Press, 13, 31, 1, Pointer(EventType::PointerDown, 10, 10, 1)},
        {Op::Press, 40, 10, 4, Pointer(EventType::PointerDown, 37, -11, 4)},
        {Op::Release, 40, 10, 4, Pointer(EventType::PointerUp, 37, -11, 4)},
        {Op::Release, 13, 31, 1, Pointer(EventType::PointerUp, 10, 10, 1)},
        {Op::Release, 13, 31, 1, kNothing}}},
      {"the pointer taken away ends the held buttons once, and their late release is nothing",
       true,
       {{Op::Press, 13, 31, 1, Pointer(EventType::PointerDown, 10, 10, 1)},
        {Op::Press, 14, 31, 2, Pointer(EventType::PointerDown, 11, 10, 2)},
        {Op::Cancel, 0, 0, 0, Pointer(EventType::PointerCancel, 0, 0, 3)},
        {Op::Cancel, 0, 0, 0, kNothing},
        {Op::Release, 13, 31, 1, kNothing},
        {Op::Motion, 250, 5, 1, kNothing}}},
      {"taken away mid-drag or on the close box, the window stays and the next press is new",
       true,
       {{Op::Press, 40, 10, 1, kNothing, 500, 600},
        {Op::Cancel, 0, 0, 0, kNothing},
        {Op::Motion, 45, 13, 0, kNothing, 500, 600},
        {Op::Press, bx, by, 1, kNothing},
        {Op::Cancel, 0, 0, 0, kNothing},
        {Op::Release, bx, by, 1, kNothing},
        {Op::Press, 13, 31, 1, Pointer(EventType::PointerDown, 10, 10, 1)}}},
      {"an unframed window is client area to its edges and nothing beyond",
       false,
       {{Op::Press, 40, 10, 1, Pointer(EventType::PointerDown, 40, 10, 1)},
        {Op::Release, 40, 10, 1, Pointer(EventType::PointerUp, 40, 10, 1)},
        {Op::Press, -3, 5, 1, kNothing},
        {Op::Motion, -2, 5, 1, kNothing}}},
      {"the client area is left once, onto the caption bar or out of the window",
       true,
       {{Op::Leave, 0, 0, 0, kNothing},
        {Op::Motion, 13, 31, 0, Pointer(EventType::PointerMove, 10, 10, 0)},
        {Op::Motion, 40, 10, 0, Pointer(EventType::PointerLeave, 0, 0, 0)},
        {Op::Motion, 41, 10, 0, kNothing},
        {Op::Leave, 0, 0, 0, kNothing},
        {Op::Motion, 13, 31, 0, Pointer(EventType::PointerMove, 10, 10, 0)},
        {Op::Leave, 0, 0, 0, Pointer(EventType::PointerLeave, 0, 0, 0)},
        {Op::Leave, 0, 0, 0, kNothing}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    w.spec = Framed();
    // Without a frame the client area fills the whole 200 x 150 window from 0, 0, so window and
    // client points are the same: a press at 40, 10 is reported at 40, 10.
    if (!c.framed) {
      w.spec.framed = false;
      w.spec.clientOffsetX = w.spec.clientOffsetY = 0;
      w.clientWidth = 200;
      w.clientHeight = 150;
    }
    // One gesture lives through all the steps of a case, because held buttons, a drag or a press
    // on the close box carry over from step to step. A new one for each case keeps a button left
    // down from reaching the next.
    FrameGesture g;
    int i = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE("step " + std::to_string(i++));
      // Taken afresh for each step, since a Move result in the step before has changed outer.
      const FrameShape shape = ShapeOf(w);
      FrameAction got;
      switch (s.op) {
        case Op::Press:
          got = g.Press(shape, s.x, s.y, s.x + s.dx, s.y + s.dy, s.button);
          break;
        case Op::Release:
          got = g.Release(shape, s.x, s.y, s.button);
          break;
        case Op::Motion:
          got = g.Motion(shape, s.x, s.y, s.x + s.dx, s.y + s.dy, s.button);
          break;
        case Op::Leave:
          got = g.Leave();
          break;
        case Op::Cancel:
          got = g.Cancel();
          break;
      }
      // Steps that want kNothing are compared too, so a stray action fails. A mismatch does not
      // stop the case, and later failures may only follow from the first one.
      EXPECT_EQ(got, s.want) << Describe(got) << " wanted " << Describe(s.want);
      // The backend carries a move out: the window is there from now on.
      if (got.kind == Kind::Move)
        w.outer = {got.x, got.y, got.x + w.outer.Width(), got.y + w.outer.Height()};
    }
  }
}

TEST(FrameClip, TheClientAreaNarrowedToTheCallersRectangle) {
  Window w;
  w.spec = Framed();
  // These are in client pixels, while the wanted clips are in window pixels: shifted by 3, 21,
  // then cut to the client area, 3, 21 to 197, 147. So across runs from -2 to 303 after the shift
  // and is cut to 3 and 197.
  const PixelRect inside{10, 20, 50, 60}, across{-5, 100, 300, 200}, outside{200, 0, 260, 10};
  struct {
    const PixelRect* r;
    PixelRect want;
    // A rectangle beyond the client area is not reset to zeros: outside gets left 203 and right
    // 197. Empty has to recognise such crossed edges.
    bool empty;
  } cases[] = {
      {nullptr, {3, 21, 197, 147}, false},
      {&inside, {13, 41, 53, 81}, false},
      {&across, {3, 121, 197, 147}, false},
      {&outside, {203, 21, 197, 31}, true},
  };
  for (const auto& c : cases) {
    const PixelRect got = ClientClip(ShapeOf(w), c.r);
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(got.bottom, c.want.bottom);
    EXPECT_EQ(Empty(got), c.empty);
  }
}

// The second argument is the open message box, or 0 for none. While it is open, a pointer event
// for another window is dropped, but an Expose still goes through, so the pad can be repainted
// under the box.
TEST(FrameEvents, AMessageBoxTakesThePointerAlone) {
  std::deque<BackendEvent> q;
  const NativeWindow pad = 5, box = 9;
  PushWindowEvent(q, box, {EventType::PointerDown, pad, 1, 1, 1, 0});
  PushWindowEvent(q, box, {EventType::Expose, pad, 0, 0, 0, 0});
  PushWindowEvent(q, box, {EventType::PointerUp, box, 1, 1, 1, 0});
  PushWindowEvent(q, 0, {EventType::PointerMove, pad, 1, 1, 1, 0});
  // Four events go in and three stay. The check must stop the test on failure, because the lines
  // after it index the queue.
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].type, EventType::Expose);
  EXPECT_EQ(q[1].window, box);
  EXPECT_EQ(q[2].type, EventType::PointerMove);
}

// The caption's text at the program's scale: a bar made half as high at 0.5 holds its
// caption whole, as at 1 and 2.
TEST(FramePaint, TheCaptionFollowsTheProgramsScaleAndStaysInsideItsBar) {
  // Lines as a font of the size asked for gives them: 13 pixels at 8 pt.
  struct Canvas : FrameCanvas {
    // Both stay 0 if no text is drawn, and then the check on top fails, as clientOffsetX is at
    // least 2 at these scales.
    int top = 0, height = 0;
    void Fill(int, int, int, int, Colour) override {}
    void Text(int, int t, const std::string&, Colour, const FontSpec& f, const PixelRect&) override {
      top = t;
      height = LineHeight(f);
    }
    // Cut down to whole pixels: an 8 pt font gives 6 at scale 0.5, 13 at 1 and 26 at 2.
    int LineHeight(const FontSpec& f) override { return static_cast<int>(f.sizePt * f.scale * 13 / 8); }
  };
  for (double scale : {0.5, 1.0, 2.0}) {
    SCOPED_TRACE(scale);
    WindowSpec s = Framed();
    s.caption = "Key Pad";
    // Adding 0.5 rounds to the nearest pixel. The offsets come to 2 and 11 at scale 0.5, 3 and 21
    // at 1, 6 and 42 at 2.
    s.clientOffsetX = static_cast<int>(3 * scale + 0.5);
    s.clientOffsetY = static_cast<int>(21 * scale + 0.5);
    Canvas c;
    PaintFrame(c, s, 400, 200, scale);
    // The side offset serves as the thickness of the top edge too, so the text must lie between it
    // and one pixel above the client area. At scale 0.5 that is from 2 to 10, room for 8 pixels.
    EXPECT_GE(c.top, s.clientOffsetX);
    EXPECT_LE(c.top + c.height, s.clientOffsetY - 1);
    // Without this a caption shrunk to fit the bar would pass the two checks above.
    EXPECT_GE(c.height, static_cast<int>(13 * scale)) << "drawn at the scale's size";
  }
}

}  // namespace
}  // namespace platform::unix_shared
