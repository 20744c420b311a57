#!/usr/bin/env bash
# The frame we draw: the strip's caption bar lies above the screen's top edge, dragging the
# Key Pad's caption bar moves it (and the program knows where it went), its close box
# unloads it while the program goes on; with rememberplace=True the next start puts it where it
# was dragged. With scale=1.5 every pad, frame and key is half as
# large again, placed by the same formulas, and its keys type where they are drawn.
source "$(dirname "$0")/x11_common.bash"
command -v import >/dev/null || skip "ImageMagick's import is not installed"

KEYPAD=tastra3/FrmkeyPad
start_display
start_terminal frame 40 120
term=$TERM_ID

position() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {print x, $NF}'; }

start_app tastra3 "autohidetime=-1" "symmode=False" "rememberplace=True"
strip=$(visible_window_of frmTastra)
# Top = work area top - 300 twips = -20 pixels.
check "the strip's window starts 20 pixels above the screen ($(position "$strip"))" \
  [ "$(position "$strip" | cut -d' ' -f2)" = -20 ]
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
pad=$(visible_window_of FrmkeyPad)
read -r x y < <(position "$pad")
# Hidden since the start, the Key Pad gets its frame when it first shows.
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}'; }
caption_drawn() { [ "$(pixel $((x + 100)) $((y + 10)))" = "#0A246A" ]; }
check "the Key Pad shown for the first time has its caption bar ($(pixel $((x + 100)) $((y + 10))))" \
  wait_for 2 caption_drawn
xdotool mousemove $((x + 100)) $((y + 10)) mousedown 1 sleep 0.1 mousemove $((x + 60)) $((y - 60)) \
  sleep 0.1 mousemove $((x + 0)) $((y - 140)) sleep 0.1 mouseup 1
position_is() { [ "$(position "$1")" = "$2" ]; }
wait_for 3 position_is "$pad" "$((x - 100)) $((y - 150))"
check "dragging the caption bar moved the Key Pad by -100, -150 ($(position "$pad"))" \
  [ "$(position "$pad")" = "$((x - 100)) $((y - 150))" ]
check "the terminal kept the focus" focus_is "$term"

# Ghost mode places the ghost button from the Key Pad's position as the program knows it.
tap FrmkeyPad $KEYPAD Gh
wait_for 3 xdotool search --onlyvisible --classname frmGhostButton
read -r gx gy < <(position "$(visible_window_of frmGhostButton)")
# Left + 2640 + 40 twips, Top + 2520 + 300 twips.
check "the ghost button sits over the moved Gh key ($gx $gy)" \
  [ "$gx $gy" = "$((x - 100 + 179)) $((y - 150 + 188))" ]
xdotool mousemove $((gx + 5)) $((gy + 10)) click 1
# Out of ghost mode the ghost button stays mapped at opacity 1.
ghost_ended() { [ "$(opacity_of frmGhostButton)" = 1 ]; }
wait_for 3 ghost_ended || fail "the ghost button did not end ghost mode"

# The close box: the right end of the caption bar.
read -r x y < <(position "$pad")
w=$(xwininfo -id "$pad" | awk '/Width/ {print $NF}')
xdotool mousemove $((x + w - 12)) $((y + 11)) click 1
check "the close box unloads the Key Pad" \
  wait_for 3 sh -c "[ -z \"\$(xdotool search --onlyvisible --classname FrmkeyPad)\" ]"
check "the program goes on" app_running

click_twips frmTastra $STRIP_EXIT
wait_for 5 sh -c "! kill -0 $APP_PID" || fail "Exit did not end the program"
check "the dragged place is kept: keypadplace=$((x * 15)),$((y * 15))" \
  sh -c "tr -d '\\r' <'$APP_DIR/settings.ini' | grep -qx 'keypadplace=$((x * 15)),$((y * 15))'"
start_app tastra3  # with the settings it wrote
expand_strip FrmkeyPad || fail "the next start: Min did not show the Key Pad"
check "the next start shows the Key Pad where it was left ($(position "$(visible_window_of FrmkeyPad)"))" \
  [ "$(position "$(visible_window_of FrmkeyPad)")" = "$x $y" ]
click_twips frmTastra $STRIP_EXIT
wait_for 5 sh -c "! kill -0 $APP_PID" || fail "Exit did not end the program"

# 10 twips a pixel: the Key Pad's 11640 x 3690 twips are 1164 x 369 pixels, 200 twips left of
# the centre of the 12800 twips across and on the bottom edge.
: >"$E2E_TMP/frame.txt"
start_app tastra3 "autohidetime=-1" "symmode=False" "scale=1.5"
TWIPS=10
expand_strip FrmkeyPad || fail "scale 1.5: Min did not show the Key Pad"
pad=$(visible_window_of FrmkeyPad)
size() { xwininfo -id "$1" | awk '/Width:/ {w = $NF} /Height:/ {print w "x" $NF}'; }
check "scale 1.5: the Key Pad is 1164 x 369 pixels ($(size "$pad"))" [ "$(size "$pad")" = 1164x369 ]
check "scale 1.5: at 38, 431 ($(position "$pad"))" [ "$(position "$pad")" = "38 431" ]
check "scale 1.5: the strip starts 30 pixels above the screen ($(position "$(visible_window_of frmTastra)"))" \
  [ "$(position "$(visible_window_of frmTastra)" | cut -d' ' -f2)" = -30 ]
tap FrmkeyPad $KEYPAD Q
tap FrmkeyPad $KEYPAD M
check "scale 1.5: taps on Q and M type qm ($(typed frame))" \
  wait_for 2 sh -c "[ \"\$(cat '$E2E_TMP/frame.txt')\" = qm ]"
TWIPS=15
e2e_finish
