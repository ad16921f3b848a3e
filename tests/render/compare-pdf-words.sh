#!/usr/bin/env bash
# Holds the words of a PDF (pdftotext -bbox: page, box in points, text) against a fixture,
# each box edge within a tolerance across and another one down; with
# RIMBALO_UPDATE_FIXTURES=1 writes the fixture instead.
#   compare-pdf-words.sh PDF FIXTURE ACROSS_POINTS DOWN_POINTS
#   compare-pdf-words.sh PDF FIXTURE text       (the words of each page, in any place)
set -euo pipefail
pdf=$1 fixture=$2 across=$3 down=${4:-}
words=$(mktemp)
trap 'rm -f "$words"' EXIT
pdftotext -bbox "$pdf" - | awk '
  /<page / { page++ }
  /<word / {
    match($0, /xMin="[^"]*" yMin="[^"]*" xMax="[^"]*" yMax="[^"]*"/)
    split(substr($0, RSTART, RLENGTH), f, "\"")
    text = $0; sub(/.*">/, "", text); sub(/<\/word>.*/, "", text)
    printf "%d %.2f %.2f %.2f %.2f %s\n", page, f[2], f[4], f[6], f[8], text
  }' >"$words"
if [ "${RIMBALO_UPDATE_FIXTURES:-}" = 1 ]; then
  cp "$words" "$fixture"
  echo "compare-pdf-words: wrote $(wc -l <"$fixture") words to $fixture"
  exit 0
fi
# "text" for the tolerances: the same words on each page, wherever they stand.
if [ "$across" = text ]; then
  strip() { sed -E 's/^([0-9]+) [^ ]+ [^ ]+ [^ ]+ [^ ]+ /\1 /' "$1" | sort; }
  if diff <(strip "$fixture") <(strip "$words") >"$words.diff"; then
    echo "compare-pdf-words: the same $(wc -l <"$fixture") words on each page"
    rm -f "$words.diff"
    exit 0
  fi
  head -n 40 "$words.diff"
  rm -f "$words.diff"
  exit 1
fi
# Line by line: the same words in the same order, on the same page, in the same place.
paste -d '\n' "$fixture" "$words" | awk -v across="$across" -v down="$down" -v got="$(wc -l <"$words")" \
  -v want="$(wc -l <"$fixture")" '
  function abs(x) { return x < 0 ? -x : x }
  function text(line, i) { for (i = 0; i < 5; i++) sub(/^[^ ]+ /, "", line); return line }
  NR % 2 == 1 { expected = $0; next }
  {
    n++
    split(expected, e, " "); split($0, g, " ")
    text_e = text(expected); text_g = text($0)
    dx = abs(e[2] - g[2]) > abs(e[4] - g[4]) ? abs(e[2] - g[2]) : abs(e[4] - g[4])
    dy = abs(e[3] - g[3]) > abs(e[5] - g[5]) ? abs(e[3] - g[3]) : abs(e[5] - g[5])
    if (text_e != text_g || e[1] != g[1] || dx > across || dy > down) {
      bad++
      if (bad <= 20) printf "word %d: expected \"%s\" on page %s at %s %s, got \"%s\" on page %s at %s %s\n",
        n, text_e, e[1], e[2], e[3], text_g, g[1], g[2], g[3]
    }
    if (dx > maxx) maxx = dx
    if (dy > maxy) maxy = dy
  }
  END {
    if (got != want) { printf "%d words, expected %d\n", got, want; bad++ }
    printf "compare-pdf-words: %d words, %d differ; largest difference %.2f pt across, %.2f pt down\n",
      want, bad, maxx, maxy
    exit bad > 0
  }'
