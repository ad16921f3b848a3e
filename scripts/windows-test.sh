#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 (Rimbalo.exe, rimbalo-batch.exe, statically
# linked), the installer and the portable zip (build-windows/dist), and runs the tests under
# Wine on a virtual display. Installs what it needs from Debian (idempotent), builds libzip,
# pugixml, libxlsxwriter, GoogleTest, libpng, pixman and cairo for Windows from Debian's
# sources once (cached in build-windows/deps). Extra arguments go to ctest.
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
  poppler-utils  # pdftotext: the drawn page's words against the Linux ones
  python3 libx11-6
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

# The archive this machine installs Debian's packages from, as "address suite keyring" (the
# keyring may be empty): its first source of binary packages with the main component, the
# release's own suite before the others (updates, security). Read from apt's own sources in
# both formats, so that the sources come from whatever mirror the machine is given.
apt_archive() {
  local codename
  codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  {
    { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
      awk '$1 == "deb" {
        i = 2; options = ""
        if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) options = options " " $(i++); options = options " " $(i++) }
        key = ""
        if (match(options, /signed-by=[^] ]+/)) key = substr(options, RSTART + 10, RLENGTH - 10)
        for (j = i + 2; j <= NF; j++) if ($j == "main") { print $i, $(i + 1), key; break }
      }'
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
      {
        delete field
        for (n = 1; n <= NF; n++) {
          line = $n
          if (line ~ /^#/ || line !~ /^[A-Za-z-]+:/) continue
          name = tolower(substr(line, 1, index(line, ":") - 1))
          value = substr(line, index(line, ":") + 1)
          gsub(/^[ \t]+|[ \t]+$/, "", value)
          field[name] = value
        }
        if (tolower(field["enabled"]) == "no") next
        if (!(" " field["types"] " " ~ / deb /) || !(" " field["components"] " " ~ / main /)) next
        nu = split(field["uris"], uris, /[ \t]+/)
        ns = split(field["suites"], suites, /[ \t]+/)
        for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s], field["signed-by"]
      }' "$f"
    done
  } | awk -v codename="$codename" '
    !first { first = $0 }
    $2 == codename && !own { own = $0 }
    END { if (own) print own; else if (first) print first }'
}

# Writes (or brings up to date) the source lines of the machine's archive for apt-get source.
add_source_lines() {
  local archive uri suite key lines
  archive=$(apt_archive)
  if [ -z "$archive" ]; then
    echo "windows-test: no Debian archive with the main component in apt's sources" >&2
    exit 1
  fi
  read -r uri suite key <<<"$archive"
  lines=$(printf '%s\n' 'Types: deb-src' "URIs: $uri" "Suites: $suite" 'Components: main'
    [ -n "$key" ] && printf 'Signed-By: %s\n' "$key")
  [ -f "$srclist" ] && [ "$(cat "$srclist")" = "$lines" ] && return
  echo "windows-test: adding source lines of $uri $suite in $srclist" >&2
  printf '%s\n' "$lines" | "${sudo_cmd[@]}" tee "$srclist" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
}

fetch_source() {  # $1 source package; leaves the unpacked tree's path in $src_dir
  local pkg=$1
  src_dir=$(find "$deps/src" -maxdepth 1 -type d -name "$pkg-*" 2>/dev/null | head -n1 || true)
  [ -n "$src_dir" ] && return
  add_source_lines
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

build_autotools_dep() {  # $1 name, $2 source dir, $3 folder to make, rest: configure options
  local name=$1 dir=$2 sub=$3
  shift 3
  [ -f "$deps/$name.done" ] && return
  echo "windows-test: building $name for Windows" >&2
  # Debian's patches leave the generated build files older than what they are made from;
  # touched in order, make does not ask for the autotools.
  (cd "$dir" && touch aclocal.m4 && sleep 1 && touch configure config.h.in &&
    find . -name Makefile.in -exec touch {} +)
  (cd "$dir" &&
    PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig ./configure \
      --host=x86_64-w64-mingw32 \
      CC=x86_64-w64-mingw32-gcc-posix --prefix="$prefix" --enable-static --disable-shared "$@" &&
    make -j "$jobs" -C "$sub" && make -C "$sub" install &&
    { make install-pkgconfigDATA || true; }) >"$deps/$name.log" 2>&1 ||
    { echo "windows-test: building $name failed, see $deps/$name.log" >&2; exit 1; }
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

# The renderer draws pages with cairo (PDF and image surfaces, Windows' own fonts through
# GDI) over pixman and libpng.
fetch_source libpng1.6
build_dep libpng "$src_dir" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
fetch_source pixman
build_autotools_dep pixman "$src_dir" pixman --disable-gtk --disable-libpng --disable-openmp
fetch_source cairo
build_autotools_dep cairo "$src_dir" src --enable-win32 --enable-win32-font --enable-pdf \
  --enable-png --disable-ps --disable-svg --disable-ft --disable-fc --disable-xlib --disable-xcb \
  --disable-script --disable-interpreter --disable-trace --disable-gobject --disable-full-testing \
  --disable-gtk-doc

# --- Wine: a private prefix inside the build folder, started once ahead of the tests ------
# The programs' allocator: the msvcrt heap slows down as a big workbook's run frees blocks.
fetch_source mimalloc
build_dep mimalloc "$src_dir" -DMI_BUILD_SHARED=OFF -DMI_BUILD_OBJECT=OFF -DMI_BUILD_TESTS=OFF \
  -DMI_OVERRIDE=OFF -DMI_INSTALL_TOPLEVEL=ON

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko install prompts; no menu entries written into this machine's home for the
# shortcuts the installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The text-room check's cases change their prefix's font mapping and DPI: one of their own.
text_room_prefix=$build/wineprefix-text-room
# Wine and the display end with the script, whatever its result: a program a test left
# running would keep wineserver, and the output pipes of the tests, alive.
xvfb_pid=
end_session() {
  local p
  for p in "$WINEPREFIX" "$text_room_prefix"; do
    [ -d "$p" ] || continue
    WINEPREFIX=$p wineserver -k 2>/dev/null || true
    WINEPREFIX=$p timeout 60 wineserver -w 2>/dev/null || true
  done
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}
trap end_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for p in "$WINEPREFIX" "$text_room_prefix"; do
  mkdir -p "$p"
  WINEPREFIX=$p timeout 300 wine cmd /c exit >/dev/null 2>&1 || true
done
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
  timeout 120 wine regedit /S "$reg" >/dev/null 2>&1 && touch "$fonts_done"
fi

# --- Build and test ----------------------------------------------------------------------
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIMBALO_GUI=OFF -DRIMBALO_BENCH=OFF >/dev/null
status=0
# The programs, the installer, the zip, the backend over COM and the window's tests must
# build; the other modules' tests join as soon as their code builds for Windows, and are
# listed when it does not.
cmake --build "$build" -j "$jobs" --target Rimbalo rimbalo-batch windows_package \
  windows_com_tests win32_registry_tests win32_dialog_tests win32_installer_tests \
  wine_desktop_keeper || status=$?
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
  cmake -P "$root/scripts/check-test-time-limits.cmake" || status=1
  not_built=$(ctest -N -R '_NOT_BUILT$' | sed -n 's/.*Test *#[0-9]*: \(.*\)_NOT_BUILT$/\1/p' | sort -u | tr '\n' ' ')
  [ -n "$not_built" ] &&
    echo "windows-test: not built for Windows (see $build/other-targets.log): $not_built" >&2
  # Tests that drive LibreOffice need a Linux one; they carry the label "libreoffice". The
  # window's tests need a display: a virtual one for the whole run, so Wine keeps one desktop.
  # Wine's desktop must start on that display: end the one started without it.
  end_session
  display_file=$build/xvfb-display
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >"$build/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "windows-test: the virtual display did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$display_file")
  # Per prefix, a process that stays for the whole run and holds the desktop: Wine's desktop
  # and services start from it, not from a test, whose output pipe they would keep open for
  # as long as they run. It waits on a pipe nobody writes to; Wine's end ends it.
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  exec {keeper}<>"$fifo"
  rm -f "$fifo"
  for p in "$WINEPREFIX" "$text_room_prefix"; do
    ready=$p/desktop-ready
    rm -f "$ready"
    WINEPREFIX=$p wine "$build/bin/wine_desktop_keeper.exe" "Z:$ready" <&"$keeper" \
      >/dev/null 2>&1 &
    for _ in $(seq 600); do [ -f "$ready" ] && break; sleep 0.1; done
    [ -f "$ready" ] || { echo "windows-test: Wine's desktop did not start in $p" >&2; exit 1; }
  done
  exec {keeper}>&-
  ctest --output-on-failure -j "$jobs" -LE libreoffice -E '_NOT_BUILT$' "$@" || status=$?
fi
exit $status
