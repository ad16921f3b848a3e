#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rimbalo {

// The program that joins PDF documents (poppler's pdfunite) on PATH or in /usr/bin;
// nothing when there is none.
std::optional<std::filesystem::path> FindPdfJoiner();

// Joins `parts` in order into the new document `out` with the program `joiner`, run as
// a child process (argument vector, output to `log`) ended after `limit`. Returns why
// it failed, empty when `out` is a finished document.
std::string JoinPdfs(const std::filesystem::path& joiner,
                     const std::vector<std::filesystem::path>& parts,
                     const std::filesystem::path& out, const std::filesystem::path& log,
                     std::chrono::milliseconds limit);

}  // namespace rimbalo
