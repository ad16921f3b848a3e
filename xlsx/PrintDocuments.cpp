#include "xlsx/Package.h"
#include "xlsx/Workbook.h"

// Placeholder until the print parts are handed out.

namespace rimbalo::xlsx {

PrintDocuments Workbook::Documents(int) {
  throw Error("the print parts are not handed out yet");
}

int Workbook::FindSheet(const std::string&) const {
  return -1;
}

}  // namespace rimbalo::xlsx
