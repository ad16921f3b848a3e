/*
 * Turns a filled workbook into PDF pages with the program's own renderer. CanDraw comes first: it
 * judges the sheets and computes the formulas whose results Layout and Draw rely on. Layout
 * returns the pages of the whole workbook at once, while Draw takes one sheet at a time into a
 * single document. Both check the text against the font catalogue before they hand pages on.
 */
#include "generate/pdf/NativePages.h"

#include <variant>

#include "base/Utf8Path.h"
#include "generate/AutomationError.h"
#include "render/PageRenderer.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

namespace {

// The first text run of `pages` that the face standing for its font cannot show, or null.
const render::TextRun* FirstUncoveredText(const std::vector<render::Page>& pages,
                                          const render::FontCatalogue& fonts) {
  for (const render::Page& page : pages) {
    for (const render::Item& item : page.items) {
      const auto* run = std::get_if<render::TextRun>(&item);
      if (run && !fonts.Covers(run->font, run->utf8)) return run;
    }
  }
  return nullptr;
}

}  // namespace

NativePages::NativePages(std::shared_ptr<const render::FontCatalogue> fonts)
    : fonts_(std::move(fonts)) {}

// Judges the sheets first and computes formulas only when all of them pass, so a refused sheet
// leaves the formulas uncomputed. Verdicts stay in byTemplateSheet_ between calls, keyed by tab
// position alone, so one object must serve workbooks filled from the same template.
bool NativePages::CanDraw(xlsx::Workbook& book, const std::vector<FilledSheet>& filled,
                          std::string& why) {
  for (int sheet = 0; sheet < book.SheetCount(); ++sheet) {
    if (!book.IsWorksheet(sheet)) {
      why = FormatString(msg::kDrawChartSheet, {});
      return false;
    }
    // A sheet past the end of `filled` gets -1: it is asked about directly and its verdict is not
    // kept, as it has no template position to be filed under.
    const int from = sheet < static_cast<int>(filled.size()) ? filled[sheet].templateSheet : -1;
    auto known = from >= 0 ? byTemplateSheet_.find(from) : byTemplateSheet_.end();
    if (known == byTemplateSheet_.end()) {
      Verdict verdict;
      verdict.drawable = render::CanDrawSheet(book, sheet, &verdict.why);
      if (from < 0) {
        if (!verdict.drawable) {
          why = verdict.why;
          return false;
        }
        continue;
      }
      known = byTemplateSheet_.emplace(from, verdict).first;
    }
    if (!known->second.drawable) {
      why = known->second.why;
      return false;
    }
  }
  const xlsx::CalculationReport report = book.Calculate();
  if (!report.complete) {
    why.clear();
    for (const std::string& what : report.unsupported)
      why = why.empty() ? what : FormatString(msg::kDrawReasonsJoined, {why, what});
    if (why.empty()) why = FormatString(msg::kDrawUncomputedFormulas, {});
    return false;
  }
  return true;
}

std::vector<render::Page> NativePages::Layout(xlsx::Workbook& book) {
  std::vector<render::Page> pages;
  for (int sheet = 0; sheet < book.SheetCount(); ++sheet) {
    for (render::Page& page : render::LayoutSheet(book, sheet, *fonts_))
      pages.push_back(std::move(page));
  }
  if (const render::TextRun* run = FirstUncoveredText(pages, *fonts_)) {
    throw AutomationError(FormatString(msg::kPdfNoFaceForText, {run->font.face, run->utf8}));
  }
  return pages;
}

void NativePages::Draw(xlsx::Workbook& book, const std::filesystem::path& pdf,
                       const std::function<bool()>& stopRequested,
                       const std::function<void(int sheetsDrawn)>& onSheet) {
  render::PdfDocument document(pdf, fonts_);
  for (int sheet = 0; sheet < book.SheetCount(); ++sheet) {
    // Asked before each sheet, the first included; a stop that comes once the last sheet has begun
    // no longer prevents the document.
    if (stopRequested && stopRequested()) {
      throw AutomationError(FormatString(msg::kNotMadeAsStopped, {}));
    }
    const std::vector<render::Page> pages = render::LayoutSheet(book, sheet, *fonts_);
    // Checked before any page of this sheet is added, so a missing face ends the run ahead of
    // Finish.
    if (const render::TextRun* run = FirstUncoveredText(pages, *fonts_)) {
      throw AutomationError(FormatString(msg::kPdfNoFaceForText, {run->font.face, run->utf8}));
    }
    for (const render::Page& page : pages) document.AddPage(page);
    book.SetAsideDocuments();
    if (onSheet) onSheet(sheet + 1);
  }
  try {
    document.Finish();
  } catch (const std::exception& e) {
    throw AutomationError(FormatString(msg::kPdfNotSaved, {e.what()}));
  }
}

}  // namespace rimbalo
