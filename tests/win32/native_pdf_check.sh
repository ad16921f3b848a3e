#!/usr/bin/env bash
# rimbalo-batch.exe under Wine makes the stock template's PDFs with nothing else installed:
# drawn by the program itself (a LibreOffice that does not exist is named, and never needed),
# each with the company's label and the sheets' titles as text.
#   native_pdf_check.sh WINE BATCH_EXE SAMPLE_CSV WORK_FOLDER
set -euo pipefail
wine=$1 exe=$2 sample=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
"$wine" "$exe" --rows 1-2 --method per-company --output pdf --libreoffice 'C:\nowhere\soffice.exe' \
  --out "Z:$work/out" "Z:$sample" >"$work/stdout" 2>"$work/stderr" || {
  echo "native_pdf_check: rimbalo-batch.exe failed"; cat "$work/stderr"; exit 1; }
count=0
for pdf in "$work"/out/*.pdf; do
  text=$(pdftotext "$pdf" -)
  for word in 売上高 経常利益 月別推移 累計推移; do
    grep -q "$word" <<<"$text" || { echo "native_pdf_check: $pdf lacks $word"; exit 1; }
  done
  count=$((count + 1))
done
[ "$count" -eq 2 ] || { echo "native_pdf_check: $count PDFs, expected 2"; ls "$work/out"; exit 1; }
grep -q 0101_ <<<"$(pdftotext "$work"/out/0101_*.pdf -)" || { echo "no label"; exit 1; }
echo "native_pdf_check: 2 PDFs drawn by rimbalo-batch.exe, with their words"
