#!/usr/bin/env bash
# SIGKILL at random moments while settings.ini is being saved, a few hundred times: the file
# on disk is always one whole generation, the old one or a newer one, never missing, empty
# or torn, and it never goes back to an older one.
set -euo pipefail
build=${1:?usage: x11_faults_kill.sh BUILD_DIR}
tool=$build/settings_saver
tries=${TASTRA_KILL_TRIES:-300}
[ -x "$tool" ] || { echo "FAIL: $tool was not built"; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" once "$dir" 0 >/dev/null
last=0
inside=0
for ((i = 1; i <= tries; i++)); do
  "$tool" loop "$dir" $((last + 1)) &
  pid=$!
  sleep "0.0$((RANDOM % 40))"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  if ! gen=$("$tool" check "$dir"); then
    echo "FAIL: after kill $i the settings file is not whole"
    exit 1
  fi
  if [ "$gen" -lt "$last" ]; then
    echo "FAIL: after kill $i the file went back from generation $last to $gen"
    exit 1
  fi
  last=$gen
  # A temporary file left behind shows that the kill came in the middle of a save.
  shopt -s nullglob dotglob
  temps=("$dir"/.settings.ini.*)
  shopt -u nullglob dotglob
  if [ ${#temps[@]} -gt 0 ]; then
    inside=$((inside + 1))
    rm -f "${temps[@]}"
  fi
done
if [ "$inside" -eq 0 ]; then
  echo "FAIL: none of $tries kills landed inside a save; the test proved nothing"
  exit 1
fi
echo "kill-during-save: $tries kills, $inside inside a save, file whole every time," \
  "last generation $last"
