#!/usr/bin/env bash
# The work area comes from the window manager: with a 40-pixel panel along the top, the
# strip's window starts 20 pixels below the screen's top edge (its caption bar above the work
# area) and the Key Pad, placed by the work area's top plus its bottom, reaches 40 pixels
# below the screen.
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
check "the Key Pad's bottom edge lies at 760 + 40 = 800 + 40 ($bottom)" [ "$bottom" -eq 840 ]
e2e_finish
