/*
 * Finds the installed LibreOffice, the program to start for it and its version.
 * FindOfficeExecutable tries places in a fixed order and takes the first executable file. Its
 * result feeds OfficeProcessProgram and DetectOfficeVersion, which both resolve links to reach the
 * real program folder. The version comes from a text file there if possible, since that needs no
 * process; otherwise the program is run and its output searched by the same FindMajorMinor.
 */
#include "generate/pdf/OfficeInstall.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "base/ExecutableSearch.h"
#include "generate/pdf/ChildProcess.h"

namespace rimbalo {

std::optional<std::filesystem::path> FindOfficeExecutable() {
#ifdef _WIN32
  if (auto found = FindOnPath({"soffice.exe"})) return found;
  // The installer registers soffice.exe under App Paths, per machine or per user.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t value[32768];
    // RegGetValueW takes the size in bytes, not characters, and changes it to the size read, so it
    // is set anew for each root.
    DWORD size = sizeof value;
    if (RegGetValueW(root, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\soffice.exe",
                     nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
      continue;
    std::wstring text(value);
    // The value may be quoted, as the shell accepts either.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
      text = text.substr(1, text.size() - 2);
    const std::filesystem::path candidate(text);
    // An entry that is relative or names a program no longer there is passed over, and the search
    // goes on.
    if (candidate.is_absolute() && IsExecutableFile(candidate)) return candidate;
  }
  // In a 32-bit process ProgramFiles names the x86 folder; ProgramW6432 still names the 64-bit
  // one.
  for (const char* base : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
    const char* folder = std::getenv(base);
    if (!folder || !*folder) continue;
    auto candidate = std::filesystem::path(folder) / "LibreOffice" / "program" / "soffice.exe";
    if (IsExecutableFile(candidate)) return candidate;
  }
#else
  if (auto found = FindOnPath({"soffice", "libreoffice"})) return found;
  for (const char* fixed :
       {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"}) {
    if (IsExecutableFile(fixed)) return std::filesystem::path(fixed);
  }
#endif
  return std::nullopt;
}

std::filesystem::path OfficeProcessProgram(const std::filesystem::path& executable) {
#ifndef _WIN32
  std::error_code ec;
  // Links such as one in /usr/bin are followed first, because soffice.bin is looked for beside the
  // real file. If the path cannot be resolved, `executable` is returned as given.
  const auto real = std::filesystem::canonical(executable, ec);
  if (!ec) {
    auto office = real.parent_path() / "soffice.bin";
    if (office != real && IsExecutableFile(office)) return office;
  }
#endif
  return executable;
}

std::optional<std::string> FindMajorMinor(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    // A number counts only where it starts a word: in "x86 7.4.2" the 8 follows a letter and the 6
    // a digit, so the scan goes on to 7 and returns "7.4", leaving out ".2".
    if (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '.'))
      continue;
    size_t j = i;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j + 1 < text.size() && text[j] == '.' &&
        std::isdigit(static_cast<unsigned char>(text[j + 1]))) {
      size_t k = j + 1;
      while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
      return text.substr(i, k - i);
    }
    // j is at a non-digit or the end, so the loop's own increment skips nothing that could start a
    // number.
    i = j;
  }
  return std::nullopt;
}

namespace {

// The whole content of a small text file, or an empty text.
std::string ReadSmallFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), {});
  return text.substr(0, 64 * 1024);
}

// The version in bootstraprc's "ProductKey=LibreOffice 7.4" line beside the real program.
std::optional<std::string> VersionFromBootstrap(const std::filesystem::path& executable) {
  std::error_code ec;
  auto real = std::filesystem::canonical(executable, ec);
  if (ec) return std::nullopt;
  // bootstraprc on Unix, bootstrap.ini on Windows.
  std::stringstream lines(ReadSmallFile(real.parent_path() / "bootstraprc") +
                          ReadSmallFile(real.parent_path() / "bootstrap.ini"));
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 matches only at the start of the line; the key is 11 characters long,
    // hence substr(11) below.
    if (line.rfind("ProductKey=", 0) == 0) {
      if (auto version = FindMajorMinor(line.substr(11))) return version;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DetectOfficeVersion(const std::filesystem::path& executable,
                                               const std::filesystem::path& scratch,
                                               std::chrono::milliseconds limit) {
  if (auto version = VersionFromBootstrap(executable)) return version;
  const auto out = scratch / "version.txt";
  try {
    // Whatever it writes to its temporary folder stays in `scratch`.
    auto child =
        ChildProcess::Start(executable, {"--version"}, out, TemporaryFolderEnvironment(scratch));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polled instead of calling Wait, which has its own ten-second bound and would ignore `limit`.
    // After a kill, whatever was already written is still searched for a version.
    while (!child.HasEnded()) {
      if (std::chrono::steady_clock::now() > deadline) {
        child.Kill();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  auto version = FindMajorMinor(ReadSmallFile(out));
  std::error_code ec;
  // The child's output is appended to this file, so text left in it would be found first by a
  // later call with the same `scratch`.
  std::filesystem::remove(out, ec);
  return version;
}

}  // namespace rimbalo
