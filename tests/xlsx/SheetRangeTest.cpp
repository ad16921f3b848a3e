/*
 * Tests saving a run of a workbook's sheets as a file of its own. The tests build or open a
 * workbook, call SaveSnapshot with a first sheet and a count, and mostly hand the written file to
 * ExpectConsistentPart, which reads the package back and compares its parts with each other.
 * Several tests save repeatedly from one open Workbook, so they also show that a save leaves it
 * usable for the next. The two tests that need the built template skip themselves when it is
 * absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>
#include <set>

#include "TestPackage.h"
#include "tests/support/SheetNames.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx::test {
namespace {

using rimbalo::test::SheetNames;

// A run of `count` sheets from the zero-based index `first`: {2, 2} means the third and fourth
// tabs.
struct Range {
  int first;
  int count;
};

// Three companies from the template as a run makes them: tabs A売, A経, B売, B経, C売, C経.
std::filesystem::path ThreeCompanies(const std::filesystem::path& folder) {
  Workbook book = Workbook::Open(TemplateFile());
  // The second argument is the tab the copy goes behind, so the four calls append tabs 2, 3, 4 and
  // 5, copied from 0, 1, 0 and 1. The names below fit only if the template starts with two sheets.
  book.CopySheet(0, 1);
  book.CopySheet(1, 2);
  book.CopySheet(0, 3);
  book.CopySheet(1, 4);
  const char* names[] = {"A売", "A経", "B売", "B経", "C売", "C経"};
  for (int i = 0; i < 6; ++i) {
    book.RenameSheet(i, names[i]);
    // The tab's name inside the sheet lets the LibreOffice test recognise each sheet by its
    // content.
    book.SetCellText(i, "B1", names[i]);
  }
  auto file = folder / "three.xlsx";
  book.SaveAs(file);
  return file;
}

// Checks a part snapshot against the sheets it should hold: a valid package whose
// workbook, relationships, content types and views agree with each other.
void ExpectConsistentPart(const std::filesystem::path& file,
                          const std::vector<std::string>& expected) {
  // An empty string means no problem was found. A failed ASSERT leaves only this function, so the
  // calling test carries on with its next range.
  ASSERT_EQ(CheckPackage(file), "");
  EXPECT_EQ(SheetNames(file), expected);
  std::vector<std::string> parts = PartNames(file);
  std::set<std::string> present(parts.begin(), parts.end());

  pugi::xml_document types;
  types.load_string(ReadPart(file, "[Content_Types].xml").c_str());
  // Content types write part names with a leading slash and zip entries have none, hence the + 1.
  for (pugi::xml_node o : types.document_element().children("Override"))
    EXPECT_TRUE(present.count(o.attribute("PartName").value() + 1))
        << o.attribute("PartName").value();

  // Every relationship inside the package points at a part that is there.
  for (const std::string& rels : parts) {
    if (!rels.ends_with(".rels")) continue;
    // Drops "_rels/" (6 characters) and the ending ".rels" (5), which makes the 11.
    // "xl/worksheets/_rels/sheet1.xml.rels" gives "xl/worksheets/sheet1.xml" with base
    // "xl/worksheets/"; "_rels/.rels" gives an empty owner and base, so its targets start at the
    // package root.
    std::string owner =
        rels.substr(0, rels.find("_rels/")) +
        rels.substr(rels.find("_rels/") + 6, rels.size() - rels.find("_rels/") - 11);
    std::string base = owner.substr(0, owner.rfind('/') + 1);
    pugi::xml_document doc;
    doc.load_string(ReadPart(file, rels).c_str());
    for (pugi::xml_node r : doc.document_element().children("Relationship")) {
      if (std::string(r.attribute("TargetMode").value()) == "External") continue;
      std::string target = r.attribute("Target").value();
      std::string path = target[0] == '/' ? target.substr(1) : base + target;
      // Resolve "../" segments.
      std::vector<std::string> segments;
      // "xl/worksheets/../drawings/drawing1.xml" becomes xl, drawings, drawing1.xml. The last
      // segment has no slash after it, so `end` is the path's size and the next `start` lies
      // beyond it, which ends the loop.
      for (size_t start = 0; start <= path.size();) {
        size_t end = std::min(path.find('/', start), path.size());
        std::string seg = path.substr(start, end - start);
        if (seg == "..") {
          if (!segments.empty()) segments.pop_back();
        } else if (!seg.empty()) {
          segments.push_back(seg);
        }
        start = end + 1;
      }
      std::string resolved;
      for (auto& s : segments) resolved += (resolved.empty() ? "" : "/") + s;
      EXPECT_TRUE(present.count(resolved)) << rels << " -> " << resolved;
    }
  }

  pugi::xml_document book;
  book.load_string(ReadPart(file, "xl/workbook.xml").c_str());
  pugi::xml_node root = book.document_element();
  for (pugi::xml_node name : root.child("definedNames").children("definedName")) {
    // The scope is an index into the saved file's own sheets, so it has to be renumbered when
    // sheets before it are left out. Names without the attribute belong to the whole workbook.
    if (pugi::xml_attribute local = name.attribute("localSheetId")) {
      EXPECT_LT(local.as_int(), static_cast<int>(expected.size()));
    }
  }
  // A missing activeTab reads as 0, so this demands that the first sheet of the part is the active
  // one.
  EXPECT_FALSE(root.child("bookViews").child("workbookView").attribute("activeTab").as_int());

  // Exactly one tab may be selected: with several, Excel opens them as a group and an edit goes to
  // all of them.
  int selected = 0;
  for (const std::string& part : parts) {
    if (!part.starts_with("xl/worksheets/sheet") && !part.starts_with("xl/chartsheets/sheet"))
      continue;
    pugi::xml_document sheet;
    sheet.load_string(ReadPart(file, part).c_str());
    for (pugi::xml_node v : sheet.document_element().child("sheetViews").children("sheetView"))
      selected += v.attribute("tabSelected").as_bool() ? 1 : 0;
  }
  EXPECT_EQ(selected, 1);
}

TEST(SheetRange, PartsOfARunWorkbookHoldTheirSheetsAndWhatHangsOffThem) {
  if (TemplateFile().empty()) GTEST_SKIP() << "template not built";
  auto folder = TempFolder("range-template");
  auto whole = ThreeCompanies(folder);
  Workbook book = Workbook::Open(whole);
  const std::vector<std::string> all = SheetNames(whole);
  // Covers each company's pair, a run across company borders, a single last sheet and the whole
  // book.
  const Range ranges[] = {{0, 2}, {2, 2}, {4, 2}, {1, 3}, {5, 1}, {0, 6}};
  for (const Range& r : ranges) {
    SCOPED_TRACE(std::to_string(r.first) + "+" + std::to_string(r.count));
    auto part =
        folder / ("part" + std::to_string(r.first) + "-" + std::to_string(r.count) + ".xlsx");
    book.SaveSnapshot(part, r.first, r.count);
    std::vector<std::string> expected(all.begin() + r.first, all.begin() + r.first + r.count);
    ExpectConsistentPart(part, expected);
    // Each sheet keeps its drawing and two charts; nothing of the other sheets comes along.
    auto parts = PartNames(part);
    // For {1, 3} this expects six charts. Relationship parts lie under "xl/charts/_rels/" and so
    // do not match the prefix.
    EXPECT_EQ(std::count_if(parts.begin(), parts.end(),
                            [](const std::string& p) { return p.starts_with("xl/charts/chart"); }),
              2 * r.count);
    pugi::xml_document wb;
    wb.load_string(ReadPart(part, "xl/workbook.xml").c_str());
    int names = 0;
    for (pugi::xml_node n : wb.document_element().child("definedNames").children("definedName")) {
      // Each print area still names the sheet its scope now points at.
      int local = n.attribute("localSheetId").as_int();
      EXPECT_NE(std::string(n.text().get()).find(expected[local]), std::string::npos);
      ++names;
    }
    EXPECT_EQ(names, r.count);
  }
  // The workbook itself is unchanged: a whole save still has every sheet.
  EXPECT_EQ(book.SheetCount(), 6);
  book.SaveSnapshot(folder / "after.xlsx");
  EXPECT_EQ(SheetNames(folder / "after.xlsx"), all);
}

TEST(SheetRange, NamesReferringToLeftOutSheetsAreDropped) {
  auto folder = TempFolder("range-fixture");
  auto fixture = folder / "fixture.xlsx";
  WriteFixture(fixture);
  // The fixture's third sheet has no defined names of its own, while the other two have print
  // areas and repeated rows, and a workbook-wide name points at 売上高. Finding either sheet name in
  // workbook.xml would mean that one of those references, or the sheet itself, came along.
  Workbook book = Workbook::Open(fixture);
  auto part = folder / "memo.xlsx";
  book.SaveSnapshot(part, 2, 1);
  ExpectConsistentPart(part, {"メモ"});
  std::string workbook = ReadPart(part, "xl/workbook.xml");
  EXPECT_EQ(workbook.find("売上高"), std::string::npos) << workbook;
  EXPECT_EQ(workbook.find("経常利益"), std::string::npos) << workbook;
}

TEST(SheetRange, EveryCorpusWorkbookSplitsIntoValidParts) {
  for (const auto& file : CorpusFiles()) {
    SCOPED_TRACE(file.filename().string());
    // Emptied again for each workbook, so the numbered parts of the last one are gone.
    auto folder = TempFolder("range-corpus");
    Workbook book = Workbook::Open(file);
    const auto all = SheetNames(file);
    for (int first = 0; first < book.SheetCount(); ++first) {
      auto part = folder / (std::to_string(first) + ".xlsx");
      book.SaveSnapshot(part, first, 1);
      ExpectConsistentPart(part, {all[first]});
    }
  }
}

TEST(SheetRange, ChangesBetweenRangeSavesReachTheNextOne) {
  auto folder = TempFolder("range-changes");
  auto file = folder / "user.xlsx";
  WriteUserTemplate(file);
  Workbook book = Workbook::Open(file);
  int saves = 0;
  // Numbers the files, so each save writes a new one and no check can read an older result.
  auto save = [&](int first, int count) {
    auto part = folder / (std::to_string(++saves) + ".xlsx");
    book.SaveSnapshot(part, first, count);
    return part;
  };
  auto chart = [&](const std::filesystem::path& part) {
    return ReadPart(part, "xl/charts/chart1.xml");
  };
  // The chart caches the text of Data!A2:A4 until a cell of Data is written.
  ASSERT_NE(chart(save(0, book.SheetCount())).find("strCache"), std::string::npos);
  // A2 lies in the chart's category range, so the cached texts no longer match the cells and must
  // not be saved.
  book.SetCellText(0, "A2", "z");
  EXPECT_EQ(chart(save(0, book.SheetCount())).find("strCache"), std::string::npos);
  // The copy lands at index 1, behind its source, and pushes Lists to index 2.
  book.CopySheet(0, 0);
  ExpectConsistentPart(save(1, 1), {"Data (2)"});
  book.RenameSheet(1, "Copy");
  ExpectConsistentPart(save(1, 1), {"Copy"});
}

TEST(SheetRange, RangesOutsideTheSheetsAreRefused) {
  auto folder = TempFolder("range-refused");
  auto fixture = folder / "fixture.xlsx";
  WriteFixture(fixture);
  Workbook book = Workbook::Open(fixture);
  // The fixture has three sheets: these start before the first, hold nothing, run one past the
  // end, and start past the end. A refusal must come before the file is created.
  for (Range r : {Range{-1, 1}, Range{0, 0}, Range{2, 2}, Range{3, 1}})
    EXPECT_THROW(book.SaveSnapshot(folder / "x.xlsx", r.first, r.count), Error);
  EXPECT_FALSE(std::filesystem::exists(folder / "x.xlsx"));
}

TEST(SheetRange, LibreOfficeOpensEachPartWithItsSheets) {
  if (TemplateFile().empty()) GTEST_SKIP() << "template not built";
  auto folder = TempFolder("range-lo");
  Workbook book = Workbook::Open(ThreeCompanies(folder));
  const Range ranges[] = {{0, 2}, {2, 2}, {4, 2}};
  std::vector<std::filesystem::path> parts;
  for (const Range& r : ranges) {
    parts.push_back(folder / ("part" + std::to_string(r.first) + ".xlsx"));
    book.SaveSnapshot(parts.back(), r.first, r.count);
  }
  // A folder of its own, because every entry found in it counts as a converted sheet.
  auto csv = TempFolder("range-lo-csv");
  ASSERT_TRUE(LibreOfficeConvert(parts, csv,
                                 "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                                 "false,false,-1"));
  const char* names[] = {"A売", "A経", "B売", "B経", "C売", "C経"};
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(csv))
    written.insert(entry.path().filename().string());
  std::set<std::string> expected;
  for (size_t p = 0; p < parts.size(); ++p) {
    for (int s = 0; s < 2; ++s) {
      std::string sheet = names[ranges[p].first + s];
      std::string name = parts[p].stem().string() + "-" + sheet + ".csv";
      expected.insert(name);
      EXPECT_NE(ReadText(csv / name).find(sheet), std::string::npos) << name;
    }
  }
  // Comparing whole sets catches a sheet too many as well as one missing: three parts of two
  // sheets give six names such as "part2-B売.csv".
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace rimbalo::xlsx::test
