// sd-bus, opened the first time the portal sender uses it. Linked as a library the program
// needs, libsystemd brings six more (libgcrypt, the compressors, libcap) into every start,
// on X11 too, for a sender only a desktop without a virtual keyboard uses: the loader's work
// and the relocated pages of seven libraries. Each function the sender calls is defined here
// under its own name and calls the library's; without the library each fails as it would
// without a bus. A function the sender starts to use is added here, or the link says so.
#include <dlfcn.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdarg>

namespace {

void* Library() {
  // The static is set once, on the first call, and a failure is kept too: a null handle is not
  // tried again. RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later
  // call. The library is not closed again, so the function pointers kept below stay valid.
  static void* const lib = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
  return lib;
}

// F is a function type, such as int(sd_bus*), and must agree with the library's function, because
// dlsym compares names alone. Null stands both for a missing library and for a library without
// this function, so callers have one test to make.
template <typename F>
F* Real(const char* name) {
  void* lib = Library();
  // Looking in this handle searches the library and its dependencies, not the program. A search of
  // the whole process could find the wrapper of the same name, which would then call itself.
  return lib != nullptr ? reinterpret_cast<F*>(dlsym(lib, name)) : nullptr;
}

}  // namespace

// PARAMS and ARGS come with their parentheses: R PARAMS forms the function type and f ARGS the
// call. For sd_bus_get_fd this gives Real<int(sd_bus * bus)>("sd_bus_get_fd") and then f(bus), or
// -ENOSYS when f is null. Each wrapper has its own static f, so the lookup by name happens on its
// first call only.
#define TASTRA_SD_FORWARD(R, NAME, PARAMS, ARGS, NONE) \
  R NAME PARAMS {                                      \
    static auto* const f = Real<R PARAMS>(#NAME);      \
    return f != nullptr ? f ARGS : NONE;               \
  }

extern "C" {

// NONE follows the return type: a negative errno for int, which callers' tests for < 0 catch, and
// nullptr for pointers. Out parameters are not touched then, so callers start them at null. The
// parameter lists must match the header's, since C linkage allows no overloads and a differing one
// does not compile.
TASTRA_SD_FORWARD(int, sd_bus_open_user, (sd_bus * *bus), (bus), -ENOSYS)
TASTRA_SD_FORWARD(sd_bus*, sd_bus_flush_close_unref, (sd_bus * bus), (bus), nullptr)
TASTRA_SD_FORWARD(int, sd_bus_get_unique_name, (sd_bus * bus, const char** unique), (bus, unique),
                  -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_process, (sd_bus * bus, sd_bus_message** r), (bus, r), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_get_fd, (sd_bus * bus), (bus), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_get_events, (sd_bus * bus), (bus), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_get_timeout, (sd_bus * bus, uint64_t* usec), (bus, usec), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_add_match,
                  (sd_bus * bus, sd_bus_slot** slot, const char* match,
                   sd_bus_message_handler_t callback, void* userdata),
                  (bus, slot, match, callback, userdata), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_wait, (sd_bus * bus, uint64_t usec), (bus, usec), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_call,
                  (sd_bus * bus, sd_bus_message* m, uint64_t usec, sd_bus_error* error,
                   sd_bus_message** reply),
                  (bus, m, usec, error, reply), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_match_signal,
                  (sd_bus * bus, sd_bus_slot** slot, const char* sender, const char* path,
                   const char* interface, const char* member, sd_bus_message_handler_t callback,
                   void* userdata),
                  (bus, slot, sender, path, interface, member, callback, userdata), -ENOSYS)
TASTRA_SD_FORWARD(sd_bus_slot*, sd_bus_slot_unref, (sd_bus_slot * slot), (slot), nullptr)
TASTRA_SD_FORWARD(int, sd_bus_message_new_method_call,
                  (sd_bus * bus, sd_bus_message** m, const char* destination, const char* path,
                   const char* interface, const char* member),
                  (bus, m, destination, path, interface, member), -ENOSYS)
TASTRA_SD_FORWARD(sd_bus_message*, sd_bus_message_unref, (sd_bus_message * m), (m), nullptr)
TASTRA_SD_FORWARD(sd_bus*, sd_bus_message_get_bus, (sd_bus_message * m), (m), nullptr)
TASTRA_SD_FORWARD(int, sd_bus_message_set_expect_reply, (sd_bus_message * m, int b), (m, b),
                  -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_send, (sd_bus * bus, sd_bus_message* m, uint64_t* cookie),
                  (bus, m, cookie), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_flush, (sd_bus * bus), (bus), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_message_open_container,
                  (sd_bus_message * m, char type, const char* contents), (m, type, contents),
                  -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_message_close_container, (sd_bus_message * m), (m), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_message_enter_container,
                  (sd_bus_message * m, char type, const char* contents), (m, type, contents),
                  -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_message_exit_container, (sd_bus_message * m), (m), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_message_peek_type,
                  (sd_bus_message * m, char* type, const char** contents), (m, type, contents),
                  -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_message_skip, (sd_bus_message * m, const char* types), (m, types),
                  -ENOSYS)

TASTRA_SD_FORWARD(int, sd_bus_new, (sd_bus * *bus), (bus), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_set_address, (sd_bus * bus, const char* address), (bus, address),
                  -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_set_bus_client, (sd_bus * bus, int b), (bus, b), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_start, (sd_bus * bus), (bus), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_request_name, (sd_bus * bus, const char* name, uint64_t flags),
                  (bus, name, flags), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_add_object_vtable,
                  (sd_bus * bus, sd_bus_slot** slot, const char* path, const char* interface,
                   const sd_bus_vtable* vtable, void* userdata),
                  (bus, slot, path, interface, vtable, userdata), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_message_new_method_return,
                  (sd_bus_message * call, sd_bus_message** m), (call, m), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_reply_method_error, (sd_bus_message * call, const sd_bus_error* e),
                  (call, e), -ENOSYS)
TASTRA_SD_FORWARD(int, sd_bus_message_append_array,
                  (sd_bus_message * m, char type, const void* ptr, size_t size),
                  (m, type, ptr, size), -ENOSYS)
TASTRA_SD_FORWARD(const char*, sd_bus_message_get_sender, (sd_bus_message * m), (m), nullptr)
TASTRA_SD_FORWARD(const char*, sd_bus_message_get_path, (sd_bus_message * m), (m), nullptr)

// The vtables' tie to the library's format; the library reads the format from the table itself.
const unsigned sd_bus_object_vtable_format = 242;

// Written out because it returns nothing, and the macro needs a value for NONE. Without the
// library there is nothing to free, as no call here could have filled the error.
void sd_bus_error_free(sd_bus_error* e) {
  static auto* const f = Real<void(sd_bus_error*)>("sd_bus_error_free");
  if (f != nullptr) f(e);
}

// The variadic ones through the library's va_list forms.
int sd_bus_message_append(sd_bus_message* m, const char* types, ...) {
  // The name looked up differs from the wrapper's own, which the macro cannot express. A function
  // cannot pass its "..." on to another, but it can pass a va_list.
  static auto* const f = Real<int(sd_bus_message*, const char*, va_list)>("sd_bus_message_appendv");
  // Leaving before va_start means no va_end is owed.
  if (f == nullptr) return -ENOSYS;
  va_list ap;
  va_start(ap, types);
  // The result is held so that va_end can run before the return, as each va_start needs one in the
  // same function. After the call ap is used up and fit only for va_end.
  const int r = f(m, types, ap);
  va_end(ap);
  return r;
}

// The arguments after types are pointers the library writes through, and it takes their number and
// kinds from types alone. On -ENOSYS nothing is written, so callers set their variables
// beforehand.
int sd_bus_message_read(sd_bus_message* m, const char* types, ...) {
  static auto* const f = Real<int(sd_bus_message*, const char*, va_list)>("sd_bus_message_readv");
  if (f == nullptr) return -ENOSYS;
  va_list ap;
  va_start(ap, types);
  const int r = f(m, types, ap);
  va_end(ap);
  return r;
}

int sd_bus_reply_method_return(sd_bus_message* call, const char* types, ...) {
  static auto* const f =
      Real<int(sd_bus_message*, const char*, va_list)>("sd_bus_reply_method_returnv");
  // Each lookup stands alone: a library that lacks just this function fails here while the other
  // wrappers go on working.
  if (f == nullptr) return -ENOSYS;
  va_list ap;
  va_start(ap, types);
  const int r = f(call, types, ap);
  va_end(ap);
  return r;
}

int sd_bus_call_method(sd_bus* bus, const char* destination, const char* path,
                       const char* interface, const char* member, sd_bus_error* error,
                       sd_bus_message** reply, const char* types, ...) {
  // The compiler checks the call below against this type, not against the library, so the order
  // and types of all nine parameters have to be right here.
  static auto* const f =
      Real<int(sd_bus*, const char*, const char*, const char*, const char*, sd_bus_error*,
               sd_bus_message**, const char*, va_list)>("sd_bus_call_methodv");
  // Neither *error nor *reply is set on this path; the return value alone tells of the failure.
  if (f == nullptr) return -ENOSYS;
  va_list ap;
  va_start(ap, types);
  const int r = f(bus, destination, path, interface, member, error, reply, types, ap);
  va_end(ap);
  return r;
}

}  // extern "C"
