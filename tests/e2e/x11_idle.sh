#!/usr/bin/env bash
# An idle keyboard sleeps: with the pads shown, and once they have faded, the program does
# not wake at all (openbox keeps _NET_ACTIVE_WINDOW and the server has XInput2), and yet the
# tick still acts when it must: the fade comes on time, and a Key Pad closed through its close
# box is made again at the next tick.
source "$(dirname "$0")/x11_common.bash"

start_display
start_terminal editor 330 260


# Six seconds: on a loaded machine the checks before the fade can take three or more.
start_app tastra3 "autohidetime=6" "autotrans=7" "normaltrans=200"
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
expanded=$(date +%s.%N)
xdotool mousemove 1275 795
sleep 0.5
# A tick every 250 ms would be 8 here.
check_idle "shown and idle" 2
a=$(opacity_of frmTastra)
check "still shown at alpha 200 before the fade ($a)" [ "$a" = 200 ]
sleep "$(awk -v t="$expanded" -v now="$(date +%s.%N)" 'BEGIN { d = t + 6.6 - now; print (d > 0 ? d : 0) }')"
# The fade is due by 6.25 s; a loaded machine may deliver it a little later.
faded() { a=$(opacity_of FrmkeyPad); [ "$a" = 7 ]; }
wait_for 1 faded
check "faded to alpha 7 six seconds after the Min click ($a)" [ "$a" = 7 ]
check_idle "faded and idle" 4

# Tick work still happens at the tick: a closed Key Pad is made again, hidden.
pad=$(visible_window_of FrmkeyPad)
# xwininfo without a window would wait for a click on one.
[ -n "$pad" ] || {
  fail "no Key Pad is shown"
  e2e_finish
}
read -r x y < <(xwininfo -id "$pad" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {print x, $NF}')
w=$(xwininfo -id "$pad" | awk '/Width/ {print $NF}')
xdotool mousemove $((x + w - 12)) $((y + 11)) click 1
wait_for 3 sh -c "[ -z \"\$(xdotool search --onlyvisible --classname FrmkeyPad)\" ]" ||
  fail "the close box did not unload the Key Pad"
check "the Key Pad is made again, hidden, within a tick" \
  wait_for 1 sh -c "[ -n \"\$(xdotool search --classname FrmkeyPad)\" ]"
xdotool mousemove 1275 795
check "the program is still running" app_running

e2e_finish
