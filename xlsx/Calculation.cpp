#include "xlsx/Workbook.h"

// Placeholder until formulas are computed.

namespace rimbalo::xlsx {

CalculationReport Workbook::Calculate() {
  return {false, {"formulas are not computed yet"}};
}

CellValue Workbook::Evaluate(int, const std::string&, const std::string&, const std::string&) {
  return CellValue::Error("#NAME?");
}

}  // namespace rimbalo::xlsx
