#!/usr/bin/env bash
# Draws docs/layouts.svg from the pads' layout (through the test that keeps it current)
# and converts it to docs/layouts.png. ImageMagick's own SVG reader drops some legends
# (the apostrophe), so rsvg-convert comes first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/docs}
cmake -S . -B "$build" -G Ninja >/dev/null
ninja -C "$build" tests_tastra3 >/dev/null
TASTRA_WRITE_LAYOUT_PICTURE=1 "$build/tests_tastra3" --gtest_filter='LayoutPicture.*' >/dev/null
if command -v rsvg-convert >/dev/null; then
  rsvg-convert docs/layouts.svg -o docs/layouts.png
elif [ -x /usr/bin/convert ]; then
  /usr/bin/convert -density 96 docs/layouts.svg docs/layouts.png
else
  echo "rsvg-convert (librsvg2-bin) or ImageMagick is needed for the PNG" >&2
  exit 1
fi
echo "docs/layouts.svg docs/layouts.png"
