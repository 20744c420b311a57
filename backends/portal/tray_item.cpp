// The tray icon of Linux desktops: a StatusNotifierItem on the session bus, registered with the
// desktop's StatusNotifierWatcher (again each time one starts), with its menu served as a
// com.canonical.dbusmenu.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "backends/portal/bus_channels.h"
#include "backends/unix/tray_icon.h"

namespace platform::portal {

namespace {

// Serves both as the watcher's bus name and as its interface name in Register; OnWatcherOwner
// compares each changed name with it.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// Register hands the watcher the bus name alone, without a path, so the item has to sit where
// hosts expect it by convention.
constexpr const char* kItemPath = "/StatusNotifierItem";
// Hosts learn this path from the item's Menu property, so GetOther must answer with the same
// constant that Start registers.
constexpr const char* kMenuPath = "/MenuBar";
// The packages' own icon (hicolor); where it is not installed, the pixmap below.
constexpr const char* kIconName = "tastra";

// The menu: its root 0 and the shared entries, numbered from 1 in order.
using unix_shared::kTrayMenu;
using MenuEntry = unix_shared::TrayMenuEntry;
// Also the highest id an entry can have, since ids start at 1 and the root is not in the table.
constexpr int kMenuSize = static_cast<int>(std::size(kTrayMenu));

// One object answers for two D-Bus objects, the item and its menu. The static callbacks get it
// back through their self pointer, so its address must not change once Start has run. Clicks do
// nothing here by themselves: they are queued as commands on commands_, which comes from the base
// class.
class TrayItem final : public BusChannel {
 public:
  TrayItem(sd_bus* bus, std::string name, std::string title, bool sayMissing)
      : BusChannel(bus), name_(std::move(name)), title_(std::move(title)),
        sayMissing_(sayMissing) {}
  ~TrayItem() override {
    // Each slot's registration holds a raw pointer to this object. Dropping the slots here ends
    // the callbacks before the members and the base class are gone.
    for (sd_bus_slot* s : slots_) sd_bus_slot_unref(s);
  }
  bool Start();
  void Register();
  static int OnWatcherOwner(sd_bus_message* m, void* self, sd_bus_error*);
  static int Activate(sd_bus_message* m, void* self, sd_bus_error*);
  static int Ignore(sd_bus_message* m, void* self, sd_bus_error*);
  static int GetString(sd_bus*, const char*, const char*, const char* property,
                       sd_bus_message* reply, void* self, sd_bus_error*);
  static int GetOther(sd_bus*, const char*, const char*, const char* property,
                      sd_bus_message* reply, void* self, sd_bus_error*);
  static int GetLayout(sd_bus_message* m, void* self, sd_bus_error*);
  static int Event(sd_bus_message* m, void* self, sd_bus_error*);
  static int EventGroup(sd_bus_message* m, void* self, sd_bus_error*);
  static int AboutToShow(sd_bus_message* m, void*, sd_bus_error*);
  static int AboutToShowGroup(sd_bus_message* m, void*, sd_bus_error*);
  static int GetGroupProperties(sd_bus_message* m, void*, sd_bus_error*);
  static int GetProperty(sd_bus_message* m, void*, sd_bus_error*);
  static int GetMenuProperty(sd_bus*, const char*, const char*, const char* property,
                             sd_bus_message* reply, void*, sd_bus_error*);
  void Clicked(int id);
  // Answers from the last known state without a bus call; Start sets it and OnWatcherOwner keeps
  // it current.
  bool Hosted() override { return watched_; }

 private:
  std::string name_;
  std::string title_;
  bool sayMissing_;
  bool watched_ = false;  // a watcher owns its name
  // Owned references. A Start that fails halfway leaves here what it had registered, for the
  // destructor to release.
  std::vector<sd_bus_slot*> slots_;
};

// The offset 0 makes each getter run with the object itself as userdata. CONST promises clients
// that a value does not change while the object exists, so they may cache it: a title or status
// that can change would need another flag and a signal. The signature in a row must match what its
// getter appends, or the read fails.
const sd_bus_vtable kItemTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", TrayItem::GetString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", TrayItem::GetString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", TrayItem::GetString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", TrayItem::GetString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", TrayItem::GetString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconName", "s", TrayItem::GetString, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("OverlayIconName", "s", TrayItem::GetString, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("WindowId", "i", TrayItem::GetOther, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ItemIsMenu", "b", TrayItem::GetOther, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", TrayItem::GetOther, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", TrayItem::GetOther, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", TrayItem::GetOther, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Activate", "ii", "", TrayItem::Activate, 0),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", TrayItem::Activate, 0),
    SD_BUS_METHOD("ContextMenu", "ii", "", TrayItem::Ignore, 0),
    SD_BUS_METHOD("Scroll", "is", "", TrayItem::Ignore, 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

// Apart from Event and EventGroup, these handlers answer from constants and do not use the object.
// The signatures are what sd-bus checks incoming calls against, so a handler can rely on the types
// it reads.
const sd_bus_vtable kMenuTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", TrayItem::GetMenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", TrayItem::GetMenuProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", TrayItem::GetMenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", TrayItem::GetMenuProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", TrayItem::GetLayout, 0),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", TrayItem::GetGroupProperties, 0),
    SD_BUS_METHOD("GetProperty", "is", "v", TrayItem::GetProperty, 0),
    SD_BUS_METHOD("Event", "isvu", "", TrayItem::Event, 0),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", TrayItem::EventGroup, 0),
    SD_BUS_METHOD("AboutToShow", "i", "b", TrayItem::AboutToShow, 0),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", TrayItem::AboutToShowGroup, 0),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_VTABLE_END,
};

TrayItem* Self(void* p) { return static_cast<TrayItem*>(p); }

// The icon where the desktop's theme has none of the name: the keyboard at 24 pixels, ARGB in
// network byte order.
constexpr int kIconSize = 24;
// Starts fully transparent and paints each rectangle opaque, a later one over an earlier one.
// Right and bottom edges are exclusive, and rectangles have to lie within 0 to 24, since the index
// is not checked. For x = 2, y = 1 the pixel begins at (1 * 24 + 2) * 4 = 104; with rgb 0x102030
// the shifts by 24, 16, 8 and 0 write FF, 10, 20 and 30 there, whatever the host's byte order.
std::vector<std::uint8_t> IconPixels() {
  std::vector<std::uint8_t> px(kIconSize * kIconSize * 4, 0);
  for (const unix_shared::TrayIconRect& r : unix_shared::TrayIconShape(kIconSize))
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int b = 0; b < 4; ++b)
          px[(y * kIconSize + x) * 4 + b] =
              static_cast<std::uint8_t>((0xFF000000u | r.rgb) >> (24 - 8 * b));
  return px;
}

// Id 1 is kTrayMenu[0]. The root 0 gives nullptr just as an unknown id does, so callers that
// accept the root test for it themselves.
const MenuEntry* Entry(int id) { return id >= 1 && id <= kMenuSize ? &kTrayMenu[id - 1] : nullptr; }

// An entry's properties: its label, or that it is a separator; the root's, that it opens.
int AppendProperties(sd_bus_message* m, int id) {
  // The number after the signature counts the key and variant pairs that follow, and each variant
  // needs its type string before its value. A count that disagrees with the arguments makes sd-bus
  // read the wrong ones.
  if (id == 0) return sd_bus_message_append(m, "a{sv}", 1, "children-display", "s", "submenu");
  const MenuEntry* e = Entry(id);
  // An unknown id still gets an empty dictionary, because the structure being written is
  // incomplete without this field.
  if (e == nullptr) return sd_bus_message_append(m, "a{sv}", 0);
  // A null label is what marks a separator in the shared table; Clicked and GetProperty use the
  // same test.
  if (e->label == nullptr) return sd_bus_message_append(m, "a{sv}", 1, "type", "s", "separator");
  return sd_bus_message_append(m, "a{sv}", 1, "label", "s", e->label);
}

// Writes one node: id, properties, then an array of children. The array is opened and closed for a
// leaf too, as the type demands it. Children are appended with withChildren false, so the
// recursion ends after one level. Once r is negative each later step is skipped, and the
// half-built message is left to the caller.
int AppendItem(sd_bus_message* m, int id, bool withChildren) {
  int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
  if (r >= 0) r = sd_bus_message_append(m, "i", id);
  if (r >= 0) r = AppendProperties(m, id);
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
  if (id == 0 && withChildren)
    for (int child = 1; child <= kMenuSize; ++child) {
      // The variant's type is the whole structure and needs its parentheses, while the 'r'
      // container opened inside AppendItem takes the bare fields.
      if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)");
      if (r >= 0) r = AppendItem(m, child, false);
      if (r >= 0) r = sd_bus_message_close_container(m);
    }
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// Takes over the caller's reference to reply, sent or not. A null reply is fine as long as r is
// already negative. The send names no bus because sd-bus takes it from the message. A negative
// result goes back to sd-bus, which answers the call with an error.
int Reply(sd_bus_message* m, sd_bus_message* reply, int r) {
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  (void)m;
  return r;
}

// The objects come before the name, and the name before Register, so that a host told of the item
// finds everything in place. False means that an object or the name was refused. A failed match is
// tolerated: the icon then works with the present watcher but is not registered with a later one.
bool TrayItem::Start() {
  sd_bus_slot* s = nullptr;
  if (sd_bus_add_object_vtable(bus_, &s, kItemPath, "org.kde.StatusNotifierItem", kItemTable,
                               this) < 0)
    return false;
  slots_.push_back(s);
  if (sd_bus_add_object_vtable(bus_, &s, kMenuPath, "com.canonical.dbusmenu", kMenuTable, this) <
      0)
    return false;
  slots_.push_back(s);
  // Flags 0 means no queueing for a name that is taken: the request fails, and Start with it.
  if (sd_bus_request_name(bus_, name_.c_str(), 0) < 0) return false;
  // A watcher that starts later, or again (the panel restarted), learns of the item then.
  if (sd_bus_match_signal(bus_, &s, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameOwnerChanged", OnWatcherOwner, this) >= 0)
    slots_.push_back(s);
  // Covers a watcher that is already running, for which no change of owner will be signalled.
  Register();
  // Said once: an icon that waits for a tray would otherwise be nowhere without a word.
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // Stays 1 when the question itself fails, so the message below needs a clear answer that nobody
  // owns the name. The match is already in place by now, so a watcher that starts after the answer
  // is caught by the signal.
  int owned = 1;
  if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                         kWatcher) >= 0)
    sd_bus_message_read(reply, "b", &owned);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  watched_ = owned != 0;
  if (!watched_ && sayMissing_)
    std::fprintf(stderr, "%s: no tray on this desktop yet (nothing owns %s); the icon shows "
                 "when one starts\n", title_.c_str(), kWatcher);
  return true;
}

// With no reply expected, a missing or slow watcher cannot hold up the caller, and its refusal
// goes unnoticed. It can be called repeatedly, as OnWatcherOwner does. The unref also covers a
// message that was never created, since sd-bus accepts null there.
void TrayItem::Register() {
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_method_call(bus_, &m, kWatcher, "/StatusNotifierWatcher", kWatcher,
                                     "RegisterStatusNotifierItem") >= 0 &&
      sd_bus_message_append(m, "s", name_.c_str()) >= 0 &&
      sd_bus_message_set_expect_reply(m, 0) >= 0)
    sd_bus_send(bus_, m, nullptr);
  sd_bus_message_unref(m);
}

// The match lets the owner changes of all bus names through, so the filter is here. An empty new
// owner means the name was given up: ("org.kde.StatusNotifierWatcher", "", ":1.42") sets watched_
// and registers, while (the same name, ":1.42", "") only clears it.
int TrayItem::OnWatcherOwner(sd_bus_message* m, void* self, sd_bus_error*) {
  const char *name = nullptr, *before = nullptr, *after = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || name == nullptr ||
      std::strcmp(name, kWatcher) != 0 || after == nullptr)
    return 0;
  Self(self)->watched_ = *after != '\0';
  if (Self(self)->watched_) Self(self)->Register();
  return 0;
}

// Also serves SecondaryActivate. The click's coordinates are left unread, since toggling does not
// depend on them.
int TrayItem::Activate(sd_bus_message* m, void* self, sd_bus_error*) {
  Self(self)->commands_.push_back(RemoteCommand::Toggle);
  return sd_bus_reply_method_return(m, "");
}

// The empty reply matters even though nothing is done: without it the caller would wait until its
// call times out.
int TrayItem::Ignore(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "");
}

// A property without a line here is sent as an empty string, which is how AttentionIconName and
// OverlayIconName say that there is none.
int TrayItem::GetString(sd_bus*, const char*, const char*, const char* property,
                        sd_bus_message* reply, void* self, sd_bus_error*) {
  const std::string& title = Self(self)->title_;
  const char* v = "";
  if (std::strcmp(property, "Category") == 0) v = "ApplicationStatus";
  if (std::strcmp(property, "Id") == 0 || std::strcmp(property, "Title") == 0) v = title.c_str();
  if (std::strcmp(property, "Status") == 0) v = "Active";
  if (std::strcmp(property, "IconName") == 0) v = kIconName;
  return sd_bus_message_append(reply, "s", v);
}

// Whatever is not named falls through to the ToolTip answer at the end, so a new row in kItemTable
// that uses this getter needs its own branch first, or it sends the wrong type.
int TrayItem::GetOther(sd_bus*, const char*, const char*, const char* property,
                       sd_bus_message* reply, void* self, sd_bus_error*) {
  if (std::strcmp(property, "WindowId") == 0) return sd_bus_message_append(reply, "i", 0);
  if (std::strcmp(property, "ItemIsMenu") == 0) return sd_bus_message_append(reply, "b", 0);
  if (std::strcmp(property, "Menu") == 0) return sd_bus_message_append(reply, "o", kMenuPath);
  if (std::strcmp(property, "IconPixmap") == 0) {
    // Painted on the first request and kept, as the picture does not depend on the object.
    static const std::vector<std::uint8_t> pixels = IconPixels();
    int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
    if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "iiay");
    if (r >= 0) r = sd_bus_message_append(reply, "ii", kIconSize, kIconSize);
    if (r >= 0) r = sd_bus_message_append_array(reply, 'y', pixels.data(), pixels.size());
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
  }
  // The 0 is the length of the tooltip's pixmap array: no fields follow for it, and the next
  // argument is already the title.
  return sd_bus_message_append(reply, "(sa(iiay)ss)", kIconName, 0, Self(self)->title_.c_str(),
                               "");
}

// The fall-through here is IconThemePath, sent as an array of no strings.
int TrayItem::GetMenuProperty(sd_bus*, const char*, const char*, const char* property,
                              sd_bus_message* reply, void*, sd_bus_error*) {
  if (std::strcmp(property, "Version") == 0) return sd_bus_message_append(reply, "u", 3u);
  if (std::strcmp(property, "TextDirection") == 0) return sd_bus_message_append(reply, "s", "ltr");
  if (std::strcmp(property, "Status") == 0) return sd_bus_message_append(reply, "s", "normal");
  return sd_bus_message_append(reply, "as", 0);
}

// The list of wanted property names is left unread, and each node carries all it has. The revision
// stays 1 because the layout is constant.
int TrayItem::GetLayout(sd_bus_message* m, void*, sd_bus_error*) {
  int parent = 0, depth = -1;
  int r = sd_bus_message_read(m, "ii", &parent, &depth);
  if (r < 0) return r;
  sd_bus_message* reply = nullptr;
  r = sd_bus_message_new_method_return(m, &reply);
  if (r >= 0) r = sd_bus_message_append(reply, "u", 1u);
  // An unknown parent is answered with the root. Depth 0 asks for the node alone; 1, 2 and -1 give
  // the same result, as the menu has a single level below the root.
  if (r >= 0) r = AppendItem(reply, parent == 0 || Entry(parent) != nullptr ? parent : 0, depth != 0);
  return Reply(m, reply, r);
}

// Ids come from the host, so unknown ones, the root and separators are dropped here rather than
// queued.
void TrayItem::Clicked(int id) {
  const MenuEntry* e = Entry(id);
  if (e != nullptr && e->label != nullptr) commands_.push_back(e->command);
}

// Other kinds, such as "opened", are acknowledged without effect. The event's data and timestamp
// are not read.
int TrayItem::Event(sd_bus_message* m, void* self, sd_bus_error*) {
  int id = 0;
  const char* kind = nullptr;
  const int r = sd_bus_message_read(m, "is", &id, &kind);
  if (r < 0) return r;
  if (kind != nullptr && std::strcmp(kind, "clicked") == 0) Self(self)->Clicked(id);
  return sd_bus_reply_method_return(m, "");
}

// Each round enters one structure; entering returns 0 at the end of the array, which ends the loop
// without an error. The skip over data and timestamp is needed before the structure can be left.
// Clicks are queued as they are read, so those before a malformed entry still count.
int TrayItem::EventGroup(sd_bus_message* m, void* self, sd_bus_error*) {
  int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
  while (r > 0 && (r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
    int id = 0;
    const char* kind = nullptr;
    r = sd_bus_message_read(m, "is", &id, &kind);
    if (r >= 0) r = sd_bus_message_skip(m, "vu");
    if (r >= 0) r = sd_bus_message_exit_container(m);
    if (r >= 0 && kind != nullptr && std::strcmp(kind, "clicked") == 0) Self(self)->Clicked(id);
  }
  if (r < 0) return r;
  return sd_bus_reply_method_return(m, "ai", 0);
}

// False tells the host that the layout it has is still current.
int TrayItem::AboutToShow(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "b", 0);
}

int TrayItem::AboutToShowGroup(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "aiai", 0, 0);
}

// The ids are collected before the reply is begun. An id that is repeated is answered again, an
// unknown one is left out, and the root is let through explicitly because Entry knows nothing of
// it.
int TrayItem::GetGroupProperties(sd_bus_message* m, void*, sd_bus_error*) {
  int r = sd_bus_message_enter_container(m, 'a', "i");
  std::vector<int> ids;
  for (int id = 0; r > 0 && (r = sd_bus_message_read(m, "i", &id)) > 0;) ids.push_back(id);
  if (r < 0) return r;
  sd_bus_message* reply = nullptr;
  r = sd_bus_message_new_method_return(m, &reply);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
  for (const int id : ids) {
    if (id != 0 && Entry(id) == nullptr) continue;
    if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "ia{sv}");
    if (r >= 0) r = sd_bus_message_append(reply, "i", id);
    if (r >= 0) r = AppendProperties(reply, id);
    if (r >= 0) r = sd_bus_message_close_container(reply);
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return Reply(m, reply, r);
}

int TrayItem::GetProperty(sd_bus_message* m, void*, sd_bus_error*) {
  int id = 0;
  const char* name = nullptr;
  const int r = sd_bus_message_read(m, "is", &id, &name);
  if (r < 0) return r;
  const MenuEntry* e = Entry(id);
  if (e != nullptr && e->label != nullptr && name != nullptr && std::strcmp(name, "label") == 0)
    return sd_bus_reply_method_return(m, "v", "s", e->label);
  if (e != nullptr && e->label == nullptr && name != nullptr && std::strcmp(name, "type") == 0)
    return sd_bus_reply_method_return(m, "v", "s", "separator");
  static const sd_bus_error kNone =
      SD_BUS_ERROR_MAKE_CONST("com.canonical.dbusmenu.Error", "no such property");
  return sd_bus_reply_method_error(m, &kNone);
}

}  // namespace

// Returns nullptr when there is no session bus or Start fails; sayMissing decides only whether
// that is printed. A desktop without a watcher is no failure: the item is returned and waits.
std::unique_ptr<unix_shared::SideChannel> OpenTrayItem(const std::string& appName,
                                                       bool sayMissing) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) {
    if (sayMissing) std::fprintf(stderr, "%s: no tray icon: there is no session bus\n", appName.c_str());
    return nullptr;
  }
  // The process id keeps programs apart, for example org.kde.StatusNotifierItem-4321-1 for process
  // 4321. The final 1 is fixed, so a second item in the same process would ask for a taken name
  // and fail.
  const std::string name =
      "org.kde.StatusNotifierItem-" + std::to_string(static_cast<long>(getpid())) + "-1";
  auto item = std::make_unique<TrayItem>(bus, name, appName, sayMissing);
  if (!item->Start()) {
    if (sayMissing) std::fprintf(stderr, "%s: no tray icon: the session bus refused its name or objects\n",
                 appName.c_str());
    return nullptr;
  }
  return item;
}

}  // namespace platform::portal
