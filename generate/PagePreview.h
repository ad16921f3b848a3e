#pragma once
#include <string>
#include <vector>

#include "data/CompanyTable.h"
#include "render/DisplayList.h"
#include "render/FontCatalogue.h"
#include "shared/GenerationSettings.h"

namespace rimbalo {

// A company's pages as a run would print them, laid out without making any file.
struct PreviewPages {
  std::vector<render::Page> pages;  // the sales page, then the ordinary-profit page
  // Why the renderer does not draw everything the template holds (the run makes such PDFs
  // with LibreOffice; the pages show what the renderer draws); empty when it does.
  std::string notDrawn;
  // Why nothing could be laid out (a template that cannot be read, say); pages are empty.
  std::string error;
};

// Fills the template's two sheets with row `row` of `table` as a run with `settings`
// would (its template, name position, first month and as-of text) and lays them out.
PreviewPages LayOutPreview(const CompanyTable& table, int row, const GenerationSettings& settings,
                           const render::FontCatalogue& fonts);

}  // namespace rimbalo
