#!/usr/bin/env bash
# The desktop portal's key sender against a fake portal: the key codes it sends and their
# order, the modifiers a character's level needs, what it says when the portal refuses, a late
# answer, the restore token, and the keys going up and the session closing at the end.
# shellcheck source=portal_common.bash
. "$(dirname "$0")/portal_common.bash"

DRIVE=$E2E_BUILD/portal_drive
[ -x "$DRIVE" ] || missing "$DRIVE was not built"
"$PYTHON" -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus and python3-gi are not installed"
mkdir -p "$E2E_TMP/services"
start_bus "$E2E_TMP/services"

# drive ARGS...: one run of the sender; its output in $OUT, its stderr in $ERR.
drive() {
  "$DRIVE" "$@" >"$E2E_TMP/drive.out" 2>"$E2E_TMP/drive.err"
  DRIVE_STATUS=$?
  OUT=$(cat "$E2E_TMP/drive.out")
  ERR=$(cat "$E2E_TMP/drive.err")
  if grep -qE 'Sanitizer|runtime error:' <<<"$ERR"; then
    fail "sanitizer report from portal_drive $*:"
    echo "$ERR"
  fi
}

# Granted at once: layout, steps, the keys the portal must have been told.
K_HELLO="key 35 1,key 35 0,key 18 1,key 18 0,key 38 1,key 38 0,key 38 1,key 38 0,key 24 1,key 24 0"
cases=(
  "us|type:hello|$K_HELLO,Close"
  # A latched Shift stays down across the letter and goes up at the end, before Close.
  "us|down:Shift type:a|key 42 1,key 30 1,key 30 0,key 42 0,Close"
  # The Shift level of a character brings its own Shift, let go right after.
  "us|type:Hi!|key 42 1,key 35 1,key 35 0,key 42 0,key 23 1,key 23 0,key 42 1,key 2 1,key 2 0,key 42 0,Close"
  # A held key repeats as pairs of the same code.
  "us|tap:A tap:A tap:A|key 30 1,key 30 0,key 30 1,key 30 0,key 30 1,key 30 0,Close"
  # Caps Lock on: the key typed again by a double tap types what the key did, "QQ".
  "us|tap:CapsLock tap:Q type:q|key 58 1,key 58 0,key 16 1,key 16 0,key 16 1,key 16 0,Close"
  # A latched Shift and a digit: the shifted legend, "@".
  "us|down:Shift tap:2|key 42 1,key 3 1,key 3 0,key 42 0,Close"
  # German: "@" and "{" are AltGr's alone, the latched Shift goes up around them; "`" is a
  # dead key (on Shift) followed by a space.
  "de|down:Shift tap:2|key 42 1,key 42 0,key 100 1,key 16 1,key 16 0,key 100 0,key 42 1,key 42 0,Close"
  "de|down:Shift type:[|key 42 1,key 42 0,key 100 1,key 8 1,key 8 0,key 100 0,key 42 1,key 42 0,Close"
  "de|type:\`|key 42 1,key 13 1,key 13 0,key 42 0,key 57 1,key 57 0,Close"
  # French: the digits are on the Shift level; "_" is a base level, a latched Shift goes up.
  "fr|tap:1 tap:0|key 42 1,key 2 1,key 2 0,key 42 0,key 42 1,key 11 1,key 11 0,key 42 0,Close"
  "fr|down:Shift type:-|key 42 1,key 42 0,key 9 1,key 9 0,key 42 1,key 42 0,Close"
  # Two layouts, the compositor saying which is in use: Latin letters in the Latin one.
  "us,ru@0|type:hello|$K_HELLO,Close"
  "ru,us@1|type:hello|$K_HELLO,Close"
  # Not told which is in use: what the layouts type alike by key code, the rest by keysym for
  # the compositor to find, with a latched Shift let go meanwhile.
  "us,ru|tap:1 type:h|key 2 1,key 2 0,keysym 104 1,keysym 104 0,Close"
  "us,ru|down:Shift tap:H|key 42 1,key 42 0,keysym 72 1,keysym 72 0,key 42 1,key 42 0,Close"
  # A digit on the Cyrillic layout; a shortcut goes by the key that carries the letter.
  "ru,us@0|tap:1 down:Ctrl tap:C up:Ctrl|key 2 1,key 2 0,key 29 1,key 46 1,key 46 0,key 29 0,Close"
  # French: é is a base level, @ and € need AltGr (the right Alt key).
  "fr|type:é@€|key 3 1,key 3 0,key 100 1,key 11 1,key 11 0,key 100 0,key 100 1,key 18 1,key 18 0,key 100 0,Close"
  # Releases of keys it does not hold are not sent.
  "us|up:CapsLock up:Shift tap:A|key 30 1,key 30 0,Close"
  # Win+D as the Key Pad sends it: the Windows key goes up before the letter.
  "us|down:Super down:D up:Super up:D|key 125 1,key 32 1,key 125 0,key 32 0,Close"
)
start_fake_portal
for c in "${cases[@]}"; do
  IFS='|' read -r layout steps want <<<"$c"
  : >"$E2E_TMP/portal.log"
  group=-1
  [[ $layout == *@* ]] && group=${layout#*@}
  # shellcheck disable=SC2086
  drive --layout "${layout%@*}" --group "$group" $steps
  check "$layout $steps: through the portal" grep -q '^keys the desktop portal$' <<<"$OUT"
  got=$(portal_keys)
  check "$layout $steps: $want" test "$got" = "$want"
  [ "$got" = "$want" ] || echo "   got: $got"
done
check "the keyboard alone is asked for" grep -qx 'SelectDevices types=1' "$E2E_TMP/portal.log"

# A character the layout cannot type: said once, nothing sent for it, the sequence refused.
: >"$E2E_TMP/portal.log"
drive --layout us type:€ type:€ type:a
check "a character the layout lacks is said once" \
  test "$(grep -c 'no key for "€"' <<<"$ERR")" = 1
check "...and nothing is sent for it" test "$(portal_keys)" = "key 30 1,key 30 0,Close"
check "...and the sequence is refused" test "$DRIVE_STATUS" = 1

# The Cyrillic layout in use, first or second: no key types a Latin letter; said once, on
# screen too, with the way out, and nothing is sent.
for g in "ru,us 0" "us,ru 1"; do
  read -r layout group <<<"$g"
  : >"$E2E_TMP/portal.log"
  drive --layout "$layout" --group "$group" type:hh tap:H
  check "$g: a letter of the other layout only is said once" \
    test "$(grep -c 'no key for "h": another layout of the keyboard has it' <<<"$ERR")" = 1
  check "$g: ...on screen too" grep -q '^message .*no key for "h"' <<<"$OUT"
  check "$g: ...and nothing is sent for it" test "$(portal_keys)" = "Close"
done

# The own key state follows what went down through the portal.
drive --layout us down:Shift state:Shift up:Shift state:Shift
check "the own Shift state follows the portal's keys" \
  test "$(grep -E '^Shift ' <<<"$OUT" | tr '\n' ' ')" = "Shift down Shift up "

# Each key waits for the portal's answer (the pads draw the pressed key after it), but a slow
# portal holds the program back a few milliseconds at most; the keys stay in order.
took() {  # DELAY N: N taps of H against a portal answering each key after DELAY s; TOOK: ms a step
  local steps=(clock) n
  for ((n = 0; n < $2; n++)); do steps+=(down:H clock up:H clock); done
  start_fake_portal FAKE_PORTAL_KEY_DELAY="$1"
  drive --layout us "${steps[@]}"
  TOOK=$(awk '$1 == "clock" {if (n++) printf "%.1f ", $2 - t; t = $2}' <<<"$OUT")
  TAPS=$(for ((n = 0; n < $2; n++)); do printf 'key 35 1,key 35 0,'; done)Close
}
took 0.004 1
check "a portal answering after 4 ms: each key waits for its answer ($TOOK ms)" \
  awk '{exit !(NF == 2 && $1 >= 4 && $2 >= 4 && $1 < 200 && $2 < 200)}' <<<"$TOOK"
check "...and the keys are in order" test "$(portal_keys)" = "$TAPS"
took 0.5 1
check "a portal answering after 0.5 s: the program goes on within the cap ($TOOK ms)" \
  awk '{exit !(NF == 2 && $1 < 200 && $2 < 200)}' <<<"$TOOK"
check "...and the keys still reach it, in order" test "$(portal_keys)" = "$TAPS"
# Every key is answered: none is left to wait out the cap (5 ms) once the portal answers.
took 0 10
check "a portal answering at once: the keys wait less than the cap ($TOOK ms)" \
  awk '{n = split($0, t, " "); m = 0; for (i = 1; i <= n; i++) m += t[i] < 4.5; exit !(n == 20 && m > 15)}' \
  <<<"$TOOK"
check "...and the keys are in order" test "$(portal_keys)" = "$TAPS"

# Refused: the keys go to the fallback, and the user is told in one line and on screen.
refusals=(
  "FAKE_PORTAL_START=1|cancelled"
  "FAKE_PORTAL_START=2|refused"
  "FAKE_PORTAL_START=error|refused Start"
  "FAKE_PORTAL_CREATE=error|refused CreateSession"
  # Each step's answer counts, not only Start's: nothing goes on after a failed one.
  "FAKE_PORTAL_CREATE=2|answered CreateSession with 2"
)
for r in "${refusals[@]}"; do
  IFS='|' read -r setting words <<<"$r"
  start_fake_portal "$setting"
  drive --layout us type:hi
  check "$setting: the keys go to XTest" \
    test "$(grep -c '^fallback type' <<<"$OUT")-$(grep -c '^keys XTest$' <<<"$OUT")" = "2-1"
  check "$setting: one line on stderr says it ($words)" \
    test "$(grep -c "$words.*the keys reach X programs only" <<<"$ERR")-$(wc -l <<<"$ERR")" = "1-1"
  check "$setting: and the message box" grep -q "^message .*$words" <<<"$OUT"
  check "$setting: no key reached the portal" test -z "$(grep '^key' "$E2E_TMP/portal.log")"
done

# A portal whose first CreateSession fails (a backend just started) is asked once more.
start_fake_portal FAKE_PORTAL_CREATE=2-once
drive --layout us type:a
check "CreateSession failing once: asked again, and the keys go through the portal" \
  test "$(grep -c '^CreateSession' "$E2E_TMP/portal.log")-$(portal_keys)" = "2-key 30 1,key 30 0,Close"
check "...without a word" test -z "$ERR"

# The user answers the dialog after start-up went on: XTest until then, the portal after.
start_fake_portal FAKE_PORTAL_START_DELAY=1
drive --layout us --wait 0.1 type:a sleep:3 type:b
check "before the late answer the keys go to XTest" grep -qx 'fallback type a' <<<"$OUT"
check "after it, to the portal" test "$(portal_keys)" = "key 48 1,key 48 0,Close"
check "the change is said on stderr" grep -q 'through the desktop portal from now on' <<<"$ERR"

# A portal that keeps grants: asked to persist, the token kept in the state folder, private,
# and handed back the next time.
start_fake_portal FAKE_PORTAL_VERSION=2 FAKE_PORTAL_TOKEN=tok-1
XDG_STATE_HOME=$E2E_TMP/state drive --layout us type:a
token=$E2E_TMP/state/portal_drive/portal-restore-token
check "version 2: asked to persist, no token yet" \
  grep -qx 'SelectDevices types=1 persist_mode=2' "$E2E_TMP/portal.log"
check "the token is kept" test "$(cat "$token" 2>/dev/null)" = tok-1
check "...readable by its owner alone" test "$(stat -c %a "$token" 2>/dev/null)" = 600
check "...in a private folder" test "$(stat -c %a "$(dirname "$token")" 2>/dev/null)" = 700
: >"$E2E_TMP/portal.log"
XDG_STATE_HOME=$E2E_TMP/state drive --layout us type:a
check "the token is handed back" \
  grep -qx 'SelectDevices types=1 persist_mode=2 restore_token=tok-1' "$E2E_TMP/portal.log"
# Found wider than the user's alone (the same token handed back, so nothing is written): both
# tightened.
chmod 666 "$token"
chmod 755 "$(dirname "$token")"
XDG_STATE_HOME=$E2E_TMP/state drive --layout us type:a
check "a token found at 0666 is made 0600" test "$(stat -c %a "$token")" = 600
check "...and its folder found at 0755 is made 0700" \
  test "$(stat -c %a "$(dirname "$token")")" = 700
# What is no regular file at the token's place is not read, said in one line, and start-up
# does not wait on it; a link is not followed, so its token is never sent.
echo tok-linked >"$E2E_TMP/elsewhere"
for what in fifo link; do
  rm -f "$token"
  case $what in
    fifo) mkfifo "$token" ;;
    link) ln -s "$E2E_TMP/elsewhere" "$token" ;;
  esac
  : >"$E2E_TMP/portal.log"
  XDG_STATE_HOME=$E2E_TMP/state timeout 20 "$DRIVE" --layout us type:a \
    >"$E2E_TMP/drive.out" 2>"$E2E_TMP/drive.err"
  check "a $what as the token: start-up goes on" test $? = 0
  check "...one line says the token is not read" \
    test "$(grep -c "restore token.*is not read" "$E2E_TMP/drive.err")-$(wc -l <"$E2E_TMP/drive.err")" = 1-1
  check "...and no token is sent" grep -qx 'SelectDevices types=1 persist_mode=2' "$E2E_TMP/portal.log"
done
# Without XDG_STATE_HOME the home's state folder.
HOME=$E2E_TMP/home XDG_STATE_HOME= drive --layout us type:a
check "the token's default place is ~/.local/state" \
  test -f "$E2E_TMP/home/.local/state/portal_drive/portal-restore-token"

# However the program ends, SIGKILL too, the process holding its session lets go of the keys
# it held and closes the session.
start_fake_portal
"$DRIVE" --layout us down:Shift type:a sleep:30 >"$E2E_TMP/drive.out" 2>"$E2E_TMP/drive.err" &
drive_pid=$!
wait_for 10 grep -q '^key 30 0' "$E2E_TMP/portal.log"
holder=$(pgrep -P "$drive_pid")
kill -9 "$drive_pid"
wait "$drive_pid" 2>/dev/null
wait_for 10 grep -q '^Close' "$E2E_TMP/portal.log"
check "killed: Shift goes up and the session closes" \
  test "$(portal_keys)" = "key 42 1,key 30 1,key 30 0,key 42 0,Close"
check "...and the session's holder ($holder) ends" \
  wait_for 5 sh -c "[ -n '$holder' ] && ! kill -0 '$holder' 2>/dev/null"

# The session lost while Shift is latched: said once, a new session asked for (the bus starts
# a killed portal again), the Shift released in it, the lost key not sent again, the next
# ones through the new session; a refused new session falls back.
served=$E2E_TMP/served.pid
serve_portal() {  # VAR=VALUE...: the portal the bus starts when none runs
  printf '[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/usr/bin/env %s %s %s %s %s\n' \
    "$*" "FAKE_PORTAL_LOG=$E2E_TMP/portal.log" "FAKE_PORTAL_PID_FILE=$served" "$PYTHON" \
    "$E2E_SRC/tests/tools/fake_portal.py" >"$E2E_TMP/services/portal.service"
}
stop_served_portal() {
  [ -s "$served" ] && kill "$(cat "$served")" 2>/dev/null
  rm -f "$served"
}
K_LOST="key 42 1,key 30 1,key 30 0"
losses=(
  "kill|FAKE_PORTAL_START=0|renewed:20 type:b|went away|$K_LOST,key 42 0,key 48 1,key 48 0,Close"
  "kill|FAKE_PORTAL_START=2|renewed:20 type:b|went away|$K_LOST,Close"
  "FAKE_PORTAL_LOSE=closed:3||renewed:20 type:b|closed the remote-control session|$K_LOST,key 42 0,key 48 1,key 48 0,Close"
  "FAKE_PORTAL_LOSE=forget:3||type:b renewed:20 type:c|refused a key|$K_LOST,key 42 0,key 46 1,key 46 0,Close"
)
for l in "${losses[@]}"; do
  IFS='|' read -r how env steps words want <<<"$l"
  serve_portal "$env"
  if [ "$how" = kill ]; then start_fake_portal; else start_fake_portal "$how"; fi
  # shellcheck disable=SC2086
  "$DRIVE" --layout us down:Shift type:a $steps >"$E2E_TMP/drive.out" 2>"$E2E_TMP/drive.err" &
  drive_pid=$!
  if [ "$how" = kill ]; then
    wait_for 10 grep -q '^key 30 0' "$E2E_TMP/portal.log"
    stop_fake_portal
  fi
  wait "$drive_pid"
  OUT=$(cat "$E2E_TMP/drive.out")
  ERR=$(cat "$E2E_TMP/drive.err")
  stop_fake_portal
  stop_served_portal
  check "$how, then ${env:-the same portal}: $want" test "$(portal_keys)" = "$want"
  [ "$(portal_keys)" = "$want" ] || echo "   got: $(portal_keys)"
  check "...the loss said once ($words)" \
    test "$(grep -c "$words.*; asking the desktop portal for a new session" <<<"$ERR")" = 1
  if [ "$env" = FAKE_PORTAL_START=2 ]; then
    check "...the refusal said, on screen too, and the keys fall back" \
      bash -c "grep -q 'refused remote control.*X programs only' <<<'$ERR' &&
        grep -q '^message .*refused remote control' <<<'$OUT' && grep -qx 'fallback type b' <<<'$OUT'"
  else
    check "...and the new session said" grep -qx "portal_drive: keys go through the desktop portal again" <<<"$ERR"
  fi
done
rm -f "$E2E_TMP/services/portal.service"

# No portal with a keyboard: the sender does not start, and says why.
start_fake_portal FAKE_PORTAL_TYPES=2
drive --layout us type:a
check "a portal without keyboards is not used" grep -q 'offers no keyboard' <<<"$ERR"
stop_fake_portal
drive --layout us type:a
check "no portal on the bus: said so" grep -q 'no desktop portal' <<<"$ERR"
check "...and nothing typed" test "$DRIVE_STATUS" = 1

e2e_finish
