/*
 * Numbers each sheet's company by counting repeats of its template sheet, then cuts the tab order
 * wherever the company changes or the template position stops rising.
 */
#include "generate/pdf/DocumentParts.h"

#include <algorithm>
#include <map>

namespace rimbalo {

DocumentParts PlanDocumentParts(const std::vector<FilledSheet>& sheets) {
  DocumentParts plan;
  std::map<int, int> copiesSoFar;  // by template sheet
  for (int i = 0; i < static_cast<int>(sheets.size()); ++i) {
    const int company = copiesSoFar[sheets[i].templateSheet]++;
    plan.companies = std::max(plan.companies, company + 1);
    // Templates 0, 1, 0, 1 give parts {0, 1}, {2, 3}; templates 0, 0, 1, 1 give four single-sheet
    // parts, rendered 0, 2, 1, 3.
    const bool joinsLast = !plan.parts.empty() && plan.company.back() == company &&
                           sheets[plan.parts.back().back()].templateSheet < sheets[i].templateSheet;
    if (!joinsLast) {
      plan.parts.emplace_back();
      plan.company.push_back(company);
    }
    plan.parts.back().push_back(i);
  }
  plan.renderOrder.resize(plan.parts.size());
  for (size_t p = 0; p < plan.parts.size(); ++p) plan.renderOrder[p] = static_cast<int>(p);
  std::stable_sort(plan.renderOrder.begin(), plan.renderOrder.end(),
                   [&](int a, int b) { return plan.company[a] < plan.company[b]; });
  return plan;
}

}  // namespace rimbalo
