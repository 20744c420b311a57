#!/usr/bin/env bash
# Opacity on a real display: _NET_WM_WINDOW_OPACITY follows normalTrans, "↑" and "↓",
# ghost mode and the idle fade; in ghost mode a click falls through the Key Pad to the
# window below, and the ghost button ends it.
source "$(dirname "$0")/x11_common.bash"

KEYPAD=tastra3/FrmkeyPad
start_display
start_terminal main 40 120
main=$TERM_ID
# A window under the Key Pad's Q key (the pads stay above it).
start_terminal below 250 560
below=$TERM_ID
xdotool windowactivate --sync "$main" 2>/dev/null

# alphas "KEYPAD STRIP SYMPAD GHOST"
alphas() {
  echo "$(opacity_of FrmkeyPad) $(opacity_of frmTastra) $(opacity_of frmSymPad)" \
    "$(opacity_of frmGhostButton)"
}
alphas_are() { [ "$(alphas)" = "$1" ]; }

start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=200" "ghosttrans=60" \
  "autotrans=20"
check "at start the pads are at normalTrans, the ghost button at 1 ($(alphas))" \
  [ "$(alphas)" = "200 200 200 1" ]
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.3
tap FrmkeyPad $KEYPAD "↑"
wait_for 3 alphas_are "220 220 220 1"
check "↑ raises the pads to 220 ($(alphas))" [ "$(alphas)" = "220 220 220 1" ]
tap FrmkeyPad $KEYPAD "↓"
wait_for 3 alphas_are "200 200 200 1"
check "↓ lowers them to 200 ($(alphas))" [ "$(alphas)" = "200 200 200 1" ]

tap FrmkeyPad $KEYPAD Q
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = q ]"
check "the Key Pad takes a click: q typed, focus kept" \
  sh -c "[ \"\$(cat '$E2E_TMP/main.txt')\" = q ] && [ \"\$(xdotool getwindowfocus)\" = $main ]"

tap FrmkeyPad $KEYPAD Gh
wait_for 3 alphas_are "60 60 60 200"
check "ghost mode: pads at ghostTrans, ghost button at normalTrans ($(alphas))" \
  [ "$(alphas)" = "60 60 60 200" ]
tap FrmkeyPad $KEYPAD Q
wait_for 3 focus_is "$below"
check "ghost mode: the click fell through to the window below" focus_is "$below"
check "ghost mode: nothing typed" [ "$(typed main)$(typed below)" = q ]

# The ghost button now lies over the Key Pad's "Gh" key.
ghost=$(visible_window_of frmGhostButton)
check "the ghost button is shown" [ -n "$ghost" ]
gx=$(xwininfo -id "$ghost" | awk '/Absolute upper-left X/ {print $NF}')
gy=$(xwininfo -id "$ghost" | awk '/Absolute upper-left Y/ {print $NF}')
xdotool mousemove $((gx + 5)) $((gy + 10)) click 1
wait_for 3 alphas_are "200 200 200 1"
check "the ghost button ends ghost mode ($(alphas))" [ "$(alphas)" = "200 200 200 1" ]
click_twips frmTastra $STRIP_EXIT
wait_for 5 sh -c "! kill -0 $APP_PID" || fail "Exit did not end the program"

# Idle fade after one second; pointer movement over a pad wakes it.
xdotool windowactivate --sync "$main" 2>/dev/null
start_app tastra3 "autohidetime=1" "symmode=False" "normaltrans=200" "autotrans=20"
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
xdotool mousemove 5 400
check "idle: the pads fade to autoTrans" \
  wait_for 4 sh -c "[ \"\$(xprop -id $(window_of FrmkeyPad) _NET_WM_WINDOW_OPACITY | \
    awk '{print int(\$NF / 16843009)}')\" = 20 ]"
o=$(origin FrmkeyPad)
xdotool mousemove $((${o% *} + 200)) $((${o#* } + 100)) sleep 0.1 \
  mousemove $((${o% *} + 210)) $((${o#* } + 110))
# Polled: a second after the movement it fades again.
keypad_awake() { [ "$(opacity_of FrmkeyPad)" = 200 ]; }
check "moving over a pad wakes it" wait_for 2 keypad_awake
e2e_finish
