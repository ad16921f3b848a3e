#!/bin/bash
# Renders the stock template both ways over the edge data (negative, zero and nine-digit
# figures, a year not yet finished) with first months 1, 4 and 12 and each name position, and
# prints render_fidelity's figures for every page.
# usage: bench/render/run_fidelity.sh BUILD_DIR [DATA.csv] [WORK_DIR]
set -euo pipefail
build=$(cd "${1:?usage: run_fidelity.sh BUILD_DIR [DATA.csv] [WORK_DIR]}" && pwd)
data=$(realpath "${2:-$(dirname "$0")/data/edge.csv}")
work=${3:-$(mktemp -d)}
mkdir -p "$work"
# The batch keeps settings between runs: a private home leaves the user's alone.
export HOME="$work/home"
mkdir -p "$HOME"
books=()
for month in 1 4 12; do
  for pos in left center right; do
    out="$work/m$month-$pos"
    rm -rf "$out"
    (cd "$build/bin" && timeout 300 ./rimbalo-batch --output xlsx --method per-company \
      --first-month "$month" --name-pos "$pos" --as-of "2022年11月現在" --out "$out" \
      "$data" >/dev/null)
    for book in "$out"/*.xlsx; do
      copy="$work/m$month-$pos-$(basename "$book")"
      mv "$book" "$copy"
      books+=("$copy")
    done
  done
done
timeout 3600 "$build/bin/render_fidelity" --keep "$work/fidelity" "${books[@]}"
