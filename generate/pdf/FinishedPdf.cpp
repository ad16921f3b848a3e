/*
 * Judges a PDF by its size and last bytes alone, without parsing it; a file that cannot be
 * measured or read counts as unfinished.
 */
#include "generate/pdf/FinishedPdf.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace rimbalo {

bool IsFinishedPdf(const std::filesystem::path& pdf) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(pdf, ec);
  if (ec || size == 0) return false;
  std::ifstream in(pdf, std::ios::binary);
  // A file under 1024 bytes is read whole, which keeps the seek offset from going below zero.
  const auto tail = std::min<std::uintmax_t>(size, 1024);
  in.seekg(static_cast<std::streamoff>(size - tail));
  std::string end(tail, '\0');
  in.read(end.data(), static_cast<std::streamsize>(tail));
  return in && end.find("%%EOF") != std::string::npos;
}

}  // namespace rimbalo
