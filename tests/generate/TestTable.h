#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/CompanyTable.h"

namespace rimbalo::test {

// A company for a test table. Figure column c holds the text of c unless overridden.
struct TestCompany {
  TestCompany(std::string code, std::string name, bool checked = true,
              std::map<int, std::string> figures = {})
      : code(std::move(code)),
        name(std::move(name)),
        checked(checked),
        figures(std::move(figures)) {}
  std::string code;
  std::string name;
  bool checked = true;
  std::map<int, std::string> figures;  // column → text
};

// A company table holding `companies` in order, with their check flags.
inline CompanyTable MakeTable(const std::vector<TestCompany>& companies) {
  CompanyTable table;
  for (const TestCompany& company : companies) {
    CompanyRow row;
    row.AddCell(company.code);
    row.AddCell(company.name);
    for (int column = 2; column < kColumnCount; ++column) {
      const auto figure = company.figures.find(column);
      row.AddCell(figure != company.figures.end() ? figure->second : std::to_string(column));
    }
    table.AppendRow(row);
    table.SetChecked(table.RowCount() - 1, company.checked);
  }
  return table;
}

}  // namespace rimbalo::test
