// Forms as layer surfaces: created when shown and destroyed when hidden (a hidden form has no
// buffer attached), placed by their margins, drawn into shared-memory buffers.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "fractional-scale-v1-client-protocol.h"
#include "backends/unix/canvas.h"
#include "backends/unix/geometry.h"
#include "backends/wayland/wl_backend.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

// The listener data is the WlWin itself. Its address holds while windows_ changes, since the map
// owns it through a unique_ptr, and DestroyNativeWindow unmaps the form before erasing it.
const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void* win, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w,
       std::uint32_t h) {
      auto* self = static_cast<WlWin*>(win);
      self->owner->OnConfigure(*self, serial, w, h);
    },
    [](void* win, zwlr_layer_surface_v1*) {
      auto* self = static_cast<WlWin*>(win);
      self->owner->OnClosed(*self);
    }};

const wl_callback_listener kFirstFrameListener = {
    .done = [](void* self, wl_callback*, std::uint32_t) {
      static_cast<WaylandBackend*>(self)->OnFirstFrame();
    }};

const wl_buffer_listener kBufferListener = {[](void* buffer, wl_buffer*) {
  auto* b = static_cast<ShmBuffer*>(buffer);
  b->owner->OnBufferRelease(*b);
}};

const wp_fractional_scale_v1_listener kFractionalListener = {
    [](void* win, wp_fractional_scale_v1*, std::uint32_t scale) {
      auto* self = static_cast<WlWin*>(win);
      // The protocol sends the scale in 120ths: 180 means 1.5.
      self->preferredScale = scale / 120.0;
      self->owner->Rescale(*self);
    }};

int Device(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }

// Edges are scaled, not widths, so rectangles that touch still touch afterwards: at 1.5 the spans
// 0..1 and 1..2 become 0..2 and 2..3, with no gap or overlap.
PixelRect Device(const PixelRect& r, double scale) {
  return {Device(r.left, scale), Device(r.top, scale), Device(r.right, scale),
          Device(r.bottom, scale)};
}

// Both pointers are cleared, so a second call does nothing.
void DestroyBuffer(ShmBuffer& b) {
  if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
  if (b.pixels != nullptr) munmap(b.pixels, b.bytes);
  b.buffer = nullptr;
  b.pixels = nullptr;
}

// Scales each colour by a and puts a in the top byte: 0xFFFF0000 at 128 becomes 0x80800000. At 255
// the pixel is returned as it is, which relies on the picture's pixels being opaque already.
std::uint32_t Premultiplied(std::uint32_t p, std::uint32_t a) {
  if (a == 255) return p;
  const std::uint32_t r = (((p >> 16) & 0xFF) * a + 127) / 255;
  const std::uint32_t g = (((p >> 8) & 0xFF) * a + 127) / 255;
  const std::uint32_t b = ((p & 0xFF) * a + 127) / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The buffer must have the picture's size, as it is filled pixel for pixel; Present asks
// FreeBuffer for just that size.
void FillBuffer(const Image& image, std::uint32_t alpha, ShmBuffer& b) {
  const std::size_t n = image.pixels.size();
  if (alpha == 255) {
    std::copy_n(image.pixels.data(), n, b.pixels);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) b.pixels[i] = Premultiplied(image.pixels[i], alpha);
}

// The smallest rectangle outside which the picture, as it would be sent, equals the buffer.
PixelRect ChangedPart(const Image& image, std::uint32_t alpha, const ShmBuffer& shown) {
  // Buffers of another size cannot be compared pixel by pixel, so the whole picture counts as
  // changed.
  if (shown.width != image.width || shown.height != image.height)
    return {0, 0, image.width, image.height};
  // Starts inside out, so the first differing row sets every edge; if none differs, left stays
  // beyond right and the result is empty. Differences in columns 10 to 19 of row 3 and 4 to 8 of
  // row 5 give {4, 3, 20, 6}.
  PixelRect r{image.width, image.height, 0, 0};
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* want = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    const std::uint32_t* have = shown.pixels + static_cast<std::size_t>(y) * image.width;
    int x0 = 0, x1 = image.width;
    while (x0 < x1 && Premultiplied(want[x0], alpha) == have[x0]) ++x0;
    // Past this point the pixel at x0 is known to differ, so the search from the right needs no
    // bound of its own: it stops there at the latest.
    if (x0 == x1) continue;
    while (Premultiplied(want[x1 - 1], alpha) == have[x1 - 1]) --x1;
    r = {std::min(r.left, x0), std::min(r.top, y), std::max(r.right, x1), y + 1};
  }
  return r.left < r.right ? r : PixelRect{};
}

// The frame drawn into a form's picture at its scale.
class ImageCanvas : public unix_shared::FrameCanvas {
 public:
  ImageCanvas(Image& image, TextRenderer& text, double scale)
      : image_(image), text_(text), scale_(scale) {}
  // The frame is laid out in unscaled units and scaled only here and in Text.
  void Fill(int x, int y, int width, int height, Colour c) override {
    image_.Fill(Device({x, y, x + width, y + height}, scale_), c,
                {0, 0, image_.width, image_.height});
  }
  void Text(int x, int top, const std::string& utf8, Colour c, const FontSpec& f,
            const PixelRect& clip) override {
    text_.Draw(image_, Device(x, scale_), Device(top, scale_), utf8, c, f, scale_,
               Device(clip, scale_));
  }
  // Measured at scale 1, because the frame's layout is unscaled and Text scales the position
  // later.
  int LineHeight(const FontSpec& f) override { return text_.Extent("X", f, 1).cy; }

 private:
  Image& image_;
  TextRenderer& text_;
  double scale_;
};

}  // namespace

WlWin* WaylandBackend::Find(NativeWindow w) {
  auto it = windows_.find(w);
  return it == windows_.end() ? nullptr : it->second.get();
}

WlWin* WaylandBackend::FindSurface(wl_surface* s) {
  // Hidden forms have a null surface too, so a null s would otherwise match one of them.
  if (s == nullptr) return nullptr;
  for (auto& [id, w] : windows_)
    if (w->surface == s) return w.get();
  return nullptr;
}

double WaylandBackend::ScaleOf(const WlWin& w) const {
  // The fractional scale counts only with a viewporter, which maps the larger buffer back to the
  // form's size. Otherwise the main output's scale is used, or 1 if there is no output.
  if (w.preferredScale > 0 && viewporter_ != nullptr) return w.preferredScale;
  const Output* o = MainOutput();
  return o != nullptr ? o->scale : 1;
}

// Makes only the record and its picture, with the frame drawn, so the runtime can paint before the
// form is shown. The surface comes with Map. Returns 0 once the connection is lost.
NativeWindow WaylandBackend::CreateNativeWindow(const WindowSpec& spec) {
  if (lost_) return 0;
  auto w = std::make_unique<WlWin>();
  w->id = nextId_++;
  w->owner = this;
  w->spec = spec;
  w->outer = spec.outer;
  w->clientWidth = spec.clientWidth;
  w->clientHeight = spec.clientHeight;
  const double s = ScaleOf(*w);
  w->image.Resize(Device(w->outer.Width(), s), Device(w->outer.Height(), s),
                  unix_shared::kFrameFace);
  PaintFrame(*w);
  // Read before the move, which leaves w empty.
  const NativeWindow id = w->id;
  windows_[id] = std::move(w);
  return id;
}

void WaylandBackend::DestroyNativeWindow(NativeWindow nw) {
  WlWin* w = Find(nw);
  if (w == nullptr) return;
  // Drawing calls made after this find no form and do nothing, instead of reaching a destroyed
  // one.
  if (painting_ == w) painting_ = nullptr;
  Unmap(*w);
  // Events already queued and visibility or raise requests not yet applied would otherwise still
  // name a form that is gone.
  std::erase_if(queue_, [&](const BackendEvent& e) { return e.window == nw; });
  pending_.Forget(nw);
  windows_.erase(nw);
  Flush();
}

// Draws the frame only and marks the picture dirty; the client area is the runtime's, painted
// between BeginPaint and EndPaint.
void WaylandBackend::PaintFrame(WlWin& w) {
  ImageCanvas canvas(w.image, *text_, ScaleOf(w));
  unix_shared::PaintFrame(canvas, w.spec, w.outer.Width(), w.outer.Height(), programScale);
  w.dirty = true;
}

void WaylandBackend::Rescale(WlWin& w) {
  const double s = ScaleOf(w);
  const int width = Device(w.outer.Width(), s), height = Device(w.outer.Height(), s);
  if (width == w.image.width && height == w.image.height) return;
  // Emptied first, so that Resize keeps nothing drawn at the old scale. The frame is redrawn at
  // once and the Expose event asks the runtime for the contents.
  w.image = Image{};
  w.image.Resize(width, height, unix_shared::kFrameFace);
  PaintFrame(w);
  Push(EventType::Expose, w);
}

void WaylandBackend::SetGeometry(NativeWindow nw, const PixelRect& outer, int clientWidth,
                                 int clientHeight) {
  WlWin* w = Find(nw);
  if (w == nullptr || lost_) return;
  const unix_shared::GeometryChange change =
      unix_shared::StoreGeometry(*w, outer, clientWidth, clientHeight);
  if (!change.Any()) return;
  if (change.resized) {
    const double s = ScaleOf(*w);
    // The scale is the same here, so what still fits of the old picture is kept until the runtime
    // repaints.
    w->image.Resize(Device(outer.Width(), s), Device(outer.Height(), s), unix_shared::kFrameFace);
    PaintFrame(*w);
  }
  if (change.resized || change.clientChanged) Push(EventType::Expose, *w);
  if (w->layer != nullptr) {
    // Committed at the next pump with the picture drawn meanwhile: one commit, one configure.
    if (change.resized)
      zwlr_layer_surface_v1_set_size(w->layer, static_cast<std::uint32_t>(std::max(1, outer.Width())),
                                     static_cast<std::uint32_t>(std::max(1, outer.Height())));
    // The margins go top, right, bottom, left. With the surface anchored at the top left, the
    // first and last alone place the form.
    zwlr_layer_surface_v1_set_margin(w->layer, outer.top, 0, 0, outer.left);
    w->commitPending = true;
  }
}

// Only notes the request, as Raise does; ApplyPending carries it out.
void WaylandBackend::SetVisible(NativeWindow nw, bool visible) {
  if (Find(nw) == nullptr || lost_) return;
  pending_.SetVisible(nw, visible);
}

void WaylandBackend::Raise(NativeWindow nw) {
  if (Find(nw) == nullptr || lost_) return;
  pending_.Raise(nw);
}

void WaylandBackend::ApplyPending() {
  // Taken before the check for a lost connection, so old requests do not pile up.
  const auto batch = pending_.Take();
  if (lost_) return;
  std::vector<NativeWindow> mapped;
  for (auto [nw, on] : batch.visible) {
    WlWin* w = Find(nw);
    // A form may have been destroyed since, or already be in the state asked for.
    if (w == nullptr || w->visible == on) continue;
    w->visible = on;
    if (on) {
      Map(*w);
      mapped.push_back(nw);
    } else {
      Unmap(*w);
    }
  }
  // NOTE: the order within a layer is the order the surfaces were made in: a surface made
  // again comes to the top.
  for (NativeWindow nw : batch.raise) {
    // Forms without a surface have nothing to raise, and those mapped in this same batch are
    // already on top.
    WlWin* w = Find(nw);
    if (w == nullptr || w->surface == nullptr ||
        std::find(mapped.begin(), mapped.end(), nw) != mapped.end())
      continue;
    // The new surface starts without a buffer; OnConfigure presents the kept picture once the
    // compositor has answered.
    Unmap(*w);
    Map(*w);
  }
  for (auto& [id, w] : windows_) {
    if (w->surface == nullptr) continue;
    // Present also commits any pending geometry or input region. A form that has no new picture to
    // send gets a bare commit for those.
    if (w->configured && w->dirty && w->painted) {
      Present(*w);
    } else if (w->commitPending) {
      wl_surface_commit(w->surface);
      w->commitPending = false;
    }
  }
  Flush();
}

void WaylandBackend::Map(WlWin& w) {
  if (w.surface != nullptr) return;
  w.surface = wl_compositor_create_surface(compositor_);
  // Both are needed: a fractional scale is of no use without a viewport to map the buffer with.
  if (fractionalManager_ != nullptr && viewporter_ != nullptr) {
    w.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalManager_, w.surface);
    wp_fractional_scale_v1_add_listener(w.fractional, &kFractionalListener, &w);
    w.viewport = wp_viewporter_get_viewport(viewporter_, w.surface);
  }
  const Output* out = MainOutput();
  // The namespace says what the surface is for. KWin gives the keyboard focus to any layer
  // surface clicked, whatever its interactivity, except a dock's; others ignore it.
  w.layer = zwlr_layer_shell_v1_get_layer_surface(layerShell_, w.surface,
                                                  out ? out->output : nullptr,
                                                  ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "dock");
  zwlr_layer_surface_v1_add_listener(w.layer, &kLayerListener, &w);
  zwlr_layer_surface_v1_set_size(w.layer, static_cast<std::uint32_t>(std::max(1, w.outer.Width())),
                                 static_cast<std::uint32_t>(std::max(1, w.outer.Height())));
  zwlr_layer_surface_v1_set_anchor(w.layer,
                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  zwlr_layer_surface_v1_set_margin(w.layer, w.outer.top, 0, 0, w.outer.left);
  // Zero reserves no screen space for the form.
  zwlr_layer_surface_v1_set_exclusive_zone(w.layer, 0);
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      w.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  SetInputRegion(w);
  // The first commit must carry no buffer: layer-shell allows one only after the configure has
  // been received and acknowledged. Present waits for this flag.
  w.configured = false;
  wl_surface_commit(w.surface);
}

void WaylandBackend::Unmap(WlWin& w) {
  // The callback belongs to the surface about to go. As firstFrameDone_ is still false, the next
  // Present asks for a new one, so firstFrameShown is not left waiting.
  if (firstFrame_ != nullptr && firstFrameWindow_ == w.id) {  // asked again with the next one
    wl_callback_destroy(firstFrame_);
    firstFrame_ = nullptr;
  }
  for (auto& b : w.buffers) DestroyBuffer(*b);
  w.buffers.clear();
  // It points into the buffers just destroyed. Null also makes the next configure present the
  // picture even if it is not dirty.
  w.shown = nullptr;
  w.commitPending = false;
  // The objects made for the surface go before the surface itself, as the protocols want it.
  if (w.viewport != nullptr) wp_viewport_destroy(w.viewport);
  if (w.fractional != nullptr) wp_fractional_scale_v1_destroy(w.fractional);
  if (w.layer != nullptr) zwlr_layer_surface_v1_destroy(w.layer);
  if (w.surface != nullptr) wl_surface_destroy(w.surface);
  w.viewport = nullptr;
  w.fractional = nullptr;
  w.layer = nullptr;
  w.surface = nullptr;
  w.configured = false;
  w.gesture = {};
  // Pointer and touches are tied to the form by pointer and by id; neither may go on acting on a
  // form with no surface.
  if (pointerWin_ == &w) pointerWin_ = nullptr;
  std::erase_if(fingers_, [&](const auto& f) { return f.second.window == w.id; });
}

// The size is always the one asked for (anchored at one corner, never stretched): a configure
// is answered with a buffer only if the picture changed, and not before the runtime has
// drawn into it. Answering each with a commit would make the compositor arrange the layer
// again and configure every surface on it once more.
void WaylandBackend::OnConfigure(WlWin& w, std::uint32_t serial, std::uint32_t, std::uint32_t) {
  // The acknowledgement must precede the commit that answers it, which Present may make below. A
  // form not yet painted is sent later by ApplyPending, after EndPaint.
  zwlr_layer_surface_v1_ack_configure(w.layer, serial);
  w.configured = true;
  if (w.painted && (w.dirty || w.shown == nullptr)) Present(w);
}

void WaylandBackend::OnClosed(WlWin& w) {
  // The compositor will not show it again (its output went away): make a new one.
  Unmap(w);
  // Unmap leaves visible alone, so it still tells whether the form is meant to be seen.
  if (w.visible) Map(w);
}

void WaylandBackend::SetInputRegion(WlWin& w) {
  if (w.surface == nullptr) return;
  if (w.clickThrough) {
    // An empty region lets all input through to what lies below. The compositor copies the region,
    // so it can be destroyed at once. The change takes effect with the next commit: Map makes one
    // itself, SetWindowFlags leaves one pending.
    wl_region* none = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(w.surface, none);
    wl_region_destroy(none);
  } else {
    wl_surface_set_input_region(w.surface, nullptr);  // the whole surface
  }
}

ShmBuffer* WaylandBackend::FreeBuffer(WlWin& w, int width, int height) {
  // Idle buffers of another size are dropped here. Busy ones stay, as the compositor may still be
  // reading them, and go in a later call once released.
  std::erase_if(w.buffers, [&](const std::unique_ptr<ShmBuffer>& b) {
    if (b->busy || (b->width == width && b->height == height)) return false;
    if (w.shown == b.get()) w.shown = nullptr;
    DestroyBuffer(*b);
    return true;
  });
  // After the sweep every idle buffer left has the wanted size.
  for (auto& b : w.buffers)
    if (!b->busy) return b.get();
  auto b = std::make_unique<ShmBuffer>();
  b->owner = this;
  b->width = width;
  b->height = height;
  // Four bytes a pixel: 300 by 150 takes 180000.
  b->bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const int fd = memfd_create("tastra-buffer", MFD_CLOEXEC);
  // Null tells Present to send nothing; the later failures close the descriptor first.
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* map = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  b->pixels = static_cast<std::uint32_t*>(map);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(b->bytes));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
  // The buffer keeps the pool's memory alive and our mapping outlives the descriptor, so neither
  // is needed any longer.
  wl_shm_pool_destroy(pool);
  close(fd);
  // The listener holds the ShmBuffer's own address, which stays put when the unique_ptr moves into
  // the vector or the vector grows.
  wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  w.buffers.push_back(std::move(b));
  return w.buffers.back().get();
}

// The picture with the form's alpha, premultiplied as the compositor reads it; only the
// part that differs from the buffer shown is damaged, and nothing is sent if none does.
void WaylandBackend::Present(WlWin& w) {
  if (w.surface == nullptr || !w.configured || lost_) return;
  // A configure read while the runtime paints (asking the foreground reads the connection)
  // waits for the end of the paint.
  if (painting_ == &w) {
    w.dirty = true;
    return;
  }
  const PixelRect damage = w.shown != nullptr
                               ? ChangedPart(w.image, w.alpha, *w.shown)
                               : PixelRect{0, 0, w.image.width, w.image.height};
  w.dirty = false;
  // The picture is as shown, but a new margin, size or input region may still be waiting for its
  // commit.
  if (unix_shared::Empty(damage)) {
    if (w.commitPending) wl_surface_commit(w.surface);
    w.commitPending = false;
    return;
  }
  ShmBuffer* b = FreeBuffer(w, w.image.width, w.image.height);
  if (b == nullptr) return;
  // Filled whole even when little is damaged: a reused buffer may hold an older picture than the
  // one shown.
  FillBuffer(w.image, w.alpha, *b);
  wl_surface_attach(w.surface, b->buffer, 0, 0);
  // The viewport shrinks the buffer to the form's own size: a 200 by 100 form at 1.5 has a 300 by
  // 150 buffer shown as 200 by 100. Without one only a whole buffer scale can be given, hence the
  // rounding.
  if (w.viewport != nullptr) {
    wl_surface_set_buffer_scale(w.surface, 1);
    wp_viewport_set_destination(w.viewport, std::max(1, w.outer.Width()),
                                std::max(1, w.outer.Height()));
  } else {
    wl_surface_set_buffer_scale(w.surface, static_cast<std::int32_t>(std::lround(ScaleOf(w))));
  }
  // Damage in buffer pixels exists from version 4 on. The older request counts in surface units,
  // so there the whole surface is damaged.
  if (compositorVersion_ >= 4)
    wl_surface_damage_buffer(w.surface, damage.left, damage.top, damage.Width(), damage.Height());
  else
    wl_surface_damage(w.surface, 0, 0, INT32_MAX, INT32_MAX);
  // Asked for before the commit, since a frame callback belongs to the next commit. One at a time
  // is enough, and none once the first frame has been shown.
  if (!firstFrameDone_ && firstFrame_ == nullptr) {
    firstFrame_ = wl_surface_frame(w.surface);
    wl_callback_add_listener(firstFrame_, &kFirstFrameListener, this);
    firstFrameWindow_ = w.id;
  }
  wl_surface_commit(w.surface);
  // From the commit until its release the buffer is the compositor's and must not be written.
  // Present still reads it through shown, to find what has changed.
  b->busy = true;
  w.shown = b;
  w.commitPending = false;
}

void WaylandBackend::OnFirstFrame() {
  wl_callback_destroy(firstFrame_);
  firstFrame_ = nullptr;
  firstFrameDone_ = true;
  if (firstFrameShown) {
    // Moved out and cleared before the call, so it runs once and may itself set a new one.
    const auto shown = std::move(firstFrameShown);
    firstFrameShown = nullptr;
    shown();
    Flush();
  }
}

void WaylandBackend::SetTopmost(NativeWindow) {
  // Every pad is on the overlay layer, above all windows.
}

void WaylandBackend::HideFromTaskList(NativeWindow) {
  // Layer surfaces are in no task list.
}

void WaylandBackend::SetOpacity(NativeWindow nw, std::uint8_t alpha) {
  WlWin* w = Find(nw);
  if (w == nullptr || w->alpha == alpha) return;
  w->alpha = alpha;
  // The alpha is worked into the pixels when they are sent, so the picture need not be redrawn:
  // ApplyPending presents it and ChangedPart compares with the new alpha.
  w->dirty = true;
}

void WaylandBackend::SetWindowFlags(NativeWindow nw, const WindowFlags& flags) {
  WlWin* w = Find(nw);
  if (w == nullptr || lost_) return;
  // Layer surfaces without keyboard interactivity never take the focus, and every one has
  // its alpha in its pixels: only click-through is left to do.
  const bool through = flags.clickThrough;
  if (through == w->clickThrough) return;
  w->clickThrough = through;
  if (through) {
    // A gesture begun before the change is dropped, as the form stops taking input.
    w->gesture = {};
  }
  if (w->surface != nullptr) {
    SetInputRegion(*w);
    w->commitPending = true;
  }
}

// ------------------------------------------------------------------ drawing

void WaylandBackend::BeginPaint(NativeWindow nw) {
  // Until EndPaint the drawing calls go to this form. With an unknown form or a lost connection
  // painting_ is null and they do nothing.
  painting_ = lost_ ? nullptr : Find(nw);
  if (painting_ != nullptr) SetClip(nullptr);
}

// Clips to the client area, and within it to the caller's rectangle if one is set.
void WaylandBackend::SetClip(const PixelRect* r) {
  if (painting_ == nullptr) return;
  const WlWin& w = *painting_;
  const PixelRect c = unix_shared::ClientClip(unix_shared::ShapeOf(w), r);
  clipEmpty_ = unix_shared::Empty(c);
  // Kept in the pixels of the whole picture, frame included, so callers add the client offset
  // before clipping against it.
  clip_ = Device(c, ScaleOf(w));
}

void WaylandBackend::FillRect(const PixelRect& r, Colour c) {
  if (painting_ == nullptr || clipEmpty_) return;
  WlWin& w = *painting_;
  // The offset is added before scaling, so that edges round only once: offset 3 and left 1 at 1.5
  // give 6, while rounding each alone would give 5 + 2 = 7.
  const int ox = w.spec.clientOffsetX, oy = w.spec.clientOffsetY;
  w.image.Fill(Device({ox + r.left, oy + r.top, ox + r.right, oy + r.bottom}, ScaleOf(w)), c,
               clip_);
}

void WaylandBackend::FrameRect(const PixelRect& r, Colour c) {
  if (painting_ == nullptr || clipEmpty_ || r.Width() <= 0 || r.Height() <= 0) return;
  // Four strips one unit thick, inside the rectangle. FillRect scales them, so at 1.5 a side is
  // one or two pixels thick depending on where it falls.
  FillRect({r.left, r.top, r.right, r.top + 1}, c);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, c);
  FillRect({r.left, r.top, r.left + 1, r.bottom}, c);
  FillRect({r.right - 1, r.top, r.right, r.bottom}, c);
}

void WaylandBackend::DrawText(int x, int y, const std::string& utf8, Colour c, const FontSpec& f) {
  if (painting_ == nullptr || clipEmpty_) return;
  WlWin& w = *painting_;
  const double s = ScaleOf(w);
  text_->Draw(w.image, Device(w.spec.clientOffsetX + x, s), Device(w.spec.clientOffsetY + y, s),
              utf8, c, f, s, clip_);
}

PixelSize WaylandBackend::TextExtent(const std::string& utf8, const FontSpec& f) {
  // With no text renderer the size is a rough guess by bytes, not characters: "abcd" gives 28 by
  // 14. Otherwise it is measured at scale 1, since the runtime lays out in unscaled units.
  if (text_ == nullptr) return {static_cast<int>(utf8.size()) * 7, 14};
  return text_->Extent(utf8, f, 1);
}

void WaylandBackend::EndPaint() {
  if (painting_ == nullptr) return;
  // Nothing is sent here; the next ApplyPending does that. Until painted is set for the first time
  // a form is not presented, so it never appears with its frame alone.
  painting_->dirty = true;
  painting_->painted = true;
  painting_ = nullptr;
}

}  // namespace platform::wayland
