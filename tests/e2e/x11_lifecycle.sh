#!/usr/bin/env bash
# The program's life on a real display: "Exit" writes the settings file, a second start
# ends at once and changes nothing, SIGTERM ends the program as "Exit" does and releases
# a latched Shift.
source "$(dirname "$0")/x11_common.bash"

KEYPAD=tastra3/FrmkeyPad
start_display
start_terminal life 40 120
term=$TERM_ID

# "Exit" saves what the run changed: "↑" raises normalTrans by 20.
start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=180"
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.3
tap FrmkeyPad $KEYPAD "↑"
click_twips frmTastra $STRIP_EXIT
check "Exit ends the program" wait_for 5 sh -c "! kill -0 $APP_PID"
check "Exit wrote normaltrans=200 to settings.ini" \
  sh -c "tr -d '\\r' <'$APP_DIR/settings.ini' | grep -qx normaltrans=200"

# A second start while one runs: it ends at once, touches no file and shows no window.
start_app tastra3 "autohidetime=-1" "symmode=False"
first=$APP_PID
before=$(md5sum <"$APP_DIR/settings.ini")
(cd "$APP_DIR" && exec ./tastra3) >"$E2E_TMP/second.out" 2>&1 </dev/null &
second=$!
E2E_PIDS+=($second)
check "the second start ends within 3 s" wait_for 3 sh -c "! kill -0 $second"
check "the first one still runs" kill -0 "$first"
check "one number strip only" [ "$(xdotool search --classname frmTastra | wc -l)" -eq 1 ]
check "settings.ini unchanged by the second start" \
  [ "$(md5sum <"$APP_DIR/settings.ini")" = "$before" ]

# SIGTERM with Shift latched: the Shift key-up reaches the display, the settings are saved.
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.3
tap FrmkeyPad $KEYPAD Shift
: >"$E2E_TMP/life.txt"
xdotool key a
rm -f "$APP_DIR/settings.ini"
kill -TERM "$first"
check "SIGTERM ends the program" wait_for 5 sh -c "! kill -0 $first"
check "SIGTERM saved the settings" test -s "$APP_DIR/settings.ini"
xdotool key a
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/life.txt')\" = Aa ]"
check "Shift held while latched, released after SIGTERM (typed \"$(typed life)\")" \
  [ "$(typed life)" = "Aa" ]
check "the terminal kept the focus" focus_is "$term"

# The display goes away: one line on stderr, the settings saved, the program ends.
start_app tastra3 "autohidetime=-1" "symmode=False"
rm -f "$APP_DIR/settings.ini"
kill "${E2E_PIDS[0]}"  # the Xvfb
check "a lost display ends the program" wait_for 5 sh -c "! kill -0 $APP_PID"
check "with one line on stderr: $(cat "$E2E_TMP/tastra3.out")" \
  [ "$(grep -c . "$E2E_TMP/tastra3.out")" -eq 1 ]
check "and the settings saved" test -s "$APP_DIR/settings.ini"
e2e_finish
