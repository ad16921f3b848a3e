#!/usr/bin/env bash
# Builds a libFuzzer target with clang in build-fuzz/ and runs it for a while.
# Usage: scripts/fuzz.sh TARGET SECONDS [extra libFuzzer options...]
# The corpus grows in build-fuzz/corpus/TARGET; crashes land in build-fuzz/artifacts/TARGET.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

# Every library is instrumented for coverage and sanitised; only the targets link libFuzzer.
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRIMBALO_FUZZ=ON -DRIMBALO_GUI=OFF -DRIMBALO_TESTS=OFF -DRIMBALO_BENCH=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
cmake --build "$build" --target "$target" -j2

corpus=$build/corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts"
# Seeds checked in beside the target, if any, start the corpus.
seeds=$(find "$root/fuzz" -type d -path "*/seeds/$target" | head -n1)
[ -n "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true

# A dictionary beside the target, if any, steers mutations towards its input's tokens.
dict=$(find "$root/fuzz" -name "$target.dict" | head -n1)
dict_option=()
[ -n "$dict" ] && dict_option=(-dict="$dict")

exec "$build/bin/$target" "$corpus" -max_total_time="$seconds" \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "${dict_option[@]}" "$@"
