#!/usr/bin/env bash
# Builds the Debian package and checks it as an administrator would meet it: lintian
# without errors, the menu entry and the AppStream metainfo valid, installed with apt-get,
# both programs run from the installed files, then purged with nothing left behind.
# Needs root (or sudo) and no rimbalo package installed beforehand; CI runs it on a fresh
# Debian 12 after the tests. RIMBALO_DEB names a package made already, to check that one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

if dpkg-query -W -f='${Status}' rimbalo 2>/dev/null | grep -q installed; then
  echo "package-test: rimbalo is installed already; purge it first (apt-get purge rimbalo)" >&2
  exit 1
fi

if [ -n "${RIMBALO_DEB:-}" ]; then
  bash "$root/scripts/setup.sh" --packaging
  deb=$(realpath "$RIMBALO_DEB")
else
  deb=$(bash "$root/scripts/package-deb.sh")
fi
work=$(mktemp -d)
installed=no
cleanup() {
  if [ $installed = yes ]; then "${sudo_cmd[@]}" apt-get purge -y -qq rimbalo >/dev/null 2>&1; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes ($(du -h "$deb" | cut -f1))"
dpkg-deb --field "$deb" Depends Recommends Installed-Size

echo "== lintian"
# lintian refuses to run as root unless told; it only reads the package.
lintian_root=()
[ "$(id -u)" -eq 0 ] && lintian_root=(--allow-root)
lintian "${lintian_root[@]}" --fail-on error --display-info "$deb" || fail "lintian found errors"

echo "== menu entry and metainfo"
tree=$work/tree
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree"/usr/share/applications/*.desktop
appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$tree"

echo "== install"
"${sudo_cmd[@]}" apt-get install -y -qq "$deb" >/dev/null
installed=yes
for f in /usr/bin/Rimbalo /usr/bin/rimbalo-batch /usr/share/rimbalo/Org.xlsx \
  /usr/share/rimbalo/sample.csv /usr/share/man/man1/rimbalo-batch.1.gz; do
  [ -f "$f" ] || fail "$f was not installed"
done
man -l /usr/share/man/man1/rimbalo-batch.1.gz >/dev/null

# The programs run as a user with a fresh home: no settings, no own template.
export HOME=$work/home
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME

echo "== rimbalo-batch --list"
rimbalo-batch --list /usr/share/rimbalo/sample.csv >"$work/list.tsv"
rows=$(wc -l <"$work/list.tsv")
[ "$rows" -gt 0 ] || fail "the sample lists no companies"
echo "$rows companies"

echo "== rimbalo-batch: workbooks from the installed template"
out=$work/out
rimbalo-batch --rows 1-3 --method per-company --output xlsx --out "$out" \
  /usr/share/rimbalo/sample.csv
made=$(find "$out" -name '*.xlsx' | wc -l)
[ "$made" -eq 3 ] || fail "expected 3 workbooks, found $made"
for f in "$out"/*.xlsx; do
  [ "$(head -c 2 "$f")" = PK ] || fail "$f is not a workbook package"
done
# The user's own template comes before the package's: a broken one is tried, and fails.
mkdir -p "$HOME/.local/share/Rimbalo"
echo "not a workbook" >"$HOME/.local/share/Rimbalo/Org.xlsx"
if rimbalo-batch --rows 1 --output xlsx --out "$work/own" /usr/share/rimbalo/sample.csv \
  2>"$work/own.log"; then
  fail "the user's own template was not used"
fi
grep -q "$HOME/.local/share/Rimbalo/Org.xlsx" "$work/own.log" ||
  fail "the failure does not name the user's template: $(cat "$work/own.log")"
rm -r "$HOME/.local/share/Rimbalo"

echo "== Rimbalo, offscreen, with a file given on the command line"
status=0
QT_QPA_PLATFORM=offscreen timeout 5 Rimbalo /usr/share/rimbalo/sample.csv || status=$?
# 124: still running when the time was up, as a window waiting for its user is.
[ $status -eq 124 ] || fail "the window ended by itself with status $status"

echo "== purge"
dpkg -L rimbalo >"$work/files"
"${sudo_cmd[@]}" apt-get purge -y -qq rimbalo >/dev/null
installed=no
if dpkg-query -W -f='${Status}' rimbalo 2>/dev/null | grep -q .; then
  fail "dpkg still knows the package: $(dpkg-query -W -f='${Status}' rimbalo)"
fi
left=()
while read -r path; do
  [ "$path" = /. ] && continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  # Folders shared with other packages (/usr/bin, the icon theme's) stay, as they should.
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
  left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind after purge: ${left[*]}"
echo "package-test: $(basename "$deb") installs, runs and purges cleanly"
