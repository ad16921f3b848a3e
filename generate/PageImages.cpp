/*
 * Turns the checked companies into PNG files, one company after another: LayOutPreview gives the
 * pages, and each page is drawn, written under a temporary name and moved to its final one. One
 * font catalogue serves both layout and drawing, so text is drawn with the fonts it was measured
 * with. A failure is shown and skips only that company or page.
 */
#include "generate/PageImages.h"

#include "base/MoveWithoutReplacing.h"
#include "base/SystemErrorText.h"
#include "base/Utf8Path.h"
#include "data/NameCleaning.h"
#include "generate/PagePreview.h"
#include "generate/SheetFilling.h"
#include "render/PageRenderer.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

int WritePageImages(const CompanyTable& table, const GenerationSettings& settings, double dpi,
                    Messages& messages) {
  const auto fonts = render::SystemFontCatalogue();
  int written = 0;
  for (int row = 0; row < table.RowCount(); ++row) {
    if (!table.IsChecked(row)) continue;
    const std::string label = RemoveControlChars(CompanyLabel(table, row));
    const PreviewPages preview = LayOutPreview(table, row, settings, *fonts);
    // With an error set there are no pages, so the company gets one message here rather than one
    // per page.
    if (!preview.error.empty()) {
      messages.Show(label + "\n" + FormatString(msg::kImageNotSaved, {preview.error}),
                    MessageStyle::Error);
      continue;
    }
    for (size_t page = 0; page < preview.pages.size(); ++page) {
      // Pages are numbered from 1: index 0 of label "12_A" becomes "12_A_1.png".
      const auto name = PathFromUtf8(label + "_" + std::to_string(page + 1) + ".png");
      const auto target = settings.OutputFolder / name;
      // Written beside its place and moved there, so no half-written image carries the name.
      const auto staged = settings.OutputFolder / PathFromUtf8("." + PathToUtf8(name) + ".part");
      std::error_code ec;
      try {
        render::WritePng(render::DrawPageImage(preview.pages[page], dpi, *fonts), staged);
        ec = MoveWithoutReplacing(staged, target);
      } catch (const std::exception& e) {
        // A failed write may leave part of the file behind; `ec` only absorbs the result of the
        // removal here.
        std::filesystem::remove(staged, ec);
        messages.Show(PathToUtf8(name) + "\n" + FormatString(msg::kImageNotSaved, {e.what()}),
                      MessageStyle::Error);
        continue;
      }
      if (ec) {
        // The removal gets its own error code, since `ec` still has to choose the message below.
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        // Two checked companies with the same label also end here: the first one's image stays and
        // the second is reported.
        if (ec == std::errc::file_exists) {
          messages.Show(FormatString(msg::kImageTargetExists, {PathToUtf8(target)}),
                        MessageStyle::Error);
        } else {
          messages.Show(
              PathToUtf8(name) + "\n" + FormatString(msg::kImageNotSaved, {ErrorText(ec)}),
              MessageStyle::Error);
        }
        continue;
      }
      ++written;
    }
  }
  return written;
}

}  // namespace rimbalo
