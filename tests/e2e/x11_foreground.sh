#!/usr/bin/env bash
# The application in front is followed while the tick sleeps: openbox says in
# _NET_ACTIVE_WINDOW which window is active, and the program hears of each change. After
# another terminal comes to the front, a strip button gives the focus back to that one, not
# to the one in front before, and a strip key types into it.
source "$(dirname "$0")/x11_common.bash"

start_display
start_terminal before 40 200
before=$TERM_ID
start_terminal after 660 200
after=$TERM_ID
xdotool windowactivate --sync "$before" 2>/dev/null
wait_for 5 focus_is "$before" || fail "the first terminal did not get the focus"

start_app tastra3 "autohidetime=-1" "symmode=False"
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
check "Min gave the focus back to the terminal in front" wait_for 3 focus_is "$before"
xdotool mousemove 1275 795
sleep 0.5
check_idle "the Key Pad shown, the tick asleep" 2

xdotool windowactivate --sync "$after" 2>/dev/null
wait_for 5 focus_is "$after" || fail "the second terminal did not get the focus"
sleep 0.5
# Sym: the Symbol Pad instead of the Key Pad, and the focus to the application in front.
tap frmTastra tastra3/frmTastra Sym
wait_for 5 xdotool search --onlyvisible --classname frmSymPad || fail "Sym did not show the Symbol Pad"
check "after Sym the terminal now in front ($after) keeps the focus (on $(xdotool getwindowfocus))" \
  focus_is "$after"
# The strip's second number key ("1"), as its row is built at start-up.
click_twips frmTastra 1335 0 615 615
wait_for 3 sh -c "[ -n \"\$(cat '$E2E_TMP/after.txt')\" ]"
check "a strip key types into it (\"$(typed after)\", \"$(typed before)\")" \
  [ "$(typed after):$(typed before)" = 1: ]
check "the program is still running" app_running
e2e_finish
