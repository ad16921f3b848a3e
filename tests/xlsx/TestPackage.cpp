#include "TestPackage.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "tests/support/OutputReader.h"
#include "tests/support/TempFolder.h"
#include "xlsx/Workbook.h"
#include "xlsx/ZipReader.h"

namespace rimbalo::xlsx::test {

std::filesystem::path TempFolder(const std::string& name) {
  static rimbalo::test::TempFolder root;  // the process's own, removed when it ends
  auto folder = root / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

namespace {

// Fills one fixture sheet named `name` whose figures start at `base`.
void FillSheet(lxw_workbook* wb, lxw_worksheet* ws, const char* name, double base) {
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  worksheet_write_string(ws, 0, 1, "ラベル", bold);
  worksheet_write_string(ws, 30, 13, "as of", nullptr);
  for (int m = 0; m < 12; ++m) {
    worksheet_write_number(ws, 31, 2 + m, m + 1, nullptr);
    worksheet_write_number(ws, 32, 2 + m, base + m, nullptr);
    worksheet_write_number(ws, 33, 2 + m, base * 2 + m, nullptr);
    worksheet_write_number(ws, 41, 2 + m, base * 3 + m, nullptr);
  }
  worksheet_write_formula_num(ws, 32, 14, "=SUM(C33:N33)", nullptr, 12 * base + 66);
  worksheet_write_formula_num(ws, 33, 14, "=SUM(C34:N34)", nullptr, 24 * base + 66);
  worksheet_write_formula_num(ws, 41, 14, "=SUM(C42:N42)", nullptr, 36 * base + 66);
  lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_LINE);
  std::string sheet = std::string("'") + name + "'";
  lxw_chart_series* s =
      chart_add_series(chart, (sheet + "!$C$32:$N$32").c_str(), (sheet + "!$C$33:$N$33").c_str());
  chart_series_set_name(s, ("=" + sheet + "!$B$1").c_str());
  chart_add_series(chart, (sheet + "!$C$32:$N$32").c_str(), (sheet + "!$C$34:$N$34").c_str());
  worksheet_insert_chart(ws, 2, 1, chart);
  worksheet_print_area(ws, 0, 0, 44, 14);
  worksheet_repeat_rows(ws, 0, 0);
}

}  // namespace

void WriteFixture(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  lxw_workbook* wb = workbook_new(file.string().c_str());
  lxw_worksheet* sales = workbook_add_worksheet(wb, "売上高");
  lxw_worksheet* profit = workbook_add_worksheet(wb, "経常利益");
  lxw_worksheet* memo = workbook_add_worksheet(wb, "メモ");
  FillSheet(wb, sales, "売上高", 100);
  FillSheet(wb, profit, "経常利益", 10);
  worksheet_write_formula_num(memo, 0, 0, "='売上高'!O33+'経常利益'!O33", nullptr, 1266 + 186);
  worksheet_write_string(memo, 1, 0, "untouched", nullptr);
  workbook_define_name(wb, "売上合計", "='売上高'!$O$33");
  if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
}

std::string ReadPart(const std::filesystem::path& file, const std::string& part) {
  ZipReader zip(file);
  for (size_t i = 0; i < zip.Entries().size(); ++i)
    if (zip.Entries()[i].name == part) return zip.Read(i);
  return {};
}

std::vector<std::string> PartNames(const std::filesystem::path& file) {
  ZipReader zip(file);
  std::vector<std::string> names;
  for (const auto& entry : zip.Entries()) names.push_back(entry.name);
  return names;
}

std::string CheckPackage(const std::filesystem::path& file) {
  try {
    ZipReader zip(file);
    for (size_t i = 0; i < zip.Entries().size(); ++i) {
      const std::string& name = zip.Entries()[i].name;
      std::string data = zip.Read(i);
      bool xml = name.size() > 4 && (name.ends_with(".xml") || name.ends_with(".rels"));
      if (!xml) continue;
      pugi::xml_document doc;
      pugi::xml_parse_result result = doc.load_buffer(data.data(), data.size());
      if (!result) return name + ": " + result.description();
    }
    Workbook again = Workbook::Open(file);
    for (int i = 0; i < again.SheetCount(); ++i) again.SheetName(i);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  std::filesystem::path folder = RIMBALO_CORPUS_DIR;
  if (const char* env = std::getenv("RIMBALO_CORPUS")) folder = env;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".xlsx") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::filesystem::path TemplateFile() {
  std::filesystem::path file = std::filesystem::path(RIMBALO_RUNTIME_DIR) / "Org.xlsx";
  return std::filesystem::exists(file) ? file : std::filesystem::path();
}

bool LibreOfficeConvert(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& outDir, const std::string& filter) {
  return rimbalo::test::ConvertWithLibreOffice(files, outDir, filter, TempFolder("lo-profile"));
}

}  // namespace rimbalo::xlsx::test
