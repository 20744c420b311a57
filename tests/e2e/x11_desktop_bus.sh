#!/usr/bin/env bash
# The tray icon and the show-on-text-focus on a real display, against a desktop of the test's
# own on a private session bus (tests/tools/fake_desktop_bus.py): the item registers with the
# watcher, a click on it and its menu show, hide, ghost and end the keyboard; the strip
# follows the focus of an editable text, the fake's and then a real GTK entry's through the
# accessibility bus of at-spi2-core. A start without either key opens no bus.
source "$(dirname "$0")/x11_common.bash"
source "$(dirname "$0")/desktop_bus.bash"

command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
command -v dbus-send >/dev/null || skip "dbus-send is not installed"
PYTHON=/usr/bin/python3  # the system's, with its D-Bus bindings
"$PYTHON" -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus or python3-gi is not installed"

start_display
start_terminal bus 40 120
term=$TERM_ID

bus=$E2E_TMP/session-bus
# A session bus that starts no service: the desktop is what the test runs on it.
cat >"$E2E_TMP/bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:path=$bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
HOME=$E2E_TMP dbus-daemon --config-file="$E2E_TMP/bus.conf" --nofork --nopidfile \
  >"$E2E_TMP/bus.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 10 test -S "$bus" || skip "the session bus did not start: $(cat "$E2E_TMP/bus.log")"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus

keypad_shown() { [ -n "$(visible_window_of FrmkeyPad)" ]; }
keypad_hidden() { [ -z "$(visible_window_of FrmkeyPad)" ]; }
bus_library_mapped() { grep -q libsystemd "/proc/$APP_PID/maps"; }
focus() { dbus-send --session --print-reply --dest=test.Desktop /control test.Desktop.Focus \
  "string:$1" "int32:$2" >/dev/null; }

# Today's program: no key set, no bus.
start_app tastra3 "autohidetime=-1" "symmode=False"
check "without trayicon or autoshow the session bus's library is never loaded" \
  sh -c "! grep -q libsystemd /proc/$APP_PID/maps"
"$E2E_BUILD/tastra3" --exit >/dev/null 2>&1
wait_for 5 sh -c "! kill -0 $APP_PID"

# No tray and no accessibility bus yet: one line each; the icon registers once a watcher
# starts.
start_app tastra3 "autohidetime=-1" "symmode=False" "trayicon=True" "autoshow=True"
check "with no watcher yet one line says the icon waits for a tray" \
  wait_for 5 grep -q "no tray on this desktop yet" "$E2E_TMP/tastra3.out"
check "and one that autoshow cannot follow the focus" \
  grep -q "autoshow cannot follow the focus: the session bus offers no accessibility bus" \
  "$E2E_TMP/tastra3.out"
start_fake_desktop
check "the item registers with the watcher that started later" \
  wait_for 5 grep -q '^item ' "$FAKE_DESKTOP_LOG"
"$E2E_BUILD/tastra3" --exit >/dev/null 2>&1
wait_for 5 sh -c "! kill -0 $APP_PID"
: >"$FAKE_DESKTOP_LOG"

start_app tastra3 "autohidetime=-1" "symmode=False" "trayicon=True" "autoshow=True"
check "the item registers with the desktop's watcher" tray_registered
check "the focus watch asked the registry for the focus events" \
  grep -qx "event object:state-changed:focused" "$FAKE_DESKTOP_LOG"
check "and it loaded the bus's library for them" bus_library_mapped

for label in "Show/Hide" "Ghost mode" "Exit"; do
  check "the menu has \"$label\"" grep -q "string \"$label\"" <<<"$MENU_LAYOUT"
done
title=$(item /StatusNotifierItem org.freedesktop.DBus.Properties.Get \
  string:org.kde.StatusNotifierItem string:Menu 2>&1)
check "the item names its menu" grep -q 'object path "/MenuBar"' <<<"$title"
pixmap=$("$PYTHON" - "$ITEM" <<'PY'
import sys, dbus
item = dbus.SessionBus().get_object(sys.argv[1], "/StatusNotifierItem")
get = lambda name: item.Get("org.kde.StatusNotifierItem", name,
                            dbus_interface="org.freedesktop.DBus.Properties")
w, h, data = get("IconPixmap")[0]
print(get("IconName"), w, h, len(data), len({bytes(data[i:i + 4]) for i in range(0, len(data), 4)}))
PY
)
set -- $pixmap
check "the icon: the package's by name, else a drawn 24 x 24 pixmap of colours ($pixmap)" \
  test "$1 $2 $3 $4 $((${5:-0} >= 3))" = "tastra 24 24 2304 1"

tray_clicks keypad_shown keypad_hidden
before=$(opacity_of frmTastra)
menu_click "Ghost mode"
check "\"Ghost mode\" makes the pads ghosts ($before to ghosttrans 30)" \
  wait_for 5 sh -c "[ \"\$(xprop -id $(window_of frmTastra) _NET_WM_WINDOW_OPACITY | \
    awk '{print int(\$NF / 16843009)}')\" = 30 ]"
menu_click "Ghost mode"
check "and again brings them back" \
  wait_for 5 sh -c "[ \"\$(xprop -id $(window_of frmTastra) _NET_WM_WINDOW_OPACITY | \
    awk '{print int(\$NF / 16843009)}')\" = $before ]"

# The focus: an editable text shows the strip, a button or the text let go collapses it.
menu_click Show/Hide
wait_for 5 keypad_hidden || fail "\"Show/Hide\" did not hide the keyboard"
for step in "/button 1 keypad_hidden" "/text 1 keypad_shown" "/button 1 keypad_hidden" \
  "/text 1 keypad_shown" "/text 0 keypad_hidden"; do
  set -- $step
  focus "$1" "$2"
  check "focus $2 on $1: the Key Pad is ${3#keypad_}" wait_for 5 "$3"
done
check "the terminal kept the focus through all of it" focus_is "$term"

rm -f "$APP_DIR/settings.ini"
menu_click Exit
check "\"Exit\" ends the program" wait_for 5 sh -c "! kill -0 $APP_PID"
check "and saves both keys as they were" \
  sh -c "tr -d '\\r' <'$APP_DIR/settings.ini' | grep -qx 'trayicon=True' &&
         tr -d '\\r' <'$APP_DIR/settings.ini' | grep -qx 'autoshow=True'"

# The real thing: at-spi2-core's accessibility bus and a GTK window whose focus Tab moves.
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || skip "at-spi2-core is not installed"
"$PYTHON" -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null ||
  skip "gir1.2-gtk-3.0 is not installed"
kill "$FAKE_DESKTOP"
wait "$FAKE_DESKTOP" 2>/dev/null
mkdir -p "$E2E_TMP/run" && chmod 700 "$E2E_TMP/run"
HOME=$E2E_TMP XDG_RUNTIME_DIR=$E2E_TMP/run "$launcher" --launch-immediately \
  >"$E2E_TMP/launcher.log" 2>&1 &
launched=$!
E2E_PIDS+=($launched)
wait_for 10 sh -c 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress >/dev/null 2>&1' || fail "no accessibility bus: $(cat "$E2E_TMP/launcher.log")"
# The bus and the registry it started end with the test, not with the launcher.
for child in $(pgrep -P "$launched"); do E2E_PIDS+=($child $(pgrep -P "$child")); done
start_app tastra3 "autohidetime=-1" "symmode=False" "autoshow=True"
ON_BUS=(env HOME="$E2E_TMP" XDG_RUNTIME_DIR="$E2E_TMP/run")
start_gtk_target
gtk=$(xdotool search --name FocusTarget | head -n1)
xdotool windowactivate --sync "$gtk" 2>/dev/null || xdotool windowfocus --sync "$gtk"
check "the GTK window's button has the focus: the strip stays collapsed" keypad_hidden
gtk_focus_steps keypad_shown keypad_hidden xdotool key Tab
e2e_finish
