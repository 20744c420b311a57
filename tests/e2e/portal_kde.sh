#!/usr/bin/env bash
# On a headless KDE compositor (KWin on a virtual output) and its real desktop portal: the
# pads are layer surfaces that leave the keyboard focus where it is, and the keys go through
# the portal (granted without a dialog for the keyboard alone) into a native Wayland window
# that logs them through the compositor's keymap. Both programs type, latch Shift, repeat,
# and leave nothing held at the exit, after SIGKILL either; a second copy ends without opening
# a portal session. "Dsktop" and "Explo" show the desktop and open the file manager instead of
# typing. The portal or its backend killed under a latched Shift, the program lets go of it
# through a new session and types on.
# shellcheck source=portal_common.bash
. "$(dirname "$0")/portal_common.bash"
# shellcheck source=desktop_bus.bash
. "$(dirname "$0")/desktop_bus.bash"

TWIPS=15
FRAME=3
CAPTION=21
CAPTION_BAR=0A246A
FRAME_FACE=D4D0C8
"$PYTHON" -c 'import dbus' 2>/dev/null || skip "python3-dbus is not installed"
[ -x /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde ] || skip "xdg-desktop-portal-kde is not installed"
for t in wl_key_logger kwin_pointer ppm_probe; do
  [ -x "$E2E_BUILD/$t" ] || missing "$E2E_BUILD/$t was not built"
done
e2e_more_logs() {
  echo "--- kwin.log" && grep -v "^kwin_xkbcommon" "$E2E_TMP/kwin.log" | tail -n 15
  echo "--- bus.log" && grep -vi "activat" "$E2E_TMP/bus.log" | tail -n 15
  echo "--- logger.err" && cat "$E2E_TMP/logger.err"
  true
}

session_user
KDE_LAYOUTS=us,de,ru start_kwin
start_hands "$E2E_BUILD/kwin_pointer"
spawn_user "$E2E_BUILD/wl_key_logger" >>"$E2E_TMP/term.txt" 2>"$E2E_TMP/logger.err"
E2E_PIDS+=($!)
wait_for 20 grep -q '^focus' "$E2E_TMP/logger.err" || fail "the key logger got no focus"

# shot: a screenshot to $SHOT; probe asks it.
shot() {
  SHOT=$E2E_TMP/shot.ppm
  rm -f "$SHOT"
  as_user "$PYTHON" "$E2E_SRC/tests/tools/kwin_shot.py" 1280 800 "$E2E_TMP/shot.tmp" &&
    mv "$E2E_TMP/shot.tmp" "$SHOT"
}
probe() { "$E2E_BUILD/ppm_probe" "$SHOT" "$@"; }
# find_strip: the strip's client origin to STRIP. Its caption bar lies above the screen: the
# frame's face shows along its lower edge, below one row of keys and the frame.
find_strip() {
  local face
  shot || return 1
  face=$(probe box $FRAME_FACE 0 0 1280 120) || return 1
  set -- $face
  STRIP="$(($1 + FRAME)) $(($2 + $4 + 1 - FRAME - 615 / TWIPS))"
}
# find_pad: the client origin of the pad whose caption bar shows, to PAD.
find_pad() {
  local bar
  shot || return 1
  bar=$(probe box $CAPTION_BAR 0 120 1280 680) || return 1
  set -- $bar
  PAD="$1 $(($2 - FRAME + CAPTION))"
}
no_pad() { shot && ! probe box $CAPTION_BAR 0 120 1280 680 >/dev/null; }
# at "X Y" LEFT TOP WIDTH HEIGHT: the middle of a control of the pad at X, Y.
at() { centre_of $1 "$2" "$3" "$4" "$5"; }
click_key() { hands click $(at "${!1}" "${@:2}"); }
hold() {
  hands press $(at "$PAD" $(key_rect "$1" "$2"))
  sleep "$3"
  hands release
  sleep 0.6
}

type_with() {
  local app=$1 pad=$1/FrmkeyPad c
  : >"$E2E_TMP/term.txt"
  launch_app "$app" "autohidetime=-1" "symmode=False" "normaltrans=255"
  wait_for 30 find_strip || fail "$app: no number strip on the screen"
  check "$app: one line says the windows and the keys" \
    grep -qx "$app: windows through Wayland, keys through the desktop portal" "$E2E_TMP/$app.out"
  # The portal's keymap comes through the pads' own connection.
  local connections
  connections=$(wayland_connections "$APP_PID")
  check "$app: one connection to the compositor ($connections)" [ "$connections" = 1 ]
  click_key STRIP $STRIP_MIN
  wait_for 10 find_pad || fail "$app: Min did not show the Key Pad"
  # A layer surface above the window in front: its caption bar runs across the window's grey
  # where the two overlap.
  set -- $PAD $LOGGER_BOX
  local bar=$(($2 + FRAME - CAPTION))
  check "$app: the Key Pad (caption bar at $bar) shows over the window in front ($LOGGER_BOX)" \
    sh -c "[ $bar -ge $4 ] && [ $bar -lt $(($4 + $6 - 10)) ] &&
      '$E2E_BUILD/ppm_probe' '$SHOT' box $CAPTION_BAR $3 $bar $5 10"
  sleep 0.5
  for c in H E L L O; do tap PAD "$pad" "$c"; done
  tap PAD "$pad" Shift
  tap PAD "$pad" A
  wait_for 10 sh -c "[ \"\$(cat '$E2E_TMP/term.txt')\" = helloA ]"
  check "$app: typed \"helloA\" into the Wayland window (got \"$(typed term)\")" \
    test "$(typed term)" = helloA
  check "$app: the window kept the focus through the clicks" \
    test "$(tail -n 1 "$E2E_TMP/logger.err")" = focus
  # A second copy ends at once, and asks the portal for nothing on its way out.
  local sessions
  sessions=$(portal_sessions)
  check "$app: the first copy's portal session was seen ($sessions)" [ "$sessions" -ge 1 ]
  second_copy_ends "$app"
  check "$app: a second copy opened no portal session ($(portal_sessions) after $sessions)" \
    [ "$(portal_sessions)" -eq "$sessions" ]
  # Told by a second start, as a key binding of the desktop would: away and back.
  if [ "$app" = tastra3 ]; then
    tell_copy "$app" --hide
    check "$app: --hide collapses the strip" wait_for 10 no_pad
    tell_copy "$app" --toggle
    check "$app: --toggle brings the Key Pad back" wait_for 10 find_pad
  fi
  hold "$pad" B 1.2
  wait_for 10 settled term b
  check "$app: a held key repeats ($(count term b) b)" at_least term 4 b
  # Expanded, the strip has moved.
  find_strip || fail "$app: the strip is gone"
  click_key STRIP $STRIP_EXIT
  wait_for 15 sh -c "! kill -0 $APP_PID" || fail "$app: Exit did not end the program"
  : >"$E2E_TMP/term.txt"
  hands key 45 # x
  wait_for 10 sh -c "[ -s '$E2E_TMP/term.txt' ]"
  check "$app: no key held after the exit (got \"$(typed term)\")" test "$(typed term)" = x
}

# wayland_connections PID: how many connections the process holds to the compositor's socket.
wayland_connections() {
  ss -xpH | awk -v path="$E2E_TMP/run/wl-test" -v pid="pid=$1," '
    $5 == path { server[$6] = 1 }
    index($0, pid) { mine[$8] = 1 }
    END { n = 0; for (p in mine) if (p in server) n++; print n }'
}

# Every portal session asked for on the session bus.
spawn_user stdbuf -oL dbus-monitor --session \
  "type='method_call',interface='org.freedesktop.portal.RemoteDesktop',member='CreateSession'" \
  >"$E2E_TMP/sessions.log" 2>&1
E2E_PIDS+=($!)
portal_sessions() { grep -c 'member=CreateSession' "$E2E_TMP/sessions.log"; }
wait_for 10 grep -q 'NameAcquired\|NameLost\|^signal' "$E2E_TMP/sessions.log"

# drag DY STEPS: the Key Pad's caption bar pressed and moved DY pixels in steps, released.
drag() {
  set -- $PAD "$1" "$2"
  hands drag $(($1 + 100)) $(($2 - 10)) "$3" "$4"
}
pad_at() { find_pad && [ "$PAD" = "$1" ]; }

# A dragged pad follows the pointer exactly, in large steps and in small ones.
# "Dsktop" and "Explo": KWin's show-desktop mode, toggled, and the session's file manager at
# the home folder; neither types its letter.
showing_desktop() {
  as_user gdbus call --session -d org.kde.KWin -o /KWin -m org.freedesktop.DBus.Properties.Get \
    org.kde.KWin showingDesktop | grep -q "<$1>"
}
desktop_keys() {
  local pad=tastra3/FrmkeyPad
  : >"$E2E_TMP/term.txt"
  launch_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=255"
  wait_for 30 find_strip || fail "Dsktop: no number strip on the screen"
  click_key STRIP $STRIP_MIN
  wait_for 10 find_pad || fail "Dsktop: Min did not show the Key Pad"
  local x0 y0
  read -r x0 y0 <<<"$PAD"
  drag -100 20
  wait_for 3 pad_at "$x0 $((y0 - 100))"
  check "a 100-pixel drag up in 20 steps moves the Key Pad 100 pixels ($x0 $y0 to $PAD)" \
    test "$PAD" = "$x0 $((y0 - 100))"
  drag 100 50
  wait_for 3 pad_at "$x0 $y0"
  check "and one down in 50 steps of 2 brings it back ($PAD)" test "$PAD" = "$x0 $y0"
  tap PAD "$pad" Dsktop
  wait_for 10 showing_desktop true
  check "Dsktop shows the desktop" showing_desktop true
  tap PAD "$pad" Dsktop
  wait_for 10 showing_desktop false
  check "Dsktop again brings the windows back" showing_desktop false
  start_file_manager "$E2E_TMP/files.log"
  tap PAD "$pad" Explo
  wait_for 10 grep -q ShowFolders "$E2E_TMP/files.log"
  check "Explo opens the file manager at home ($(cat "$E2E_TMP/files.log"))" \
    grep -qxF "ShowFolders file://$E2E_TMP/home" "$E2E_TMP/files.log"
  sleep 0.5
  check "neither typed a letter (got \"$(typed term)\")" test -z "$(typed term)"
  find_strip || fail "Dsktop: the strip is gone"
  click_key STRIP $STRIP_EXIT
  wait_for 15 sh -c "! kill -0 $APP_PID" || fail "Dsktop: Exit did not end the program"
}

# strip_tap LEGEND: the strip's key with that unshifted legend (1 to 9, 0), each right of
# the one before from the designed first.
strip_tap() {
  local i
  i=$(expr index '`1234567890-' "$1")
  click_key STRIP $((720 + (i - 1) * 615)) 0 615 615
  sleep 0.6
}
layout() {
  as_user dbus-send --session --print-reply --dest=org.kde.keyboard /Layouts \
    org.kde.KeyboardLayouts.setLayout "uint32:$1" >/dev/null
}

# The layout switched while the program runs: German, where z and y trade places and the
# shifted legends of the digits are elsewhere, then Russian, with the digits alone to type.
other_layouts() {
  local pad=tastra3/FrmkeyPad
  launch_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=255"
  wait_for 30 find_strip || fail "layouts: no number strip on the screen"
  click_key STRIP $STRIP_MIN
  wait_for 10 find_pad || fail "layouts: Min did not show the Key Pad"
  find_strip || fail "layouts: the strip is gone"
  sleep 0.5
  : >"$E2E_TMP/term.txt"
  layout 1
  tap PAD "$pad" Z
  tap PAD "$pad" Y
  tap PAD "$pad" Shift
  strip_tap 2
  tap PAD "$pad" Shift
  tap PAD "$pad" "["
  layout 2
  strip_tap 1
  tap PAD "$pad" H
  wait_for 10 sh -c "[ \"\$(cat '$E2E_TMP/term.txt')\" = 'zy@{1' ]"
  check "layouts: German, then Russian typed \"zy@{1\" (got \"$(typed term)\")" \
    test "$(typed term)" = 'zy@{1'
  wait_for 5 grep -q 'no key for "h": another layout' "$E2E_TMP/tastra3.out"
  check "layouts: a Latin letter on the Russian layout is said to need another one" \
    grep -q 'no key for "h": another layout' "$E2E_TMP/tastra3.out"
  layout 0
}

shot && LOGGER_BOX=$(probe box 808080) || fail "the key logger's window does not show"
type_with tastra3
type_with tastra
desktop_keys
other_layouts

# latch_shift APP: the program with its Key Pad shown and Shift latched on it.
latch_shift() {
  launch_app "$1" "autohidetime=-1" "symmode=False" "normaltrans=255"
  wait_for 30 find_strip || fail "$1: no number strip on the screen"
  click_key STRIP $STRIP_MIN
  wait_for 10 find_pad || fail "$1: Min did not show the Key Pad"
  sleep 0.5
  tap PAD "$1/FrmkeyPad" Shift
}
# own_key: what a key of the test's own keyboard types, to OWN: x, or X while a Shift is down.
# (Not in a subshell: the hands count their answers.)
own_key() {
  : >"$E2E_TMP/term.txt"
  hands key 45
  wait_for 10 sh -c "[ -s '$E2E_TMP/term.txt' ]"
  OWN=$(typed term)
}
# typed_q APP: what a tap on Q of its Key Pad types, to TYPED.
typed_q() {
  : >"$E2E_TMP/term.txt"
  tap PAD "$1/FrmkeyPad" Q
  wait_for 10 sh -c "[ -s '$E2E_TMP/term.txt' ]"
  TYPED=$(typed term)
}

# SIGKILL with Shift latched: the process holding the portal session lets go of it.
kill "$APP_PID"
wait_for 15 sh -c "! kill -0 $APP_PID" || fail "tastra3: SIGTERM did not end the program"
latch_shift tastra3
own_key
check "killed: the latched Shift is down in KWin" test "$OWN" = X
holder=$(pgrep -P "$APP_PID")
kill -9 "$APP_PID"
wait_for 10 sh -c "[ -n '$holder' ] && ! kill -0 '$holder' 2>/dev/null" ||
  fail "killed: the session's holder ($holder) still runs"
own_key
check "killed: no Shift left down (a key of the test's own types \"$OWN\")" test "$OWN" = x

# The portal killed, then its backend: each said once, the Shift let go of through a new
# session, which the keys go through afterwards.
latch_shift tastra
own_key
check "portal killed: the latched Shift is down in KWin" test "$OWN" = X
kill $(session_process xdg-desktop-portal)
wait_for 20 grep -q 'through the desktop portal again' "$E2E_TMP/tastra.out"
check "portal killed: said once" \
  test "$(grep -c 'desktop portal went away; asking the desktop portal for a new session' "$E2E_TMP/tastra.out")" = 1
own_key
check "...the Shift let go of (the test's key types \"$OWN\")" test "$OWN" = x
typed_q tastra
check "...and the pad types through the new session" test "$TYPED" = q
kill $(session_process xdg-desktop-portal-kde)
wait_for 20 sh -c "[ \$(grep -c 'through the desktop portal again' '$E2E_TMP/tastra.out') = 2 ]"
check "backend killed: said once" \
  test "$(grep -c 'desktop.kde) went away; asking' "$E2E_TMP/tastra.out")" = 1
typed_q tastra
check "...and the pad types through the new session" test "$TYPED" = q
find_strip || fail "tastra: the strip is gone"
click_key STRIP $STRIP_EXIT
wait_for 15 sh -c "! kill -0 $APP_PID" || fail "tastra: Exit did not end the program"

# The tray icon through a watcher of the test's own, and the strip following a GTK entry's
# focus through the session's own accessibility bus.
tray_and_focus() {
  ON_BUS=(as_user)
  start_fake_desktop --tray-only
  launch_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=255" "trayicon=True" \
    "autoshow=True"
  wait_for 30 find_strip || fail "tray: no number strip on the screen"
  check "tray: the item registers with the watcher" tray_registered
  tray_clicks find_pad no_pad
  menu_click Show/Hide
  wait_for 10 no_pad || fail "tray: \"Show/Hide\" did not hide the Key Pad"
  start_gtk_target
  gtk_target_active
  gtk_focus_steps find_pad no_pad kill -USR1 "$GTK_PID"
  menu_click Exit
  check "tray: \"Exit\" ends the program" wait_for 10 sh -c "! kill -0 $APP_PID"
}
tray_and_focus

e2e_finish
