#!/usr/bin/env bash
# Renders the PNG icons from tastra.svg. The PNGs are committed; run this after editing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 20 24 32 40 48 64 128 256; do
  mkdir -p "$size"
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert -w "$size" -h "$size" tastra.svg -o "$size/tastra.png"
  else
    convert -background none -density 384 tastra.svg -resize "${size}x${size}" "PNG32:$size/tastra.png"
  fi
done
