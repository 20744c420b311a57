#!/usr/bin/env bash
# The program's life on a real display: "Exit" writes the settings file, a second start
# ends at once and changes nothing, or tells the running copy to show, hide or end with
# --show, --hide, --toggle, --exit; SIGTERM ends the program as "Exit" does and releases
# a latched Shift.
source "$(dirname "$0")/x11_common.bash"

KEYPAD=tastra3/FrmkeyPad
start_display
start_terminal life 40 120
term=$TERM_ID

# tell COMMAND: a start of the program with that argument; its status to TOLD, its output to
# $E2E_TMP/tell.out.
tell() {
  timeout 10 "$E2E_BUILD/tastra3" "$1" >"$E2E_TMP/tell.out" 2>&1 </dev/null
  TOLD=$?
}
keypad_shown() { [ -n "$(visible_window_of FrmkeyPad)" ]; }
keypad_hidden() { [ -z "$(visible_window_of FrmkeyPad)" ]; }

tell --show
check "--show with no copy running ends with status 1 ($TOLD)" [ "$TOLD" -eq 1 ]
check "and one line: $(cat "$E2E_TMP/tell.out")" [ "$(grep -c . "$E2E_TMP/tell.out")" -eq 1 ]
check "and starts no copy" [ -z "$(xdotool search --classname frmTastra)" ]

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

# Told from outside, as a key binding of the desktop would: each start ends at once, with 0.
for step in "--show keypad_shown" "--hide keypad_hidden" "--toggle keypad_shown" \
  "--toggle keypad_hidden"; do
  set -- $step
  tell "$1"
  check "$1 ends with status 0 ($TOLD: $(cat "$E2E_TMP/tell.out"))" [ "$TOLD" -eq 0 ]
  check "after $1 the Key Pad is ${2#keypad_}" wait_for 5 "$2"
done
check "the terminal kept the focus through them" focus_is "$term"
check "the running copy still runs" kill -0 "$first"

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

# --exit ends the running copy as "Exit" does: the settings saved.
start_app tastra3 "autohidetime=-1" "symmode=False"
rm -f "$APP_DIR/settings.ini"
tell --exit
check "--exit ends with status 0 ($TOLD)" [ "$TOLD" -eq 0 ]
check "--exit ends the running copy" wait_for 5 sh -c "! kill -0 $APP_PID"
check "which saved its settings" test -s "$APP_DIR/settings.ini"

# The display goes away: one line on stderr, the settings saved, the program ends.
start_app tastra3 "autohidetime=-1" "symmode=False"
rm -f "$APP_DIR/settings.ini"
kill "${E2E_PIDS[0]}"  # the Xvfb
check "a lost display ends the program" wait_for 5 sh -c "! kill -0 $APP_PID"
check "with one line on stderr: $(cat "$E2E_TMP/tastra3.out")" \
  [ "$(grep -c . "$E2E_TMP/tastra3.out")" -eq 1 ]
check "and the settings saved" test -s "$APP_DIR/settings.ini"
e2e_finish
