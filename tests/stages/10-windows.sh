#!/usr/bin/env bash
# The Windows programs: the mingw-w64 cross build (with the .msi), the portable test suite
# under Wine through CTest, the resources read back from the .exe files, and the Wine
# end-to-end tests (tests/e2e/wine_*.sh, each with its own Xvfb and prefix, the pads at 96
# and 144 dpi, the installer) in the same CTest run. Everything Wine starts here ends with
# its prefix.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
build=$root/build/win64
jobs=$(nproc 2>/dev/null || echo 2)

for tool in x86_64-w64-mingw32-g++-posix wineserver Xvfb xdotool xwininfo wixl msibuild python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tests/stages/packages.sh lists it)"; exit 1; }
done
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "FAIL: 64-bit Wine is missing"; exit 1; }

echo "== build: win64 (mingw-w64)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/tastra-wineprefix.XXXXXX")
cleanup() {
  WINEPREFIX=$prefix timeout 20 wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
timeout 120 "$wine" wineboot -i >/dev/null 2>&1

echo "== tests: win64 under Wine"
# The test programs need no display; the end-to-end tests start their own.
(cd "$build" && env -u DISPLAY ctest --output-on-failure -j "$jobs")
