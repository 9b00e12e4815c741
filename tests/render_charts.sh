#!/bin/sh
# Renders the chart of every stream in testdata/ with a real SVG renderer, and checks that each is
# well-formed XML: any error fails. Usage: render_charts.sh PICTALLY TESTDATA OUTPUT_FOLDER
set -eu
pictally=$1
testdata=$2
out=$3
mkdir -p "$out"
for stream in "$testdata"/*.m?v "$testdata"/containers/*; do
  name=$(basename "$stream")
  "$pictally" --svg --demux "$stream" > "$out/$name.svg" 2>/dev/null || true
  xmllint --noout "$out/$name.svg"
  rsvg-convert "$out/$name.svg" -o "$out/$name.png"
done
# All of them in one document, and a document without a panel.
"$pictally" --svg "$testdata"/*.m?v > "$out/all.svg" 2>/dev/null || true
"$pictally" --svg "$out/missing.m1v" > "$out/none.svg" 2>/dev/null || true
for document in all none; do
  xmllint --noout "$out/$document.svg"
  rsvg-convert "$out/$document.svg" -o "$out/$document.png"
done
