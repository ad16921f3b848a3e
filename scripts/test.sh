#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RIMBALO_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$build"
cmake -P "$root/scripts/check-test-time-limits.cmake"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
