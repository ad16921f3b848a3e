#pragma once
#include <filesystem>

namespace rimbalo {

// Whether `pdf` is a finished document: present, not empty, ending with the end marker
// (a process ended by a time limit can leave a cut-off file behind).
bool IsFinishedPdf(const std::filesystem::path& pdf);

}  // namespace rimbalo
