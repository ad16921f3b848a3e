// libFuzzer target for the whole path: data file bytes are loaded into a company table, up
// to four companies are written into a small template as a run writes them (one workbook
// per company, or all in one with copied and renamed sheets), each workbook is saved to
// memory and opened by the engine again, and no part of it may hold a character XML
// forbids. A refused sheet name is fine (the run tells the user); a broken file is not.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/CompanyTable.h"
#include "data/Cp932.h"
#include "data/DataFileParser.h"
#include "data/NameCleaning.h"
#include "data/TextFormat.h"
#include "fuzz/xlsx/SmallPackage.h"
#include "xlsx/Workbook.h"
#include "xlsx/ZipReader.h"

namespace {

namespace fs = std::filesystem;
using rimbalo::xlsx::Workbook;

void Require(bool ok) {
  if (!ok) std::abort();
}

// A per-process folder in memory where possible, so that saves stay cheap.
fs::path Folder() {
  static const fs::path folder = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    auto path = base / ("rimbalo-fuzz-whole-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return folder;
}

// The template: the small package, written once.
const fs::path& Template() {
  static const fs::path file = [] {
    fs::path path = Folder() / "template.xlsx";
    rimbalo::fuzz::WriteStructured(path, 0, rimbalo::fuzz::kParts[0].second);
    return path;
  }();
  return file;
}

// Whether `xml` holds a character XML 1.0 forbids, raw or as a character reference.
bool HasForbiddenXmlChar(std::string_view xml) {
  for (size_t i = 0; i < xml.size(); ++i) {
    const auto c = static_cast<unsigned char>(xml[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    if (c == 0xEF && i + 2 < xml.size() && static_cast<unsigned char>(xml[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(xml[i + 2]) & 0xFE) == 0xBE)
      return true;
    if (xml.substr(i, 2) == "&#") {
      const bool hex = xml.substr(i + 2, 1) == "x";
      const long code = std::strtol(std::string(xml.substr(i + (hex ? 3 : 2), 8)).c_str(), nullptr,
                                    hex ? 16 : 10);
      if ((code < 0x20 && code != 9 && code != 10 && code != 13) || code == 0xFFFE ||
          code == 0xFFFF)
        return true;
    }
  }
  return false;
}

// A figure cell's number as the run reads it: the leading number, 0 without one.
double Figure(std::string_view text) {
  double value = 0;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Writes company `row` of `table` into sheets `sales` and `profit` as a run does.
void Fill(Workbook& book, int sales, int profit, const rimbalo::CompanyTable& table, int row) {
  const std::string label = std::string(table.CellText(row, rimbalo::kCodeColumn)) + "_" +
                            std::string(table.CellText(row, rimbalo::kNameColumn));
  const char* const columns[] = {"C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"};
  for (int kind = 0; kind < 2; ++kind) {
    const int sheet = kind == 0 ? sales : profit;
    book.SetCellText(sheet, "B1", label);
    book.SetCellAlignment(sheet, "B1", rimbalo::xlsx::HorizontalAlignment::Center);
    book.SetCellText(sheet, "N31", std::string(table.CellText(row, rimbalo::kNameColumn)));
    const int rows[] = {33, 34, 42};
    for (int year = 0; year < 3; ++year) {
      for (int month = 0; month < 12; ++month) {
        book.SetCellNumber(sheet, columns[month] + std::to_string(rows[year]),
                           Figure(table.CellText(row, rimbalo::FigureColumn(kind, year, month))));
      }
    }
  }
}

// Opens a saved workbook again and checks its sheets and every XML part of it.
void CheckSaved(const fs::path& file, int expectedSheets) {
  Workbook book = Workbook::Open(file);
  Require(book.SheetCount() == expectedSheets);
  rimbalo::xlsx::ZipReader zip(file);
  for (size_t i = 0; i < zip.Entries().size(); ++i) {
    const std::string& name = zip.Entries()[i].name;
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    Require(!HasForbiddenXmlChar(zip.Read(i)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rimbalo::Cp932Decoder decoder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  rimbalo::CompanyTable table;
  rimbalo::DataFileParser parser(table, decoder, rimbalo::DetectDataFileFormat(bytes));
  parser.Feed(bytes);
  parser.Finish();
  const int companies = std::min(table.RowCount(), 4);
  if (companies == 0) return 0;

  const fs::path out = Folder() / "out.xlsx";
  fs::remove(out);
  Workbook book = Workbook::Open(Template());
  const int templateSheets = book.SheetCount();
  if (size % 2 == 0) {
    // One workbook per company: the template's sheets refilled for each.
    for (int row = 0; row < companies; ++row) {
      Fill(book, 0, 1, table, row);
      book.SaveSnapshot(out);
      CheckSaved(out, templateSheets);
      fs::remove(out);
    }
    return 0;
  }
  // All in one: two sheets per company, named from the labels as the run names tabs.
  try {
    for (int row = 0; row < companies; ++row) {
      const int sales = row == 0 ? 0 : book.CopySheet(0, book.SheetCount() - 1);
      const int profit = row == 0 ? 1 : book.CopySheet(1, book.SheetCount() - 1);
      Fill(book, sales, profit, table, row);
      const std::string base =
          rimbalo::RemoveControlChars(std::string(table.CellText(row, rimbalo::kCodeColumn)) + "_" +
                                      std::string(table.CellText(row, rimbalo::kNameColumn)));
      // Cut on a character boundary, short enough for the suffix.
      size_t cut = std::min<size_t>(base.size(), 20);
      while (cut > 0 && cut < base.size() && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
        --cut;
      book.RenameSheet(sales, base.substr(0, cut) + "(売)");
      book.RenameSheet(profit, base.substr(0, cut) + "(経)");
    }
  } catch (const rimbalo::xlsx::Error&) {
    // A name the spreadsheet refuses (a cut character, a clash): the run reports it.
  }
  const int sheets = book.SheetCount();
  book.SaveSnapshot(out);
  CheckSaved(out, sheets);
  fs::remove(out);
  return 0;
}
