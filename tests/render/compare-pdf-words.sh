#!/usr/bin/env bash
# Holds the words of a PDF (pdftotext -bbox: page, box in points, text) against a fixture,
# each box within a tolerance; with RIMBALO_UPDATE_FIXTURES=1 writes the fixture instead.
#   compare-pdf-words.sh PDF FIXTURE [TOLERANCE_POINTS]
set -euo pipefail
pdf=$1 fixture=$2 tolerance=${3:-0.5}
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
# Line by line: the same words in the same order, on the same page, in the same place.
paste -d '\n' "$fixture" "$words" | awk -v tol="$tolerance" -v got="$(wc -l <"$words")" \
  -v want="$(wc -l <"$fixture")" '
  function abs(x) { return x < 0 ? -x : x }
  NR % 2 == 1 { expected = $0; next }
  {
    n++
    split(expected, e, " "); split($0, g, " ")
    text_e = expected; sub(/^([^ ]+ ){5}/, "", text_e)
    text_g = $0; sub(/^([^ ]+ ){5}/, "", text_g)
    worst = 0
    for (i = 2; i <= 5; i++) if (abs(e[i] - g[i]) > worst) worst = abs(e[i] - g[i])
    if (text_e != text_g || e[1] != g[1] || worst > tol) {
      bad++
      if (bad <= 20) printf "word %d: expected \"%s\" on page %s at %s %s, got \"%s\" on page %s at %s %s (%.2f pt off)\n",
        n, text_e, e[1], e[2], e[3], text_g, g[1], g[2], g[3], worst
    }
    if (worst > max) max = worst
  }
  END {
    if (got != want) { printf "%d words, expected %d\n", got, want; bad++ }
    printf "compare-pdf-words: %d words, %d differ, largest box difference %.3f pt\n", want, bad, max
    exit bad > 0
  }'
