# Shared by the Wayland end-to-end tests: a headless sway (run by an unprivileged user, as sway
# refuses root), a pointer device for its cursor commands, foot terminals to type into, the
# program started from a copy in a scratch directory, and the pads found in screenshots.
# Sourced by tests/e2e/wayland_*.sh with the build directory as $1.

set -u

E2E_BUILD=${1:-}
E2E_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_TMP=$(mktemp -d /tmp/tastra-wl.XXXXXX)
E2E_PIDS=()
TWIPS=15  # twips per pixel at output scale 1
# The frame the pads draw around their client area, in pixels.
FRAME=3
CAPTION=21
# shellcheck source=../../scripts/lib.sh
. "$E2E_SRC/scripts/lib.sh"

# shellcheck source=checks.bash
. "$E2E_SRC/tests/e2e/checks.bash"
e2e_more_logs() {
  [ -s "$E2E_TMP/sway.log" ] && echo "--- sway.log" && tail -n 20 "$E2E_TMP/sway.log"
  true
}

# as_user COMMAND...: runs in the session as its user, with nothing of the caller's
# environment but the path and the sanitizers' options. spawn_user runs it in the background
# as the process whose id $! is.
user_env() {
  USER_ENV=(PATH="$PATH" HOME="$E2E_TMP" LANG=C.UTF-8 XDG_RUNTIME_DIR="$E2E_TMP/run")
  [ -n "${WL_DISPLAY:-}" ] && USER_ENV+=(WAYLAND_DISPLAY="$WL_DISPLAY")
  [ -n "${SWAYSOCK:-}" ] && USER_ENV+=(SWAYSOCK="$SWAYSOCK")
  [ -n "${ASAN_OPTIONS:-}" ] && USER_ENV+=(ASAN_OPTIONS="$ASAN_OPTIONS")
  [ -n "${UBSAN_OPTIONS:-}" ] && USER_ENV+=(UBSAN_OPTIONS="$UBSAN_OPTIONS")
  true
}
as_user() {
  user_env
  "${RUN_AS[@]}" env -i "${USER_ENV[@]}" "$@"
}
spawn_user() {
  user_env
  "${RUN_AS[@]}" env -i "${USER_ENV[@]}" "$@" &
}

start_sway() {
  local t
  for t in sway swaymsg foot grim jq; do
    command -v "$t" >/dev/null || skip "$t is not installed"
  done
  # Without the Wayland development packages the executables are built for X11 alone.
  [ -x "$E2E_BUILD/wl_pointer_device" ] || skip "the build has no Wayland backend"
  e2e_user
  as_user mkdir -m 700 "$E2E_TMP/run"
  cat >"$E2E_TMP/sway.config" <<'EOF'
xwayland disable
output HEADLESS-1 resolution 1280x800 position 0 0 scale 1
default_border none
focus_follows_mouse no
mouse_warping none
EOF
  printf '%s\n' "${SWAY_CONFIG_EXTRA:-}" >>"$E2E_TMP/sway.config"
  spawn_user WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$E2E_TMP/sway.config" >"$E2E_TMP/sway.log" 2>&1
  SWAY_PID=$!
  E2E_PIDS+=($SWAY_PID)
  wait_for 10 sh -c "ls '$E2E_TMP/run' | grep -q '^wayland-[0-9]*$'" || {
    fail "sway did not start: $(tail -n 5 "$E2E_TMP/sway.log")"
    e2e_finish
  }
  WL_DISPLAY=$(ls "$E2E_TMP/run" | grep '^wayland-[0-9]*$' | head -n1)
  wait_for 10 sh -c "ls '$E2E_TMP/run'/sway-ipc.*.sock" || {
    fail "sway opened no IPC socket"
    e2e_finish
  }
  SWAYSOCK=$(ls "$E2E_TMP/run"/sway-ipc.*.sock | head -n1)
  # The headless output has no pointer: a virtual one gives the seat a cursor.
  spawn_user "$E2E_BUILD/wl_pointer_device" >"$E2E_TMP/pointer.log" 2>&1
  E2E_PIDS+=($!)
  wait_for 5 grep -q ready "$E2E_TMP/pointer.log" || {
    fail "no pointer device: $(cat "$E2E_TMP/pointer.log")"
    e2e_finish
  }
}

sway_cmd() { as_user swaymsg -q "$@"; }
tree() { as_user swaymsg -t get_tree; }
focused_app() { tree | jq -r '.. | objects | select(.focused? == true) | .app_id // .name'; }
focus_is() { [ "$(focused_app)" = "$1" ]; }
has_app() { tree | jq -e --arg a "$1" '[.. | objects | select(.app_id? == $a)] | length > 0' >/dev/null; }

# start_terminal NAME: a terminal that writes what it is typed to $E2E_TMP/NAME.txt, focused.
start_terminal() {
  local name=$1
  as_user sh -c ": >'$E2E_TMP/$name.txt'"
  spawn_user foot --app-id="$name" sh -c "stty -icanon -echo; exec cat >> '$E2E_TMP/$name.txt'" \
    >"$E2E_TMP/foot-$name.log" 2>&1
  E2E_PIDS+=($!)
  wait_for 10 has_app "$name" || {
    fail "foot did not start: $(cat "$E2E_TMP/foot-$name.log")"
    e2e_finish
  }
  sway_cmd "[app_id=\"$name\"] focus"
  wait_for 5 focus_is "$name"
}


# start_app APP [settings lines...]: runs a copy of the program from its own directory; its
# output goes to $E2E_TMP/APP.out, an earlier start's to a numbered name beside it.
start_app() {
  local app=$1
  shift
  [ -x "$E2E_BUILD/$app" ] || missing "$E2E_BUILD/$app was not built"
  APP_DIR=$E2E_TMP/$app
  as_user mkdir -p "$APP_DIR"
  as_user cp "$E2E_BUILD/$app" "$APP_DIR/"
  if [ $# -gt 0 ]; then printf '%s\r\n' "$@" | as_user sh -c "cat >'$APP_DIR/settings.ini'"; fi
  start_copy "$app" "$E2E_TMP/$app.out"
  APP_PID=$COPY_PID
  # A sanitizer build on a busy machine can take seconds to show its first surface.
  wait_for 20 find_strip || {
    fail "$app showed no number strip ($(kill -0 $APP_PID 2>/dev/null && echo running ||
      echo ended)); its output:"
    sed 's/^/  | /' "$E2E_TMP/$app.out"
    e2e_finish
  }
}

# start_copy APP OUTPUT: one more start of the copy in APP_DIR; its process id to COPY_PID.
# APP_ENV, if set, is one more NAME=VALUE for the program alone.
start_copy() {
  user_env
  fresh_output "$2"
  pushd "$APP_DIR" >/dev/null || return 1
  "${RUN_AS[@]}" env -i "${USER_ENV[@]}" ${APP_ENV:+"$APP_ENV"} "./$1" >"$2" 2>&1 </dev/null &
  COPY_PID=$!
  E2E_PIDS+=($COPY_PID)
  popd >/dev/null
}


# ------------------------------------------------------------------ what the screen shows

# shot NAME: a screenshot of the output, $E2E_TMP/NAME.ppm.
shot() {
  as_user grim -t ppm "$E2E_TMP/$1.ppm"
  SHOT=$E2E_TMP/$1.ppm
}
probe() { "$E2E_BUILD/ppm_probe" "$SHOT" "$@"; }
# same_area A B LEFT TOP RIGHT BOTTOM: the two screenshots are alike there, pixel for pixel.
same_area() {
  local crop=$(($5 - $3))x$(($6 - $4))+$3+$4
  [ "$(convert "$1" -crop "$crop" rgb:- | md5sum)" = "$(convert "$2" -crop "$crop" rgb:- | md5sum)" ]
}
no_caption_bar() { ! probe box $CAPTION_BAR >/dev/null; }

# The colours the frames are drawn in.
CAPTION_BAR=0A246A
FRAME_FACE=D4D0C8

# find_strip: the strip's client origin "x y" to STRIP and its outer rectangle ("left top
# right bottom") to STRIP_OUTER. Its caption bar lies above the output: the frame shows along
# its lower edge, below one row of keys (615 twips high) and the frame's 3 pixels.
find_strip() {
  local face
  shot strip || return 1
  face=$(probe box $FRAME_FACE 0 0 1280 120) || return 1
  set -- $face
  # The last row of the face is the outer rectangle's last but one.
  local bottom=$(($2 + $4 + 1)) client=$((615 / TWIPS))
  STRIP="$(($1 + FRAME)) $((bottom - FRAME - client))"
  STRIP_OUTER="$1 $((bottom - FRAME - client - CAPTION)) $(($1 + $3)) $bottom"
}

# find_pad: the client origin "x y" of the pad whose caption bar shows to PAD, its outer
# rectangle to PAD_OUTER; the frame's face shows along its sides.
find_pad() {
  local bar face
  shot pad || return 1
  bar=$(probe box $CAPTION_BAR) || return 1
  set -- $bar
  face=$(probe box $FRAME_FACE $(($1 - FRAME)) $2 $(($3 + 2 * FRAME)) 2000) || return 1
  set -- $bar $face
  PAD="$1 $(($2 - FRAME + CAPTION))"
  PAD_OUTER="$(($1 - FRAME)) $(($2 - FRAME)) $(($1 + $3 + FRAME)) $(($6 + $8 + 1))"
}

# click X Y and press X Y SECONDS: the seat's cursor there, button 1. A press leaves in
# PRESS_SHORTEST and PRESS_LONGEST the bounds of how long the button was down: each swaymsg
# can take a while on a busy machine.
click() {
  sway_cmd seat seat0 cursor set "$1" "$2"
  sway_cmd seat seat0 cursor press button1
  sway_cmd seat seat0 cursor release button1
}
press() {
  sway_cmd seat seat0 cursor set "$1" "$2"
  local t0=$EPOCHREALTIME t1 t2
  sway_cmd seat seat0 cursor press button1
  t1=$EPOCHREALTIME
  sleep "$3"
  t2=$EPOCHREALTIME
  sway_cmd seat seat0 cursor release button1
  PRESS_SHORTEST=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.3f", b - a }')
  PRESS_LONGEST=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
}

# at ORIGIN LEFT TOP WIDTH HEIGHT: the pixel in the middle of a control's rectangle in twips.
at() { centre_of $1 "$2" "$3" "$4" "$5"; }

# rest_key ORIGIN LEFT TOP WIDTH HEIGHT DX: the cursor to the middle of a control, DX pixels
# right of it, and no click (dwell_type in checks.bash).
rest_key() {
  local x y
  read -r x y < <(at "$1" "$2" "$3" "$4" "$5")
  sway_cmd seat seat0 cursor set $((x + $6)) "$y"
}
# switch_press ORIGIN L|R: a click 2 pixels right and 20 down into the client area, which the
# collapsed strip shows below the output's edge (switch_presses).
switch_press() {
  set -- $1 "$2"
  sway_cmd seat seat0 cursor set $(($1 + 2)) $(($2 + 20))
  local b=button1
  [ "$3" = R ] && b=button3
  sway_cmd seat seat0 cursor press $b
  sway_cmd seat seat0 cursor release $b
}

# click_key ORIGIN LEFT TOP WIDTH HEIGHT: what tap (checks.bash) clicks with.
click_key() { click $(at "$@"); }

# The strip's second number key ("1"), as designed.
STRIP_KEY_1="1335 0 615 615"
