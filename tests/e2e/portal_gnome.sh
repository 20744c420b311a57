#!/usr/bin/env bash
# On a headless GNOME compositor (mutter, with XWayland) and its real desktop portal: the pads
# are X windows, the keys go through the portal's remote control into a native Wayland
# terminal that fills the screen under the pads and keeps the focus while they are clicked.
# The portal's dialog is answered as a user would, through mutter's own remote-desktop
# interface: both programs type, latch Shift and repeat; cancelled, the program says so and
# falls back to XTest.
# shellcheck source=portal_common.bash
. "$(dirname "$0")/portal_common.bash"

TWIPS=15
"$PYTHON" -c 'import dbus, gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  skip "python3-dbus, python3-gi and gir1.2-atspi-2.0 are not installed"
for t in xdotool xwininfo; do command -v "$t" >/dev/null || skip "$t is not installed"; done
[ -x /usr/libexec/xdg-desktop-portal-gnome ] || skip "xdg-desktop-portal-gnome is not installed"
e2e_more_logs() {
  echo "--- mutter.log" && tail -n 15 "$E2E_TMP/mutter.log"
  echo "--- bus.log" && grep -vi "activat" "$E2E_TMP/bus.log" | tail -n 15
  [ -s "$E2E_TMP/hands.err" ] && echo "--- hands.err" && tail -n 15 "$E2E_TMP/hands.err"
  true
}

session_user
start_mutter
start_hands
# Before the first dialog: the device mutter makes for it would take the focus from it.
hands open
check "the test's hands on mutter" test "$HANDS_ANSWER" = opened
start_foot term --maximized

# start_app APP [settings lines...]: the program started in the session, its dialog answered
# with ANSWER (allow or cancel). The strip does not wait for the answer, and says what it waits
# for; a grant is said when it comes.
start_app() {
  launch_app "$@"
  wait_for 30 xdotool search --onlyvisible --classname frmTastra >/dev/null
  check "$1: the strip shows while the dialog waits" \
    xdotool search --onlyvisible --classname frmTastra
  # The line follows the portal's first answers, which a loaded machine may give after the map.
  local waiting="waiting for the answer to the desktop portal's dialog; until then the keys reach X programs only"
  wait_for 30 grep -q "$waiting" "$E2E_TMP/$1.out"
  check "$1: ...and says what it waits for" grep -q "$waiting" "$E2E_TMP/$1.out"
  answer_dialog "$1"
  [ "$ANSWER" = allow ] || return 0
  wait_for 20 grep -q 'keys go through the desktop portal from now on' "$E2E_TMP/$1.out"
  check "$1: the grant is said when it comes" \
    grep -q 'keys go through the desktop portal from now on' "$E2E_TMP/$1.out"
}
answer_dialog() {
  hands dialog "$ANSWER"
  check "$1: the portal's dialog answered ($ANSWER: $HANDS_ANSWER)" test "$HANDS_ANSWER" = "dialog done"
}

# at FORM LEFT TOP WIDTH HEIGHT: the screen pixel in the middle of a control.
at() { x_at "$@"; }
click_key() { x_click_key "$@"; }
expand_strip() {
  click_key frmTastra $STRIP_MIN
  wait_for 10 xdotool search --onlyvisible --classname "$1" >/dev/null
}
# hold PAD CAPTION SECONDS: the key pressed that long.
hold() {
  local p
  p=$(at "${1#*/}" $(key_rect "$1" "$2")) || return 1
  hands press $p
  sleep "$3"
  hands release
  sleep 0.6
}

# type_with APP: "hello", a latched Shift for one capital, then a held key that repeats.
type_with() {
  local app=$1 pad=$1/FrmkeyPad c
  : >"$E2E_TMP/term.txt"
  ANSWER=allow start_app "$app" "autohidetime=-1" "symmode=False"
  wait_for 60 xdotool search --onlyvisible --classname frmTastra >/dev/null ||
    fail "$app: no number strip after the dialog"
  # Only what the pads type counts, not a key of the dialog's answer that reached the terminal.
  : >"$E2E_TMP/term.txt"
  check "$app: one line says the windows and the keys" \
    grep -qx "$app: windows through X11 (XWayland), keys through the desktop portal" \
    "$E2E_TMP/$app.out"
  expand_strip FrmkeyPad || fail "$app: Min did not show the Key Pad"
  sleep 0.5
  for c in H E L L O; do tap FrmkeyPad "$pad" "$c"; done
  tap FrmkeyPad "$pad" Shift
  tap FrmkeyPad "$pad" A
  wait_for 10 sh -c "[ \"\$(cat '$E2E_TMP/term.txt')\" = helloA ]"
  # The terminal covers the screen: each click reached a pad above it, and it kept the focus.
  check "$app: typed \"helloA\" into the Wayland terminal (got \"$(typed term)\")" \
    test "$(typed term)" = helloA
  # A second copy ends at once, without a dialog of its own to answer.
  second_copy_ends "$app"
  # Told by a second start, as a key binding of the desktop would: away and back.
  if [ "$app" = tastra3 ]; then
    tell_copy "$app" --hide
    check "$app: --hide collapses the strip" wait_for 10 sh -c \
      "[ -z \"\$(xdotool search --onlyvisible --classname FrmkeyPad)\" ]"
    tell_copy "$app" --toggle
    check "$app: --toggle brings the Key Pad back" \
      wait_for 10 xdotool search --onlyvisible --classname FrmkeyPad
    sleep 0.5
  fi
  hold "$pad" B 1.2
  wait_for 10 settled term b
  check "$app: a held key repeats ($(count term b) b)" at_least term 4 b
  click_key frmTastra $STRIP_EXIT
  wait_for 15 sh -c "! kill -0 $APP_PID" || fail "$app: Exit did not end the program"
  # Nothing stays held: a key of the test's own comes out plain.
  : >"$E2E_TMP/term.txt"
  hands key 0x78
  wait_for 10 sh -c "[ -s '$E2E_TMP/term.txt' ]"
  check "$app: no key held after the exit (got \"$(typed term)\")" test "$(typed term)" = x
}

type_with tastra3
type_with tastra

# The portal's backend killed under a latched Shift, then the portal itself: each loss said
# once, a new session asked for (its dialog answered again), and the pad types through it;
# then SIGKILL with Shift latched leaves nothing down. (The portal killed keeps the lost
# session's keys down in its backend until the new one lets go of them, so the test's hands,
# which answer the dialog with keys, kill it without a latched Shift.) The new dialog shows
# behind the terminal, which keeps the focus; the hands bring it forward with Alt+Tab.
ANSWER=allow start_app tastra3 "autohidetime=-1" "symmode=False"
expand_strip FrmkeyPad || fail "tastra3: Min did not show the Key Pad"
sleep 0.5
renewals=0
for gone in xdg-desktop-portal-gnome xdg-desktop-portal; do
  renewals=$((renewals + 1))
  portal_part_killed $gone $renewals
done
tap FrmkeyPad tastra3/FrmkeyPad Shift
own_key
check "killed: the latched Shift is down in mutter" test "$OWN" = X
helpers=$(pgrep -P "$APP_PID" | tr '\n' ' ')
kill -9 "$APP_PID"
# The X11 guardian and the portal session's holder let go of what they know of, then end.
wait_for 10 sh -c "! kill -0 $helpers 2>/dev/null" || fail "killed: the program's helpers ($helpers) still run"
# The release goes through the portal and its backend to mutter, a path the test's own key
# can overtake on a busy machine: a Shift left down for good still fails after 5 s.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  own_key
  [ "$OWN" = x ] && break
  sleep 0.5
done
check "killed: no Shift left down (the test's key types \"$OWN\")" test "$OWN" = x

# Cancelled: one line, the message box, and the keys go to X programs only.
: >"$E2E_TMP/term.txt"
ANSWER=cancel start_app tastra3 "autohidetime=-1" "symmode=False"
wait_for 30 xdotool search --onlyvisible --classname MsgBox >/dev/null
check "cancelled: the message box says so" xdotool search --onlyvisible --classname MsgBox
check "cancelled: one line on stderr says so" \
  test "$(grep -c 'cancelled.*the keys reach X programs only' "$E2E_TMP/tastra3.out")" = 1
box=$(xdotool search --onlyvisible --classname MsgBox | head -n1)
if [ -n "$box" ]; then
  read -r bx by < <(xwininfo -id "$box" | awk '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
    END {print int(x + w / 2), int(y + h - 20)}')
  hands click "$bx" "$by"
fi
wait_for 30 xdotool search --onlyvisible --classname frmTastra >/dev/null ||
  fail "cancelled: no number strip after the message box"
check "cancelled: no line says the keys go through the portal" \
  sh -c "! grep -q 'keys go through the desktop portal' '$E2E_TMP/tastra3.out'"
expand_strip FrmkeyPad || fail "cancelled: Min did not show the Key Pad"
tap FrmkeyPad tastra3/FrmkeyPad Q
sleep 1
check "cancelled: nothing reaches the Wayland terminal" test -z "$(typed term)"

e2e_finish
