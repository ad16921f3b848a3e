#include <gtest/gtest.h>

#include "TestPackage.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx::test {
namespace {

// Runs every engine operation on `file` and saves the result into `folder`.
std::filesystem::path Exercise(const std::filesystem::path& file,
                               const std::filesystem::path& folder) {
  Workbook book = Workbook::Open(file);
  int sheets = book.SheetCount();
  int copy = book.CopySheet(0, sheets - 1);
  book.RenameSheet(copy, "O'Neil コピー");
  book.RenameSheet(0, "First Sheet");
  book.SetTabColor(copy, 0x00FF00);
  for (int sheet : {0, copy}) {
    if (!book.IsWorksheet(sheet)) continue;
    book.SetCellText(sheet, "H20", "テキスト");
    book.SetCellNumber(sheet, "H21", 42.5);
    book.SetCellAlignment(sheet, "H20", HorizontalAlignment::Right);
  }
  auto out = folder / file.filename();
  book.SaveAs(out);
  return out;
}

// The corpus and, once built, the template.
std::vector<std::filesystem::path> FilesToExercise() {
  auto files = CorpusFiles();
  if (!TemplateFile().empty()) files.push_back(TemplateFile());
  return files;
}

TEST(CorpusTest, EveryOperationLeavesAValidPackage) {
  auto files = FilesToExercise();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  auto folder = TempFolder("corpus");
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::filesystem::path out;
    ASSERT_NO_THROW(out = Exercise(file, folder));
    EXPECT_EQ(CheckPackage(out), "");
    Workbook again = Workbook::Open(out);
    EXPECT_EQ(again.SheetName(0), "First Sheet");
    bool found = false;
    for (int i = 0; i < again.SheetCount(); ++i)
      found = found || again.SheetName(i) == "O'Neil コピー";
    EXPECT_TRUE(found);
  }
}

TEST(CorpusTest, CopiesFollowTheirOwnParts) {
  auto corpus = std::filesystem::path(RIMBALO_CORPUS_DIR);
  ASSERT_TRUE(std::filesystem::exists(corpus / "table01.xlsx")) << corpus;
  auto folder = TempFolder("corpus-parts");
  // A copied table gets its own id and name; a copied comment its own comments part.
  Workbook tables = Workbook::Open(corpus / "table01.xlsx");
  tables.CopySheet(0, 0);
  tables.SaveAs(folder / "table.xlsx");
  std::string first = ReadPart(folder / "table.xlsx", "xl/tables/table1.xml");
  std::string second = ReadPart(folder / "table.xlsx", "xl/tables/table2.xml");
  EXPECT_NE(second.find("id=\"2\" name=\"Table1_2\" displayName=\"Table1_2\""), std::string::npos)
      << second;
  EXPECT_NE(first.find("id=\"1\" name=\"Table1\""), std::string::npos);
  Workbook comments = Workbook::Open(corpus / "comment01.xlsx");
  comments.CopySheet(0, 0);
  comments.SaveAs(folder / "comment.xlsx");
  EXPECT_FALSE(ReadPart(folder / "comment.xlsx", "xl/comments2.xml").empty());
  EXPECT_FALSE(ReadPart(folder / "comment.xlsx", "xl/drawings/vmlDrawing2.vml").empty());
  // A calculation chain goes once cells change.
  Workbook chain = Workbook::Open(corpus / "array_formula01.xlsx");
  EXPECT_THROW(chain.SetCellNumber(0, "A2", 1), Error);  // inside an array formula
  chain.SetCellNumber(0, "B1", 1);
  chain.SaveAs(folder / "chain.xlsx");
  for (const auto& name : PartNames(folder / "chain.xlsx"))
    EXPECT_EQ(name.find("calcChain"), std::string::npos);
  EXPECT_EQ(ReadPart(folder / "chain.xlsx", "[Content_Types].xml").find("calcChain"),
            std::string::npos);
  EXPECT_EQ(ReadPart(folder / "chain.xlsx", "xl/_rels/workbook.xml.rels").find("calcChain"),
            std::string::npos);
}

// LibreOffice opens every result (one process for all files).
TEST(CorpusLibreOffice, OpensEveryResult) {
  auto files = FilesToExercise();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  auto folder = TempFolder("corpus-lo");
  std::vector<std::filesystem::path> outputs;
  for (const auto& file : files) outputs.push_back(Exercise(file, folder));
  auto pdfs = TempFolder("corpus-lo-pdf");
  ASSERT_TRUE(LibreOfficeConvert(outputs, pdfs, "pdf"));
  for (const auto& out : outputs) {
    auto pdf = pdfs / out.filename().replace_extension(".pdf");
    EXPECT_TRUE(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0) << pdf;
  }
}

}  // namespace
}  // namespace rimbalo::xlsx::test
