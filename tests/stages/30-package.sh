#!/usr/bin/env bash
# The packages as a user gets them: builds the .deb (and the Windows .zip where the mingw-w64
# cross compiler is installed), checks what they hold, unpacks the .deb into a scratch root
# with dpkg -x and starts each installed program once on Xvfb with openbox: it must map its
# number strip, end on SIGTERM and leave its settings in $XDG_CONFIG_HOME/<program>/.
#
# The programs run as nobody when this runs as root (setpriv). Their scratch usr/bin is left
# writable for the user who runs them: only the installed-copy marker, not a folder it may
# not write, can then keep a program's settings out of its own folder.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
build=$root/build/package
jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck source=scripts/lib.sh
. "$root/scripts/lib.sh"

scratch=$(mktemp -d /tmp/tastra-package.XXXXXX)
chmod 755 "$scratch"  # the programs may run as nobody
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

passed=0
failed=0
ok() {
  echo "ok: $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}
check() {  # description, command...
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
# A child that has ended stays a zombie until it is waited for.
ended() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null || true)
  [ -z "$state" ] || [[ $state == Z* ]]
}
finish() {
  echo "package: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

for tool in cpack dpkg-deb dpkg-shlibdeps lintian Xvfb openbox xdotool xdpyinfo xprop; do
  command -v "$tool" >/dev/null || {
    fail "$tool is missing (./test installs it)"
    finish
  }
done

# ---------------------------------------------------------------- the build's choices
echo "== package: the build's choices"
# configure NAME [VAR=VALUE...] -- CMAKE_ARGUMENTS...: a scratch build configured, its status
# in STATUS, its output in $scratch/NAME.log and its backend libraries in LIBS.
configure() {
  local name=$1 vars=()
  shift
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  STATUS=0
  env "${vars[@]}" cmake -S "$root" -B "$scratch/$name" -G Ninja "$@" >"$scratch/$name.log" 2>&1 ||
    STATUS=$?
  LIBS=
  [ "$STATUS" -ne 0 ] || LIBS=$(ninja -C "$scratch/$name" -t targets all |
    grep -oE '^platform_(x11|wayland|portal):' | tr -d : | sort | tr '\n' ' ')
}
# No pkg-config module is found: no Wayland libraries, no sd-bus.
nopkg=PKG_CONFIG_LIBDIR=$scratch/no-pkgconfig
while read -r name vars args wanted; do
  [ "$vars" = - ] && vars=
  [ "$args" = - ] && args=
  # shellcheck disable=SC2086
  configure "$name" $vars -- -DTASTRA_TESTS=OFF ${args//,/ }
  if [[ $wanted == needs:* ]]; then
    check "$name: the configure stops, naming ${wanted#needs:} (status $STATUS)" \
      sh -c "[ $STATUS -ne 0 ] && tr -s ' \n' ' ' <'$scratch/$name.log' |
        grep -q 'needs [^:]*${wanted#needs:}'"
  else
    check "$name: builds ${wanted//,/ } (status $STATUS, libraries: $LIBS)" \
      [ "$STATUS" -eq 0 -a "$LIBS" = "${wanted//,/ } " ]
  fi
done <<EOF
x11-on-missing - -DTASTRA_X11=ON,-DCMAKE_DISABLE_FIND_PACKAGE_X11=TRUE needs:libx11-dev
wayland-on-missing $nopkg -DTASTRA_WAYLAND=ON needs:libwayland-dev
portal-on-missing $nopkg -DTASTRA_PORTAL=ON needs:libsystemd-dev
auto-missing $nopkg - platform_x11
x11-off - -DTASTRA_X11=OFF platform_portal,platform_wayland
wayland-off - -DTASTRA_WAYLAND=OFF,-DTASTRA_PORTAL=OFF platform_x11
EOF
# The flags: a build that names none is the small one that ships; a packager's own flags
# (CXXFLAGS, as Debian's package build passes them) get nothing of ours added.
# flags NAME: the build type and the commands that compile tastra3's main.cpp and link it.
flags() {
  [ "$STATUS" -eq 0 ] || return 0
  grep '^CMAKE_BUILD_TYPE:' "$scratch/$1/CMakeCache.txt"
  ninja -C "$scratch/$1" -t commands tastra3 | grep -E 'main\.cpp|-o tastra3 '
}
configure flags-none CXXFLAGS= -- -DTASTRA_TESTS=OFF
FLAGS=$(flags flags-none | tr '\n' ' ')
check "no flags given: MinSizeRel, link-time optimisation, unused sections dropped" \
  sh -c "echo '$FLAGS' | grep -- '=MinSizeRel ' | grep -- ' -Os ' | grep -- '-flto' |
    grep -- '-ffunction-sections' | grep -q -- '--gc-sections,--as-needed'"
for type in "" None; do
  configure "flags-own$type" 'CXXFLAGS=-O2 -g' -- -DTASTRA_TESTS=OFF ${type:+-DCMAKE_BUILD_TYPE=$type}
  FLAGS=$(flags "flags-own$type" | tr '\n' ' ')
  check "the builder's CXXFLAGS and build type '$type' are theirs alone" \
    sh -c "echo '$FLAGS' | grep -- 'BUILD_TYPE:STRING=$type ' | grep -q -- ' -O2 -g ' &&
      ! echo '$FLAGS' | grep -qE -- ' -Os |-flto|-ffunction-sections|--gc-sections'"
done

# The README's Install recipe where GoogleTest is not installed: the tests are left out.
configure no-googletest -- -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE -DGOOGLETEST_SOURCE_DIR="$scratch/no-googletest-src"
check "without GoogleTest the build configures, without its tests (status $STATUS)" \
  sh -c "[ $STATUS -eq 0 ] && grep -qx 'TASTRA_TESTS:BOOL=OFF' '$scratch/no-googletest/CMakeCache.txt'"

# ---------------------------------------------------------------- the .deb
echo "== package: .deb"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DTASTRA_TESTS=OFF \
  -DCMAKE_INSTALL_BINDIR=bin >/dev/null
ninja -C "$build" -j "$jobs" >/dev/null
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(find "$build/packages" -maxdepth 1 -name "tastra_*.deb" | head -n1)
[ -n "$deb" ] || {
  fail "cpack made no .deb"
  finish
}
ok "cpack made $(basename "$deb")"

# Debian's own checks of a package: an error fails, the rest is shown.
lint_status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.out" 2>&1 ||
  lint_status=$?
grep -v "root privileges" "$scratch/lintian.out" | sed 's/^/  lintian: /' || true
check "lintian finds no errors in the .deb (status $lint_status)" [ "$lint_status" -eq 0 ]

field() { dpkg-deb -f "$deb" "$1"; }
check "package name tastra" [ "$(field Package)" = tastra ]
check "section utils" [ "$(field Section)" = utils ]
depends=$(field Depends)
for lib in libx11-6 libxrender1 libfreetype6 libxtst6 libxfixes3 libxrandr2 fontconfig fonts-dejavu-core; do
  check "depends on $lib" grep -qE "(^|, )$lib( |,|$)" <<<"$depends"
done
# Loaded with dlopen, which the shared-library scan cannot see.
recommends=$(field Recommends)
for lib in libsystemd0 libpulse0; do
  check "recommends $lib" grep -qE "(^|, )$lib( |,|$)" <<<"$recommends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(./usr/bin/tastra3 ./usr/bin/tastra
  ./usr/share/applications/tastra3.desktop ./usr/share/applications/tastra.desktop
  ./usr/share/man/man1/tastra3.1.gz ./usr/share/man/man1/tastra.1.gz
  ./usr/share/icons/hicolor/scalable/apps/tastra.svg
  ./usr/share/doc/tastra/copyright ./usr/share/doc/tastra/changelog.gz
  ./usr/share/tastra3/installed ./usr/share/tastra/installed)
for size in 16 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/tastra.png")
done
missing=()
for f in "${expected[@]}"; do grep -qxF "$f" <<<"$contents" || missing+=("$f"); done
check "the .deb holds the programs, menu entries, man pages, icons, copyright, changelog and \
the installed-copy markers (${missing[*]:-all there})" \
  [ ${#missing[@]} -eq 0 ]

dest=$scratch/root
mkdir -p "$dest"
dpkg -x "$deb" "$dest"
check "dpkg -x unpacked both programs" [ -x "$dest/usr/bin/tastra3" -a -x "$dest/usr/bin/tastra" ]

for app in tastra3 tastra; do
  entry=$dest/usr/share/applications/$app.desktop
  if command -v desktop-file-validate >/dev/null; then
    check "$app.desktop is a valid desktop entry" desktop-file-validate "$entry"
  fi
  check "$app.desktop: Accessibility, runs $app, shows the tastra icon" sh -c \
    "grep -qx 'Categories=Utility;Accessibility;' '$entry' && grep -qx 'Exec=$app' '$entry' &&
     grep -qx 'Icon=tastra' '$entry'"
  for size in 16 32 48 64 128 256; do
    png=$dest/usr/share/icons/hicolor/${size}x${size}/apps/tastra.png
    # The PNG header carries width and height at bytes 16 to 23.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
  done
  if command -v man >/dev/null; then
    page=$dest/usr/share/man/man1/$app.1.gz
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    check "man $app renders without warnings${warnings:+: $warnings}" [ -z "$warnings" ]
    text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
    for setting in "keybgdcolor (default 0)" "keyfgdcolor (default 16777215)" \
      "keyfgdpressedcolor (default 255)" "normaltrans (default 100)" "ghosttrans (default 30)" \
      "autotrans (default 1)" "symmode (default False)" "autohidetime (default 5)" \
      "autohidemode (default 0)" "keypadrownum (default 4)" "keypadcolnum (default 2)" \
      "\$XDG_CONFIG_HOME/$app/settings.ini"; do
      grep -qF "$setting" <<<"$text" || fail "man $app does not say \"$setting\""
    done
  fi
done

# ---------------------------------------------------------------- the installed programs
echo "== package: the installed programs on Xvfb"
home=$scratch/home
mkdir -p "$home"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$home" "$dest/usr/bin"
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# What a portable copy would do there: the folder is one the program may write.
check "the programs' folder is writable for the user who runs them" \
  "${run_as[@]}" test -w "$dest/usr/bin"
start_private_display "$scratch" pids || {
  fail "$LIB_ERROR"
  finish
}

defaults=$(printf '%s\r\n' "" keybgdcolor=0 keyfgdcolor=16777215 keyfgdpressedcolor=255 \
  normaltrans=100 ghosttrans=30 autotrans=1 symmode=False autohidetime=5 autohidemode=0 \
  keypadrownum=4 keypadcolnum=2 "" | od -An -c)
# run_installed APP BIN NAME: the installed program in BIN started and ended once; NAME in
# the checks' words.
run_installed() {
  local app=$1 bin=$2 name=$3 config=$home/.config-$1-${RANDOM}
  mkdir -p "$config"
  [ ${#run_as[@]} -gt 0 ] && chown 65534:65534 "$config" "$bin"
  env -i DISPLAY="$DISPLAY" HOME="$home" XDG_CONFIG_HOME="$config" PATH=/usr/bin:/bin \
    "${run_as[@]}" "$bin/$app" >"$scratch/$app.out" 2>&1 &
  pid=$!
  pids+=("$pid")
  if wait_for 10 xdotool search --onlyvisible --class "^$app\$"; then
    ok "installed $name mapped its number strip ($(xdotool search --onlyvisible --class "^$app\$" |
      head -n1 | xargs xdotool getwindowname))"
  else
    fail "installed $name mapped no window: $(tail -n3 "$scratch/$app.out")"
  fi
  kill -TERM "$pid"
  if wait_for 10 ended "$pid"; then
    status=0
    wait "$pid" || status=$?
    check "$name ended on SIGTERM with status 0 (got $status)" [ "$status" -eq 0 ]
  else
    fail "$name still runs 10 s after SIGTERM"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  saved=$config/$app/settings.ini
  check "$name saved its settings to \$XDG_CONFIG_HOME/$app/settings.ini" test -f "$saved" ||
    sed 's/^/  | /' "$scratch/$app.out"
  check "$name wrote nothing beside itself, though it could" \
    test -z "$(find "$bin" -name 'settings.ini*')"
  [ -f "$saved" ] &&
    check "$name wrote the default settings, byte for byte" [ "$(od -An -c "$saved")" = "$defaults" ]
}
for app in tastra3 tastra; do run_installed $app "$dest/usr/bin" $app; done

# Programs installed elsewhere than bin/ find their marker all the same.
cmake -S "$root" -B "$build" -DCMAKE_INSTALL_BINDIR=libexec/tastra/bin >/dev/null
ninja -C "$build" -j "$jobs" >/dev/null
DESTDIR=$scratch/libexec cmake --install "$build" --prefix /usr >/dev/null
libexec=$scratch/libexec/usr/libexec/tastra/bin
check "-DCMAKE_INSTALL_BINDIR=libexec/tastra/bin puts the programs there" \
  test -x "$libexec/tastra3" -a -x "$libexec/tastra" -a ! -e "$scratch/libexec/usr/bin"
[ -x "$libexec/tastra3" ] && run_installed tastra3 "$libexec" "tastra3 in libexec/tastra/bin"

# ---------------------------------------------------------------- the Windows .zip
if [ -f "$root/cmake/mingw-w64.cmake" ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "== package: Windows .zip"
  wbuild=$root/build/package-win64
  cmake -S "$root" -B "$wbuild" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTASTRA_TESTS=OFF >/dev/null
  ninja -C "$wbuild" -j "$jobs" >/dev/null
  rm -rf "$wbuild/packages"
  (cd "$wbuild" && cpack >/dev/null)
  zip=$(find "$wbuild/packages" -maxdepth 1 -name "tastra-*-windows-*.zip" | head -n1)
  if [ -z "$zip" ]; then
    fail "cpack made no .zip"
  else
    listing=$(cd "$scratch" && cmake -E tar tf "$zip")
    for exe in tastra3.exe tastra.exe; do
      check "$(basename "$zip") holds $exe" grep -qE "/bin/$exe\$" <<<"$listing"
    done
    # Beside bin, where it opens: what it is and whose.
    for doc in README.txt COPYRIGHT.txt; do
      check "$(basename "$zip") holds $doc at its top" grep -qE "^[^/]+/$doc\$" <<<"$listing"
    done
    # Unpacked, it is a portable copy: no marker of an installed one.
    markers=$(grep -E '(^|/)installed$' <<<"$listing" || true)
    check "$(basename "$zip") holds no installed-copy marker${markers:+: $markers}" [ -z "$markers" ]
  fi
else
  echo "skip: Windows .zip (no mingw-w64 cross compiler)"
fi

finish
