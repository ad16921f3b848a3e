#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "xlsx/Workbook.h"

// Shared pieces of the engine's benchmarks.

namespace rimbalo::xlsx::bench {

// The template next to the executables, or a fixture written into `folder` when the
// template has not been built; `which` says which one.
std::filesystem::path TemplateOrFixture(const std::filesystem::path& folder, std::string& which);
// Writes what a run writes into one sheet: label and alignment, as-of text, month row,
// the 36 figures (50 cells in all).
void FillSheet(Workbook& book, int sheet, const std::string& label, double base, bool header);
// Peak resident memory of this process in MiB.
double PeakMemoryMiB();
// Milliseconds since `start`.
double MsSince(std::chrono::steady_clock::time_point start);

}  // namespace rimbalo::xlsx::bench
