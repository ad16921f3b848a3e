/*
 * Saves, exports and marks a workbook in the application, and hands out its sheets. Both ways of
 * writing a file first refuse a name already in use, then send their arguments by position with
 * omitted ones as placeholders.
 */
#include "generate/com/ComWorkbook.h"

#include <system_error>

#include "generate/AutomationError.h"
#include "generate/com/ComSheets.h"
#include "generate/com/DispatchCall.h"
#include "generate/com/WideText.h"

namespace rimbalo::com {
namespace {

// Throws AutomationError naming `file` when something already stands there.
void RefuseExisting(const std::filesystem::path& file, const char* whatWasNotDone) {
  std::error_code ec;
  // Links are not followed, so even a dangling one counts as existing. An unreadable status gives
  // file_type::none and passes.
  const auto type = std::filesystem::symlink_status(file, ec).type();
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none) {
    throw AutomationError("「" + Utf8FromWide(file.wstring()) + "」は既に存在するため" +
                          whatWasNotDone + "（既存のファイルは上書きしていません）");
  }
}

// Appends `count` omitted arguments.
void AppendOmitted(std::vector<Variant>& args, int count) {
  for (int i = 0; i < count; ++i) args.push_back(Variant::Omitted());
}

}  // namespace

std::unique_ptr<Sheets> ComWorkbook::GetSheets() {
  return std::make_unique<ComSheets>(InvokeForObject(workbook_, kSheets, CallKind::Get));
}

void ComWorkbook::SaveAs(const std::filesystem::path& file) {
  RefuseExisting(file, "保存しませんでした");
  std::vector<Variant> args;
  args.push_back(Variant::Path(file));
  // These placeholders move the access mode to its own position; the counts must match the
  // application's parameter list.
  AppendOmitted(args, kSaveAsOmittedBefore);
  args.push_back(Variant::Int32(kAccessModeDefault));
  AppendOmitted(args, kSaveAsOmittedAfter);
  Invoke(workbook_, kSaveAs, CallKind::Method, std::move(args));
}

void ComWorkbook::ExportAsFixedFormat(const std::filesystem::path& file) {
  RefuseExisting(file, "PDFを作成しませんでした");
  std::vector<Variant> args;
  args.push_back(Variant::Int32(kFixedFormatPdf));
  args.push_back(Variant::Path(file));
  AppendOmitted(args, kExportOmitted);
  Invoke(workbook_, kExportAsFixedFormat, CallKind::Method, std::move(args));
}

// Setting true marks the workbook as having no unsaved changes, so quitting brings up no question
// about them.
void ComWorkbook::PutSaved(bool saved) {
  std::vector<Variant> args;
  args.push_back(Variant::Bool(saved));
  Invoke(workbook_, kSaved, CallKind::Put, std::move(args));
}

}  // namespace rimbalo::com
