#include "render/NumberFormat.h"

#include <cstdio>

namespace rimbalo::render {

std::string FormattedValue::Text() const {
  std::string text;
  for (const TextPiece& piece : pieces)
    if (!piece.padding && !piece.fill) text += piece.utf8;
  return text;
}

// Placeholder until the format codes are built: General for every code.
FormattedValue FormatValue(std::string_view, const xlsx::CellValue& value, bool) {
  FormattedValue out;
  switch (value.type) {
    case xlsx::CellValue::Type::Empty:
      break;
    case xlsx::CellValue::Type::Number: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.10g", value.number);
      out.pieces.push_back({buffer});
      out.numeric = true;
      break;
    }
    case xlsx::CellValue::Type::Boolean:
      out.pieces.push_back({value.number != 0 ? "TRUE" : "FALSE"});
      break;
    case xlsx::CellValue::Type::Text:
    case xlsx::CellValue::Type::Error:
      out.pieces.push_back({value.text});
      break;
  }
  return out;
}

std::optional<std::string> BuiltInFormatCode(int numFmtId) {
  if (numFmtId == 0) return "General";
  return std::nullopt;
}

bool IsSupportedFormat(std::string_view code, std::string* why) {
  if (code == "General") return true;
  if (why) *why = "number formats are not shown yet";
  return false;
}

}  // namespace rimbalo::render
