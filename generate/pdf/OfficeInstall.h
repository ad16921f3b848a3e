#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace rimbalo {

// The LibreOffice program on this machine: `soffice` or `libreoffice` on PATH, else the
// usual Debian places. Nothing when none is an executable file.
std::optional<std::filesystem::path> FindOfficeExecutable();

// The installed version as "major.minor" (the form a profile records), read from the
// program folder's bootstraprc, else from `--version` run with its output in `scratch`.
// Nothing when neither tells it within `limit`.
std::optional<std::string> DetectOfficeVersion(const std::filesystem::path& executable,
                                               const std::filesystem::path& scratch,
                                               std::chrono::milliseconds limit);

// The first "digits.digits" found in `text`, or nothing.
std::optional<std::string> FindMajorMinor(const std::string& text);

}  // namespace rimbalo
