#!/usr/bin/env bash
# Both deliverables on a headless sway: the collapsed strip at its place at start, "Min"
# showing the Key Pad at the bottom, clicks typing into a terminal that keeps the focus, a
# latched Shift giving one capital, a 0.5 s press repeating, a strip key typing, "Exit"
# writing the settings file; the Symbol Pad's key sequences, punctuation and named keys; over a
# full-screen terminal "Min" and the keys still reach it (the pads lie on the overlay layer).
source "$(dirname "$0")/wayland_common.bash"

start_sway
start_terminal main

# repeats_in SECONDS: the keys a press that long types (at 0, 0.2, 0.4 s, then every 0.02 s).
repeats_in() {
  awk -v d="$1" 'BEGIN { n = 1 + (d >= 0.2) + (d >= 0.4); if (d >= 0.4) n += int((d - 0.4) / 0.02); print n }'
}

# run APP LAYOUT
run() {
  local app=$1 layout=$2
  as_user sh -c ": >'$E2E_TMP/main.txt'"
  APP_ENV=WAYLAND_DEBUG=client start_app "$app" "autohidetime=-1" "symmode=False" "normaltrans=255"
  check "$app: at start no pad shows a caption bar (the strip's lies above the output)" \
    no_caption_bar
  set -- $STRIP_OUTER
  local left=$1 bottom=$4
  check "$app: the collapsed strip's lower edge lies within half a row of keys ($bottom)" \
    test "$bottom" -gt 0 -a "$bottom" -le $((615 / TWIPS))
  cp "$SHOT" "$E2E_TMP/$app-start.ppm"

  click $(at "$STRIP" $STRIP_MIN)
  wait_for 5 find_pad || fail "$app: Min showed no Key Pad"
  cp "$SHOT" "$E2E_TMP/$app-expanded.ppm"
  set -- $PAD_OUTER
  check "$app: the Key Pad's lower edge is the output's ($4)" [ "$4" -eq 800 ]
  # Centred by its full width, less one key, and 50 twips to the left, as designed.
  find_strip
  set -- $STRIP_OUTER
  local width=$(($3 - $1))
  local want=$(((1280 * TWIPS - width * TWIPS - 615) / 2 / TWIPS - 50 / TWIPS))
  check "$app: the strip ($width wide) sits at $want, give or take a pixel ($left)" \
    test $((left - want)) -ge -1 -a $((left - want)) -le 1

  for c in H E L L O Shift A B; do tap "$PAD" "$layout" "$c"; done
  wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = helloAb ]"
  check "$app: typed \"helloAb\" (got \"$(typed main)\")" [ "$(typed main)" = helloAb ]
  check "$app: the terminal kept the focus ($(focused_app))" focus_is main
  # A press that types sends its key before the pad is drawn again: of each button press, the
  # line of the key it sent (if one came before the release) and of the next buffer.
  local order
  order=$(awk '
    function settle() { if (p && k && (!a || k < a)) good++; else if (p && k) bad++; p = k = a = 0 }
    /^\[.*\] wl_pointer@[0-9]+\.button\(.*, 1\)$/ { settle(); p = NR; next }
    /^\[.*\] wl_pointer@[0-9]+\.button\(.*, 0\)$/ { if (p && !k) p = 0; next }
    p && !k && /-> zwp_virtual_keyboard_v1@[0-9]+\.key\(/ { k = NR }
    p && !a && /-> wl_surface@[0-9]+\.attach\(wl_buffer/ { a = NR }
    END { settle(); print good + 0, bad + 0 }' "$E2E_TMP/$app.out")
  set -- $order
  check "$app: each typing press sends its key before its redraw (before, after: $order)" \
    [ "$1" -ge 7 -a "$2" -eq 0 ]

  # Caps Lock on: a double tap types the key again as the key typed it.
  as_user sh -c ": >'$E2E_TMP/main.txt'"
  tap "$PAD" "$layout" CapsLock
  local q
  q=$(at "$PAD" $(key_rect "$layout" Q))
  click $q
  click $q
  tap "$PAD" "$layout" CapsLock
  wait_for 3 at_least main 2 Q
  check "$app: with Caps Lock a double tap on q types QQ (got \"$(typed main)\")" \
    [ "$(typed main)" = QQ ]

  press $(at "$PAD" $(key_rect "$layout" Z)) 0.5
  wait_for 3 at_least main 1 z
  wait_for 3 settled main z
  local n
  n=$(count main z)
  # Seven or eight in 0.5 s; a busy machine's waits run long, so up to two fewer.
  local least most
  least=$(($(repeats_in "$PRESS_SHORTEST") - 2))
  most=$(($(repeats_in "$PRESS_LONGEST") + 1))
  check "$app: a press of $PRESS_SHORTEST–$PRESS_LONGEST s types z $least to $most times ($n)" \
    test "$n" -ge "$least" -a "$n" -le "$most"
  sleep 1
  check "$app: nothing after the release ($(count main z))" [ "$(count main z)" -eq "$n" ]
  # Only the keys pressed were drawn again, and each back as it was.
  sway_cmd seat seat0 cursor set 20 400  # the cursor is in the screenshots
  shot typed
  check "$app: the Key Pad shows as before the keys were pressed" \
    same_area "$E2E_TMP/$app-expanded.ppm" "$SHOT" $PAD_OUTER

  click $(at "$STRIP" $STRIP_KEY_1)
  wait_for 3 at_least main 1 1
  check "$app: the strip's key 1 typed 1 ($(count main 1))" [ "$(count main 1)" -eq 1 ]

  # "↓" lowers normalTrans by 20, and "Exit" saves it.
  tap "$PAD" "$layout" "↓"
  click $(at "$STRIP" $STRIP_EXIT)
  check "$app: Exit ends the program" wait_for 5 sh -c "! kill -0 $APP_PID"
  check "$app: Exit wrote normaltrans=235 to settings.ini" \
    sh -c "tr -d '\\r' <'$APP_DIR/settings.ini' | grep -qx normaltrans=235"
}

run tastra3 tastra3/FrmkeyPad
run tastra tastra/FrmkeyPad

SYMPAD=tastra3/frmSymPad
as_user sh -c ": >'$E2E_TMP/main.txt'"
start_app tastra3 "autohidetime=-1" "symmode=True" "normaltrans=255"
click $(at "$STRIP" $STRIP_MIN)
wait_for 5 find_pad || fail "Min showed no Symbol Pad"
for c in , . / ";" "'" "[" "]" Space Enter; do tap "$PAD" $SYMPAD "$c"; done
printf ",./;'[] \n" >"$E2E_TMP/want.txt"
wait_for 3 cmp -s "$E2E_TMP/want.txt" "$E2E_TMP/main.txt"
check "the Symbol Pad typed ,./;'[] and a new line (got \"$(typed main)\")" \
  cmp -s "$E2E_TMP/want.txt" "$E2E_TMP/main.txt"
check "the terminal kept the focus ($(focused_app))" focus_is main
find_strip
click $(at "$STRIP" $STRIP_EXIT)
wait_for 5 sh -c "! kill -0 $APP_PID"

# Without a click on a key: the cursor resting on "Min" and then on each letter, and two
# switches clicked at one corner of the strip.
as_user sh -c ": >'$E2E_TMP/main.txt'"
start_app tastra3 "autohidetime=-1" "normaltrans=255" "dwelltime=300"
rest_key "$STRIP" $STRIP_MIN 0
wait_for 5 find_pad || fail "dwell on Min showed no Key Pad"
dwell_type "$PAD" tastra3/FrmkeyPad main dwell
check "dwell typed \"dwell\" (got \"$(typed main)\")" [ "$(typed main)" = dwell ]
find_strip
click $(at "$STRIP" $STRIP_EXIT)
wait_for 5 sh -c "! kill -0 $APP_PID"
as_user sh -c ": >'$E2E_TMP/main.txt'"
start_app tastra3 "autohidetime=-1" "normaltrans=255" "scanmode=2"
switch_presses "$STRIP" $SCAN_MIN
wait_for 5 find_pad || fail "scanning showed no Key Pad"
switch_presses "$STRIP" $SCAN_HI
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = hi ]"
check "two switches typed \"hi\" (got \"$(typed main)\")" [ "$(typed main)" = hi ]
check "the terminal kept the focus ($(focused_app))" focus_is main

# Characters beyond Latin-1, which the keymap gets a key for when they are first typed, and
# Latin-1 ones: each types itself.
as_user sh -c ": >'$E2E_TMP/main.txt'"
want="€ßéЖ中ñ€"
check "the backend's key sequence is taken" as_user "$E2E_BUILD/wl_drive" type "$want"
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = '$want' ]"
check "typed $want (got \"$(typed main)\")" [ "$(typed main)" = "$want" ]

kill -TERM "$APP_PID"
wait_for 10 sh -c "! kill -0 $APP_PID" || fail "SIGTERM did not end the program"
sway_cmd '[app_id="main"] fullscreen enable'
as_user sh -c ": >'$E2E_TMP/main.txt'"
start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=255"
click $(at "$STRIP" $STRIP_MIN)
check "full screen: Min shows the Key Pad over the terminal" wait_for 5 find_pad
tap "$PAD" tastra3/FrmkeyPad F
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = f ]"
check "full screen: a tap types into it (got \"$(typed main)\")" [ "$(typed main)" = f ]
e2e_finish
