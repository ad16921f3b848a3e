#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <set>

#include "FolderTest.h"
#include "TestPackage.h"
#include "xlsx/SaveGroup.h"
#include "xlsx/Workbook.h"
#include "xlsx/ZipReader.h"

namespace rimbalo::xlsx::test {
namespace {

class SaveTest : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    fixture_ = Write("fixture.xlsx", WriteFixture);
  }
  // The names of the files in the test's folder.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      const std::u8string name = entry.path().filename().u8string();
      names.insert(std::string(name.begin(), name.end()));
    }
    return names;
  }
  std::filesystem::path fixture_;
};

TEST_F(SaveTest, NeverReplacesAFileAndLeavesNoTemporaryFile) {
  Workbook book = Workbook::Open(fixture_);
  book.SetCellText(0, "B1", "first");
  auto target = folder_ / u8"0012_東西商事.xlsx";
  { std::ofstream(target) << "precious"; }
  try {
    book.SaveAs(target);
    FAIL() << "saved over an existing file";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("0012_東西商事.xlsx"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("既に存在"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadText(target), "precious");
  // A free name of any characters is saved (on Windows, not through the ANSI code page).
  const auto other = folder_ / u8"0013_南北物産①.xlsx";
  book.SaveAs(other);
  EXPECT_TRUE(std::filesystem::exists(other));
  std::filesystem::remove(other);
  EXPECT_EQ(Files(), (std::set<std::string>{"fixture.xlsx", "0012_東西商事.xlsx"}));
  // Saving into a folder that does not exist fails cleanly too.
  EXPECT_THROW(book.SaveAs(folder_ / "missing" / "x.xlsx"), Error);
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(SaveTest, GroupedSavesGetTheirNamesOnlyAfterTheGroupsSync) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows each save is committed on its own";
#endif
  Workbook book = Workbook::Open(fixture_);
  const auto a = folder_ / "a.xlsx", b = folder_ / "b.xlsx", c = folder_ / "c.xlsx";
  {
    SaveGroup group;
    ASSERT_EQ(SaveGroup::Current(), &group);
    book.SaveAs(a);
    book.SaveAs(b);
    // Written, but under hidden temporary names until the group's sync.
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(Files().size(), 3u);
    // A name already pending is as taken as an existing file.
    EXPECT_THROW(book.SaveAs(a), Error);
    book.SaveAs(c);
    { std::ofstream(c) << "made by someone else meanwhile"; }
    const auto failures = group.Place();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].target, c);
    EXPECT_TRUE(failures[0].lastSaved);
    EXPECT_NE(failures[0].reason.find("既に存在"), std::string::npos);
  }
  EXPECT_EQ(SaveGroup::Current(), nullptr);
  EXPECT_EQ(Files(), (std::set<std::string>{"fixture.xlsx", "a.xlsx", "b.xlsx", "c.xlsx"}));
  EXPECT_EQ(ReadText(c), "made by someone else meanwhile");
  EXPECT_EQ(CheckPackage(b), "");
  // Many saves place themselves in groups as they go; the rest when the group ends.
  {
    SaveGroup group;
    for (int i = 0; i < 40; ++i) book.SaveAs(folder_ / ("n" + std::to_string(i) + ".xlsx"));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "n0.xlsx"));
  }
  EXPECT_EQ(Files().size(), 44u);
  // Without a group a save has its name when it returns.
  book.SaveAs(folder_ / "alone.xlsx");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "alone.xlsx"));
}

TEST_F(SaveTest, SnapshotEqualsSaveAndUntouchedPartsStayByteForByte) {
  Workbook book = Workbook::Open(fixture_);
  book.SetCellNumber(0, "C33", 5);
  book.SaveSnapshot(folder_ / "snapshot.xlsx");
  book.SaveAs(folder_ / "saved.xlsx");
  EXPECT_EQ(ReadText(folder_ / "snapshot.xlsx"), ReadText(folder_ / "saved.xlsx"));
#ifndef _WIN32
  // The saved file is not left private like a temporary file.
  mode_t mask = ::umask(022);
  book.SaveAs(folder_ / "permissions.xlsx");
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(folder_ / "permissions.xlsx").permissions(),
            std::filesystem::perms(0644));
#endif
  // A second company's save after a refill: the saves go on from the current state.
  book.SetCellNumber(0, "C33", 6);
  book.SaveAs(folder_ / "second.xlsx");
  EXPECT_NE(ReadPart(folder_ / "second.xlsx", "xl/worksheets/sheet1.xml").find("<v>6</v>"),
            std::string::npos);

  ZipReader original(fixture_), saved(folder_ / "saved.xlsx");
  auto raw = [](ZipReader& zip, const std::string& name) {
    for (size_t i = 0; i < zip.Entries().size(); ++i)
      if (zip.Entries()[i].name == name) return zip.ReadRaw(i);
    return std::string("missing");
  };
  for (const char* part : {"xl/theme/theme1.xml", "xl/worksheets/sheet2.xml", "docProps/core.xml",
                           "xl/drawings/drawing1.xml"})
    EXPECT_EQ(raw(original, part), raw(saved, part)) << part;
  EXPECT_NE(raw(original, "xl/worksheets/sheet1.xml"), raw(saved, "xl/worksheets/sheet1.xml"));
}

// Writes a copy of the fixture with `part` replaced by `content` (or left out when null).
void RewritePart(const std::filesystem::path& from, const std::filesystem::path& to,
                 const std::string& part, const char* content) {
  std::filesystem::copy_file(from, to);
  int error = 0;
  zip_t* zip = zip_open(to.string().c_str(), 0, &error);
  ASSERT_TRUE(zip);
  zip_int64_t index = zip_name_locate(zip, part.c_str(), 0);
  ASSERT_GE(index, 0) << part;
  if (content) {
    zip_source_t* source = zip_source_buffer(zip, content, strlen(content), 0);
    zip_file_replace(zip, index, source, 0);
  } else {
    zip_delete(zip, index);
  }
  ASSERT_EQ(zip_close(zip), 0);
}

// Writes a copy of `from` with a new `part` holding `content`.
void AddPart(const std::filesystem::path& from, const std::filesystem::path& to,
             const std::string& part, const char* content) {
  std::filesystem::copy_file(from, to);
  int error = 0;
  zip_t* zip = zip_open(to.string().c_str(), 0, &error);
  ASSERT_TRUE(zip);
  zip_source_t* source = zip_source_buffer(zip, content, strlen(content), 0);
  ASSERT_GE(zip_file_add(zip, part.c_str(), source, 0), 0);
  ASSERT_EQ(zip_close(zip), 0);
}

TEST_F(SaveTest, BrokenPackagesThrowClearErrors) {
  std::string bytes = ReadText(fixture_);
  auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(folder_ / name, std::ios::binary) << content;
    return folder_ / name;
  };
  struct Case {
    std::filesystem::path file;
    std::string says;
  };
  std::vector<Case> cases = {
      {folder_ / "missing.xlsx", "見つかりません"},
      {folder_, "フォルダ"},
      {write("empty.xlsx", ""), "形式ではありません"},
      {write("text.xlsx", "code,name\n0012,東西商事\n"), "形式ではありません"},
      {write("truncated.xlsx", bytes.substr(0, bytes.size() / 2)), "xlsx"},
  };
  RewritePart(fixture_, folder_ / "badxml.xlsx", "xl/workbook.xml", "<workbook><sheets>");
  cases.push_back({folder_ / "badxml.xlsx", "xl/workbook.xml"});
  RewritePart(fixture_, folder_ / "nosheet.xlsx", "xl/worksheets/sheet2.xml", nullptr);
  cases.push_back({folder_ / "nosheet.xlsx", "xl/worksheets/sheet2.xml"});
  RewritePart(fixture_, folder_ / "notypes.xlsx", "[Content_Types].xml", nullptr);
  cases.push_back({folder_ / "notypes.xlsx", "[Content_Types].xml"});
  RewritePart(fixture_, folder_ / "norels.xlsx", "_rels/.rels", nullptr);
  cases.push_back({folder_ / "norels.xlsx", "ブック"});
  // A password-protected workbook is a compound file with an EncryptedPackage stream.
  const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0'));
  std::string encryptedName;
  for (char c : std::string("EncryptedPackage")) encryptedName += {c, '\0'};
  cases.push_back({write("locked.xlsx", compound + encryptedName + std::string(64, '\0')),
                   "パスワードで保護されている"});
  cases.push_back({write("old.xlsx", compound), "古い Excel 形式 (xls)"});
  // A macro-enabled workbook, by its declared type or by a VBA project part.
  std::string types = ReadPart(fixture_, "[Content_Types].xml");
  const std::string plain = "spreadsheetml.sheet.main+xml";
  ASSERT_NE(types.find(plain), std::string::npos);
  std::string macroTypes = types;
  macroTypes.replace(macroTypes.find("application/vnd.openxmlformats-officedocument." + plain),
                     std::string("application/vnd.openxmlformats-officedocument." + plain).size(),
                     "application/vnd.ms-excel.sheet.macroEnabled.main+xml");
  RewritePart(fixture_, folder_ / "macro.xlsx", "[Content_Types].xml", macroTypes.c_str());
  cases.push_back({folder_ / "macro.xlsx", "マクロを含むブック (xlsm)"});
  std::string vbaTypes = types;
  vbaTypes.insert(
      vbaTypes.rfind("</Types>"),
      "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>");
  RewritePart(fixture_, folder_ / "vba0.xlsx", "[Content_Types].xml", vbaTypes.c_str());
  AddPart(folder_ / "vba0.xlsx", folder_ / "vba.xlsx", "xl/vbaProject.bin", "VBA");
  cases.push_back({folder_ / "vba.xlsx", "マクロを含むブック (xlsm)"});
  for (const Case& c : cases) {
    try {
      Workbook::Open(c.file);
      ADD_FAILURE() << c.file << " opened";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.file << ": " << e.what();
    }
  }
  // A malformed sheet is found when it is first used, and reported the same way.
  RewritePart(fixture_, folder_ / "badsheet.xlsx", "xl/worksheets/sheet1.xml",
              "<worksheet><sheetData>");
  Workbook book = Workbook::Open(folder_ / "badsheet.xlsx");
  EXPECT_THROW(book.SetCellNumber(0, "C33", 1), Error);
  EXPECT_THROW(book.SetCellNumber(1, "not a cell", 1), Error);
  EXPECT_THROW(book.SetCellNumber(1, "XFE1", 1), Error);
  EXPECT_THROW(book.CopySheet(0, 7), Error);
}

}  // namespace
}  // namespace rimbalo::xlsx::test
