# Shared by the desktop portal's end-to-end tests: a private session bus that starts nothing
# by itself, and the fake portal on it (tests/tools/fake_portal.py). Sourced by
# tests/e2e/portal_*.sh with the build directory as $1.

set -u

E2E_BUILD=${1:-}
E2E_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_TMP=$(mktemp -d /tmp/tastra-portal.XXXXXX)
E2E_PIDS=()
# shellcheck source=../../scripts/lib.sh
. "$E2E_SRC/scripts/lib.sh"
# shellcheck source=checks.bash
. "$E2E_SRC/tests/e2e/checks.bash"

# Python's own, where python3-dbus is installed, whatever python3 comes first on the path.
PYTHON=/usr/bin/python3

# start_bus [SERVICEDIR]: a session bus of its own, without the machine's services to start on
# demand, so that no real portal answers in the fake's place; it starts those of SERVICEDIR.
start_bus() {
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
  bus_config "$E2E_TMP/bus.conf" session "$E2E_TMP/bus" "${1:-}"
  dbus-daemon --config-file="$E2E_TMP/bus.conf" --nofork --nopidfile \
    >"$E2E_TMP/bus.log" 2>&1 &
  E2E_PIDS+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/bus"
  wait_for 10 test -S "$E2E_TMP/bus" || {
    fail "the session bus did not start: $(cat "$E2E_TMP/bus.log")"
    e2e_finish
  }
}

# start_fake_portal [VAR=VALUE...]: the fake portal with that environment, logging to
# $E2E_TMP/portal.log; the previous one, if any, is ended first.
start_fake_portal() {
  stop_fake_portal
  : >"$E2E_TMP/portal.log"
  # Emptied here, not by the redirection below: that one may come after the wait's first look.
  : >"$E2E_TMP/portal.ready"
  env "$@" FAKE_PORTAL_LOG="$E2E_TMP/portal.log" "$PYTHON" "$E2E_SRC/tests/tools/fake_portal.py" \
    >"$E2E_TMP/portal.ready" 2>>"$E2E_TMP/fake_portal.err" &
  PORTAL_PID=$!
  E2E_PIDS+=($PORTAL_PID)
  wait_for 10 grep -q ready "$E2E_TMP/portal.ready" || {
    fail "the fake portal did not start: $(cat "$E2E_TMP/fake_portal.err")"
    e2e_finish
  }
}
stop_fake_portal() {
  [ -n "${PORTAL_PID:-}" ] || return 0
  kill "$PORTAL_PID" 2>/dev/null
  wait "$PORTAL_PID" 2>/dev/null
  PORTAL_PID=
}

# What the portal was told, without the set-up calls: its key lines and Close.
portal_keys() { grep -E '^(key|keysym|Close)' "$E2E_TMP/portal.log" | tr '\n' ',' | sed 's/,$//'; }

# The desktop session, for the tests on a real compositor: everything in it runs as an
# unprivileged user (compositors refuse or misbehave as root), with nothing of the caller's
# environment but what session_env lists.
session_user() {
  e2e_user
  as_user mkdir -m 700 "$E2E_TMP/run" "$E2E_TMP/home"
}
session_env() {
  SESSION_ENV=(PATH="$PATH" HOME="$E2E_TMP/home" LANG=C.UTF-8 XDG_RUNTIME_DIR="$E2E_TMP/run"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/run/bus" XDG_SESSION_TYPE=wayland
    WAYLAND_DISPLAY=wl-test "$@")
  [ -n "${XWAYLAND_DISPLAY:-}" ] && SESSION_ENV+=(DISPLAY="$XWAYLAND_DISPLAY" XAUTHORITY="$XWAYLAND_AUTH")
  [ -n "${ASAN_OPTIONS:-}" ] && SESSION_ENV+=(ASAN_OPTIONS="$ASAN_OPTIONS")
  [ -n "${UBSAN_OPTIONS:-}" ] && SESSION_ENV+=(UBSAN_OPTIONS="$UBSAN_OPTIONS")
  true
}
as_user() {
  session_env "${DESKTOP_ENV[@]}"
  "${RUN_AS[@]}" env -i "${SESSION_ENV[@]}" "$@"
}
spawn_user() {
  session_env "${DESKTOP_ENV[@]}"
  "${RUN_AS[@]}" env -i "${SESSION_ENV[@]}" "$@" &
}

# start_session_bus: the user's session bus, which starts the machine's portals on demand
# with the desktop's environment (the bus hands its own to what it starts).
start_session_bus() {
  spawn_user dbus-daemon --session --address="unix:path=$E2E_TMP/run/bus" --nofork --nopidfile \
    >"$E2E_TMP/bus.log" 2>&1
  E2E_PIDS+=($!)
  wait_for 10 test -S "$E2E_TMP/run/bus" || {
    fail "the session bus did not start: $(cat "$E2E_TMP/bus.log")"
    e2e_finish
  }
}

# start_mutter: a headless mutter with XWayland, its display in $XWAYLAND_DISPLAY.
start_mutter() {
  local t
  for t in mutter Xwayland foot; do
    command -v "$t" >/dev/null || skip "$t is not installed"
  done
  DESKTOP_ENV=(XDG_CURRENT_DESKTOP=GNOME)
  start_session_bus
  spawn_user mutter --headless --wayland --virtual-monitor 1280x800 --wayland-display wl-test \
    -- sh -c "echo \"\$DISPLAY \$XAUTHORITY\" > '$E2E_TMP/display'; exec sleep 100000" \
    >"$E2E_TMP/mutter.log" 2>&1
  E2E_PIDS+=($!)
  wait_for 20 test -s "$E2E_TMP/display" || {
    fail "mutter did not start: $(tail -n 5 "$E2E_TMP/mutter.log")"
    e2e_finish
  }
  read -r XWAYLAND_DISPLAY XWAYLAND_AUTH <"$E2E_TMP/display"
  # The test's own X tools look at XWayland's windows.
  export DISPLAY=$XWAYLAND_DISPLAY XAUTHORITY=$XWAYLAND_AUTH
}

# start_gnome_shell [SOURCES]: a headless GNOME Shell (its top bar, its window switcher, the
# session's layouts: the input sources of GNOME's settings, e.g. "[('xkb','de'),('xkb','ru')]")
# with XWayland, its display in $XWAYLAND_DISPLAY, on a private empty system bus, with the hot
# corner off: the test's hands come in from the top-left corner.
start_gnome_shell() {
  local t p
  for t in gnome-shell Xwayland foot gsettings; do
    command -v "$t" >/dev/null || skip "$t is not installed"
  done
  bus_config "$E2E_TMP/system.conf" system "$E2E_TMP/run/system_bus"
  DESKTOP_ENV=(XDG_CURRENT_DESKTOP=GNOME DBUS_SYSTEM_BUS_ADDRESS="unix:path=$E2E_TMP/run/system_bus")
  spawn_user dbus-daemon --config-file="$E2E_TMP/system.conf" --nofork --nopidfile \
    >"$E2E_TMP/system.log" 2>&1
  E2E_PIDS+=($!)
  start_session_bus
  wait_for 10 test -S "$E2E_TMP/run/system_bus" || {
    fail "the system bus did not start: $(cat "$E2E_TMP/system.log")"
    e2e_finish
  }
  as_user gsettings set org.gnome.desktop.interface enable-hot-corners false
  [ -z "${1:-}" ] || as_user gsettings set org.gnome.desktop.input-sources sources "$1"
  spawn_user gnome-shell --headless --wayland --virtual-monitor 1280x800 --wayland-display wl-test \
    >"$E2E_TMP/shell.log" 2>&1
  E2E_PIDS+=($!)
  # Its XWayland, started at once: the one with this session's runtime folder.
  XWAYLAND_DISPLAY=
  for _ in $(seq 100); do
    for p in /proc/[0-9]*; do
      [ "$(cat "$p/comm" 2>/dev/null)" = Xwayland ] || continue
      { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$E2E_TMP/run" ||
        continue
      read -r XWAYLAND_DISPLAY XWAYLAND_AUTH < <(tr '\0' '\n' <"$p/cmdline" |
        awk '/^:/ {d = $0} prev == "-auth" {a = $0} {prev = $0} END {print d, a}')
    done
    [ -n "$XWAYLAND_DISPLAY" ] && break
    sleep 0.2
  done
  [ -n "$XWAYLAND_DISPLAY" ] || {
    fail "gnome-shell started no XWayland: $(tail -n 5 "$E2E_TMP/shell.log")"
    e2e_finish
  }
  export DISPLAY=$XWAYLAND_DISPLAY XAUTHORITY=$XWAYLAND_AUTH
  wait_for 20 xdpyinfo >/dev/null 2>&1 || fail "gnome-shell's XWayland does not answer"
}

# x_at FORM LEFT TOP WIDTH HEIGHT: the screen pixel in the middle of a control of an X window
# (the pads under XWayland); x_click_key clicks it with the test's hands.
x_at() {
  local o
  o=$(x_origin "$1") || return 1
  centre_of $o "$2" "$3" "$4" "$5"
}
x_click_key() {
  local p
  p=$(x_at "$@") || {
    fail "no window $1 to click"
    return 1
  }
  hands click $p
}

# start_file_manager LOG: a file manager of the tests' own on the session's bus
# (tests/tools/fake_desktop.py), logging what it is asked to show.
start_file_manager() {
  : >"$1"
  chmod 666 "$1"
  spawn_user "$PYTHON" "$E2E_SRC/tests/tools/fake_desktop.py" "$1" files >"$1.ready" 2>&1
  E2E_PIDS+=($!)
  wait_for 10 grep -q ready "$1.ready" || fail "the fake file manager did not start"
}

# start_foot NAME [OPTION...]: a native Wayland terminal that writes what it is typed to
# $E2E_TMP/NAME.txt, given the focus by the compositor as a new window.
start_foot() {
  local name=$1
  shift
  spawn_user foot --app-id="$name" "$@" sh -c \
    "stty -icanon -echo; : > '$E2E_TMP/$name.txt'; exec cat >> '$E2E_TMP/$name.txt'" \
    >"$E2E_TMP/foot-$name.log" 2>&1
  E2E_PIDS+=($!)
  wait_for 15 test -e "$E2E_TMP/$name.txt" || {
    fail "foot did not start: $(cat "$E2E_TMP/foot-$name.log")"
    e2e_finish
  }
}

# start_hands [COMMAND...]: the test's keyboard and mouse, by default through mutter's own
# remote-desktop interface (tests/tools/mutter_input.py); hands COMMAND sends it one command
# and waits for its answer.
start_hands() {
  [ $# -gt 0 ] || set -- "$PYTHON" "$E2E_SRC/tests/tools/mutter_input.py"
  mkfifo "$E2E_TMP/hands.in"
  chmod 666 "$E2E_TMP/hands.in"
  : >"$E2E_TMP/hands.answers"
  chmod 666 "$E2E_TMP/hands.answers"
  # Open both ways first: opening one end alone waits for the other.
  exec {HANDS}<>"$E2E_TMP/hands.in"
  # Its own redirection: a command sent to the background reads nothing otherwise.
  session_env "${DESKTOP_ENV[@]}"
  "${RUN_AS[@]}" env -i "${SESSION_ENV[@]}" "$@" \
    <"$E2E_TMP/hands.in" >>"$E2E_TMP/hands.answers" 2>"$E2E_TMP/hands.err" &
  E2E_PIDS+=($!)
  HANDS_SEEN=0
}
hands() {
  echo "$*" >&"$HANDS"
  local want=$((HANDS_SEEN + 1))
  wait_for "${HANDS_WAIT:-90}" sh -c "[ \$(wc -l < '$E2E_TMP/hands.answers') -ge $want ]" || {
    fail "no answer to \"$*\": $(cat "$E2E_TMP/hands.err")"
    return 1
  }
  HANDS_SEEN=$want
  HANDS_ANSWER=$(sed -n "${want}p" "$E2E_TMP/hands.answers")
}

# launch_app APP [settings lines...]: a copy of the program in a folder of its own, run in the
# session; its output in $E2E_TMP/APP.out.
launch_app() {
  local app=$1
  shift
  [ -x "$E2E_BUILD/$app" ] || missing "$E2E_BUILD/$app was not built"
  APP_DIR=$E2E_TMP/$app
  rm -rf "$APP_DIR"
  as_user mkdir -p "$APP_DIR"
  as_user cp "$E2E_BUILD/$app" "$APP_DIR/"
  if [ $# -gt 0 ]; then printf '%s\r\n' "$@" | as_user tee "$APP_DIR/settings.ini" >/dev/null; fi
  session_env "${DESKTOP_ENV[@]}"
  fresh_output "$E2E_TMP/$app.out"
  (cd "$APP_DIR" && exec "${RUN_AS[@]}" env -i "${SESSION_ENV[@]}" "./$app") \
    >"$E2E_TMP/$app.out" 2>&1 </dev/null &
  APP_PID=$!
  E2E_PIDS+=($APP_PID)
}

# own_key: what a key of the test's own keyboard types into the terminal "term", to OWN: x, or
# X while a Shift is down. (Not in a subshell: the hands count their answers.)
own_key() {
  : >"$E2E_TMP/term.txt"
  hands key 0x78
  wait_for 10 sh -c "[ -s '$E2E_TMP/term.txt' ]"
  OWN=$(typed term)
}
# typed_q: what a tap on Q of tastra3's Key Pad types into the terminal "term", to TYPED.
typed_q() {
  : >"$E2E_TMP/term.txt"
  tap FrmkeyPad tastra3/FrmkeyPad Q
  wait_for 10 sh -c "[ -s '$E2E_TMP/term.txt' ]"
  TYPED=$(typed term)
}
# portal_part_killed PROCESS N: the running tastra3's portal (xdg-desktop-portal) or its backend
# (xdg-desktop-portal-gnome) killed, the backend under a latched Shift: the loss said once (N
# times in all), the new session's dialog answered (it may show behind the window in front),
# no Shift left down, and the Key Pad types through the new session.
portal_part_killed() {
  local gone=$1 renewals=$2
  if [ "$gone" = xdg-desktop-portal-gnome ]; then
    tap FrmkeyPad tastra3/FrmkeyPad Shift
    own_key
    check "the latched Shift is down in the compositor" test "$OWN" = X
  fi
  kill $(session_process "$gone")
  hands dialog allow raise
  check "$gone killed: the portal's dialog answered again ($HANDS_ANSWER)" \
    test "$HANDS_ANSWER" = "dialog done"
  wait_for 20 sh -c "[ \$(grep -c 'through the desktop portal again' '$E2E_TMP/tastra3.out') = $renewals ]"
  check "$gone killed: the loss said once" \
    test "$(grep -c 'went away; asking the desktop portal for a new session' "$E2E_TMP/tastra3.out")" = "$renewals"
  own_key
  check "...no Shift left down (the test's key types \"$OWN\")" test "$OWN" = x
  typed_q
  check "...and the pad types through the new session (got \"$TYPED\")" test "$TYPED" = q
}

# second_copy_ends APP: a second copy of the running APP ends within 10 s, saying the first
# runs.
# tell_copy APP ARG: a second start with that argument (--hide, --toggle), as a key binding of
# the desktop would start it; a check that it ends with status 0.
tell_copy() {
  local out=$E2E_TMP/$1.told.out status=0
  fresh_output "$out"
  (cd "$APP_DIR" && exec "${RUN_AS[@]}" env -i "${SESSION_ENV[@]}" "./$1" "$2") >"$out" 2>&1 \
    </dev/null || status=$?
  check "$1: $2 ends with status 0 ($status: $(cat "$out"))" [ "$status" -eq 0 ]
}

second_copy_ends() {
  local app=$1 second=$E2E_TMP/$1.second.out
  fresh_output "$second"
  (cd "$APP_DIR" && exec "${RUN_AS[@]}" env -i "${SESSION_ENV[@]}" "./$app") \
    >"$second" 2>&1 </dev/null &
  E2E_PIDS+=($!)
  wait_for 10 sh -c "! kill -0 $!" || fail "$app: a second copy still runs after 10 s"
  check "$app: a second copy says the first runs" grep -q "already running" "$second"
}

# start_kwin: a headless KWin on a virtual output, its permission checks off for the test's
# fake input and screenshots, with the layouts of $KDE_LAYOUTS (us,de) if set. A plain copy of it: the file capability it is installed with
# cannot be granted here.
start_kwin() {
  local t
  for t in kwin_wayland; do
    command -v "$t" >/dev/null || skip "$t is not installed"
  done
  DESKTOP_ENV=(XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true QT_QPA_PLATFORM=wayland
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1)
  start_session_bus
  # The keyboard's layouts, as KDE's settings keep them.
  if [ -n "${KDE_LAYOUTS:-}" ]; then
    as_user mkdir -p "$E2E_TMP/home/.config"
    printf '[Layout]\nLayoutList=%s\nUse=true\n' "$KDE_LAYOUTS" |
      as_user tee "$E2E_TMP/home/.config/kxkbrc" >/dev/null
  fi
  cp "$(command -v kwin_wayland)" "$E2E_TMP/kwin_wayland"
  spawn_user "$E2E_TMP/kwin_wayland" --virtual --socket wl-test --width 1280 --height 800 \
    --no-lockscreen --no-global-shortcuts >"$E2E_TMP/kwin.log" 2>&1
  E2E_PIDS+=($!)
  wait_for 20 test -S "$E2E_TMP/run/wl-test" || {
    fail "KWin did not start: $(tail -n 5 "$E2E_TMP/kwin.log")"
    e2e_finish
  }
}

# of_session PID: whether the process runs on the session's bus (whose address the bus hands
# on with its guid).
of_session() {
  { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null |
    grep -qE "^DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_TMP/run/bus(,|\$)"
}
# session_process NAME: the process ids of the program NAME that the session's bus started.
session_process() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(basename "$(readlink "$p/exe" 2>/dev/null)")" = "$1" ] && of_session "${p#/proc/}" &&
      echo "${p#/proc/}"
  done
}

# What the session's bus started by itself (the portals, the accessibility bus) is found by
# the bus address in its environment and ended with the rest.
session_cleanup() {
  local p
  if [ -S "$E2E_TMP/run/bus" ]; then
    for p in /proc/[0-9]*; do
      of_session "${p#/proc/}" && kill "${p#/proc/}" 2>/dev/null
    done
  fi
  e2e_cleanup
}
trap session_cleanup EXIT
