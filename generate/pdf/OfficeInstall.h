#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace rimbalo {

// The LibreOffice program on this machine: `soffice` or `libreoffice` on PATH, else the
// usual Debian places; on Windows `soffice.exe` on PATH, under App Paths in the registry,
// or in Program Files. Nothing when none is an executable file.
std::optional<std::filesystem::path> FindOfficeExecutable();

// What to start for an office process of `executable`. On Linux the starter script and
// the launcher it runs fork the office itself (soffice.bin) and leave it behind when they
// are killed; the office beside the real program, started directly, is the child of its
// watchdog and ends with it whatever kills either. `executable` where there is none.
std::filesystem::path OfficeProcessProgram(const std::filesystem::path& executable);

// The exit status by which the office asks to be started again, after it set up a new
// profile: its launcher restarts it, and so must whoever starts it directly.
inline constexpr int kOfficeRestartStatus = 81;

// The installed version as "major.minor" (the form a profile records), read from the
// program folder's bootstraprc, else from `--version` run with its output in `scratch`.
// Nothing when neither tells it within `limit`.
std::optional<std::string> DetectOfficeVersion(const std::filesystem::path& executable,
                                               const std::filesystem::path& scratch,
                                               std::chrono::milliseconds limit);

// The first "digits.digits" found in `text`, or nothing.
std::optional<std::string> FindMajorMinor(const std::string& text);

}  // namespace rimbalo
