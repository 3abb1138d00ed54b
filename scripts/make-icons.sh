#!/usr/bin/env bash
# Renders the program icon (assets/linux/icons/ventaro.svg) into the PNG sizes the desktop
# uses. Run after changing the SVG and commit the PNGs: the build itself needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/../assets/linux/icons"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" ventaro.svg -o "ventaro-$size.png"
done
