#!/usr/bin/env bash
# The window manager's show-desktop mode hides the other windows but leaves the pads on the
# screen and working: on openbox through the Key Pad's own "Dsktop" key (Win+D), on xfwm4
# through the mode's root property. On xfwm4 the pads also keep the conventions the other
# tests check on openbox: placed exactly, above other windows, out of task bars and pagers,
# never focused, moved by their caption bar. On both the pads stay above a full-screen
# terminal, whether it went full screen before the keyboard started or while it runs.
source "$(dirname "$0")/x11_common.bash"

KEYPAD=tastra3/FrmkeyPad
command -v wmctrl >/dev/null || skip "wmctrl is not installed"
[ "${1:-}" ] || skip "no build directory given"

position() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {print x, $NF}'; }
mapped() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
showing_desktop() { xprop -root _NET_SHOWING_DESKTOP | grep -q "= $1\$"; }
pads_mapped() {
  local c
  for c in frmTastra FrmkeyPad frmGhostButton; do mapped "$(window_of $c)" || return 1; done
}
alphas() { echo "$(opacity_of FrmkeyPad) $(opacity_of frmGhostButton)"; }
alphas_are() { [ "$(alphas)" = "$1" ]; }
position_is() { [ "$(position "$1")" = "$2" ]; }
full_screen() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
# pads_above WINDOW: the window manager stacks the strip and the Key Pad above it.
pads_above() {
  xprop -root _NET_CLIENT_LIST_STACKING | tr -d , | awk -v w="$1" -v s="$(window_of frmTastra)" \
    -v k="$(window_of FrmkeyPad)" '{ for (i = 5; i <= NF; i++) at[$i + 0] = i }
      END { exit !(at[w + 0] && at[s + 0] > at[w + 0] && at[k + 0] > at[w + 0]) }'
}

# run_wm WM: the whole scenario under one window manager, each on a display of its own.
run_wm() {
  local wm=$1 term strip pad x y
  start_display "$wm"
  start_terminal "desk$wm" 250 560 # under the Key Pad's letters
  term=$TERM_ID
  start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=200" "ghosttrans=60"
  expand_strip FrmkeyPad || fail "$wm: Min did not show the Key Pad"
  sleep 0.3

  if [ "$wm" = openbox ]; then
    tap FrmkeyPad $KEYPAD Dsktop
    check "$wm: the Dsktop key shows the desktop" wait_for 3 showing_desktop 1
  else
    wmctrl -k on
    check "$wm: the desktop is shown" wait_for 3 showing_desktop 1
  fi
  check "$wm: the terminal is hidden" wait_for 3 sh -c "! xwininfo -id $term | grep -q IsViewable"
  check "$wm: the strip, the Key Pad and the ghost button stay on the screen" pads_mapped

  # Each still works: the strip collapses and expands, the Key Pad's "Gh" and the ghost
  # button switch ghost mode on and off.
  click_twips frmTastra $STRIP_MIN
  check "$wm: Min collapses the strip" \
    wait_for 3 sh -c "[ -z \"\$(xdotool search --onlyvisible --classname FrmkeyPad)\" ]"
  check "$wm: Min expands it again, the Key Pad with it" expand_strip FrmkeyPad
  sleep 0.3
  tap FrmkeyPad $KEYPAD Gh
  wait_for 3 alphas_are "60 200"
  check "$wm: Gh turns ghost mode on ($(alphas))" [ "$(alphas)" = "60 200" ]
  read -r x y < <(position "$(visible_window_of frmGhostButton)")
  xdotool mousemove $((x + 5)) $((y + 10)) click 1
  wait_for 3 alphas_are "200 1"
  check "$wm: the ghost button turns it off ($(alphas))" [ "$(alphas)" = "200 1" ]
  check "$wm: the pads are still on the screen" pads_mapped

  wmctrl -k off
  wait_for 3 showing_desktop 0 || fail "$wm: the desktop mode did not end"
  wait_for 3 mapped "$term" || fail "$wm: the terminal did not come back"
  xdotool windowactivate --sync "$term" 2>/dev/null
  wait_for 3 focus_is "$term"
  # The terminal raised over the Key Pad's place: the pads stay above it and take the click.
  xdotool windowraise "$term"
  sleep 0.3
  tap FrmkeyPad $KEYPAD Q
  check "$wm: a tap on the Key Pad above the raised terminal types q" \
    wait_for 2 sh -c "[ \"\$(cat '$E2E_TMP/desk$wm.txt')\" = q ]"
  check "$wm: the terminal kept the focus" focus_is "$term"

  if [ "$wm" != openbox ]; then
    strip=$(visible_window_of frmTastra)
    pad=$(visible_window_of FrmkeyPad)
    check "$wm: the strip starts 20 pixels above the screen ($(position "$strip"))" \
      [ "$(position "$strip" | cut -d' ' -f2)" = -20 ]
    local h
    h=$(xwininfo -id "$pad" | awk '/Height:/ {print $NF}')
    check "$wm: the Key Pad's bottom edge lies on the screen's ($(position "$pad") $h)" \
      [ $(($(position "$pad" | cut -d' ' -f2) + h)) -eq 800 ]
    check "$wm: the pads are out of task bars and pagers" \
      sh -c "xprop -id $pad _NET_WM_STATE | grep SKIP_TASKBAR | grep -q SKIP_PAGER"
    read -r x y < <(position "$pad")
    xdotool mousemove $((x + 100)) $((y + 10)) mousedown 1 sleep 0.1 \
      mousemove $((x + 60)) $((y - 60)) sleep 0.1 mousemove $((x + 0)) $((y - 140)) \
      sleep 0.1 mouseup 1
    wait_for 3 position_is "$pad" "$((x - 100)) $((y - 150))"
    check "$wm: the caption bar moves the Key Pad by -100, -150 ($(position "$pad"))" \
      [ "$(position "$pad")" = "$((x - 100)) $((y - 150))" ]
    check "$wm: the terminal still has the focus" focus_is "$term"
  fi

  click_twips frmTastra $STRIP_EXIT
  check "$wm: Exit ends the program" wait_for 5 sh -c "! kill -0 $APP_PID"

  # A terminal full screen before the keyboard starts: "Min" is still there to click.
  : >"$E2E_TMP/desk$wm.txt"
  wmctrl -i -r "$term" -b add,fullscreen
  wait_for 3 full_screen "$term" || fail "$wm: the terminal did not go full screen"
  start_app tastra3 "autohidetime=-1" "symmode=False"
  check "$wm: Min shows the Key Pad over the full-screen terminal" expand_strip FrmkeyPad
  check "$wm: the pads are above the full-screen terminal" wait_for 3 pads_above "$term"
  tap FrmkeyPad $KEYPAD W
  check "$wm: a tap types w into it" wait_for 2 sh -c "[ \"\$(cat '$E2E_TMP/desk$wm.txt')\" = w ]"
  # Out of full screen and back while the keyboard runs.
  wmctrl -i -r "$term" -b remove,fullscreen
  wait_for 3 sh -c "! xprop -id $term _NET_WM_STATE | grep -q FULLSCREEN"
  wmctrl -i -r "$term" -b add,fullscreen
  wait_for 3 full_screen "$term"
  check "$wm: full screen again, the pads are above it again" wait_for 3 pads_above "$term"
  tap FrmkeyPad $KEYPAD E
  check "$wm: a tap types e into it" wait_for 2 sh -c "[ \"\$(cat '$E2E_TMP/desk$wm.txt')\" = we ]"
  check "$wm: the terminal kept the focus" focus_is "$term"
  click_twips frmTastra $STRIP_EXIT
  check "$wm: Exit ends it" wait_for 5 sh -c "! kill -0 $APP_PID"
}

run_wm openbox
# A display of its own for the second window manager.
kill "${E2E_PIDS[@]}" 2>/dev/null
wait "${E2E_PIDS[@]}" 2>/dev/null
E2E_PIDS=()
run_wm xfwm4
e2e_finish
