#!/usr/bin/env bash
# The screen changes under the pads (xrandr --fb on Xvfb, which also turns its one output
# off, as when a monitor is unplugged): a pad no longer wholly inside the new work area goes
# back to the place its Load gives it, collapsed or folded as it was, the ghost button over
# the Key Pad's "Gh", a hidden pad as well as a shown one; a pad the user put inside stays.
source "$(dirname "$0")/x11_common.bash"

KEYPAD=tastra3/FrmkeyPad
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

# drag WINDOW DX DY: the pointer drags the window's caption bar by that much.
drag() {
  local x y
  read -r x y < <(position "$1")
  xdotool mousemove $((x + 100)) $((y + 10)) mousedown 1 sleep 0.1 \
    mousemove $((x + 100 + $2 / 2)) $((y + 10 + $3 / 2)) sleep 0.1 \
    mousemove $((x + 100 + $2)) $((y + 10 + $3)) sleep 0.1 mouseup 1
  sleep 0.3
}

start_app tastra3 "autohidetime=-1" "symmode=False"
strip=$(visible_window_of frmTastra)
check "the collapsed strip starts at 263 -20 ($(position "$strip"))" at "$strip" "263 -20"
stub=$(size "$strip")

# The Key Pad folded at its place. Outside the smaller area it goes where a Key Pad placed
# unfolded and then folded would be: (15360 - 11625) / 2 - 200 = 1667.5 twips and
# 9000 - 3675 = 5325 twips, 111 355; the strip, outside too, to ((1024 x 15) - 10590 - 615)
# / 2 - 50 = 2027.5 twips, 135.
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.3
pad=$(visible_window_of FrmkeyPad)
unfolded=$(size "$pad")
tap FrmkeyPad $KEYPAD Mi
resized() { [ "$(size "$1")" != "$2" ]; }
wait_for 3 resized "$pad" "$unfolded" || fail "Mi did not fold the Key Pad"
folded=$(size "$pad")
screen 1024x600
check "1024x600: the strip goes to its place for the new area ($(position "$strip"))" \
  wait_for 2 at "$strip" "135 -20"
check "the folded Key Pad goes to 111 355 ($(position "$pad"))" wait_for 2 at "$pad" "111 355"
check "and stays folded ($(size "$pad"))" [ "$(size "$pad")" = "$folded" ]
# Folded, the pad has no "Gh" for the ghost button to cover.
check "the folded pad's ghost button is not shown" \
  [ -z "$(visible_window_of frmGhostButton)" ]
tap FrmkeyPad $KEYPAD Mi
wait_for 3 resized "$pad" "$folded" || fail "Mi did not unfold the Key Pad"
read -r w h < <(size "$pad")
check "unfolded it ends on the new bottom edge ($(position "$pad") $w $h)" \
  [ $(($(position "$pad" | cut -d' ' -f2) + h)) -eq 600 ]
wait_for 2 sh -c "[ -n \"\$(xdotool search --onlyvisible --classname frmGhostButton)\" ]"
ghost=$(visible_window_of frmGhostButton)
# Left + 2640 + 40 twips, Top + 2520 + 300 twips.
check "the ghost button is over its Gh ($(position "$ghost"))" wait_for 2 at "$ghost" "290 543"

# Moved by the user to where both sizes hold it, the Key Pad stays; the strip does not.
drag "$pad" -50 -100
check "the Key Pad was dragged to 61 255 ($(position "$pad"))" wait_for 2 at "$pad" "61 255"
# Dragged by its caption, it takes the ghost button along: 915 + 2680, 3825 + 2820 twips.
check "the ghost button follows the drag over Gh ($(position "$ghost"))" \
  wait_for 2 at "$ghost" "240 443"
screen 1280x800
check "1280x800: the strip goes back to 263 -20 ($(position "$strip"))" \
  wait_for 2 at "$strip" "263 -20"
check "the Key Pad inside stays at 61 255 ($(position "$pad"))" at "$pad" "61 255"
tap FrmkeyPad $KEYPAD Q
check "and still types" wait_for 2 sh -c "[ \"\$(cat '$E2E_TMP/screen.txt')\" = q ]"
check "the terminal kept the focus" focus_is "$term"

# Hidden behind the collapsed strip, a Key Pad the smaller area cuts is placed again too,
# and comes up inside when the strip expands.
drag "$pad" 400 0
check "the Key Pad was dragged to 461 255 ($(position "$pad"))" at "$pad" "461 255"
click_twips frmTastra $STRIP_MIN
wait_for 3 sh -c "[ -z \"\$(xdotool search --onlyvisible --classname FrmkeyPad)\" ]" ||
  fail "Min did not hide the Key Pad"
screen 1024x600
check "1024x600: the collapsed strip goes to 135 -20 ($(position "$strip"))" \
  wait_for 2 at "$strip" "135 -20"
check "and stays collapsed ($(size "$strip"))" [ "$(size "$strip")" = "$stub" ]
expand_strip FrmkeyPad || fail "Min did not show the Key Pad again"
check "the Key Pad comes up at its place in the new area ($(position "$pad"))" at "$pad" "111 355"
e2e_finish
