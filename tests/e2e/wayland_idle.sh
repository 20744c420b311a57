#!/usr/bin/env bash
# An idle keyboard sleeps on Wayland too: the compositor's toplevel list reports every change
# of the application in front, and the only Shift the program can see is its own, so with the
# pads shown, and once they have faded, the program does not wake at all; the fade still comes
# on time, and a change of the application in front is still followed.
source "$(dirname "$0")/wayland_common.bash"

start_sway
start_terminal main
start_terminal other
sway_cmd '[app_id="main"] focus'
wait_for 5 focus_is main

# The strip's alpha, from the frame's face over the terminal's background.
strip_alpha() {
  local bg px
  shot alpha
  bg=$(probe pixel 100 300)
  set -- $STRIP_OUTER
  px=$(probe pixel $(($1 + 1)) $(($4 - 3)))
  echo $(((0x${px:0:2} - 0x${bg:0:2}) * 255 / (0xD4 - 0x${bg:0:2})))
}

start_app tastra3 "autohidetime=4" "autotrans=7" "normaltrans=255"
click $(at "$STRIP" $STRIP_MIN)
expanded=$(date +%s.%N)
wait_for 5 find_pad || fail "Min showed no Key Pad"
find_strip
sway_cmd seat seat0 cursor set 1275 300
sleep 0.5
# A tick every 250 ms would be 8 here.
check_idle "shown and idle" 2
sleep "$(awk -v t="$expanded" -v now="$(date +%s.%N)" 'BEGIN { d = t + 4.6 - now; print (d > 0 ? d : 0) }')"
# The fade is due by 4.25 s; a loaded machine may deliver it a little later.
faded() { a=$(strip_alpha); [ "$a" -ge 4 ] && [ "$a" -le 10 ]; }
wait_for 1 faded
check "faded to alpha 7 four seconds after the Min click ($a)" test "$a" -ge 4 -a "$a" -le 10
check_idle "faded and idle" 4

# Another application in front: the program hears of it, and a strip button, which gives the
# application being typed into the focus back, gives it to the new one.
sway_cmd '[app_id="other"] focus'
wait_for 5 focus_is other
sway_cmd seat seat0 cursor set $(at "$STRIP" 3000 300 10 10)
sleep 0.1
sway_cmd seat seat0 cursor set $(at "$STRIP" 3200 400 10 10)
sleep 0.5
click $(at "$STRIP" 360 310 375 310)  # Sym: the Symbol Pad instead of the Key Pad
sleep 0.5
check "after Sym the application now in front keeps the focus ($(focused_app))" focus_is other
click $(at "$STRIP" $STRIP_KEY_1)
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/other.txt')\" = 1 ]"
check "a strip key types into it (\"$(typed other)\", \"$(typed main)\")" \
  [ "$(typed other):$(typed main)" = 1: ]
check "the program is still running" app_running
e2e_finish
