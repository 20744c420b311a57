#!/usr/bin/env bash
# The work area comes from the window manager: with a 40-pixel panel along the top, the
# strip's window starts 20 pixels below the screen's top edge (its caption bar above the work
# area) and the Key Pad's lower edge lies on the work area's, not lower by the panel's
# height. A second panel along the bottom while the program runs moves the Key Pad made again
# after its close box: the program follows the work area, it does not keep the one it first read.
# With monitor=RIGHT the pads go to that monitor when it comes (one made with
# xrandr --setmonitor), the usual one while it is not there; with scale=2 too, they leave it
# for the usual one when it goes and come back when it comes, drawn at what fits each.
source "$(dirname "$0")/x11_common.bash"

start_display
wm_pid=${E2E_PIDS[-1]}
start_terminal panel 0 0
panel=$TERM_ID
xprop -id "$panel" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, 40, 0"
wait_for 5 sh -c 'xprop -root _NET_WORKAREA | grep -q "= 0, 40, 1280, 760"' ||
  skip "openbox did not take the panel's strut"

position() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {print x, $NF}'; }
size() { xwininfo -id "$1" | awk '/Width:/ {w = $NF} /Height:/ {print w, $NF}'; }
at() { [ "$(position "$1")" = "$2" ]; }
height() { xwininfo -id "$1" | awk '/Height/ {print $NF}'; }

start_app tastra3 "autohidetime=-1" "symmode=False"
check "the strip starts at 40 - 20 = 20 ($(position "$(visible_window_of frmTastra)"))" \
  [ "$(position "$(visible_window_of frmTastra)" | cut -d' ' -f2)" = 20 ]
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
pad=$(visible_window_of FrmkeyPad)
bottom=$(($(position "$pad" | cut -d' ' -f2) + $(height "$pad")))
check "the Key Pad's bottom edge lies on the work area's, the screen's at 800 ($bottom)" [ "$bottom" -eq 800 ]

xprop -id "$panel" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, 40, 40"
wait_for 5 sh -c 'xprop -root _NET_WORKAREA | grep -q "= 0, 40, 1280, 720"' ||
  fail "openbox did not take the panel along the bottom"
read -r x y < <(position "$pad")
w=$(xwininfo -id "$pad" | awk '/Width/ {print $NF}')
xdotool mousemove $((x + w - 12)) $((y + 11)) click 1
wait_for 3 sh -c "[ -z \"\$(xdotool search --onlyvisible --classname FrmkeyPad)\" ]" ||
  fail "the close box did not unload the Key Pad"
sleep 0.5                        # the next tick makes it again, hidden
click_twips frmTastra $STRIP_MIN # collapse
sleep 0.5
expand_strip FrmkeyPad || fail "Min did not show the Key Pad made again"
pad=$(visible_window_of FrmkeyPad)
bottom=$(($(position "$pad" | cut -d' ' -f2) + $(height "$pad")))
check "the new Key Pad's bottom edge lies on the new work area's at 760 ($bottom)" [ "$bottom" -eq 760 ]

click_twips frmTastra $STRIP_EXIT
wait_for 5 sh -c "! kill -0 $APP_PID" || fail "Exit did not end the program"

W=1280 H=800
L=$((W - 880))  # the left monitor's width; the right one is 880 pixels wide, beside it
xrandr --setmonitor LEFT "$L/100x$H/100+0+0" none
start_app tastra3 "autohidetime=-1" "symmode=False" "monitor=RIGHT"
check "a monitor that is not there is one line ($(cat "$E2E_TMP/tastra3.out"))" \
  grep -qx 'tastra3: monitor "RIGHT" is not there: the pads go to the usual one until it comes' \
  "$E2E_TMP/tastra3.out"
expand_strip FrmkeyPad || fail "monitor: Min did not show the Key Pad"
pad=$(visible_window_of FrmkeyPad)
[ -n "$pad" ] || { fail "monitor: no Key Pad"; e2e_finish; }
usual=$(position "$pad")
on_right() {
  local x y
  read -r x y < <(position "$pad")
  [ "$x" -ge "$L" ] && [ $((x + $(size "$pad" | cut -d' ' -f1))) -le "$W" ]
}
xrandr --setmonitor RIGHT "880/100x$H/100+$L+0" none
check "the chosen monitor comes: the Key Pad goes onto it ($(position "$pad"))" wait_for 3 on_right
strip=$(visible_window_of frmTastra)
check "and the strip too ($(position "$strip"))" [ "$(position "$strip" | cut -d' ' -f1)" -ge "$L" ]
# Gone, it leaves a pad where it is while that lies inside the usual work area, as these
# monitors do (an unplugged one takes its part of the screen with it).
xrandr --delmonitor RIGHT
click_twips frmTastra $STRIP_MIN
click_twips frmTastra $STRIP_MIN
check "it goes: the pads keep working on the usual one" wait_for 3 sh -c "[ -n \"\$(xdotool search --onlyvisible --classname FrmkeyPad)\" ]"
click_twips frmTastra $STRIP_EXIT
wait_for 5 sh -c "! kill -0 $APP_PID" || fail "monitor: Exit did not end the program"

# With no window manager to write the work area again (openbox takes its own with it), the
# program hears the monitors itself. With scale=2 the pads are drawn at what fits the
# monitor they are on: 1.09 on RIGHT, 1.59 on the usual one, where they go when RIGHT goes,
# and back when it comes again.
kill "$wm_pid"
wait_for 5 sh -c "! kill -0 $wm_pid" || fail "openbox did not end"
xrandr --setmonitor RIGHT "880/100x$H/100+$L+0" none
start_app tastra3 "autohidetime=-1" "symmode=False" "monitor=RIGHT" "scale=2"
check "scale 2 on RIGHT: one line says it is drawn at 1.09 ($(cat "$E2E_TMP/tastra3.out"))" \
  grep -qx 'tastra3: scale=2 does not fit the 880x800 work area; the pads are drawn at 1.09' \
  "$E2E_TMP/tastra3.out"
timeout 10 "$E2E_BUILD/tastra3" --show >/dev/null 2>&1 || fail "--show did not reach the program"
# keypad_at LEFT RIGHT WIDTH: the Key Pad shown, that wide, between those edges.
keypad_at() {
  local pad x w
  pad=$(visible_window_of FrmkeyPad)
  [ -n "$pad" ] || return 1
  x=$(position "$pad" | cut -d' ' -f1)
  w=$(size "$pad" | cut -d' ' -f1)
  [ "$w" = "$3" ] && [ "$x" -ge "$1" ] && [ $((x + w)) -le "$2" ]
}
keypad_is() { echo "$(size "$(visible_window_of FrmkeyPad)") at $(position "$(visible_window_of FrmkeyPad)")"; }
# 11640 twips are 846 pixels at 1.09, 1234 at 1.59.
check "scale 2 on RIGHT: the Key Pad is 846 pixels wide on it ($(keypad_is))" \
  wait_for 3 keypad_at "$L" "$W" 846
xrandr --delmonitor RIGHT
check "RIGHT goes: the Key Pad is drawn at 1.59 on the usual work area ($(keypad_is))" \
  wait_for 3 keypad_at 0 "$W" 1234
xrandr --setmonitor RIGHT "880/100x$H/100+$L+0" none
check "RIGHT comes again: the Key Pad goes back onto it at 1.09 ($(keypad_is))" \
  wait_for 3 keypad_at "$L" "$W" 846
strip=$(visible_window_of frmTastra)
check "and the strip too ($(position "$strip"))" [ "$(position "$strip" | cut -d' ' -f1)" -ge "$L" ]
e2e_finish
