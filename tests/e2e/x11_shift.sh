#!/usr/bin/env bash
# The legends follow a Shift key held on the keyboard: the strip shows its shifted row while
# Shift is down and its plain row again after the release.
source "$(dirname "$0")/x11_common.bash"

start_display
command -v import >/dev/null || skip "imagemagick is not installed"
start_terminal shift 40 120

strip_image() { import -window "$(visible_window_of frmTastra)" rgb:- 2>/dev/null | md5sum; }

start_app tastra3 "autohidetime=-1" "symmode=False"
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
xdotool mousemove 5 400
sleep 0.6
plain=$(strip_image)
strip_shows() { [ "$(strip_image)" "$1" "$plain" ]; }
xdotool keydown Shift_L
check "Shift held: the strip shows other legends" wait_for 3 strip_shows !=
xdotool keyup Shift_L
check "Shift released: the plain legends again" wait_for 3 strip_shows =
check "nothing typed" [ -z "$(typed shift)" ]
e2e_finish
