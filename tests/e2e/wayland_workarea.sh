#!/usr/bin/env bash
# The work area on Wayland is what the compositor gives a surface that keeps clear of the
# panels: with sway's bar hidden the Key Pad ends at the output's lower edge; when the bar,
# 40 pixels high along the bottom, shows, the Key Pad no longer inside the work area goes back
# to its place in it, on the bar's upper edge, and the strip's caption bar still lies above
# the output. Dragging the Key Pad's caption bar moves it, and it types at its new place. With
# monitor=HEADLESS-2 the pads go to that output once it is made, the first one before.
source "$(dirname "$0")/wayland_common.bash"

SWAY_CONFIG_EXTRA='bar {
  id panel
  position bottom
  height 40
  mode invisible
}'
start_sway
start_terminal main
start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=255"
check "the strip's caption bar is above the output" no_caption_bar
click $(at "$STRIP" $STRIP_MIN)
wait_for 5 find_pad || fail "Min showed no Key Pad"
set -- $PAD_OUTER
check "with the bar hidden the Key Pad's lower edge is the output's ($4)" [ "$4" -eq 800 ]
sway_cmd bar panel mode dock
pad_bottom() {
  local want=$1
  find_pad && set -- $PAD_OUTER && [ "$4" -eq "$want" ]
}
wait_for 5 pad_bottom 760
set -- $PAD_OUTER
check "with the bar shown it lies on the bar, at 800 - 40 ($4)" [ "$4" -eq 760 ]
tap "$PAD" tastra3/FrmkeyPad Q
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = q ]"
check "and it types (\"$(typed main)\")" [ "$(typed main)" = q ]

set -- $PAD
before=$PAD
as_user "$E2E_BUILD/wl_pointer_device" drag $(($1 + 100)) $(($2 - 10)) $(($1 - 20)) $(($2 - 210))
pad_at() { find_pad && [ "$PAD" = "$1" ]; }
wait_for 3 pad_at "$(($1 - 120)) $(($2 - 200))"
check "dragging the caption bar by (-120, -200) moves the Key Pad from $before to $PAD" \
  [ "$PAD" = "$(($1 - 120)) $(($2 - 200))" ]
tap "$PAD" tastra3/FrmkeyPad W
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = qw ]"
check "the moved Key Pad types (\"$(typed main)\")" [ "$(typed main)" = qw ]

kill -TERM "$APP_PID"
wait_for 10 sh -c "! kill -0 $APP_PID" || fail "SIGTERM did not end the program"
# strip_on OUTPUT: the strip's frame shows along the top of that output.
strip_on() {
  as_user grim -o "$1" -t ppm "$E2E_TMP/$1.ppm" || return 1
  "$E2E_BUILD/ppm_probe" "$E2E_TMP/$1.ppm" box $FRAME_FACE 0 0 1280 120 >/dev/null
}
start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=255" "monitor=HEADLESS-2"
check "an output that is not there is one line ($(cat "$E2E_TMP/tastra3.out"))" \
  grep -qx 'tastra3: monitor "HEADLESS-2" is not there: the pads go to the usual one until it comes' \
  "$E2E_TMP/tastra3.out"
sway_cmd create_output
check "the chosen output comes: the strip goes onto it" wait_for 5 strip_on HEADLESS-2
check "and leaves the first one" sh -c "! strip_on HEADLESS-1" 
e2e_finish
