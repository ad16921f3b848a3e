#!/usr/bin/env bash
# Builds the Debian package rimbalo_<version>_amd64.deb with CPack in build-deb/ (or
# $RIMBALO_DEB_BUILD_DIR): installed under /usr, compiled with Debian's hardening flags,
# stripped, its dependencies read from the programs by dpkg-shlibdeps. Prints the path of
# the package on stdout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RIMBALO_DEB_BUILD_DIR:-$root/build-deb}
bash "$root/scripts/setup.sh" --packaging

# The flags Debian builds its own packages with, every hardening feature on.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { (cd "$root" && dpkg-buildflags --get "$1"); }
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DRIMBALO_TESTS=OFF -DRIMBALO_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2

rm -rf "$build/package"
(cd "$build" && cpack -G DEB >&2)
deb=$(find "$build/package" -maxdepth 1 -name 'rimbalo_*_amd64.deb' | head -n1)
[ -n "$deb" ] || { echo "package-deb: no package was made" >&2; exit 1; }
echo "$deb"
