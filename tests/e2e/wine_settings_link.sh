#!/usr/bin/env bash
# A settings.ini that is a link, as dotfile managers make them, saved by the Windows programs
# under Wine. Wine follows a link made on the host without showing it to the program, so the
# host makes the links and tells afterwards whether they are still links.
# Usage: wine_settings_link.sh BUILD_DIR (the mingw-w64 cross build)
. "$(dirname "$0")/wine_target/session.bash"
need_programs "${1:-}" tastra3.exe tastra.exe wine_target.exe settings_saver.exe

session_start "$1"
cp "$1/settings_saver.exe" "$session_dir/"
cases=$session_dir/cases
store=$session_dir/store
mkdir -p "$cases" "$store"

win_path() { printf 'Z:%s' "${1//\//\\}"; }

# One save the way the program's shutdown saves, into the case's folder: "saved" or "not saved".
save() {  # case
  (cd "$session_dir" &&
    timeout 60 "$WINE" settings_saver.exe once "$(win_path "$cases/$1")" 7 2>"$cases/$1.err") |
    tr -d '\r' | sed 's/; running$//'
}

listing() { (cd "$1" && find . | LC_ALL=C sort); }

# The bytes a save writes, from a folder where nothing was in the way.
mkdir -p "$cases/plain"
assert_eq "a save with nothing in the way" saved "$(save plain)"
reference=$cases/plain/settings.ini
[ -f "$reference" ] && [ ! -L "$reference" ] || fail "the plain save made no file"

# case | what settings.ini links to | the file the links end at
written_through=(
  "relative|../../store/rel/t.ini|rel/t.ini"
  "absolute|$store/abs/t.ini|abs/t.ini"
  "chain|../../store/chain/l.ini|chain/sub/t.ini"
  "to-nothing-yet|../../store/new/t.ini|new/t.ini"
)
mkdir -p "$store/rel" "$store/abs" "$store/chain/sub" "$store/new"
printf 'old\n' | tee "$store/rel/t.ini" "$store/abs/t.ini" "$store/chain/sub/t.ini" >/dev/null
ln -s sub/t.ini "$store/chain/l.ini"
for row in "${written_through[@]}"; do
  IFS='|' read -r name to target <<<"$row"
  mkdir -p "$cases/$name"
  ln -s "$to" "$cases/$name/settings.ini"
done
before=$(listing "$store")
for row in "${written_through[@]}"; do
  IFS='|' read -r name to target <<<"$row"
  assert_eq "$name: the save" saved "$(save "$name")"
  link=$cases/$name/settings.ini
  [ -L "$link" ] || fail "$name: settings.ini is no longer a link"
  assert_eq "$name: the link" "$to" "$(readlink "$link")"
  cmp "$reference" "$store/$target" || fail "$name: $target does not hold the settings"
  echo "ok: $name: $target holds the settings"
done
# No temporary file left beside a target, and nothing else made or removed.
assert_eq "the store after the saves" "$(printf '%s\n./new/t.ini\n' "$before" | LC_ALL=C sort)" \
  "$(listing "$store")"

# What is no file stays as it is, and the save says so on stderr.
mkdir -p "$cases/fifo" "$cases/null" "$cases/loop"
mkfifo "$cases/fifo/settings.ini"
ln -s /dev/null "$cases/null/settings.ini"
ln -s settings.ini "$cases/loop/settings.ini"
for name in fifo null loop; do
  assert_eq "$name: the save" "not saved" "$(save "$name")"
  grep -q 'is not a regular file; the settings are not saved' "$cases/$name.err" ||
    fail "$name: no line on stderr ($(cat "$cases/$name.err"))"
  assert_eq "$name: the folder" "./settings.ini" "$(listing "$cases/$name" | grep -v '^\.$')"
done
[ -p "$cases/fifo/settings.ini" ] || fail "the FIFO was replaced"
assert_eq "the link to /dev/null" /dev/null "$(readlink "$cases/null/settings.ini")"
assert_eq "the link that loops" settings.ini "$(readlink "$cases/loop/settings.ini")"
[ -c /dev/null ] || fail "/dev/null is no longer a device"

# The program itself, at the end of the session: the link beside it stays.
mkdir -p "$store/program"
# Settings as written on the host, with bare line ends: the save rewrites them with CR LF.
printf 'normaltrans=100\nghosttrans=30\n' >"$store/program/settings.ini"
ln -s ../store/program/settings.ini "$session_dir/app/settings.ini"
start_program tastra3.exe
timeout 30 "$WINE" wineboot -e >>"$session_dir/wineboot.log" 2>&1 || fail "wineboot -e failed"
wait_program_exit
[ -L "$session_dir/app/settings.ini" ] || fail "the program replaced the link by a file"
assert_default_settings
assert_eq "the program's store" "./settings.ini" "$(listing "$store/program" | grep -v '^\.$')"
