#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 (Rimbalo.exe, rimbalo-batch.exe, statically
# linked), the installer and the portable zip (build-windows/dist), and runs the tests under
# Wine on a virtual display. Installs what it needs from Debian (idempotent), builds libzip,
# pugixml, libxlsxwriter and GoogleTest for Windows from Debian's sources once (cached in
# build-windows/deps). Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RIMBALO_WINDOWS_BUILD_DIR:-$root/build-windows}
deps=$build/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-wine.cmake
jobs=${RIMBALO_JOBS:-$(nproc)}

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

# --- Debian packages -------------------------------------------------------------------
packages=(
  cmake ninja-build pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine wine64 googletest nsis zip xvfb xauth fonts-ipafont-gothic
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "windows-test: installing ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- Sources of libzip and pugixml, from Debian's own source packages ---------------------
srclist=/etc/apt/sources.list.d/rimbalo-deb-src.sources
fetch_source() {  # $1 source package; leaves the unpacked tree's path in $src_dir
  local pkg=$1
  src_dir=$(find "$deps/src" -maxdepth 1 -type d -name "$pkg-*" 2>/dev/null | head -n1 || true)
  [ -n "$src_dir" ] && return
  if [ ! -f "$srclist" ]; then
    echo "windows-test: adding Debian bookworm source lines in $srclist" >&2
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
      'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
      "${sudo_cmd[@]}" tee "$srclist" >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get source -qq "$pkg" >/dev/null 2>&1) ||
    { echo "windows-test: could not fetch the source of $pkg" >&2; exit 1; }
  src_dir=$(find "$deps/src" -maxdepth 1 -type d -name "$pkg-*" | head -n1)
}

build_dep() {  # $1 name, $2 source dir, rest: CMake options
  local name=$1 dir=$2
  shift 2
  [ -f "$deps/$name.done" ] && return
  echo "windows-test: building $name for Windows" >&2
  cmake -S "$dir" -B "$deps/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >/dev/null
  cmake --build "$deps/build-$name" -j "$jobs" >/dev/null
  cmake --install "$deps/build-$name" >/dev/null
  touch "$deps/$name.done"
}

export RIMBALO_WINDOWS_DEPS=$prefix
mkdir -p "$prefix"

build_dep googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF -DINSTALL_GTEST=ON

fetch_source pugixml
build_dep pugixml "$src_dir" -DPUGIXML_BUILD_TESTS=OFF

fetch_source libzip
build_dep libzip "$src_dir" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_OSSFUZZ=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DLIBZIP_DO_INSTALL=ON
# The static library needs ZIP_STATIC (else the header asks for a DLL) and its own
# dependencies on the link line; its pkg-config file names neither.
pc=$prefix/lib/pkgconfig/libzip.pc
grep -q ZIP_STATIC "$pc" || sed -i 's/^Cflags: .*/& -DZIP_STATIC/; s/^Libs: .*/& -ladvapi32 -lz/' "$pc"

# The engine's tests write their own packages with libxlsxwriter.
fetch_source libxlsxwriter
build_dep libxlsxwriter "$src_dir" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a

# --- Wine: a private prefix inside the build folder, started once ahead of the tests ------
# The programs' allocator: the msvcrt heap slows down as a big workbook's run frees blocks.
fetch_source mimalloc
build_dep mimalloc "$src_dir" -DMI_BUILD_SHARED=OFF -DMI_BUILD_OBJECT=OFF -DMI_BUILD_TESTS=OFF \
  -DMI_OVERRIDE=OFF -DMI_INSTALL_TOPLEVEL=ON

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts
mkdir -p "$WINEPREFIX"
wineserver -p 2>/dev/null || true  # already running for this prefix is fine
wine cmd /c exit >/dev/null 2>&1 || true
# The dialogs' fonts drawn with an installed Japanese font: without it Wine shows digits
# and Latin letters in them as boxes.
fonts_done=$WINEPREFIX/rimbalo-fonts.done
if [ ! -f "$fonts_done" ]; then
  reg=$WINEPREFIX/rimbalo-fonts.reg
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for face in 'ＭＳ Ｐゴシック' 'ＭＳ ゴシック' 'MS UI Gothic' 'MS Shell Dlg' 'MS Shell Dlg 2'; do
      printf '"%s"="IPAPGothic"\r\n' "$face"
    done
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  wine regedit /S "$reg" >/dev/null 2>&1 && touch "$fonts_done"
fi

# --- Build and test ----------------------------------------------------------------------
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIMBALO_GUI=OFF -DRIMBALO_BENCH=OFF >/dev/null
status=0
# The programs, the installer, the zip, the backend over COM and the window's tests must
# build; the other modules' tests join as soon as their code builds for Windows, and are
# listed when it does not.
cmake --build "$build" -j "$jobs" --target Rimbalo rimbalo-batch windows_package \
  windows_com_tests win32_registry_tests win32_dialog_tests win32_installer_tests || status=$?
if [ $status -eq 0 ]; then
  # Only Windows' own DLLs may be needed.
  for exe in "$build/bin/Rimbalo.exe" "$build/bin/rimbalo-batch.exe"; do
    foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
      grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|oleaut32|advapi32|msvcrt)\.dll$' || true)
    if [ -n "$foreign" ]; then
      echo "windows-test: $exe needs DLLs Windows does not have: $foreign" >&2
      status=1
    fi
  done
  ls -l "$build/bin/Rimbalo.exe" "$build/bin/rimbalo-batch.exe" "$build"/dist/*.exe "$build"/dist/*.zip >&2
fi
if [ $status -eq 0 ]; then
  cmake --build "$build" -j "$jobs" -- -k 0 >"$build/other-targets.log" 2>&1 || true
  cd "$build"
  not_built=$(ctest -N -R '_NOT_BUILT$' | sed -n 's/.*Test *#[0-9]*: \(.*\)_NOT_BUILT$/\1/p' | sort -u | tr '\n' ' ')
  [ -n "$not_built" ] &&
    echo "windows-test: not built for Windows (see $build/other-targets.log): $not_built" >&2
  # Tests that drive LibreOffice need a Linux one; they carry the label "libreoffice". The
  # window's tests need a display: a virtual one for the whole run, so Wine keeps one desktop.
  # Wine's desktop must start on that display: end the one started without it.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  xvfb-run -a -s '-screen 0 1280x1024x24' \
    ctest --output-on-failure -j "$jobs" -LE libreoffice -E '_NOT_BUILT$' "$@" || status=$?
fi
wineserver -k 2>/dev/null || true
exit $status
