# Shared by the X11 end-to-end tests: a private Xvfb with openbox, a terminal to type into,
# the program started from a copy in a scratch directory, and clicks in twips.
# Sourced by tests/e2e/x11_*.sh with the build directory as $1.

set -u

E2E_BUILD=${1:-}
E2E_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# wait_for SECONDS COMMAND..., start_private_display
# shellcheck source=scripts/lib.sh
. "$E2E_SRC/scripts/lib.sh"
E2E_TMP=$(mktemp -d /tmp/tastra-e2e.XXXXXX)
E2E_PIDS=()
TWIPS=15  # twips per pixel at the 96 dpi of a plain Xvfb
# The program would choose a Wayland session over the private display.
unset WAYLAND_DISPLAY

# shellcheck source=checks.bash
. "$E2E_SRC/tests/e2e/checks.bash"

need_tools() {
  local t
  for t in Xvfb openbox xdotool xterm xprop xwininfo xdpyinfo; do
    command -v "$t" >/dev/null || skip "$t is not installed"
  done
}

# start_display [WM]: the private display with openbox, or with xfwm4 (without its
# compositor, its settings daemon on a session bus of its own, which the clean-up ends; what
# the bus starts ends with it).
start_display() {
  need_tools
  local wm=${1:-openbox}
  if [ "$wm" = openbox ]; then
    start_private_display "$E2E_TMP" E2E_PIDS || skip "$LIB_ERROR"
    return
  fi
  command -v "$wm" >/dev/null || skip "$wm is not installed"
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
  mkdir -p "$E2E_TMP/$wm"
  start_xvfb "$E2E_TMP/$wm" E2E_PIDS || skip "$LIB_ERROR"
  local bus=$E2E_TMP/$wm/bus
  HOME=$E2E_TMP dbus-daemon --session --address="unix:path=$bus" --nofork --nopidfile \
    >"$E2E_TMP/$wm-bus.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 test -S "$bus" || skip "the session bus did not start: $(cat "$E2E_TMP/$wm-bus.log")"
  # No accessibility bus: its launcher would outlive the session bus.
  HOME=$E2E_TMP DBUS_SESSION_BUS_ADDRESS=unix:path=$bus NO_AT_BRIDGE=1 \
    "$wm" --compositor=off >"$E2E_TMP/$wm.log" 2>&1 &
  E2E_PIDS+=($!)
  # It names its supported hints a moment after it claims the screen.
  wait_for 10 sh -c 'xprop -root _NET_SUPPORTED | grep -q _NET_SHOWING_DESKTOP' ||
    skip "$wm did not start: $(tail -n3 "$E2E_TMP/$wm.log")"
}

# start_terminal NAME X Y: a terminal that writes what it is typed to $E2E_TMP/NAME.txt;
# its window id goes to TERM_ID.
start_terminal() {
  local name=$1 x=$2 y=$3
  : >"$E2E_TMP/$name.txt"
  xterm -name "$name" -geometry "60x8+$x+$y" \
    -e sh -c "stty -icanon -echo; exec cat >> '$E2E_TMP/$name.txt'" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  # A busy machine can take a few seconds; an xterm that never shows is a failure.
  wait_for 20 xdotool search --onlyvisible --classname "$name" || {
    fail "xterm $name did not show"
    e2e_finish
  }
  local id
  id=$(xdotool search --onlyvisible --classname "$name" | head -n1)
  xdotool windowactivate --sync "$id" 2>/dev/null
  wait_for 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $id ]"
  TERM_ID=$id
}


# start_key_logger: every key transition on the display, injected ones included, to KEYLOG.
start_key_logger() {
  [ -x "$E2E_BUILD/xi2_logger" ] || missing "xi2_logger was not built (libxi-dev missing)"
  KEYLOG=$E2E_TMP/keys.log
  "$E2E_BUILD/xi2_logger" >"$KEYLOG" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 grep -q ready "$KEYLOG" || {
    fail "the XInput2 logger did not start: $(cat "$KEYLOG")"
    e2e_finish
  }
}
# keys_down_since LINE: keycodes whose last transition after that line of KEYLOG was a press.
keys_down_since() {
  awk -v from="$1" 'NR > from && NF == 2 { d[$2] = ($1 == "press") }
    END { for (k in d) if (d[k]) printf "%s ", k }' "$KEYLOG"
}

# start_app APP [settings lines...]: runs a copy of the program from its own directory; its
# output goes to $E2E_TMP/APP.out, an earlier start's to a numbered name beside it.
start_app() {
  local app=$1
  shift
  [ -x "$E2E_BUILD/$app" ] || missing "$E2E_BUILD/$app was not built"
  APP_DIR=$E2E_TMP/$app
  mkdir -p "$APP_DIR"
  # A copy that just ended may leave its key guardian running from the file a moment longer.
  cp --remove-destination "$E2E_BUILD/$app" "$APP_DIR/"
  if [ $# -gt 0 ]; then printf '%s\r\n' "$@" >"$APP_DIR/settings.ini"; fi
  fresh_output "$E2E_TMP/$app.out"
  (cd "$APP_DIR" && exec "./$app") >"$E2E_TMP/$app.out" 2>&1 </dev/null &
  APP_PID=$!
  E2E_PIDS+=($APP_PID)
  # A sanitizer build on a busy machine can take seconds to map its first window.
  wait_for 20 xdotool search --onlyvisible --classname frmTastra || {
    fail "$app showed no number strip ($(kill -0 $APP_PID 2>/dev/null && echo running ||
      echo ended)); its output:"
    sed 's/^/  | /' "$E2E_TMP/$app.out"
    xdotool search --classname frmTastra | sed 's/^/  frmTastra window (not visible): /'
    e2e_finish
  }
}

window_of() { xdotool search --classname "$1" | head -n1; }
visible_window_of() { xdotool search --onlyvisible --classname "$1" | head -n1; }

# origin FORM: the screen position of the form's client area.
origin() { x_origin "$1"; }

# click_twips FORM LEFT TOP WIDTH HEIGHT: a click in the middle of a control's rectangle.
click_twips() {
  local o
  o=$(origin "$1") || return 1
  xdotool mousemove $(centre_of $o "$2" "$3" "$4" "$5") click 1
}

# press_twips FORM LEFT TOP WIDTH HEIGHT SECONDS: a press held for a while.
press_twips() {
  local o
  o=$(origin "$1") || return 1
  xdotool mousemove $(centre_of $o "$2" "$3" "$4" "$5") mousedown 1 sleep "$6" mouseup 1
}

# rest_key FORM LEFT TOP WIDTH HEIGHT DX: the pointer to the middle of a control, DX pixels
# right of it, and no click (dwell_type in checks.bash).
rest_key() {
  local o x y
  o=$(origin "$1") || return 1
  read -r x y < <(centre_of $o "$2" "$3" "$4" "$5")
  xdotool mousemove $((x + $6)) "$y"
}
# switch_press FORM L|R: a click 2 pixels right and 20 down into the form's client area
# (switch_presses).
switch_press() {
  local x y
  read -r x y < <(origin "$1") || return 1
  xdotool mousemove $((x + 2)) $((y + 20)) click "$([ "$2" = R ] && echo 3 || echo 1)"
}

# click_key FORM LEFT TOP WIDTH HEIGHT: what tap (checks.bash) clicks with.
click_key() { click_twips "$@"; }

expand_strip() {
  click_twips frmTastra $STRIP_MIN
  wait_for 5 xdotool search --onlyvisible --classname "$1"
}

opacity_of() {
  local id
  id=$(window_of "$1")
  xprop -id "$id" _NET_WM_WINDOW_OPACITY | awk '{print int($NF / 16843009)}'
}

focus_is() { [ "$(xdotool getwindowfocus)" = "$1" ]; }

