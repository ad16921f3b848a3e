#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Rimbalo; with --packaging
# also the tools that make and check the Debian package.
# Idempotent: installs only what is missing, and says nothing when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
  libzip-dev libpugixml-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev googletest
  clang libclang-rt-14-dev
  libreoffice-calc-nogui libreoffice-dev fonts-noto-cjk fonts-ipafont-gothic poppler-utils
  fonts-vlgothic fonts-ipaexfont-gothic fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-liberation2 locales
  libcairo2-dev libfontconfig-dev libfreetype-dev
  xvfb xauth
)
if [ "${1:-}" = --packaging ]; then
  packages+=(dpkg-dev lintian desktop-file-utils appstream)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
