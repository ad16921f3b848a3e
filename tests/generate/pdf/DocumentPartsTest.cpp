#include "generate/pdf/DocumentParts.h"

#include <gtest/gtest.h>

namespace rimbalo {
namespace {

TEST(DocumentParts, OnePartPerCompanyRenderedCompanyByCompany) {
  using Lists = std::vector<std::vector<int>>;
  using List = std::vector<int>;
  const struct {
    const char* what;
    List templateSheets;  // of each sheet in tab order
    Lists parts;
    List company;
    List renderOrder;
    int companies;
  } cases[] = {
      {"one company", {0, 1}, {{0, 1}}, {0}, {0}, 1},
      // A further template sheet stands behind the companies' sheets, once.
      {"by company",
       {0, 1, 0, 1, 0, 1, 2},
       {{0, 1}, {2, 3}, {4, 5}, {6}},
       {0, 1, 2, 0},
       {0, 3, 1, 2},
       3},
      // The last sales sheet and the first profit sheet rise in template order, yet are
      // two companies' pages.
      {"by kind",
       {0, 0, 0, 1, 1, 1},
       {{0}, {1}, {2}, {3}, {4}, {5}},
       {0, 1, 2, 0, 1, 2},
       {0, 3, 1, 4, 2, 5},
       3},
  };
  for (const auto& c : cases) {
    std::vector<FilledSheet> sheets;
    for (int t : c.templateSheets) sheets.push_back({t, {}, false});
    const DocumentParts plan = PlanDocumentParts(sheets);
    EXPECT_EQ(plan.parts, c.parts) << c.what;
    EXPECT_EQ(plan.company, c.company) << c.what;
    EXPECT_EQ(plan.renderOrder, c.renderOrder) << c.what;
    EXPECT_EQ(plan.companies, c.companies) << c.what;
  }
}

}  // namespace
}  // namespace rimbalo
