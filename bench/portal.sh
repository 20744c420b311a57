#!/usr/bin/env bash
# The portal path on a headless desktop: a click on the Key Pad's "h" to the key at a native
# Wayland window (wlbench log), for both programs, beside portalbare, a bare portal client
# typing the same key into the same window in the same session. The sessions are the
# end-to-end tests' own (tests/e2e/portal_common.bash). Beside both, portalbare's click
# mode: the same bare client typing on a click on a window of its own, clicked as the pads are
# (an X window under XWayland on GNOME, a layer surface on KDE), which pays the click's way to
# a program as ours do.
#
#   bench/portal.sh BUILD TOOLS gnome|kde CLICKS OUT
#
# BUILD has the programs and the tests' tools, TOOLS wlbench and portalbare; OUT gets one
# line per sample: "bare|clickbare|tastra3|tastra SENT_MS KEY_MS" (KEY_MS - if the key never
# came).
# With PROFILE=N, N more of each with the session bus watched, split where the key's call
# reached the bus (see profile below).
. "$(dirname "$0")/../tests/e2e/portal_common.bash" "$1"

TOOLS=$2
DESKTOP=$3
CLICKS=$4
OUT=$5
TWIPS=15
PERIOD=0.6
: >"$OUT"
e2e_more_logs() {
  [ -s "$E2E_TMP/hands.err" ] && echo "--- hands.err" && tail -n 5 "$E2E_TMP/hands.err"
  [ -s "$E2E_TMP/bare.err" ] && echo "--- bare.err" && tail -n 5 "$E2E_TMP/bare.err"
  true
}

session_user
case $DESKTOP in
  gnome)
    start_mutter
    start_hands
    hands open
    [ "$HANDS_ANSWER" = opened ] || fail "no hands on mutter: $HANDS_ANSWER"
    ;;
  kde)
    start_kwin
    start_hands "$E2E_BUILD/kwin_pointer"
    ;;
esac
# The application: every key it gets, stamped on arrival.
as_user sh -c ": >'$E2E_TMP/keys.txt'"
spawn_user "$TOOLS/wlbench" log >"$E2E_TMP/keys.txt" 2>"$E2E_TMP/logger.err"
E2E_PIDS+=($!)
wait_for 20 grep -q '^focus' "$E2E_TMP/keys.txt" || fail "the key logger got no focus"

# keys_after WHO STAMPS...: each stamp with the first "h" the logger got after it (and
# before the next stamp), to OUT.
keys_after() {
  local who=$1
  shift
  "$PYTHON" - "$E2E_TMP/keys.txt" "$who" "$@" >>"$OUT" <<'PY'
import sys
keys = [float(l.split()[1]) for l in open(sys.argv[1]) if l.startswith("down ") and l.split()[2] == "h"]
sent = [float(s) for s in sys.argv[3:]]
for i, s in enumerate(sent):
    end = sent[i + 1] if i + 1 < len(sent) else float("inf")
    k = next((k for k in keys if s <= k < end), None)
    print(sys.argv[2], "%.3f" % s, "-" if k is None else "%.3f" % k)
PY
}

bare() {
  spawn_user "$TOOLS/portalbare" --count "$CLICKS" --period 600 --lead 1500 \
    >"$E2E_TMP/bare.txt" 2>"$E2E_TMP/bare.err"
  local pid=$!
  E2E_PIDS+=($pid)
  if [ "$DESKTOP" = gnome ]; then
    hands dialog allow
    [ "$HANDS_ANSWER" = "dialog done" ] || fail "bare: the portal's dialog: $HANDS_ANSWER"
  fi
  wait_for $((CLICKS + 60)) sh -c "! kill -0 $pid" || fail "bare: portalbare did not end"
  grep -q started "$E2E_TMP/bare.txt" || fail "bare: no portal session: $(cat "$E2E_TMP/bare.err")"
  keys_after bare $(awk '$1 == "sent" {print $2}' "$E2E_TMP/bare.txt")
}

# clicks WHO X Y: CLICKS timed clicks there, each with its key to OUT.
clicks() {
  local who=$1 stamps=() c
  shift
  sleep 1
  for ((c = 0; c < CLICKS; c++)); do
    hands timed-click "$@"
    stamps+=("${HANDS_ANSWER#clicked }")
    sleep $PERIOD
  done
  keys_after "$who" "${stamps[@]}"
}

clickbare() {
  local kind=wayland pid
  [ "$DESKTOP" = gnome ] && kind=x11
  spawn_user "$TOOLS/portalbare" --click $kind --count "$CLICKS" \
    >"$E2E_TMP/bare.txt" 2>"$E2E_TMP/bare.err"
  pid=$!
  E2E_PIDS+=($pid)
  if [ "$DESKTOP" = gnome ]; then
    hands dialog allow
    [ "$HANDS_ANSWER" = "dialog done" ] || fail "clickbare: the portal's dialog: $HANDS_ANSWER"
  fi
  wait_for 20 grep -q '^window' "$E2E_TMP/bare.txt" ||
    fail "clickbare: no window: $(cat "$E2E_TMP/bare.err")"
  clicks clickbare $(awk '$1 == "window" {print $2, $3}' "$E2E_TMP/bare.txt")
  wait_for 10 sh -c "! kill -0 $pid" || {
    fail "clickbare: portalbare did not end after its clicks"
    kill "$pid"
  }
}

# The pads: X windows under XWayland on GNOME, layer surfaces found on screenshots on KDE.
CAPTION_BAR=0A246A
FRAME_FACE=D4D0C8
kde_shot() {
  SHOT=$E2E_TMP/shot.ppm
  as_user "$PYTHON" "$E2E_SRC/tests/tools/kwin_shot.py" 1280 800 "$E2E_TMP/shot.tmp" &&
    mv "$E2E_TMP/shot.tmp" "$SHOT"
}
kde_strip() {
  local face
  kde_shot || return 1
  face=$("$E2E_BUILD/ppm_probe" "$SHOT" box $FRAME_FACE 0 0 1280 120) || return 1
  set -- $face
  STRIP="$(($1 + 3)) $(($2 + $4 + 1 - 3 - 615 / TWIPS))"
}
kde_pad() {
  local bar
  kde_shot || return 1
  bar=$("$E2E_BUILD/ppm_probe" "$SHOT" box $CAPTION_BAR 0 120 1280 680) || return 1
  set -- $bar
  PAD="$1 $(($2 - 3 + 21))"
}

program() {
  local app=$1 h
  launch_app "$app" "autohidetime=-1" "symmode=False" "normaltrans=255"
  if [ "$DESKTOP" = gnome ]; then
    wait_for 30 xdotool search --onlyvisible --classname frmTastra >/dev/null ||
      fail "$app: no strip"
    hands dialog allow
    wait_for 20 grep -q 'keys go through the desktop portal from now on' "$E2E_TMP/$app.out" ||
      fail "$app: the portal was not granted"
    x_click_key frmTastra $STRIP_MIN
    wait_for 10 xdotool search --onlyvisible --classname FrmkeyPad >/dev/null ||
      fail "$app: Min showed no Key Pad"
    h=$(x_at FrmkeyPad $(key_rect "$app/FrmkeyPad" H))
  else
    wait_for 30 kde_strip || fail "$app: no strip"
    hands click $(centre_of $STRIP $STRIP_MIN)
    wait_for 10 kde_pad || fail "$app: Min showed no Key Pad"
    h=$(centre_of $PAD $(key_rect "$app/FrmkeyPad" H))
  fi
  clicks "$app" $h
  kill "$APP_PID" 2>/dev/null
  wait_for 10 sh -c "! kill -0 $APP_PID" || kill -9 "$APP_PID"
}

# Where the time goes: the same again with the bus watched, each press split at the moment
# its NotifyKeyboard call reached the bus: "profile WHO SENT_MS CALL_MS KEY_MS" to OUT.
profile() {
  local who=$1 mark
  : >"$E2E_TMP/monitor.txt"
  spawn_user stdbuf -oL dbus-monitor --session \
    "type='method_call',interface='org.freedesktop.portal.RemoteDesktop'" \
    >"$E2E_TMP/monitor.txt" 2>&1
  local monitor=$!
  E2E_PIDS+=($monitor)
  wait_for 10 grep -q 'NameAcquired\|NameLost\|^signal' "$E2E_TMP/monitor.txt"
  mark=$(wc -l <"$OUT")
  case $who in
    bare | clickbare) "$who" ;;
    *) program "$who" ;;
  esac
  kill "$monitor"
  # The monitor stamps on the realtime clock, the rest on the monotonic one.
  "$PYTHON" - "$OUT" "$mark" "$E2E_TMP/monitor.txt" >>"$E2E_TMP/profile.txt" <<'PY'
import re, sys, time
offset = (time.time() - time.monotonic()) * 1000
lines = open(sys.argv[1]).read().splitlines()[int(sys.argv[2]):]
calls, at = [], None
for l in open(sys.argv[3]):
    m = re.search(r"^method call time=([0-9.]+) .*member=(NotifyKeyboard\w+)", l)
    if m:
        at = float(m.group(1)) * 1000 - offset
    elif at is not None and l.strip().startswith("uint32"):
        if l.split()[1] == "1":
            calls.append(at)
        at = None
for l in lines:
    who, sent, key = l.split()
    s = float(sent)
    call = next((c for c in calls if c >= s), None)
    print("profile", who, sent, "-" if call is None else "%.3f" % call, key)
PY
  # Only the profile's own lines: the samples above stay the unwatched ones.
  head -n "$mark" "$OUT" >"$OUT.tmp" && mv "$OUT.tmp" "$OUT"
}

bare
clickbare
program tastra3
program tastra
clickbare
bare
if [ "${PROFILE:-0}" -ne 0 ]; then
  CLICKS=$PROFILE
  for who in bare clickbare tastra3 tastra; do profile "$who"; done
  cat "$E2E_TMP/profile.txt" >>"$OUT"
fi
e2e_finish
