#pragma once
#include <vector>

#include "generate/pdf/FilledSheet.h"

namespace rimbalo {

// A document of many companies cut into parts that render on their own, so every core
// can take some and the run can count companies as their pages come out.
struct DocumentParts {
  // Sheet indexes per part, the parts in page order; each part is one company's sheets
  // in rising template order, so one warm export prints it.
  std::vector<std::vector<int>> parts;
  std::vector<int> company;  // by part, the company it belongs to, from 0
  int companies = 0;
  // Part indexes, company by company: the first companies are finished first, also where
  // the pages go sales first, then ordinary profit.
  std::vector<int> renderOrder;
};

// Cuts `sheets` (a filled workbook in tab order) into parts. The k-th sheet copied from
// a template sheet belongs to company k, whichever way the workbook is ordered.
DocumentParts PlanDocumentParts(const std::vector<FilledSheet>& sheets);

}  // namespace rimbalo
