# shellcheck shell=bash disable=SC2034  # LIB_ERROR is read by the caller
# The set-up the top-level scripts and the display tests share; sourced, not run.
#
#   ensure_packages PACKAGE...   installs the missing Debian packages (as root, with apt-get);
#                                otherwise prints the install line and returns 1
#   wait_for SECONDS COMMAND...  polls every 0.1 s until COMMAND succeeds; 1 on time-out
#   start_xvfb DIR PIDS [SCREEN [XVFB-ARGS...]]
#                                Xvfb on a free display number, logging to DIR/xvfb.log;
#                                exports DISPLAY, appends its pid to the array named PIDS
#   start_wm DIR PIDS            openbox with DIR as its HOME, logging to DIR/openbox.log
#   start_private_display DIR PIDS [SCREEN]   both
#
# The starters append the pid before waiting, so the caller's clean-up reaches a server that
# never answered; on failure they return 1 with the reason in LIB_ERROR. With LIB_DETACH=1
# the servers run in a session of their own, out of reach of the terminal's Ctrl-C, which then
# reaches only the caller and its clean-up.

ensure_packages() {
  local missing=() p
  # One query for all: dpkg-query prints a line for each package it knows.
  local installed
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null |
    awk '$NF == "installed" && $(NF - 1) == "ok" {print $1}' || true)
  for p in "$@"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  echo "== installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
}

# Microseconds since the epoch. $SECONDS counts whole seconds from the shell's start, so a
# deadline taken from it can come after as little as a tenth of a second.
_lib_now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

_lib_wait_for() {  # seconds (whole), command...
  local end=$(($(_lib_now_us) + $1 * 1000000))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$(_lib_now_us)" -ge $end ] && return 1
    sleep 0.1
  done
}
# The starters call _lib_wait_for, so a script may define a wait_for of its own.
wait_for() { _lib_wait_for "$@"; }

_lib_spawn() {  # command... (in the background)
  if [ "${LIB_DETACH:-0}" = 1 ]; then
    setsid "$@" &
  else
    "$@" &
  fi
}

start_xvfb() {
  local dir=$1 screen=${3:-1280x800x24}
  local -n _lib_pids=$2
  shift $(($# < 3 ? $# : 3))
  LIB_ERROR=""
  # -noreset: otherwise the server resets when xdpyinfo below, its last client, leaves, and
  # on a busy machine the next client can come in the middle of that and be refused.
  _lib_spawn Xvfb -displayfd 7 -screen 0 "$screen" -nolisten tcp -noreset "$@" 7>"$dir/display" \
    2>"$dir/xvfb.log"
  _lib_pids+=($!)
  if ! _lib_wait_for 10 test -s "$dir/display"; then
    LIB_ERROR="Xvfb did not start: $(tail -n3 "$dir/xvfb.log")"
    return 1
  fi
  DISPLAY=:$(head -n1 "$dir/display")
  export DISPLAY
  if ! _lib_wait_for 10 xdpyinfo; then
    LIB_ERROR="Xvfb on $DISPLAY does not answer"
    return 1
  fi
}

start_wm() {
  local dir=$1
  local -n _lib_wm_pids=$2
  LIB_ERROR=""
  _lib_spawn env HOME="$dir" openbox --sm-disable >"$dir/openbox.log" 2>&1
  _lib_wm_pids+=($!)
  if ! _lib_wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
    LIB_ERROR="openbox did not start: $(tail -n3 "$dir/openbox.log")"
    return 1
  fi
}

start_private_display() {
  start_xvfb "$1" "$2" "${3:-1280x800x24}" && start_wm "$1" "$2"
}
