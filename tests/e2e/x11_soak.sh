#!/usr/bin/env bash
# Random clicks, holds, double clicks and strokes on the real pads of both deliverables,
# with the resident memory sampled: no crash, no key left pressed at the end, and no growth
# of the memory after the first third of the run. TASTRA_X11_SOAK_SECONDS sets the length
# of each deliverable's run (the long run, tests/tools/soak-long, gives 120).
source "$(dirname "$0")/x11_common.bash"

seconds=${TASTRA_X11_SOAK_SECONDS:-15}
command -v wmctrl >/dev/null || skip "wmctrl is not installed"
start_display
start_terminal soak 40 300
start_key_logger

# The Key Pad's desktop key has the window manager show the desktop, which hides every
# window but the pads, those of a program started later included, until it is turned off.
leave_desktop() { xprop -root _NET_SHOWING_DESKTOP | grep -q '= 1$' && wmctrl -k off; }

# Ghost mode's one way back: a ghost button raised above alpha 1 (ghost mode on) shows.
ghost_reachable() {
  local id
  id=$(window_of frmGhostButton)
  [ -n "$id" ] || return 0
  [ "$(xprop -id "$id" _NET_WM_WINDOW_OPACITY | awk '{print int($NF / 16843009)}')" -le 1 ] ||
    [ -n "$(visible_window_of frmGhostButton)" ]
}

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null; }

# The pads that show, as "x y width height" of each window; found again every few actions.
PADS=()
find_pads() {
  local c id
  PADS=()
  for c in frmTastra FrmkeyPad frmSymPad frmGhostButton; do
    id=$(visible_window_of $c)
    [ -n "$id" ] || continue
    PADS+=("$c $(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $NF}
      /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
      END {print x, y, w, h}')")
  done
}

# A random point in a random pad, never on the strip's "Exit".
random_point() {
  [ ${#PADS[@]} -gt 0 ] || return 1
  local c x y w h px py
  read -r c x y w h <<<"${PADS[RANDOM % ${#PADS[@]}]}"
  [ "${w:-0}" -gt 0 ] && [ "${h:-0}" -gt 0 ] || return 1
  px=$((RANDOM % w))
  py=$((RANDOM % h))
  if [ "$c" = frmTastra ] && [ $px -ge 20 ] && [ $px -le 55 ] && [ $py -le 45 ]; then
    px=$((px + 40))
  fi
  echo $((x + px)) $((y + py))
}

# soak APP [settings lines...]
soak() {
  local app=$1 clicks=0 holds=0 doubles=0 strokes=0 unreachable=0 end t0 i p
  shift
  local -a samples=()
  start_app "$app" "autohidetime=3" "symmode=False" "$@"
  expand_strip FrmkeyPad || fail "$app: Min did not show the Key Pad"
  t0=$SECONDS
  end=$((SECONDS + seconds))
  local n=0
  while [ $SECONDS -lt $end ] && app_running; do
    if [ $((n++ % 8)) -eq 0 ]; then
      find_pads
      wait_for 1 ghost_reachable || unreachable=$((unreachable + 1))
    fi
    p=$(random_point) || {
      sleep 0.1
      continue
    }
    case $((RANDOM % 10)) in
      0)
        xdotool mousemove $p mousedown 1 sleep "0.$((3 + RANDOM % 7))" mouseup 1
        holds=$((holds + 1))
        ;;
      1)
        xdotool mousemove $p click --repeat 2 --delay 120 1
        doubles=$((doubles + 1))
        ;;
      2)
        for i in 1 2 3 4 5; do xdotool mousemove_relative -- $((RANDOM % 21 - 10)) 3; done
        strokes=$((strokes + 1))
        ;;
      *)
        xdotool mousemove $p click 1
        clicks=$((clicks + 1))
        ;;
    esac
    leave_desktop
    # One sample a second; the first third of the run is the warm-up.
    if [ $((SECONDS - t0)) -ge ${#samples[@]} ]; then samples+=("$(rss_kib)"); fi
  done
  check "$app: still running after ${seconds} s ($clicks clicks, $holds holds, $doubles \
double clicks, $strokes strokes)" app_running
  check "$app: ghost mode never without its ghost button ($unreachable times)" \
    [ "$unreachable" -eq 0 ]
  # Pads that vanish (hidden by the program or the window manager) would leave nothing to do.
  check "$app: the pads stayed there to be touched" [ $((clicks + holds + doubles + strokes)) -ge 15 ]
  local warm=$((${#samples[@]} / 3)) base peak=0 s
  base=${samples[warm]:-0}
  for s in "${samples[@]:warm}"; do [ "${s:-0}" -gt "$peak" ] && peak=$s; done
  echo "$app: resident memory ${samples[0]:-?} KiB at the start, $base KiB after the" \
    "warm-up, at most $peak KiB after it"
  # Allocator and font caches settle in the warm-up; a leak per click would keep growing.
  # Under AddressSanitizer the freed memory sits in its quarantine, so the resident size says
  # nothing there; its leak check at exit does that job.
  if grep -q '^TASTRA_SANITIZE:BOOL=ON' "$E2E_BUILD/CMakeCache.txt" 2>/dev/null; then
    echo "$app: growth not judged in a sanitizer build"
  else
    check "$app: no growth after the warm-up ($base -> $peak KiB)" [ $((peak - base)) -le 1024 ]
  fi
  kill -TERM "$APP_PID"
  check "$app: SIGTERM ends it" wait_for 5 sh -c "! kill -0 $APP_PID"
  xdotool mouseup 1 2>/dev/null
  leave_desktop
  sleep 0.3
  local left
  left=$(keys_down_since 0)
  check "$app: no key left pressed (${left:-none})" [ -z "$left" ]
}

# Idle ghost mode in one of them, the fade in the other.
soak tastra3 "autohidemode=1"
soak tastra
e2e_finish
