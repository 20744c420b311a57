#!/usr/bin/env bash
# Every #include in core/, touch/ and pads/ goes to its own layer or one below it:
# pads -> touch -> core -> runtime. Within pads/, only each Key Pad's own folder
# (pads/keypad/full, pads/keypad/compact) reaches into it. Below them: runtime/ includes only
# the backend interface (backends/backend.h, keys.h, key_output.h, utf8.h) and os/os.h; a
# backend's folder only that interface, os/os.h, its own folder, what the Unix backends share
# (backends/unix) and its own system's os/ folder (the portal also the Wayland connection it
# may borrow, backends/wayland/wl_connect.h); os/ nothing above it; only the choice of
# backends (backends/system_backend.cpp, and system_commands.cpp for a second start) names
# the backends' folders; and no #if in runtime/
# asks which system it is. Prints each include that breaks this and ends with status 1 if
# there is one. Run from anywhere; $1 is the
# source tree.
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2

rank() {
  case $1 in
    pads/keypad/full/* | pads/keypad/compact/*) echo 5 ;;
    pads/*) echo 4 ;;
    touch/*) echo 3 ;;
    core/*) echo 2 ;;
    runtime/*) echo 1 ;;
    *) echo 99 ;;  # backends/, os/, apps/, tests/: nothing here may include them
  esac
}

bad=0
files=0
while IFS= read -r file; do
  files=$((files + 1))
  own=$(rank "$file")
  ownBuild=$(grep -oE '^pads/keypad/(full|compact)/' <<<"$file")
  while IFS=: read -r line target; do
    to=$(rank "$target")
    if [ "$to" -gt "$own" ] ||
       { [ "$to" -eq 5 ] && [ "${target#"$ownBuild"}" = "$target" ]; }; then
      echo "$file:$line includes $target"
      bad=$((bad + 1))
    fi
  done < <(grep -nE '^#include "' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)".*/\1:\2/')
done < <(find core touch pads -name '*.cpp' -o -name '*.h' | sort)

upper=$files

# May a file of runtime/, backends/ or os/ include target? Targets outside the program's
# folders (system and generated headers) are not the program's layers.
interface='backends/backend.h backends/keys.h backends/key_output.h backends/utf8.h'
allowed() {
  local file=$1 target=$2 dir
  case $target in
    runtime/* | core/* | touch/* | pads/* | apps/* | tests/* | backends/* | os/*) ;;
    *) return 0 ;;
  esac
  case $file in
    runtime/*)
      case " runtime/ $interface os/os.h " in *" $target "*) return 0 ;; esac
      [ "${target#runtime/}" != "$target" ] ;;
    backends/system_backend.* | backends/system_commands.*) [ "${target#backends/}" != "$target" ] ;;
    backends/*/*)
      dir=${file%/*}/
      case " $interface os/os.h " in *" $target "*) return 0 ;; esac
      [ "${target#"$dir"}" != "$target" ] && return 0
      case $dir:$target in
        backends/x11/:backends/unix/* | backends/wayland/:backends/unix/*) return 0 ;;
        backends/portal/:backends/unix/* | backends/win32/:os/win32/*) return 0 ;;
        # The Wayland connection a key output may borrow, and nothing more of that backend.
        backends/portal/:backends/wayland/wl_connect.h) return 0 ;;
      esac
      return 1 ;;
    backends/*)
      case " $interface backends/system_backend.h os/os.h " in *" $target "*) return 0 ;; esac
      return 1 ;;
    os/*/*) [ "$target" = os/os.h ] || [ "${target#"${file%/*}"/}" != "$target" ] ;;
    os/*) return 1 ;;
  esac
}

while IFS= read -r file; do
  files=$((files + 1))
  while IFS=: read -r line target; do
    if ! allowed "$file" "$target"; then
      echo "$file:$line includes $target"
      bad=$((bad + 1))
    fi
  done < <(grep -nE '^#include "' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)".*/\1:\2/')
done < <(find runtime backends os -name '*.cpp' -o -name '*.h' | sort)

# The runtime leaves the operating system to os/: no system's #if in it.
while IFS= read -r hit; do
  echo "$hit: a system's #if in the runtime"
  bad=$((bad + 1))
done < <(grep -nE '^#\s*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|__linux__|__unix__|__APPLE__)' \
           -r runtime)

if [ "$bad" -ne 0 ]; then
  echo "$bad lines break the layering"
  exit 1
fi
echo "$upper files in core/ touch/ pads/, $((files - upper)) in runtime/ backends/ os/:" \
  "no include goes up a layer or across"
