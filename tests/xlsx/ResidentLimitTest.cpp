#include <gtest/gtest.h>

#include <limits>

#include "TestPackage.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx::test {
namespace {

// Copies, renames (also of sheets whose parts were set aside), writes, saves a range, saves,
// changes a saved copy and saves again, keeping at most `limit` parsed documents; returns
// the files written, in order.
std::vector<std::filesystem::path> RunScript(const std::filesystem::path& file, size_t limit,
                                             const std::filesystem::path& folder) {
  Workbook book = Workbook::Open(file);
  book.SetResidentPartLimit(limit);
  const int n = book.SheetCount();
  for (int k = 0; k < 4; ++k) book.CopySheet(0, book.SheetCount() - 1);
  for (int k = 0; k < 4; ++k) {
    const int sheet = n + k;
    if (book.IsWorksheet(sheet)) {
      book.SetCellText(sheet, "B2", "会社" + std::to_string(k));
      book.SetCellNumber(sheet, "C33", 1000.5 * k);
      book.SetCellAlignment(sheet, "B2", HorizontalAlignment::Center);
    }
    book.RenameSheet(sheet, "コピー'" + std::to_string(k));
    book.SetTabColor(sheet, 0x0000FF);
  }
  book.RenameSheet(0, "元のシート");
  book.CopySheet(n + 1, 0);  // a copy of a copy that waits compressed
  std::vector<std::filesystem::path> files{folder / "range.xlsx", folder / "first.xlsx",
                                           folder / "second.xlsx"};
  book.SaveSnapshot(files[0], n, 2);
  book.SaveAs(files[1]);
  book.RenameSheet(n + 2, "後で");
  if (book.IsWorksheet(n + 2)) book.SetCellNumber(n + 2, "D34", 7);
  book.SaveAs(files[2]);
  return files;
}

// Unloading parsed documents changes memory only: every byte written stays the same,
// whether documents stay parsed or are set aside at every step.
TEST(ResidentLimitTest, OutputDoesNotDependOnTheLimit) {
  auto files = CorpusFiles();
  if (!TemplateFile().empty()) files.push_back(TemplateFile());
  auto root = TempFolder("resident-limit");
  files.push_back(root / "fixture.xlsx");
  WriteFixture(files.back());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto name = file.stem().string();
    std::filesystem::create_directories(root / name / "kept");
    std::filesystem::create_directories(root / name / "spilled");
    std::vector<std::filesystem::path> kept, spilled;
    ASSERT_NO_THROW(kept =
                        RunScript(file, std::numeric_limits<size_t>::max(), root / name / "kept"));
    ASSERT_NO_THROW(spilled = RunScript(file, 0, root / name / "spilled"));
    for (size_t i = 0; i < kept.size(); ++i) {
      SCOPED_TRACE(kept[i].filename().string());
      EXPECT_EQ(CheckPackage(spilled[i]), "");
      const auto parts = PartNames(kept[i]);
      ASSERT_EQ(PartNames(spilled[i]), parts);
      for (const auto& part : parts)
        EXPECT_EQ(ReadPart(spilled[i], part), ReadPart(kept[i], part)) << part;
      EXPECT_TRUE(ReadText(spilled[i]) == ReadText(kept[i])) << "the files differ";
    }
  }
}

}  // namespace
}  // namespace rimbalo::xlsx::test
