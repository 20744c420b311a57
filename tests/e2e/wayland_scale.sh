#!/usr/bin/env bash
# At output scale 2 the pads keep their size in the desktop's coordinates and are drawn at
# the output's resolution: the Key Pad's caption bar is 17 of them high, 34 pixels on the
# screen, its one-pixel lines two pixels wide, its caption's letters drawn in the screen's
# own pixels (not in blocks of two by two), and clicks in the desktop's coordinates type. The
# program's own scale=0.75 on top of it: three quarters of every pad and key, and they type.
source "$(dirname "$0")/wayland_common.bash"

SWAY_CONFIG_EXTRA='output HEADLESS-1 resolution 2560x1600 scale 2'
start_sway
start_terminal main
# The screenshots are in the output's pixels: the pads are found there and halved.
find_pad_scaled() {
  shot scaled || return 1
  BAR=$(probe box $CAPTION_BAR) || return 1
  set -- $BAR
  PAD="$(($1 / 2)) $((($2 - 2 * FRAME + 2 * CAPTION) / 2))"
}
find_strip_scaled() {
  shot scaled || return 1
  local face
  face=$(probe box $FRAME_FACE 0 0 2560 240) || return 1
  set -- $face
  STRIP="$((($1 + 2 * FRAME) / 2)) $((($2 + $4 + 1) / 2 - FRAME - 615 / TWIPS))"
}
as_user mkdir -p "$E2E_TMP/tastra3"
as_user cp "$E2E_BUILD/tastra3" "$E2E_TMP/tastra3/"
APP_DIR=$E2E_TMP/tastra3
printf '%s\r\n' "autohidetime=-1" "symmode=False" "normaltrans=255" |
  as_user sh -c "cat >'$APP_DIR/settings.ini'"
start_copy tastra3 "$E2E_TMP/tastra3.out"
APP_PID=$COPY_PID
wait_for 20 find_strip_scaled || fail "no strip at scale 2"
click $(at "$STRIP" $STRIP_MIN)
wait_for 5 find_pad_scaled || fail "Min showed no Key Pad at scale 2"
set -- $BAR
check "the caption bar is 34 pixels high on the screen ($4)" [ "$4" -eq 34 ]
# The frame's dark outer line below the caption bar's left end.
check "the frame's outer line is two pixels wide" \
  sh -c "[ \$('$E2E_BUILD/ppm_probe' '$SHOT' pixel $(($1 - 2 * FRAME)) $(($2 + 100))) = D4D0C8 ] &&
    [ \$('$E2E_BUILD/ppm_probe' '$SHOT' pixel $(($1 - 2 * FRAME + 2)) $(($2 + 100))) = FFFFFF ] &&
    [ \$('$E2E_BUILD/ppm_probe' '$SHOT' pixel $(($1 - 2 * FRAME + 3)) $(($2 + 100))) = FFFFFF ]"
# Pairs of neighbours that differ where a buffer drawn at scale 1 and enlarged has twins.
split=0
for y in $(($2 + 14)) $(($2 + 16)) $(($2 + 18)); do
  for ((x = $1 + 6; x < $1 + 100; x += 2)); do
    [ "$(probe pixel $x $y)" = "$(probe pixel $((x + 1)) $y)" ] || split=$((split + 1))
  done
done
check "the caption's letters have detail finer than two pixels ($split pairs differ)" \
  [ "$split" -ge 10 ]
for c in Shift S C A L E; do tap "$PAD" tastra3/FrmkeyPad "$c"; done
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = Scale ]"
check "clicks in the desktop's coordinates type (\"$(typed main)\")" [ "$(typed main)" = Scale ]

kill -TERM "$APP_PID"
wait_for 10 sh -c "! kill -0 $APP_PID" || fail "SIGTERM did not end the program"
printf '%s\r\n' "autohidetime=-1" "symmode=False" "normaltrans=255" "scale=0.75" |
  as_user sh -c "cat >'$APP_DIR/settings.ini'"
: | as_user sh -c "cat >'$E2E_TMP/main.txt'"
start_copy tastra3 "$E2E_TMP/tastra3-scaled.out"
APP_PID=$COPY_PID
TWIPS=20  # 15 twips a pixel at scale 1
wait_for 20 find_strip_scaled || fail "no strip at scale 0.75"
click $(at "$STRIP" $STRIP_MIN)
wait_for 5 find_pad_scaled || fail "scale 0.75: Min showed no Key Pad"
set -- $BAR
# 315 twips of caption and 45 of frame: 16 and 2 pixels, less the line below the bar.
check "scale 0.75: the caption bar is 26 pixels high on the screen ($4)" [ "$4" -eq 26 ]
for c in Shift T H R E E; do tap "$PAD" tastra3/FrmkeyPad "$c"; done
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = Three ]"
check "scale 0.75: the keys type where they are drawn (\"$(typed main)\")" [ "$(typed main)" = Three ]
e2e_finish
