// libwayland-client and libxkbcommon, opened when the Wayland backend or the portal sender
// first uses them. Linked as libraries the program needs, they and the two libwayland-client
// brings (libffi, libpthread) are loaded and relocated at every start, X11's too, where
// nothing calls them. Each function used is defined here under its own name and calls the
// library's; without the library each fails as it would without a compositor. The core
// protocol's interfaces are the program's own (generated from wayland.xml), as the other
// protocols' are. A function the program starts to use is added here, or the link says so.
// x86-64 only (the one variadic function is a jump); elsewhere the libraries are linked.
#include <dlfcn.h>
#include <wayland-client-core.h>
#include <xkbcommon/xkbcommon.h>

namespace {

void* Wayland() {
  static void* const lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  return lib;
}
void* Xkb() {
  static void* const lib = dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL);
  return lib;
}

template <typename F>
F* Real(void* lib, const char* name) {
  return lib != nullptr ? reinterpret_cast<F*>(dlsym(lib, name)) : nullptr;
}

}  // namespace

extern "C" {

// wl_proxy_marshal_flags is variadic: a jump to the library's, which every proxy's existence
// proves was found (a proxy comes only from a display that wl_display_connect opened).
[[gnu::used, gnu::visibility("hidden")]] void* tastra_wl_proxy_marshal_flags = nullptr;
asm(R"(
  .text
  .globl wl_proxy_marshal_flags
  .type wl_proxy_marshal_flags, @function
wl_proxy_marshal_flags:
  jmp *tastra_wl_proxy_marshal_flags(%rip)
  .size wl_proxy_marshal_flags, . - wl_proxy_marshal_flags
)");

wl_display* wl_display_connect(const char* name) {
  static auto* const connect = Real<wl_display*(const char*)>(Wayland(), "wl_display_connect");
  if (connect == nullptr) return nullptr;
  if (tastra_wl_proxy_marshal_flags == nullptr)
    tastra_wl_proxy_marshal_flags = dlsym(Wayland(), "wl_proxy_marshal_flags");
  return tastra_wl_proxy_marshal_flags != nullptr ? connect(name) : nullptr;
}

}  // extern "C"

#define TASTRA_LAZY(LIB, R, NAME, PARAMS, ARGS, NONE)  \
  extern "C" R NAME PARAMS {                           \
    static auto* const f = Real<R PARAMS>(LIB(), #NAME); \
    return f != nullptr ? f ARGS : NONE;               \
  }
#define TASTRA_LAZY_VOID(LIB, NAME, PARAMS, ARGS)         \
  extern "C" void NAME PARAMS {                           \
    static auto* const f = Real<void PARAMS>(LIB(), #NAME); \
    if (f != nullptr) f ARGS;                             \
  }
// The library is open once a display is: these are never without it.
#define TASTRA_WL(R, NAME, PARAMS, ARGS) \
  TASTRA_LAZY(Wayland, R, NAME, PARAMS, ARGS, decltype(f ARGS){})
#define TASTRA_WL_VOID(NAME, PARAMS, ARGS) TASTRA_LAZY_VOID(Wayland, NAME, PARAMS, ARGS)
#define TASTRA_XKB(R, NAME, PARAMS, ARGS) \
  TASTRA_LAZY(Xkb, R, NAME, PARAMS, ARGS, decltype(f ARGS){})
#define TASTRA_XKB_VOID(NAME, PARAMS, ARGS) TASTRA_LAZY_VOID(Xkb, NAME, PARAMS, ARGS)

TASTRA_WL_VOID(wl_display_cancel_read, (wl_display * d), (d))
TASTRA_WL(wl_event_queue*, wl_display_create_queue, (wl_display * d), (d))
TASTRA_WL_VOID(wl_display_disconnect, (wl_display * d), (d))
TASTRA_WL(int, wl_display_dispatch_pending, (wl_display * d), (d))
TASTRA_WL(int, wl_display_dispatch_queue_pending, (wl_display * d, wl_event_queue* q), (d, q))
TASTRA_WL(int, wl_display_flush, (wl_display * d), (d))
TASTRA_WL(int, wl_display_get_fd, (wl_display * d), (d))
TASTRA_WL(int, wl_display_prepare_read, (wl_display * d), (d))
TASTRA_WL(int, wl_display_prepare_read_queue, (wl_display * d, wl_event_queue* q), (d, q))
TASTRA_WL(int, wl_display_read_events, (wl_display * d), (d))
TASTRA_WL(int, wl_display_roundtrip, (wl_display * d), (d))
TASTRA_WL(int, wl_display_roundtrip_queue, (wl_display * d, wl_event_queue* q), (d, q))
TASTRA_WL_VOID(wl_event_queue_destroy, (wl_event_queue * q), (q))
TASTRA_WL(int, wl_proxy_add_listener, (wl_proxy * p, void (**listener)(void), void* data),
          (p, listener, data))
TASTRA_WL(void*, wl_proxy_create_wrapper, (void* p), (p))
TASTRA_WL_VOID(wl_proxy_destroy, (wl_proxy * p), (p))
TASTRA_WL(uint32_t, wl_proxy_get_version, (wl_proxy * p), (p))
TASTRA_WL_VOID(wl_proxy_set_queue, (wl_proxy * p, wl_event_queue* q), (p, q))
TASTRA_WL_VOID(wl_proxy_wrapper_destroy, (void* p), (p))

TASTRA_XKB(xkb_context*, xkb_context_new, (xkb_context_flags flags), (flags))
TASTRA_XKB_VOID(xkb_context_unref, (xkb_context * c), (c))
TASTRA_XKB(size_t, xkb_keymap_key_get_mods_for_level,
           (xkb_keymap * k, xkb_keycode_t key, xkb_layout_index_t layout, xkb_level_index_t level,
            xkb_mod_mask_t* masks, size_t size),
           (k, key, layout, level, masks, size))
TASTRA_XKB(const char*, xkb_keymap_key_get_name, (xkb_keymap * k, xkb_keycode_t key), (k, key))
TASTRA_XKB(int, xkb_keymap_key_get_syms_by_level,
           (xkb_keymap * k, xkb_keycode_t key, xkb_layout_index_t layout, xkb_level_index_t level,
            const xkb_keysym_t** syms),
           (k, key, layout, level, syms))
TASTRA_XKB(xkb_keycode_t, xkb_keymap_max_keycode, (xkb_keymap * k), (k))
TASTRA_XKB(xkb_keycode_t, xkb_keymap_min_keycode, (xkb_keymap * k), (k))
TASTRA_LAZY(Xkb, xkb_mod_index_t, xkb_keymap_mod_get_index, (xkb_keymap * k, const char* name),
            (k, name), XKB_MOD_INVALID)
TASTRA_XKB(xkb_keymap*, xkb_keymap_new_from_buffer,
           (xkb_context * c, const char* buffer, size_t length, xkb_keymap_format format,
            xkb_keymap_compile_flags flags),
           (c, buffer, length, format, flags))
TASTRA_XKB(xkb_keymap*, xkb_keymap_new_from_names,
           (xkb_context * c, const xkb_rule_names* names, xkb_keymap_compile_flags flags),
           (c, names, flags))
TASTRA_XKB(xkb_keymap*, xkb_keymap_new_from_string,
           (xkb_context * c, const char* s, xkb_keymap_format format,
            xkb_keymap_compile_flags flags),
           (c, s, format, flags))
TASTRA_XKB(xkb_layout_index_t, xkb_keymap_num_layouts, (xkb_keymap * k), (k))
TASTRA_XKB(xkb_layout_index_t, xkb_keymap_num_layouts_for_key, (xkb_keymap * k, xkb_keycode_t key),
           (k, key))
TASTRA_XKB(xkb_level_index_t, xkb_keymap_num_levels_for_key,
           (xkb_keymap * k, xkb_keycode_t key, xkb_layout_index_t layout), (k, key, layout))
TASTRA_XKB(xkb_keymap*, xkb_keymap_ref, (xkb_keymap * k), (k))
TASTRA_XKB_VOID(xkb_keymap_unref, (xkb_keymap * k), (k))
TASTRA_LAZY(Xkb, int, xkb_keysym_get_name, (xkb_keysym_t ks, char* buffer, size_t size),
            (ks, buffer, size), -1)
TASTRA_XKB(xkb_keysym_t, xkb_keysym_to_lower, (xkb_keysym_t ks), (ks))
TASTRA_XKB(xkb_keysym_t, xkb_keysym_to_upper, (xkb_keysym_t ks), (ks))
TASTRA_XKB(uint32_t, xkb_keysym_to_utf32, (xkb_keysym_t ks), (ks))
TASTRA_LAZY(Xkb, int, xkb_keysym_to_utf8, (xkb_keysym_t ks, char* buffer, size_t size),
            (ks, buffer, size), -1)
TASTRA_XKB(xkb_state*, xkb_state_new, (xkb_keymap * k), (k))
TASTRA_XKB(xkb_mod_mask_t, xkb_state_serialize_mods, (xkb_state * s, xkb_state_component c),
           (s, c))
TASTRA_XKB_VOID(xkb_state_unref, (xkb_state * s), (s))
TASTRA_XKB(xkb_state_component, xkb_state_update_key,
           (xkb_state * s, xkb_keycode_t key, xkb_key_direction direction), (s, key, direction))
