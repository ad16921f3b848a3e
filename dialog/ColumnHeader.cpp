#include "dialog/ColumnHeader.h"

#include "data/CompanyTable.h"

namespace rimbalo {

std::string ColumnHeader(int column) {
  if (column == kCodeColumn) return "№またはコード";
  if (column == kNameColumn) return "社名";
  static const char* const kGroups[] = {"当期(売)", "前期(売)", "前々期(売)",
                                        "当期(経)", "前期(経)", "前々期(経)"};
  const int figure = column - 2;
  return std::string(kGroups[figure / 12]) + std::to_string(figure % 12 + 1);
}

}  // namespace rimbalo
