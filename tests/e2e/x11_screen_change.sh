#!/usr/bin/env bash
# The screen changes under the pads (xrandr --fb on Xvfb, which also turns its one output
# off, as when a monitor is unplugged): a pad no longer wholly inside the new work area goes
# back to the place its Load gives it, collapsed or folded as it was, the ghost button over
# the Key Pad's "Gh"; a pad the user put inside stays there.
source "$(dirname "$0")/x11_common.bash"

KEYPAD=pads/FrmkeyPad/FrmkeyPad_layout.cpp
command -v xrandr >/dev/null || skip "xrandr is not installed"
start_display
start_terminal screen 40 120
term=$TERM_ID

position() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {print x, $NF}'; }
size() { xwininfo -id "$1" | awk '/Width:/ {w = $NF} /Height:/ {print w, $NF}'; }
at() { [ "$(position "$1")" = "$2" ]; }
# screen WIDTHxHEIGHT: the X screen takes that size, and the window manager's work area too.
screen() {
  xrandr --fb "$1" >/dev/null 2>&1
  wait_for 5 sh -c "xdpyinfo | grep -q 'dimensions: *$1 '" || fail "the screen did not become $1"
  wait_for 5 sh -c "xprop -root _NET_WORKAREA | grep -q '= 0, 0, ${1%x*}, ${1#*x}'" ||
    fail "the work area did not become $1"
}

start_app tastra3 "autohidetime=-1" "symmode=False"
strip=$(visible_window_of frmTastra)
check "the collapsed strip starts at 263 -20 ($(position "$strip"))" at "$strip" "263 -20"
stub=$(size "$strip")

# Left = ((1024 x 15) - 10590 - 615) / 2 - 50 = 2027.5 twips: 135 pixels.
screen 1024x600
check "1024x600: the strip, outside, goes to its place for the new area ($(position "$strip"))" \
  wait_for 2 at "$strip" "135 -20"
check "and stays collapsed ($(size "$strip"))" [ "$(size "$strip")" = "$stub" ]
screen 1280x800
check "1280x800: the strip goes back to 263 -20 ($(position "$strip"))" \
  wait_for 2 at "$strip" "263 -20"

# The Key Pad folded at its place: outside the smaller area it goes where a Key Pad placed
# unfolded and then folded would be, (15360 - 11625) / 2 - 200 = 1667.5 twips and
# 9000 - 3675 = 5325 twips: 111 355.
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.3
pad=$(visible_window_of FrmkeyPad)
tap FrmkeyPad $KEYPAD Mi
folded=$(size "$pad")
screen 1024x600
check "1024x600: the folded Key Pad goes to 111 355 ($(position "$pad"))" wait_for 2 at "$pad" "111 355"
check "and stays folded ($(size "$pad"))" [ "$(size "$pad")" = "$folded" ]
ghost=$(visible_window_of frmGhostButton)
# Left + 2640 + 40 twips, Top + 2520 + 300 twips.
check "the ghost button follows it over Gh ($(position "$ghost"))" at "$ghost" "290 543"
tap FrmkeyPad $KEYPAD Mi
read -r w h < <(size "$pad")
check "unfolded it ends on the new bottom edge ($(position "$pad") $w $h)" \
  [ $(($(position "$pad" | cut -d' ' -f2) + h)) -eq 600 ]

# Moved by the user to where both sizes hold it, the Key Pad stays; the strip does not.
read -r x y < <(position "$pad")
xdotool mousemove $((x + 100)) $((y + 10)) mousedown 1 sleep 0.1 mousemove $((x + 80)) $((y - 50)) \
  sleep 0.1 mousemove $((x + 50)) $((y - 90)) sleep 0.1 mouseup 1
sleep 0.3
moved="$((x - 50)) $((y - 100))"
check "the Key Pad was dragged to $moved ($(position "$pad"))" at "$pad" "$moved"
screen 1280x800
check "1280x800: the strip goes back to 263 -20 ($(position "$strip"))" \
  wait_for 2 at "$strip" "263 -20"
check "the Key Pad inside stays at $moved ($(position "$pad"))" at "$pad" "$moved"
tap FrmkeyPad $KEYPAD Q
check "and still types" wait_for 2 sh -c "[ \"\$(cat '$E2E_TMP/screen.txt')\" = q ]"
check "the terminal kept the focus" focus_is "$term"
e2e_finish
