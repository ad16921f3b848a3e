#pragma once
#include <filesystem>
#include <vector>

#include "data/CompanyTable.h"
#include "shared/GenerationSettings.h"
#include "shared/Messages.h"

namespace rimbalo {

// Writes each checked company's pages as images into settings.OutputFolder, as
// "<code>_<name>_1.png" (sales) and "…_2.png" (ordinary profit), drawn at `dpi` by the
// program's own renderer. Never replaces a file. Failures are shown through `messages`,
// one each; returns how many images were written.
int WritePageImages(const CompanyTable& table, const GenerationSettings& settings, double dpi,
                    Messages& messages);

}  // namespace rimbalo
