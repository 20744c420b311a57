#!/usr/bin/env bash
# The frame we draw: the strip's caption bar lies above the screen's top edge, dragging the
# Key Pad's caption bar moves it (and the program knows where it went), its close box
# unloads it while the program goes on; with rememberplace=True the next start puts it where it
# was dragged. With scale=1.5 every pad, frame and key is half as
# large again, placed by the same formulas, and its keys type where they are drawn. With
# scale=2, too large for the screen, they are drawn at the factor that fits and lie inside it.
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
click_twips frmTastra $STRIP_EXIT
wait_for 5 sh -c "! kill -0 $APP_PID" || fail "scale 1.5: Exit did not end the program"
TWIPS=15

# scale=2 does not fit 1280 pixels across (the Key Pad and 200 twips on each side would be
# 1605): the pads are drawn at 1.59, 15 / 1.59 twips a pixel, and every pad's window lies
# inside the screen, the strip's caption bar above it as at 1.
: >"$E2E_TMP/frame.txt"
start_app tastra3 "autohidetime=-1" "symmode=False" "scale=2"
check "scale 2: one line says the factor drawn at ($(cat "$E2E_TMP/tastra3.out"))" \
  grep -qx 'tastra3: scale=2 does not fit the 1280x800 work area; the pads are drawn at 1.59' \
  "$E2E_TMP/tastra3.out"
# click_scaled FORM LEFT TOP WIDTH HEIGHT: click_twips at 1.59, where a pixel is no whole
# number of twips; the frame and caption bar are 45 and 315 twips.
click_scaled() {
  local id
  id=$(visible_window_of "$1")
  [ -n "$id" ] || return 1
  xdotool mousemove $(xwininfo -id "$id" | awk -v l="$2" -v t="$3" -v w="$4" -v h="$5" '
    /Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF}
    END {tw = 15 / 1.59; printf "%d %d", x + (45 + l + w / 2) / tw, y + (315 + t + h / 2) / tw}') click 1
}
# inside WINDOW ABOVE: the window lies inside the 1280 x 800 screen, but for ABOVE pixels
# at its top.
inside() {
  [ -n "$1" ] || return 1
  xwininfo -id "$1" | awk -v above="$2" '
    /Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF}
    /Height:/ {h = $NF}
    END {exit !(x >= 0 && y >= -above && x + w <= 1280 && y + h <= 800)}'
}
geometry() { [ -n "$1" ] && xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
  /Width:/ {w = $NF} /Height:/ {print w "x" $NF "+" x "+" y}'; }
click_scaled frmTastra $STRIP_MIN
wait_for 5 xdotool search --onlyvisible --classname FrmkeyPad || {
  fail "scale 2: Min did not show the Key Pad"
  e2e_finish
}
pad=$(visible_window_of FrmkeyPad)
strip=$(visible_window_of frmTastra)
# 11640 x 3690 twips are 1234 x 391 pixels.
check "scale 2: the Key Pad is drawn at 1.59: 1234 x 391 pixels ($(geometry "$pad"))" \
  [ "$(geometry "$pad" | cut -d+ -f1)" = 1234x391 ]
check "scale 2: the Key Pad lies inside the screen ($(geometry "$pad"))" inside "$pad" 0
check "scale 2: the strip too, its caption bar's 32 pixels above ($(geometry "$strip"))" inside "$strip" 32
tap_scaled_key() { click_scaled FrmkeyPad $(key_rect $KEYPAD "$1"); }
tap_scaled_key Q
tap_scaled_key M
check "scale 2: taps on Q and M type qm ($(typed frame))" \
  wait_for 2 sh -c "[ \"\$(cat '$E2E_TMP/frame.txt')\" = qm ]"
click_scaled frmTastra $(key_rect tastra3/frmTastra Sym)
wait_for 5 xdotool search --onlyvisible --classname frmSymPad || {
  fail "scale 2: Sym did not show the Symbol Pad"
  e2e_finish
}
sym=$(visible_window_of frmSymPad)
check "scale 2: the Symbol Pad lies inside the screen ($(geometry "$sym"))" inside "$sym" 0
e2e_finish
