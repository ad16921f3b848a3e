#pragma once
#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"

namespace rimbalo::test {

// Shell text standing in for LibreOffice: answers --version as LibreOffice does, appends
// each call's arguments to "calls" beside itself, and writes a finished PDF into --outdir
// for every .xlsx argument, except those whose base name is a line of "refuse" beside it.
inline const std::string kFakeLibreOffice = R"sh(
[ "$1" = "--version" ] && { echo "LibreOffice 7.4.7.2 40(Build:2)"; exit 0; }
echo "$@" >> "$(dirname "$0")/calls"
out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
for a in "$@"; do
  case "$a" in *.xlsx)
    b=$(basename "$a" .xlsx)
    grep -qx "$b" "$(dirname "$0")/refuse" 2>/dev/null || printf '%%PDF-1.4\n%%%%EOF\n' > "$out/$b.pdf";;
  esac
done
)sh";

// Writes an executable shell script at `file` running `body`.
inline std::filesystem::path WriteScript(const std::filesystem::path& file,
                                         const std::string& body) {
  WriteText(file, "#!/bin/sh\n" + body);
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  return file;
}

// Writes the stand-in LibreOffice as `folder`/soffice, running `after` once it converted.
inline std::filesystem::path WriteFakeLibreOffice(const std::filesystem::path& folder,
                                                  const std::string& after = "") {
  return WriteScript(folder / "soffice", kFakeLibreOffice + after);
}

}  // namespace rimbalo::test
