/*
 * Opens the template in memory, fills its two sheets for one company, then calculates the workbook
 * and lays both sheets out as pages. The order matters: layout needs the calculated values, and
 * calculation needs the filled cells. `book` is shared between the sheet wrappers and the engine
 * calls, so both work on the same workbook, which is never saved here.
 */
#include "generate/PagePreview.h"

#include "generate/AutomationError.h"
#include "generate/GenerationContext.h"
#include "generate/SheetFilling.h"
#include "generate/native/EngineCall.h"
#include "generate/native/NativeModel.h"
#include "generate/native/OpenWorkbook.h"
#include "render/PageRenderer.h"

namespace rimbalo {

namespace {

// A preview tells its failures itself: nothing reaches the user as a box.
class QuietMessages : public Messages {
 public:
  // Answers Ok at once, so filling never waits for a user.
  MessageAnswer Show(const std::string&, MessageStyle) override { return MessageAnswer::Ok; }
};

class NoProgress : public Progress {
 public:
  void SetRange(int, int) override {}
  void SetPosition(int) override {}
};

}  // namespace

PreviewPages LayOutPreview(const CompanyTable& table, int row, const GenerationSettings& settings,
                           const render::FontCatalogue& fonts) {
  PreviewPages preview;
  // A row outside the table gives no pages and no error, so a caller can't tell it by `error`.
  if (row < 0 || row >= table.RowCount()) return preview;
  QuietMessages messages;
  NoProgress progress;
  GenerationContext context{table, settings, messages, progress, {}, {}, {}};
  try {
    auto book = EngineCall([&] {
      return std::make_shared<OpenWorkbook>(xlsx::Workbook::Open(settings.TemplatePath),
                                            settings.TemplatePath);
    });
    NativeSheets sheets(book);
    for (int kind = 0; kind < 2; ++kind) {
      // Item counts sheets from 1, the render calls below from 0: kind 0 fills sheet 1, which is
      // laid out as sheet 0.
      auto sheet = sheets.Item(static_cast<int16_t>(kind + 1));
      PutCompanySheet(*sheet, row, static_cast<FigureKind>(kind), context);
      PutSheetHeader(*sheet, settings);
    }
    EngineCall([&] {
      xlsx::Workbook& workbook = book->Book();
      for (int sheet = 0; sheet < 2; ++sheet) {
        std::string why;
        // The first reason found is kept; once sheet 0 gives one, sheet 1 isn't asked.
        if (preview.notDrawn.empty() && !render::CanDrawSheet(workbook, sheet, &why))
          preview.notDrawn = why;
      }
      const xlsx::CalculationReport report = workbook.Calculate();
      // An incomplete calculation doesn't stop the layout.
      if (!report.complete && preview.notDrawn.empty())
        preview.notDrawn = report.unsupported.empty() ? "" : report.unsupported.front();
      for (int sheet = 0; sheet < 2; ++sheet) {
        for (render::Page& page : render::LayoutSheet(workbook, sheet, fonts))
          preview.pages.push_back(std::move(page));
      }
    });
  } catch (const AutomationError& error) {
    // Sheet 0 may already have added its pages when sheet 1 fails; clearing them keeps `error` and
    // pages from appearing together.
    preview.pages.clear();
    preview.error = error.what();
  }
  return preview;
}

}  // namespace rimbalo
