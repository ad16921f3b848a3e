// A made-up company whose figures fill the preview, so the charts and the table can be looked at
// before any real data are written into the template.
#pragma once

#include <array>

#include "res/template/SheetInput.h"

namespace rimbalo {

class SampleCompany {
 public:
  // The sales and ordinary-profit sheets' input cells for the sample company.
  static std::array<SheetInput, 2> Sheets();
  // The input cells of the plain template: placeholder label, no figures.
  static std::array<SheetInput, 2> Placeholders();
};

}  // namespace rimbalo
