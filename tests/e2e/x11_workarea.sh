#!/usr/bin/env bash
# The work area comes from the window manager: with a 40-pixel panel along the top, the
# strip's window starts 20 pixels below the screen's top edge (its caption bar above the work
# area) and the Key Pad's lower edge lies on the work area's, not lower by the panel's
# height. A second panel along the bottom while the program runs moves the Key Pad made again
# after its close box: the program follows the work area, it does not keep the one it first read.
source "$(dirname "$0")/x11_common.bash"

start_display
start_terminal panel 0 0
panel=$TERM_ID
xprop -id "$panel" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, 40, 0"
wait_for 5 sh -c 'xprop -root _NET_WORKAREA | grep -q "= 0, 40, 1280, 760"' ||
  skip "openbox did not take the panel's strut"

position() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {print x, $NF}'; }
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
e2e_finish
