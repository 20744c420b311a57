#!/usr/bin/env bash
# Saving settings.ini where it cannot be saved: a read-only file, a read-only directory, a
# full disk (a small tmpfs), a link into a folder that does not exist and a settings path
# that is a directory. Each time the saver names the file and the reason in one line on
# stderr, the previous file stays byte for byte as it was, no temporary file is left, and the
# saver carries on.
set -euo pipefail
build=${1:?usage: x11_faults_disk.sh BUILD_DIR}
tool=$(realpath -m "$build/settings_saver")
[ -x "$tool" ] || { echo "FAIL: $tool was not built"; exit 1; }

root=$(mktemp -d)
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  chmod -R u+w "$root" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
chmod 755 "$root"
failed=0

# Root may write anything it likes, so the permission cases run as nobody.
as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}
owner() { [ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$@" || true; }

# What is in the directory, and the bytes of the settings (or of what is in their place).
snapshot() {
  (cd "$1" && find . -printf '%p %y %s %m\n' | sort
    cat settings.ini 2>/dev/null || cat settings.ini/* 2>/dev/null | md5sum) || true
}

# name, directory, the one line expected on stderr after the saver's title, how to run the
# saver; the previous state is compared before and after.
expect_kept() {
  local name=$1 dir=$2 line=$3
  shift 3
  local before after out said
  before=$(snapshot "$dir")
  out=$("$@" once "$dir" 1 2>"$root/stderr") ||
    { echo "FAIL $name: the saver ended badly: $out $(cat "$root/stderr")"; failed=1; return; }
  after=$(snapshot "$dir")
  said=$(cat "$root/stderr")
  if [ "$out" != "not saved; running" ]; then
    echo "FAIL $name: expected the save to fail and the saver to go on, got: $out"
    failed=1
  elif [ "$(wc -l <"$root/stderr")" -ne 1 ] || [ "${said#*: }" != "$line" ]; then
    echo "FAIL $name: expected one line on stderr ending \"$line\", got: $said"
    failed=1
  elif [ "$before" != "$after" ]; then
    echo "FAIL $name: the previous settings changed"
    diff <(echo "$before") <(echo "$after") | head -5
    failed=1
  else
    echo "ok $name: previous file kept, nothing left behind, saver running"
  fi
}

# A read-only file in a writable directory.
d=$root/ro-file && mkdir "$d" && "$tool" once "$d" 0 >/dev/null && owner "$d"
chmod 444 "$d/settings.ini"
expect_kept read-only-file "$d" \
  "$d/settings.ini cannot be written (Permission denied); the settings are not saved" as_user "$tool"

# A writable file in a read-only directory.
d=$root/ro-dir && mkdir "$d" && "$tool" once "$d" 0 >/dev/null && owner "$d"
chmod 555 "$d"
expect_kept read-only-directory "$d" \
  "$d/settings.ini cannot be written (Permission denied); the settings are not saved" as_user "$tool"

# The settings path is a directory.
d=$root/is-dir && mkdir -p "$d/settings.ini" && echo "keep me" >"$d/settings.ini/keep"
expect_kept path-is-a-directory "$d" \
  "$d/settings.ini is not a regular file; the settings are not saved" "$tool"

# A link into a folder that does not exist (a dotfile store not yet set up).
d=$root/dangling && mkdir "$d" && ln -s "$root/nowhere/settings.ini" "$d/settings.ini"
expect_kept link-into-missing-folder "$d" \
  "$d/settings.ini cannot be written (No such file or directory); the settings are not saved" \
  "$tool"

# A full disk. Without a tmpfs the case cannot run: after the others, the test says so in the
# words ./test lets pass (exit 77), unless something else failed.
d=$root/full && mkdir "$d"
no_tmpfs=0
if mount -t tmpfs -o size=64k tastra-full "$d" 2>/dev/null; then
  mounted=$d
  "$tool" once "$d" 0 >/dev/null
  dd if=/dev/zero of="$d/filler" bs=4k 2>/dev/null || true
  expect_kept full-disk "$d" \
    "$d/settings.ini cannot be written (No space left on device); the settings are not saved" \
    "$tool"
  umount "$d" && mounted=""
else
  no_tmpfs=1
fi

if [ "$failed" -eq 0 ] && [ "$no_tmpfs" -eq 1 ]; then
  echo "SKIP: cannot run on this machine: mounting a tmpfs is not permitted here (full-disk)"
  exit 77
fi
exit $failed
