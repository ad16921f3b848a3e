// Builds without LibreOffice's SDK: no warm office, so every document takes the cold path.
#include <stdexcept>

#include "generate/pdf/WarmOffice.h"

namespace rimbalo {

struct WarmOffice::State {};

bool WarmOffice::Supported() {
  return false;
}

WarmOffice::WarmOffice(const std::filesystem::path&, const std::filesystem::path&,
                       const std::string&, const std::filesystem::path&,
                       const std::vector<std::pair<std::string, std::string>>&) {
  throw std::runtime_error("built without LibreOffice's SDK");
}

WarmOffice::~WarmOffice() = default;

void WarmOffice::Connect(int) {}

TemplateFacts WarmOffice::Load(const std::filesystem::path&) {
  return {};
}

void WarmOffice::Export(const std::vector<const FilledSheet*>&, const std::filesystem::path&) {}

void WarmOffice::Kill() {}

}  // namespace rimbalo
