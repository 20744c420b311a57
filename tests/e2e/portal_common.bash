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

# start_bus: a session bus of its own, without the machine's services to start on demand, so
# that no real portal answers in the fake's place.
start_bus() {
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
  cat >"$E2E_TMP/bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:path=$E2E_TMP/bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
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
