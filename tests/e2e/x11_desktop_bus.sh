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
bus_config "$E2E_TMP/bus.conf" session "$bus"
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

# The X11 panels' own tray (tests/tools/xembed_tray.cpp), at the screen's top right: its log in
# $XTRAY_LOG, its process in XTRAY; it sizes the icons it embeds 32 pixels square, and with argb
# asks them for a 32-bit visual.
[ -x "$E2E_BUILD/xembed_tray" ] || missing "xembed_tray was not built"
# start_xembed_tray NAME [argb]
start_xembed_tray() {
  XTRAY_LOG=$E2E_TMP/xtray-$1.log
  "$E2E_BUILD/xembed_tray" 32 1152 0 ${2:-} >"$XTRAY_LOG" 2>&1 &
  XTRAY=$!
  E2E_PIDS+=($XTRAY)
  wait_for 5 grep -q '^ready ' "$XTRAY_LOG" || fail "the tray did not start: $(cat "$XTRAY_LOG")"
}
docked() { grep -c '^docked ' "$XTRAY_LOG"; }

# Today's program: no key set, no bus, and nothing in the X11 tray.
start_xembed_tray first
start_app tastra3 "autohidetime=-1" "symmode=False"
check "without trayicon or autoshow the session bus's library is never loaded" \
  sh -c "! grep -q libsystemd /proc/$APP_PID/maps"
"$E2E_BUILD/tastra3" --exit >/dev/null 2>&1
wait_for 5 sh -c "! kill -0 $APP_PID"
check "and nothing docks in the X11 tray" test "$(docked)" = 0
kill "$XTRAY"
wait "$XTRAY" 2>/dev/null

# No tray and no accessibility bus yet: one line each; the icon goes to the tray that starts
# first, and only to the watcher once one is there.
start_app tastra3 "autohidetime=-1" "symmode=False" "trayicon=True" "autoshow=True"
check "with no tray yet one line says the icon waits for one" \
  wait_for 5 grep -q "no tray on this desktop yet" "$E2E_TMP/tastra3.out"
check "and one that autoshow cannot follow the focus" \
  grep -q "autoshow cannot follow the focus: the session bus offers no accessibility bus" \
  "$E2E_TMP/tastra3.out"
start_xembed_tray late
check "the X11 tray that started later gets the icon, mapped once embedded" \
  wait_for 5 grep -qx 'docked 0x[0-9a-f]* 1' "$XTRAY_LOG"
start_fake_desktop
check "the item registers with the watcher that started later" \
  wait_for 5 grep -q '^item ' "$FAKE_DESKTOP_LOG"
check "and the X11 tray's icon goes: one icon, the watcher's" \
  wait_for 5 grep -q '^gone ' "$XTRAY_LOG"
kill "$FAKE_DESKTOP"
wait "$FAKE_DESKTOP" 2>/dev/null
docked_twice() { [ "$(docked)" = 2 ]; }
check "the watcher's end brings the icon back to the X11 tray" wait_for 5 docked_twice
start_fake_desktop
"$E2E_BUILD/tastra3" --exit >/dev/null 2>&1
wait_for 5 sh -c "! kill -0 $APP_PID"
: >"$FAKE_DESKTOP_LOG"

start_app tastra3 "autohidetime=-1" "symmode=False" "trayicon=True" "autoshow=True"
check "the item registers with the desktop's watcher" tray_registered
check "and nothing docks in the X11 tray beside it" test "$(docked)" = 2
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

# Without a session bus, in the X11 tray: the icon drawn at the tray's size, its clicks and its
# menu, the tray's end and a new one.
kill "$XTRAY"
wait "$XTRAY" 2>/dev/null
start_xembed_tray nobus
DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_TMP/no-bus \
  start_app tastra3 "autohidetime=-1" "symmode=False" "trayicon=True"
# find_icon: the last docked icon's window to ICON, its screen position to IX IY.
find_icon() {
  ICON=$(sed -n 's/^docked \(0x[0-9a-f]*\) .*/\1/p' "$XTRAY_LOG" | tail -n1)
  [ -n "$ICON" ] || return 1
  read -r IX IY < <(xwininfo -id "$ICON" | awk '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {print x, $NF}')
}
check "the icon docks at once" wait_for 5 find_icon
check "with no word of a missing tray" sh -c "! grep -q 'no tray' '$E2E_TMP/tastra3.out'"
check "the icon has the tray's size" \
  sh -c "xwininfo -id $ICON | grep -q 'Width: 32' && xwininfo -id $ICON | grep -q 'Height: 32'"
# The keyboard's body (303030) is laid out for the 32 pixels (pitch 5, gap 1), and around
# it the tray's own colour shows (or, in a visual with alpha, nothing: what X shows of that
# without a compositor is black).
icon_drawn() {
  import -window root -crop "32x32+$IX+$IY" -depth 8 ppm:"$E2E_TMP/icon.ppm" &&
    [ "$("$E2E_BUILD/ppm_probe" "$E2E_TMP/icon.ppm" box 303030)" = "2 8 28 16" ] &&
    [ "$("$E2E_BUILD/ppm_probe" "$E2E_TMP/icon.ppm" pixel 0 0)" = "${1:-3070B0}" ]
}
check "the keyboard is drawn at the tray's size, the tray's colour around it" wait_for 5 icon_drawn
xdotool mousemove $((IX + 16)) $((IY + 16)) click 1
check "a click on the icon shows the keyboard" wait_for 5 keypad_shown
xdotool click 1
check "a second click hides it" wait_for 5 keypad_hidden
menu_shown() { [ -n "$(visible_window_of trayMenu)" ]; }
menu_closed() { ! menu_shown; }
open_menu() {
  xdotool mousemove $((IX + 16)) $((IY + 16)) click 3
  wait_for 5 menu_shown
}
# tray_menu_click PERCENT: the menu opened and a click in it that far down its height
# (Show/Hide near the top, Ghost mode, then Exit near the bottom).
tray_menu_click() {
  open_menu || return 1
  local x y h
  read -r x y h < <(xwininfo -id "$(visible_window_of trayMenu)" |
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
      /Height:/ {print x, y, $NF}')
  xdotool mousemove $((x + 10)) $((y + h * $1 / 100)) click 1
}
ghosts() { [ "$(opacity_of frmTastra)" = "$1" ]; }
check "the right button opens the menu" open_menu
check "which leaves the focus where it was" focus_is "$term"
xdotool mousemove 300 400 click 1
check "a click outside closes it" wait_for 5 menu_closed
check "and does nothing else" keypad_hidden
tray_menu_click 18
check "\"Show/Hide\" in the menu shows the keyboard" wait_for 5 keypad_shown
check "and the menu closes" menu_closed
before=$(opacity_of frmTastra)
tray_menu_click 45
check "\"Ghost mode\" in the menu makes the pads ghosts" wait_for 5 ghosts 30
tray_menu_click 45
check "and again brings them back" wait_for 5 ghosts "$before"

kill "$XTRAY"
wait "$XTRAY" 2>/dev/null
icon_nowhere() { [ -z "$(xdotool search --onlyvisible --classname trayIcon)" ]; }
check "the tray's end leaves the icon nowhere on the screen" wait_for 5 icon_nowhere
check "and the program running" app_running
start_xembed_tray again argb
check "a new tray gets the icon again" wait_for 5 find_icon
check "in the 32-bit visual it asks for" sh -c "xwininfo -id $ICON | grep -q 'Depth: 32'"
check "and drawn in it" wait_for 5 icon_drawn 000000
check "the keyboard opaque, what lies around it clear for the tray to blend" \
  test "$("$E2E_BUILD/x11_probe" pixel "$ICON" 3 9) $("$E2E_BUILD/x11_probe" pixel "$ICON" 0 0)" \
  = "ff303030 00000000"
tray_menu_click 82
check "\"Exit\" in the menu ends the program" wait_for 5 sh -c "! kill -0 $APP_PID"
if ! app_running; then
  wait "$APP_PID"
  check "with status 0" test $? = 0
fi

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
