#include "generate/native/NativeWorkbook.h"

#include "generate/native/EngineCall.h"
#include "generate/native/FileNameCheck.h"
#include "generate/native/NativeSheets.h"

namespace rimbalo {

std::unique_ptr<Sheets> NativeWorkbook::GetSheets() {
  return std::make_unique<NativeSheets>(book_);
}

void NativeWorkbook::SaveAs(const std::filesystem::path& file) {
  CheckFileNameLength(file);
  // The engine refuses too; checking first gives the user a message that says so plainly.
  CheckNotTaken(file, "保存しませんでした");
  EngineCall([&] { book_->Book().SaveAs(file); });
}

void NativeWorkbook::ExportAsFixedFormat(const std::filesystem::path& file) {
  exports_->Stage(book_->Book(), file, book_->TemplateFile(), book_->FilledSheets(),
                  book_->TemplateSheetCount());
}

}  // namespace rimbalo
