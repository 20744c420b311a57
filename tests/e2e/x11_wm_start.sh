#!/usr/bin/env bash
# Started with the session, the keyboard can map its windows while the window manager is
# still setting itself up, and openbox then drops the request: the strip never showed, and a
# second start ended at once. The program asks again for a window that nobody mapped or took.
source "$(dirname "$0")/x11_common.bash"
need_tools
[ -x "$E2E_BUILD/x11_probe" ] || missing "x11_probe was not built"

# A window manager that drops every window's first map request.
start_xvfb "$E2E_TMP" E2E_PIDS || skip "$LIB_ERROR"
"$E2E_BUILD/x11_probe" lossy-wm >"$E2E_TMP/wm.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 10 grep -q ready "$E2E_TMP/wm.log" || {
  fail "the lossy window manager did not start: $(cat "$E2E_TMP/wm.log")"
  e2e_finish
}
start_app tastra3 "autohidetime=-1"
check "the strip shows, its first map request dropped" test -n "$(visible_window_of frmTastra)"
check "Min shows the Key Pad, its first map request dropped" expand_strip FrmkeyPad
check "and its ghost button" wait_for 5 xdotool search --onlyvisible --classname frmGhostButton
end_app() {
  kill -TERM "$APP_PID"
  wait_for 10 sh -c "! kill -0 $APP_PID"
}
end_app

# openbox and the program started together, a few times, the program a little later each time.
for delay in 0.02 0.035 0.05; do
  session=$E2E_TMP/session-$delay
  mkdir -p "$session"
  pids=()
  start_xvfb "$session" pids || skip "$LIB_ERROR"
  HOME=$session openbox --sm-disable >"$session/openbox.log" 2>&1 &
  pids+=($!)
  sleep "$delay"
  cp "$E2E_BUILD/tastra3" "$session/"
  (cd "$session" && exec ./tastra3) >"$E2E_TMP/tastra3-$delay.out" 2>&1 </dev/null &
  APP_PID=$!
  pids+=($APP_PID)
  check "started $delay s after openbox, the strip shows" \
    wait_for 10 xdotool search --onlyvisible --classname frmTastra
  # Once shown, nothing more is asked: the idle program does not wake.
  sleep 1
  check_idle "and then it sleeps" 2
  end_app
  kill "${pids[@]}" 2>/dev/null
  wait "${pids[@]}" 2>/dev/null
done
APP_PID=
e2e_finish
