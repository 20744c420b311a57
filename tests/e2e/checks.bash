# The checks, clean-up and facts every end-to-end test shares; sourced by x11_common.bash and
# wayland_common.bash once they have set E2E_BUILD, E2E_TMP and E2E_PIDS. A test may define
# e2e_more_logs to show more of what it ran when a check failed.

E2E_FAILS=0
E2E_CHECKS=0

# bus_config FILE TYPE SOCKET [SERVICEDIR]: a bus that lets everyone do everything and starts
# only the services of SERVICEDIR.
bus_config() {
  cat >"$1" <<EOF
<busconfig>
  <type>$2</type>
  <listen>unix:path=$3</listen>
  <auth>EXTERNAL</auth>
  ${4:+<servicedir>$4</servicedir>}
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

# The exit trap: the script's exit status stays as it was unless a report turns up here.
e2e_cleanup() {
  local i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${E2E_PIDS[i]}" 2>/dev/null
  done
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    wait "${E2E_PIDS[i]}" 2>/dev/null
  done
  # A script that ended before e2e_finish (a helper's error, set -u) still reports what the
  # sanitizers found, and fails with it.
  if [ "${E2E_FINISHED:-0}" -eq 0 ] && ! e2e_scan_reports; then
    rm -rf "$E2E_TMP"
    exit 1
  fi
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
trap "exit 143" TERM INT HUP

# A test that cannot run here (a tool not installed, no display) is skipped: CTest takes
# exit 77 for that. Checks that failed before are not hidden behind it. ./test, which
# installs every tool, fails a skip unless it is cannot_run's: what no install can give this
# machine (user namespaces, a tmpfs), in those words.
skip() {
  echo "SKIP: $*"
  [ "$E2E_FAILS" -eq 0 ] || e2e_finish
  exit 77
}
cannot_run() { skip "cannot run on this machine: $*"; }

# A program the build makes is missing: the test fails, it does not pass or skip.
missing() {
  echo "FAIL: $*"
  exit 1
}

fail() {
  echo "FAIL: $*"
  E2E_FAILS=$((E2E_FAILS + 1))
}

# check DESCRIPTION COMMAND...: one assertion.
check() {
  local what=$1
  shift
  E2E_CHECKS=$((E2E_CHECKS + 1))
  if "$@"; then
    echo "ok: $what"
  else
    fail "$what"
  fi
}

# fresh_output FILE: FILE is about to take one more start's output; what an earlier start
# wrote there moves aside to a numbered name (the moved file keeps taking what that program
# still writes), so that no report is lost to the next start.
fresh_output() {
  local n=1
  [ -e "$1" ] || return 0
  while [ -e "${1%.out}.$n.out" ]; do n=$((n + 1)); done
  mv "$1" "${1%.out}.$n.out"
}

# The output of every start, in the scratch folder and below it.
e2e_outputs() { find "$E2E_TMP" -type f -name '*.out' 2>/dev/null | sort; }

# e2e_scan_reports: a failure for each output holding a sanitizer report, shown whole;
# false if there was any.
e2e_scan_reports() {
  local f found=0
  while IFS= read -r f; do
    E2E_CHECKS=$((E2E_CHECKS + 1))
    if grep -qE 'Sanitizer|runtime error:' "$f"; then
      fail "sanitizer report from ${f#"$E2E_TMP"/}:"
      cat "$f"
      found=1
    fi
  done < <(e2e_outputs)
  [ "$found" -eq 0 ]
}

# Ends the program still running, then fails on any sanitizer report any start printed.
e2e_finish() {
  local f
  E2E_FINISHED=1
  if [ -n "${APP_PID:-}" ] && kill -0 "$APP_PID" 2>/dev/null; then
    kill -TERM "$APP_PID"
    wait_for 10 sh -c "! kill -0 $APP_PID"
  fi
  e2e_scan_reports
  if [ "$E2E_FAILS" -ne 0 ]; then
    while IFS= read -r f; do
      [ -s "$f" ] && echo "--- ${f#"$E2E_TMP"/}" && cat "$f"
    done < <(e2e_outputs)
    if declare -F e2e_more_logs >/dev/null; then e2e_more_logs; fi
  fi
  echo "$((E2E_CHECKS - E2E_FAILS)) passed, $E2E_FAILS failed"
  [ "$E2E_FAILS" -eq 0 ]
  exit $?
}

# key_rect PAD CAPTION: Left Top Width Height in twips of a key as the layout tables design it
# (the first button with that caption); PAD is the program and the window, as tastra3/FrmkeyPad.
key_rect() { "$E2E_BUILD/layout_dump" "${1%%/*}" "${1#*/}" "$2"; }

# tap WHERE PAD CAPTION: a click on a key, with time enough not to make a double click;
# the display's helpers say with click_key how a rectangle in twips is clicked on WHERE.
tap() {
  local r
  r=$(key_rect "$2" "$3")
  [ -n "$r" ] || {
    fail "no key \"$3\" in $2"
    return 1
  }
  click_key "$1" $r
  sleep 0.6
}

# dwell_type WHERE PAD TERM WORD: types the word (lower-case letters) by resting the pointer on
# each key in turn (the display's rest_key), a letter that comes again a few pixels off the
# key's middle, each once the terminal TERM shows the one before.
dwell_type() {
  local where=$1 pad=$2 term=$3 word=$4 i c prev="" dx=0 want
  want=$(typed "$term")
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    [ "$c" = "$prev" ] && dx=$((8 - dx))
    rest_key "$where" $(key_rect "$pad" "${c^^}") "$dx"
    want+=$c
    wait_for 5 sh -c "[ \"\$(cat '$E2E_TMP/$term.txt')\" = '$want' ]" || return 1
    prev=$c
  done
}

# switch_presses WHERE LR...: clicks at one place of a pad (the display's switch_press), L
# with the left button and R with the right, a little apart.
switch_presses() {
  local where=$1 i
  for ((i = 0; i < ${#2}; i++)); do
    switch_press "$where" "${2:i:1}"
    sleep 0.05
  done
}
# Two switches from the start: "Min" expands the strip with the Key Pad, then h (the second
# row's seventh key) and i (the first row's ninth).
SCAN_MIN=LL
SCAN_HI=RLRRRRRRL""LRRRRRRRRL

# Voluntary context switches of the program: it going to sleep after it woke. Empty, and
# so no count, for a process that is gone.
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null; }
# CPU time of the program, user and system, in clock ticks (fields 14 and 15 of its stat, after
# the name in parentheses, which may hold blanks).
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$APP_PID/stat" 2>/dev/null) || return 1
  set -- ${stat##*) }
  echo $((${12} + ${13}))
}
# idle_over SECONDS: "WOKE CPU_MS", how often the program woke in that time and how much CPU
# it used, or "gone" if it was not running throughout. A loop that never sleeps makes no
# voluntary switch: only the CPU time shows it.
idle_over() {
  local w0 w1 c0 c1 hz
  hz=$(getconf CLK_TCK)
  w0=$(wakeups) && c0=$(cpu_ticks) && [ -n "$w0" ] || { echo gone; return; }
  sleep "$1"
  w1=$(wakeups) && c1=$(cpu_ticks) && [ -n "$w1" ] || { echo gone; return; }
  echo "$((w1 - w0)) $(((c1 - c0) * 1000 / hz))"
}
# check_idle WHAT SECONDS [MAX_WAKEUPS]: the program stays asleep that long, at most
# MAX_WAKEUPS (1) wake-ups and at most 2 % of a core (a sanitizer build on a loaded machine
# needs some for the wake-ups it has; a busy loop takes all of it).
check_idle() {
  local what=$1 seconds=$2 most=${3:-1} got woke ms limit
  got=$(idle_over "$seconds")
  if [ "$got" = gone ]; then
    check "$what: the program is not running" false
    return
  fi
  read -r woke ms <<<"$got"
  limit=$(awk -v s="$seconds" 'BEGIN { print int(s * 20) }')
  check "$what for $seconds s, the program woke $woke times (at most $most)" [ "$woke" -le "$most" ]
  check "$what for $seconds s, the program used $ms ms of CPU (at most $limit)" [ "$ms" -le "$limit" ]
}

# Every display test runs tastra3; a build without it fails before any tool is looked for.
[ -n "$E2E_BUILD" ] || missing "no build directory given"
[ -x "$E2E_BUILD/tastra3" ] || missing "$E2E_BUILD/tastra3 was not built"
[ -x "$E2E_BUILD/layout_dump" ] || missing "$E2E_BUILD/layout_dump was not built"

# typed NAME: what the terminal NAME was typed, as it wrote it to $E2E_TMP/NAME.txt.
typed() { cat "$E2E_TMP/$1.txt"; }
# count NAME CHAR: how many CHAR the terminal NAME was typed; at_least NAME N CHAR: N or more.
count() { tr -cd "$2" <"$E2E_TMP/$1.txt" | wc -c; }
at_least() { [ "$(count "$1" "$3")" -ge "$2" ]; }
# settled NAME CHAR: what the terminal got has all arrived; a busy machine passes it on late.
# A repeat that does not stop never settles.
settled() {
  local before
  before=$(count "$1" "$2")
  sleep 0.3
  [ "$(count "$1" "$2")" -eq "$before" ]
}
app_running() { kill -0 "$APP_PID" 2>/dev/null; }

# The strip's buttons, as designed.
STRIP_EXIT=$(key_rect tastra3/frmTastra Exit)
STRIP_MIN=$(key_rect tastra3/frmTastra Min)

# centre_of X Y LEFT TOP WIDTH HEIGHT: the screen pixel in the middle of a control whose
# rectangle (twips, from layout_dump) lies in a client area at pixel X, Y.
centre_of() { echo $(($1 + ($3 + $5 / 2) / TWIPS)) $(($2 + ($4 + $6 / 2) / TWIPS)); }

# x_origin FORM: the screen position of an X window's client area, frame and caption bar
# left out (the ghost button has neither).
x_origin() {
  local id framed=1
  id=$(xdotool search --onlyvisible --classname "$1" | head -n1)
  [ -n "$id" ] || return 1
  [ "$1" = frmGhostButton ] && framed=0
  xwininfo -id "$id" | awk -v f=$framed '
    /Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF}
    END {print x + f * 3, y + f * 21}'
}

# e2e_user: as root, the programs and their compositor run as an unprivileged user of the
# tests' own (RUN_AS, the prefix as_user puts before a command), owning the scratch folder.
e2e_user() {
  RUN_AS=()
  if [ "$(id -u)" -eq 0 ]; then
    local user=tastra-e2e
    # Another test may be making it at the same moment.
    id "$user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        "$user" 2>/dev/null || id "$user" >/dev/null 2>&1 || skip "cannot create the user $user"
    RUN_AS=(setpriv --reuid="$user" --regid="$user" --clear-groups)
    chown "$user" "$E2E_TMP"
  fi
  chmod 755 "$E2E_TMP"
}
