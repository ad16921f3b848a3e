// Writes the whole template workbook: the sales sheet, then the ordinary-profit sheet.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "res/template/SheetInput.h"

namespace rimbalo {

class TemplateWriter {
 public:
  // The tab names, in the order the program expects the sheets.
  static constexpr std::array<const char*, 2> kSheetNames = {"売上高", "経常利益"};

  // Writes the workbook with the given input cells; replace allows an existing file at path to
  // be replaced. Returns false with a reason in error when nothing was written.
  static bool Write(const std::filesystem::path& path, const std::array<SheetInput, 2>& sheets,
                    LabelAlign labelAlign, bool replace, std::string& error);
};

}  // namespace rimbalo
