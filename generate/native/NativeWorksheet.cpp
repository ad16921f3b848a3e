/*
 * Hands out cell and tab objects for one sheet, and copies or renames it. What it hands out holds
 * the sheet's id and looks up the tab position on use, so it still reaches the same sheet after
 * copies shift the tabs.
 */
#include "generate/native/NativeWorksheet.h"

#include <cctype>

#include "generate/native/EngineCall.h"
#include "generate/native/NativeRange.h"
#include "generate/native/NativeTab.h"

namespace rimbalo {
namespace {

// `cell` in upper case, so "b1" and "B1" compare equal.
std::string Upper(std::string cell) {
  // toupper is undefined for a negative char, so each goes through unsigned char.
  for (auto& c : cell) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return cell;
}

}  // namespace

std::unique_ptr<Range> NativeWorksheet::GetRange(const std::string& cell1,
                                                 const std::string& cell2) {
  // Compares spelling only: "b1" and "B1" pass, "$B$1" and "B1" throw.
  if (Upper(cell1) != Upper(cell2)) {
    throw AutomationError("複数のセルの範囲には書き込めません: " + cell1 + ":" + cell2);
  }
  const int index = EngineCall([&] { return sheet_.Index(); });
  if (!sheet_.book->Book().IsWorksheet(index)) {
    throw AutomationError("シート「" + sheet_.book->Book().SheetName(index) +
                          "」はワークシートではありません");
  }
  return std::make_unique<NativeRange>(sheet_, cell1);
}

void NativeWorksheet::Copy(Worksheet& after) {
  auto* target = dynamic_cast<NativeWorksheet*>(&after);
  // Ids start from 0 in every workbook, so another book's id could match the wrong sheet here.
  if (!target || target->sheet_.book != sheet_.book) {
    throw AutomationError("別のブックのシートの後ろにはコピーできません");
  }
  EngineCall([&] { sheet_.book->CopySheet(sheet_.id, target->sheet_.id); });
}

void NativeWorksheet::PutName(const std::string& name) {
  EngineCall([&] { sheet_.book->Book().RenameSheet(sheet_.Index(), name); });
  // Reached only when the engine took the name.
  sheet_.book->RecordRename(sheet_.id);
}

std::unique_ptr<Tab> NativeWorksheet::GetTab() {
  EngineCall([&] { sheet_.Index(); });  // the sheet must still be there
  return std::make_unique<NativeTab>(sheet_);
}

}  // namespace rimbalo
