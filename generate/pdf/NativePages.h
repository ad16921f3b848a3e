#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "generate/pdf/FilledSheet.h"
#include "render/DisplayList.h"
#include "render/FontCatalogue.h"
#include "xlsx/Workbook.h"

namespace rimbalo {

// A filled workbook's PDF drawn by the program's own renderer: formulas computed, every
// worksheet laid out in tab order and drawn into one document, no office started.
class NativePages {
 public:
  explicit NativePages(std::shared_ptr<const render::FontCatalogue> fonts);

  // Whether the renderer draws `book`, whose formulas it computes; when not, `why` says
  // what it holds that is not drawn. The verdict on what a sheet holds is asked once per template
  // sheet (`filled` tells each sheet's; left empty, every sheet is asked).
  bool CanDraw(xlsx::Workbook& book, const std::vector<FilledSheet>& filled, std::string& why);
  // Lays out and draws the worksheets of `book`, whose formulas CanDraw computed, into
  // `pdf`. Throws
  // AutomationError when a text needs a face no installed font stands for (no document
  // with empty boxes is left), or the file cannot be written.
  // `stopRequested`, when given, is asked between sheets: at a stop the document is not
  // made and AutomationError says it was not made for the stop.
  // `onSheet`, when given, hears how many sheets are drawn after each.
  void Draw(xlsx::Workbook& book, const std::filesystem::path& pdf,
            const std::function<bool()>& stopRequested = {},
            const std::function<void(int sheetsDrawn)>& onSheet = {});
  // Lays out the worksheets of `book` (formulas computed by CanDraw) into pages, to be drawn
  // elsewhere. Throws AutomationError as Draw does for a text no face covers.
  std::vector<render::Page> Layout(xlsx::Workbook& book);
  const std::shared_ptr<const render::FontCatalogue>& Fonts() const { return fonts_; }

 private:
  std::shared_ptr<const render::FontCatalogue> fonts_;
  struct Verdict {
    bool drawable = false;
    std::string why;
  };
  std::map<int, Verdict> byTemplateSheet_;
};

}  // namespace rimbalo
