#!/usr/bin/env bash
# Makes data/earth2048.bmp from the NASA Blue Marble topography map that Debian's gpredict
# package ships (maps/nasa-topo_2048.jpg; its bright ocean stays readable under the lighting).
# The reader takes a plain 40-byte info header, so the BMP is written as BMP3: 24-bit,
# bottom-up, uncompressed, no alpha, no colour profile.
# Needs apt-get (with a reachable Debian mirror), dpkg-deb and ImageMagick's convert.
# Usage: tools/make-earth-texture.sh [OUTPUT]   (default data/earth2048.bmp)
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
output=$(realpath -m "${1:-$root/data/earth2048.bmp}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$work"
apt-get download gpredict
dpkg-deb -x gpredict_*.deb extracted
source_map=extracted/usr/share/pixmaps/gpredict/maps/nasa-topo_2048.jpg

convert "$source_map" -strip -alpha off -type TrueColor -compress None \
    -resize '2048x1024!' BMP3:"$work/earth.bmp"

# Check the header: "BM", pixel data at 54, 40-byte info header, 2048 x 1024 (positive
# height, so bottom-up), 1 plane, 24 bits, compression 0, and 2048 * 3 * 1024 data bytes.
header=$(od -An -tu4 -j10 -N16 earth.bmp | tr -s ' ')
bits=$(od -An -tu2 -j26 -N4 earth.bmp | tr -s ' ')
compression=$(od -An -tu4 -j30 -N4 earth.bmp | tr -d ' ')
size=$(stat -c %s earth.bmp)
if [[ $(head -c2 earth.bmp) != BM || $header != " 54 40 2048 1024" || $bits != " 1 24" ||
      $compression != 0 || $size != $((54 + 2048 * 3 * 1024)) ]]; then
    echo "unexpected BMP layout: header '$header' bits '$bits' compression $compression" \
        "size $size" >&2
    exit 1
fi
mv earth.bmp "$output"
echo "wrote $output ($(dpkg-deb -f gpredict_*.deb Package Version | tr '\n' ' '))"
