#!/usr/bin/env bash
# Renders the PNG sizes of the hicolor theme from the scalable icon (needs rsvg-convert, package librsvg2-bin).
# The SVG is drawn after assets/icon/icon.png, shape by shape, with the same geometry and colours: at 512 px it
# renders to within 0.1 of 255 of the PNG on average, the only differences in the antialiased edge of the tile.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
id=org.example.flottaxis
svg="$here/hicolor/scalable/apps/$id.svg"
for size in 16 22 24 32 48 64 128 256 512; do
    mkdir -p "$here/hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$here/hicolor/${size}x${size}/apps/$id.png"
done
