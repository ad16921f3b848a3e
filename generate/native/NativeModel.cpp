/*
 * Carries out the object model's calls on the native workbook engine. A workbook, its sheets,
 * ranges and tabs share one OpenWorkbook, and the sheet objects find their current tab position by
 * id at each call. Engine calls run inside EngineCall, which turns failures into AutomationError.
 * Successful cell writes and renames are also recorded, and ExportAsFixedFormat hands that record
 * to the export queue shared with the application. FinishPendingExports comes last, since it
 * gathers the failures of saves and exports alike.
 */
#include "generate/native/NativeModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/Utf8Path.h"
#include "generate/AutomationError.h"
#include "generate/native/EngineCall.h"
#include "generate/native/FileNameCheck.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

std::unique_ptr<Workbooks> NativeApplication::GetWorkbooks() {
  return std::make_unique<NativeWorkbooks>(exports_);
}

std::vector<FailedExport> NativeApplication::FinishPendingExports(Progress& progress) {
  std::vector<FailedExport> failed;
  // Failed workbook saves come first in the list, ahead of the failed PDF exports.
  for (const auto& failure : saves_->Place()) {
    failed.push_back({failure.target, failure.reason, failure.lastSaved});
  }
  for (FailedExport& failure : exports_->Finish(progress)) failed.push_back(std::move(failure));
  return failed;
}

std::unique_ptr<Workbook> NativeWorkbooks::Open(const std::filesystem::path& file) {
  auto book = EngineCall([&] {
    xlsx::Workbook opened = xlsx::Workbook::Open(file);
    // The two sheets a run writes: a template without them, or with one that cannot be
    // read, is refused by name before anything is made.
    if (opened.SheetCount() < 2) {
      // EngineCall rethrows an AutomationError unchanged, so this message and the one below reach
      // the caller as written.
      throw AutomationError(FormatString(msg::kTemplateTooFewSheets,
                                         {PathToUtf8(file), std::to_string(opened.SheetCount())}));
    }
    for (int sheet = 0; sheet < 2; ++sheet) {
      try {
        // Read only to see whether it throws; the result is not used.
        opened.ReadSheet(sheet);
      } catch (const xlsx::Error& e) {
        throw AutomationError(
            FormatString(msg::kTemplateSheetUnreadable, {PathToUtf8(file), e.what()}));
      }
    }
    return std::make_shared<OpenWorkbook>(std::move(opened), file);
  });
  return std::make_unique<NativeWorkbook>(std::move(book), exports_);
}

std::unique_ptr<Sheets> NativeWorkbook::GetSheets() {
  return std::make_unique<NativeSheets>(book_);
}

void NativeWorkbook::SaveAs(const std::filesystem::path& file) {
  CheckFileNameLength(file);
  // The engine refuses too; checking first gives the user a message that says so plainly.
  CheckNotTaken(file, msg::kSaveTargetTaken);
  EngineCall([&] { book_->Book().SaveAs(file); });
}

void NativeWorkbook::ExportAsFixedFormat(const std::filesystem::path& file) {
  // Stage checks the name's length and whether the target is taken, so the checks of SaveAs are
  // not repeated here.
  exports_->Stage(book_->Book(), file, book_->TemplateFile(), book_->FilledSheets(),
                  book_->TemplateSheetCount());
}

void NativeWorkbook::ExpectPdfExports(int companies) {
  // Prepare swallows standard exceptions, so a failed early start does not end the run here.
  exports_->Prepare(book_->TemplateFile(), companies);
}

std::unique_ptr<Worksheet> NativeSheets::Item(int16_t index) {
  if (index < 1 || index > book_->SheetCount()) {
    throw AutomationError(FormatString(
        msg::kNoSheetNumber, {std::to_string(index), std::to_string(book_->SheetCount())}));
  }
  // Callers count from 1, the engine from 0: Item(2) takes the id at position 1. That position is
  // only the first guess for later lookups; the id is what identifies the sheet.
  return std::make_unique<NativeWorksheet>(SheetRef{book_, book_->IdAt(index - 1), index - 1});
}

namespace {

// `cell` in upper case, so "b1" and "B1" compare equal.
std::string Upper(std::string cell) {
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127.
  for (auto& c : cell) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return cell;
}

}  // namespace

std::unique_ptr<Range> NativeWorksheet::GetRange(const std::string& cell1,
                                                 const std::string& cell2) {
  if (Upper(cell1) != Upper(cell2)) {
    throw AutomationError(FormatString(msg::kRangeOfCells, {cell1, cell2}));
  }
  // The lookup can throw too, so it also runs inside EngineCall.
  const int index = EngineCall([&] { return sheet_.Index(); });
  if (!sheet_.book->Book().IsWorksheet(index)) {
    throw AutomationError(
        FormatString(msg::kSheetNotWorksheet, {sheet_.book->Book().SheetName(index)}));
  }
  return std::make_unique<NativeRange>(sheet_, cell1);
}

void NativeWorksheet::Copy(Worksheet& after) {
  // The cast gives null for a Worksheet of another backend, which is refused like a sheet of
  // another workbook.
  auto* target = dynamic_cast<NativeWorksheet*>(&after);
  if (!target || target->sheet_.book != sheet_.book) {
    throw AutomationError(FormatString(msg::kCopyAcrossBooks, {}));
  }
  // The copy's id is dropped; callers reach the copy through Item, at the index after that of
  // `after`.
  EngineCall([&] { sheet_.book->CopySheet(sheet_.id, target->sheet_.id); });
}

void NativeWorksheet::PutName(const std::string& name) {
  EngineCall([&] { sheet_.book->Book().RenameSheet(sheet_.Index(), name); });
  // Reached only if the engine accepted the name, so a refused rename leaves no trace in the
  // record.
  sheet_.book->RecordRename(sheet_.id);
}

std::unique_ptr<Tab> NativeWorksheet::GetTab() {
  EngineCall([&] { sheet_.Index(); });  // the sheet must still be there
  return std::make_unique<NativeTab>(sheet_);
}

void NativeRange::PutValue2(const std::string& text) {
  EngineCall([&] { sheet_.book->Book().SetCellText(sheet_.Index(), cell_, text); });
  // Recorded after the engine's write has succeeded, so the PDF side never repeats a write the
  // workbook refused.
  sheet_.book->Record(sheet_.id, {cell_, CellWrite::Kind::Text, text, 0, 0});
}

void NativeRange::PutValue2(double number) {
  EngineCall([&] { sheet_.book->Book().SetCellNumber(sheet_.Index(), cell_, number); });
  sheet_.book->Record(sheet_.id, {cell_, CellWrite::Kind::Number, {}, number, 0});
}

void NativeRange::PutHorizontalAlignment(int16_t alignment) {
  xlsx::HorizontalAlignment value;
  switch (alignment) {
    case kAlignLeft:
      value = xlsx::HorizontalAlignment::Left;
      break;
    case kAlignCenter:
      value = xlsx::HorizontalAlignment::Center;
      break;
    case kAlignRight:
      value = xlsx::HorizontalAlignment::Right;
      break;
    default:
      // An unknown code is refused before the cell or the record is touched.
      throw AutomationError(FormatString(msg::kBadAlignment, {std::to_string(alignment)}));
  }
  EngineCall([&] { sheet_.book->Book().SetCellAlignment(sheet_.Index(), cell_, value); });
  // The record keeps the caller's code, not the engine's enum value.
  sheet_.book->Record(sheet_.id, {cell_, CellWrite::Kind::Alignment, {}, 0, alignment});
}

void NativeTab::PutColor(double bgr) {
  // Only whole numbers that fit 32 bits pass, which keeps the cast below defined: 255.0 becomes
  // 0x000000FF, pure red, while 0.5, -1 and NaN are refused.
  if (!std::isfinite(bgr) || bgr < 0 || bgr > 4294967295.0 || bgr != std::floor(bgr)) {
    throw AutomationError(FormatString(msg::kBadTabColour, {}));
  }
  const auto color = static_cast<uint32_t>(bgr);
  // Unlike the cell writes, the colour is not recorded for the PDF export.
  EngineCall([&] { sheet_.book->Book().SetTabColor(sheet_.Index(), color); });
}

}  // namespace rimbalo
