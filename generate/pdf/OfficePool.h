#pragma once
#include <cstdint>

#include "base/MachineShare.h"

namespace rimbalo {

// What one LibreOffice process takes with a template loaded and a document exported
// (measured: about 180 MB of resident memory).
inline constexpr std::uint64_t kOfficeFootprint = std::uint64_t{180} << 20;

// How many LibreOffice processes a run may keep for `documents` documents: one per CPU of
// `share`, no more than its memory holds at kOfficeFootprint each (unknown memory sets no
// bound), and no more than there are documents; never fewer than one.
int OfficePoolSize(const MachineShare& share, int documents);

}  // namespace rimbalo
