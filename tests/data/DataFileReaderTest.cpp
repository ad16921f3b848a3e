/*
 * Feeds the text data reader files of many shapes and checks the table cells, the messages told
 * and the result it returns. A test builds raw bytes, some with the code page 932 and UTF-16
 * helpers, writes them through a temporary directory and loads them into a company table beside a
 * recorder that keeps the message boxes. Tests of refused files first load and check one row, so
 * that they can see the earlier list survive. The field splitter, the space trimmer and the
 * incremental parser are also called directly, the parser with one byte at a time. Paths, tables
 * and recorders are local to each test, so the tests share no state and can run in any order.
 */
#include "data/DataFileReader.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "data/Fields.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TableCells.h"

namespace rimbalo {
namespace {

namespace fs = std::filesystem;
using test::Cells;
using test::RecordingMessages;

// UTF-8 form of U+FFFD, the replacement character that the cases expect wherever bytes cannot be
// decoded.
const std::string kFffd = "\xEF\xBF\xBD";

// The text reader, true when it read the file.
bool LoadDataFile(const fs::path& path, CompanyTable& table, RecordingMessages& messages) {
  // NotLoaded and ZipArchive both become false here, so tests that must tell them apart call
  // LoadTextDataFile themselves.
  return LoadTextDataFile(path, table, messages) == TextLoadResult::Loaded;
}

// The code page 932 bytes of a UTF-8 text, so cases can be written readably.
std::string Sj(const std::string& utf8) {
#ifdef _WIN32
  const int size = static_cast<int>(utf8.size());
  // A UTF-8 text never has more UTF-16 units than bytes, so its byte count is room enough; the
  // resize below cuts the string to the length really written.
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size));
  // A UTF-16 unit takes at most two bytes in code page 932.
  std::string out(wide.size() * 2, '\0');
  BOOL lost = FALSE;
  // Without WC_NO_BEST_FIT_CHARS a character missing from the code page could quietly become a
  // look-alike, and `lost` would not tell that the case's bytes differ from its text.
  out.resize(WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(),
                                 static_cast<int>(wide.size()), out.data(),
                                 static_cast<int>(out.size()), nullptr, &lost));
  EXPECT_FALSE(lost) << utf8;
  return out;
#else
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string out(utf8.size() * 2 + 4, '\0');
  // iconv takes a pointer to non-const input, although it only moves the pointer and leaves the
  // text as it is.
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  EXPECT_NE(rc, static_cast<size_t>(-1)) << utf8;
  // iconv counts outLeft down as it writes, so the difference is the number of bytes produced; the
  // rest of the buffer is still zeros and must go.
  out.resize(out.size() - outLeft);
  return out;
#endif
}

// Owns a fresh directory for one test and removes it with all its files at the end of the scope,
// also when an ASSERT leaves the test early.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // The process id keeps test programs running at once apart, and the counter keeps directories
    // within one process apart.
    static int counter = 0;
    path_ = fs::temp_directory_path() / ("rimbalo-data-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(counter++));
    fs::create_directories(path_);
#else
    // mkdtemp writes the name it chose over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/rimbalo-data-XXXXXX";
    path_ = mkdtemp(tmpl);
#endif
  }
  ~TempDir() {
    fs::remove_all(path_);
  }
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = path_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned. Binary mode keeps Windows from turning "\n" into "\r\n", which would
    // spoil the line-end cases. Writing the same name again replaces the file.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  const fs::path& path() const {
    return path_;
  }

 private:
  fs::path path_;
};

// `utf8` as UTF-16 after its byte-order mark, in either byte order.
std::string Utf16(const std::string& utf8, bool bigEndian) {
  // First the text is decoded to code points, then these are written as units, because a character
  // above U+FFFF needs two units in UTF-16.
  std::u32string points;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length and the first bits, and each following byte adds six more. 表
    // is E8 A1 A8: length 3, 0x08, then 0x221, then 0x8868. There is no check for malformed input,
    // so callers must pass valid UTF-8.
    const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    points.push_back(cp);
    i += len;
  }
  std::string out;
  // Appends one 16-bit unit in the chosen order. Everything goes through here, the mark included,
  // so the mark comes out as FE FF or FF FE to match the units after it.
  const auto unit = [&](unsigned u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  };
  unit(0xFEFF);
  for (char32_t cp : points) {
    if (cp >= 0x10000) {
      // A surrogate pair carries the 20 bits left after subtracting 0x10000, ten in each half. For
      // 𠮷, U+20BB7, that is 0x10BB7, which gives 0x42 and 0x3B7, hence D842 DFB7.
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// One input file and what must come of it. The name serves both as the file name and as the label
// on a failure.
struct ReaderCase {
  std::string name;
  std::string bytes;
  // Each row's leading cells; every cell after them must be "0".
  std::vector<std::vector<std::string>> rows;
  // Zero means that the message about unreadable figures must not appear at all.
  int unreadableFigures = 0;  // figures that are not numbers, told in one message
};

std::vector<ReaderCase> ReaderCases() {
  std::vector<std::string> eighty;
  std::string longLine;
  for (int i = 1; i <= 80; ++i) {
    longLine += (i > 1 ? "," : "") + std::to_string(i);
    // The line has 80 fields, but only the first 74 are expected back; 75 to 80 must be dropped
    // without shifting the rest.
    if (i <= 74) eighty.push_back(std::to_string(i));
  }
  // Rules that several cases lean on: a missing code becomes "0001" and a missing name "0002",
  // whatever the row. A repeated value gets "2" appended and the result is not compared again, so
  // a third "A" is "A2" as well. Codes and names are trimmed at the end and lose forbidden
  // characters, in that order, while figures keep their spaces. An empty figure reads "0". Where
  // the data has line feeds, only the one CR right before a line feed goes with it. Literals are
  // split after some hex escapes because a following letter such as E would be read as another hex
  // digit.
  return {
      {"CommaSeparated", "A,B,1,2\n", {{"A", "B", "1", "2"}}},
      {"TabOnFirstLineRulesTheFile",
       "A\tB\t1,500\nC\tD,x\t2\n",
       {{"A", "B", "1,500"}, {"C", "D,x", "2"}}},
      {"TabOnLaterLineOnly", "A,B,1\nC\tD,2\n", {{"A", "B", "1"}, {"C\tD", "2"}}},
      {"EmptyFirstLineKeepsComma", "\nA\tB,1\n", {{"0001", "0002"}, {"A\tB", "1"}}},
      {"CodeAndNameOnly", "A,B\n", {{"A", "B"}}},
      {"TrailingCommaGivesEmptyFigure", "A,B,\n", {{"A", "B"}}},
      {"EightyFieldsKeepSeventyFour", longLine + "\n", {eighty}},
      {"BlankLineInTheMiddle", "A,B\n\nC,D\n", {{"A", "B"}, {"0001", "0002"}, {"C", "D"}}},
      {"TwoLineFeedsAtTheEnd", "A,B\n\n", {{"A", "B"}, {"0001", "0002"}}},
      {"LastLineWithoutLineFeed", "A,B\nC,D", {{"A", "B"}, {"C", "D"}}},
      {"CtrlZEndsTheData",
       "A,B\nC,D\x1A"
       "E,F\n",
       {{"A", "B"}, {"C", "D"}}},
      {"CarriageReturns", "A,B,1\r\nC\rD,E\r,2\r\r\n", {{"A", "B", "1"}, {"C\rD", "E\r", "2\r"}}},
      {"CarriageReturnAtTheVeryEndStays", "A,B\r\nC,D\r", {{"A", "B"}, {"C", "D\r"}}},
      // Only what stands before the Ctrl-Z counts: no line feed there, so CR ends lines.
      {"CarriageReturnBeforeCtrlZEndsTheLine", "A,B\r\x1A\n", {{"A", "B"}}},
      {"HalfWidthSpaces", " A ,B,  1  ,   \n", {{" A", "B", "  1  ", "   "}}},
      {"IdeographicSpaces", Sj("X,名　　 \nY,名 　\n"), {{"X", "名"}, {"Y", "名 "}}},
      // "メ" is 0x83 0x81: with "@" (0x40) after it the bytes hold 0x81 0x40, an ideographic
      // space only to a byte-wise trim.
      {"TrimWorksOnWholeCharacters", Sj("A,ユメ@\n"), {{"A", "ユメ@"}}},
      {"SpacesGoBeforeForbiddenChars", Sj("A ：,名 :\n"), {{"A ", "名 "}}},
      {"RepeatedNames", "A,N\nA,N\nA,N\n", {{"A", "N"}, {"A2", "N2"}, {"A2", "N2"}}},
      {"RepeatedSuffixNotComparedAgain",
       "X,N\nX2,M\nX,O\n",
       {{"X", "N"}, {"X2", "M"}, {"X2", "O"}}},
      {"RepeatedMissingCodeAndName",
       ",\n,\n/,:\n",
       {{"0001", "0002"}, {"00012", "00022"}, {"00012", "00022"}}},
      {"SecondBytesAreNotSeparatorsOrForbidden",
       Sj("表示,ソフト能ゼゾポ,表\n"),
       {{"表示", "ソフト能ゼゾポ", "表"}},
       1},
      {"TabInsideDoubleByteCharIsNoSeparator", "X\x81\tA,B\n", {{"X" + kFffd + "\tA", "B"}}},
      {"QuotedFieldsAreOneField",
       Sj("\"株式会社A,B\",\"x\"\"y\",\"12,345\",\"\",\"2\"z,7\n"),
       {{"株式会社A,B", "xy", "12,345", "0", "2z", "7"}},
       1},
      {"UnclosedQuoteIsAnOrdinaryCharacter", "A,B,\"1,2\n", {{"A", "B", "\"1", "2"}}, 1},
      {"QuotedTabSeparated", "\"A\tB\"\tN\t\"1\t2\"\t3\n", {{"A\tB", "N", "1\t2", "3"}}, 1},
      {"FullWidthDigitsAndThousands",
       Sj("A,B,１２３,－４５．５,１，２３４,1,234,567,+7 ,\"1,234,567\"\n"),
       {{"A", "B", "１２３", "－４５．５", "１，２３４", "1", "234", "567", "+7 ", "1,234,567"}}},
      {"ByteOrderMarkMeansUtf8", "\xEF\xBB\xBF表,あ　,い　\n", {{"表", "あ", "い　"}}, 1},
      {"Utf8WithoutMark", "表,あ,1\n", {{"表", "あ", "1"}}},
      // ﾃｽ is C3 BD, a valid UTF-8 pair; 表 (95 5C) is not UTF-8, so the file is not either.
      {"Cp932WithUtf8LookingPairs", Sj("ﾃｽ,表\n"), {{"ﾃｽ", "表"}}},
      {"Utf16LittleEndian",
       Utf16("表,あ,1\r\n𠮷,B,２\r\n", false),
       {{"表", "あ", "1"}, {"𠮷", "B", "２"}}},
      {"Utf16BigEndian", Utf16("表,あ\n", true), {{"表", "あ"}}},
      {"CarriageReturnsOnly",
       "A,B,1\rC,D,2\r\rE,F",
       {{"A", "B", "1"}, {"C", "D", "2"}, {"0001", "0002"}, {"E", "F"}}},
      {"UndecodableCp932",
       "A\xFF"
       "B,C\xA0"
       "D,1\x81\n",
       {{"A" + kFffd + "B", "C" + kFffd + "D", "1" + kFffd}},
       1},
      {"LeadByteTakesTheCommaAfterIt", "X\x81,Y,1\n", {{"X" + kFffd + ",Y", "1"}}},
      {"InvalidUtf8",
       "\xEF\xBB\xBF"
       "A\xC3,B\xE3\x80\n",
       {{"A" + kFffd, "B" + kFffd}}},
      {"EmptyFile", "", {}},
      {"ByteOrderMarkOnly", "\xEF\xBB\xBF", {}},
  };
}

TEST(DataFileReaderTest, LoadsEachShapeOfLine) {
  TempDir dir;
  for (const ReaderCase& c : ReaderCases()) {
    SCOPED_TRACE(c.name);
    CompanyTable table;
    RecordingMessages messages;
    // A failure here ends the whole loop, as the checks below need a loaded table.
    ASSERT_TRUE(LoadDataFile(dir.Write(c.name, c.bytes), table, messages));
    // Short lines are told too, in the same one box.
    ASSERT_LE(messages.shown.size(), 1u);
    const std::string told = messages.shown.empty() ? "" : messages.shown[0].text;
    if (c.unreadableFigures == 0) {
      EXPECT_EQ(told.find("数値として読めない値"), std::string::npos) << told;
    } else {
      // The count is searched for together with the words around it, since the same box may also
      // tell of short rows.
      EXPECT_NE(told.find("値が" + std::to_string(c.unreadableFigures) + "個"), std::string::npos)
          << told;
    }
    const auto rows = Cells(table);
    // Must stop on a mismatch, because the loop below indexes c.rows by the table's row number.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      std::vector<std::string> expected = c.rows[r];
      // Fills the cells that the case does not list with "0", the value expected for absent
      // figures.
      expected.resize(kColumnCount, "0");
      EXPECT_EQ(rows[r], expected) << "row " << r;
      EXPECT_FALSE(table.IsChecked(static_cast<int>(r)));
    }
  }
}

TEST(DataFileReaderTest, FiguresThatAreNotNumbersAreToldOnceWithTheFirstPlace) {
  TempDir dir;
  CompanyTable table;
  RecordingMessages messages;
  // Five figures are no numbers: NaN, 0x1F, 1e999 and 12円 in the second line and abc in the third.
  // 1e999 is counted although it has the form of a number.
  ASSERT_TRUE(LoadDataFile(dir.Write("f", "A,B,1,2\nC,D,5,NaN,0x1F,1e999,12円\nE,F,abc\n"), table,
                           messages));
  ASSERT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.CellText(1, 3), "NaN");  // loaded as written
  EXPECT_EQ(table.CellText(2, 2), "abc");
  ASSERT_EQ(messages.shown.size(), 1u);
  // Only the start is compared, because all three rows are short and the notice about that follows
  // in the same box.
  EXPECT_TRUE(messages.shown[0].text.starts_with(
      "数値として読めない値が5個あります（最初は2行目の4列目）\n"
      "読めない値は、先頭の数字の部分だけ（数字で始まらなければ0）として出力されます\n\n"))
      << messages.shown[0].text;
  EXPECT_EQ(messages.shown[0].style, MessageStyle::Warning);  // the rows did load
}

TEST(DataFileReaderTest, LoadReplacesEarlierRows) {
  TempDir dir;
  CompanyTable table;
  RecordingMessages messages;
  ASSERT_TRUE(LoadDataFile(dir.Write("a", "A,N\nB,M\n"), table, messages));
  // The mark is set so that the second load can be seen to clear it along with the rows.
  table.SetChecked(0, true);
  ASSERT_TRUE(LoadDataFile(dir.Write("b", "A,N\n"), table, messages));
  ASSERT_EQ(table.RowCount(), 1);
  EXPECT_EQ(table.CellText(0, 0), "A");  // no "2": the earlier load does not count
  EXPECT_FALSE(table.IsChecked(0));
}

TEST(DataFileReaderTest, LineLongerThanAReadChunk) {
  TempDir dir;
  // About three million digits in one field, so that a line cannot fit into a modest read buffer
  // and has to be joined from several pieces. The field after it shows that splitting goes on
  // correctly once the pieces are joined.
  const std::string figure(3 << 20, '7');
  CompanyTable table;
  RecordingMessages messages;
  ASSERT_TRUE(LoadDataFile(dir.Write("long", "A,N," + figure + ",5\nB,M\n"), table, messages));
  ASSERT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.CellText(0, 2), figure);
  EXPECT_EQ(table.CellText(0, 3), "5");
  EXPECT_EQ(table.CellText(1, 0), "B");
}

TEST(DataFileReaderTest, UnopenableFileLeavesTheTableAndSaysWhich) {
  TempDir dir;
  CompanyTable table;
  RecordingMessages messages;
  ASSERT_TRUE(LoadDataFile(dir.Write("old", "A,N\n"), table, messages));
  // The check mark makes the old row recognisable: a table emptied and filled again would have
  // lost it.
  table.SetChecked(0, true);

  const fs::path missing = dir.path() / "無い.csv";
  const std::string folderTold = FormatString(msg::kDataIsFolder, {dir.path().string()});
  // The reason is asked from the standard library rather than spelled out, since its wording
  // differs between platforms.
  const std::string missingTold = missing.string() + "\nファイルのオープンに失敗しました\n理由：" +
                                  std::generic_category().message(ENOENT);
  for (const auto& [p, told] :
       {std::pair{missing, missingTold}, std::pair{dir.path(), folderTold}}) {
    SCOPED_TRACE(p.string());
    // Drops what earlier loads told, which includes the notice that the setup file's row is short,
    // so that the count below covers this attempt alone.
    messages.shown.clear();
    EXPECT_FALSE(LoadDataFile(p, table, messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, told);
    EXPECT_EQ(messages.shown[0].style, MessageStyle::Error);
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.CellText(0, 1), "N");
    EXPECT_TRUE(table.IsChecked(0));
  }
}

TEST(DataFileReaderTest, ReadErrorAfterOpeningIsReported) {
  // Reading this process's memory at address 0 fails with EIO after a good open.
  const fs::path mem = "/proc/self/mem";
  // Systems without this file, such as Windows, have no simple way to make a read fail after a
  // good open, so the test is skipped there.
  if (!fs::is_regular_file(mem)) GTEST_SKIP() << "no /proc/self/mem";
  CompanyTable table;
  RecordingMessages messages;
  EXPECT_FALSE(LoadDataFile(mem, table, messages));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "/proc/self/mem\nファイルの読込み中にエラーが発生しました\n"
            "リストは変更していません");
  // The table began empty and must still be, as the message says that the list was not changed.
  EXPECT_EQ(table.RowCount(), 0);
}

TEST(DataFileReaderTest, ShippedSampleLoads) {
  CompanyTable table;
  RecordingMessages messages;
  ASSERT_TRUE(LoadDataFile(RIMBALO_SAMPLE_CSV, table, messages));
  ASSERT_EQ(table.RowCount(), 10);
  EXPECT_EQ(table.CellText(3, kNameColumn), "株式会社ソラノ表示技研");
  EXPECT_EQ(table.CellText(4, kNameColumn), "東雲ロジ配送株式会社");  // slash removed
  EXPECT_EQ(table.CellText(7, FigureColumn(0, 2, 0)), "0");           // an empty field
  // One negative figure among the 120 cells looked at, 10 rows by 12 months, is enough. The sample
  // must keep at least one, or this fails.
  bool loss = false;
  for (int r = 0; r < table.RowCount(); ++r) {
    for (int m = 0; m < 12; ++m) loss |= table.CellText(r, FigureColumn(1, 0, m)).starts_with('-');
  }
  EXPECT_TRUE(loss);
}

// Fields are numbered from 1. In the last check the bytes E3 81 81 are one UTF-8 character, so the
// comma after them separates. Read as code page 932, E3 81 would be one pair and the second 81
// would take the comma as its partner, leaving no second field.
TEST(FieldsTest, GetFieldCountsSeparatorsByCharacter) {
  const std::string line = Sj("A,表,,B,");
  EXPECT_EQ(GetField(line, 1, ',', ByteRule::Cp932), "A");
  EXPECT_EQ(GetField(line, 2, ',', ByteRule::Cp932), Sj("表"));
  EXPECT_EQ(GetField(line, 3, ',', ByteRule::Cp932), "");
  EXPECT_EQ(GetField(line, 4, ',', ByteRule::Cp932), "B");
  EXPECT_EQ(GetField(line, 5, ',', ByteRule::Cp932), "");  // after the last separator
  // A field beyond the line looks the same as an empty one, so the result alone does not tell a
  // caller whether the field exists.
  EXPECT_EQ(GetField(line, 7, ',', ByteRule::Cp932), "");  // beyond the line
  // The lead-byte rule must not apply to UTF-8, where 0x81 0x82 are continuation bytes.
  EXPECT_EQ(GetField("\xE3\x81\x81,x", 2, ',', ByteRule::Utf8), "x");
}

// The results fit two passes in a fixed order, half-width spaces first and ideographic ones
// second, with no return to the first. A name ending in both, half-width last, loses all of them.
// With the ideographic space last, only that one goes and the half-width space before it stays.
// Tabs and leading spaces are kept.
TEST(FieldsTest, TrimTrailingSpaces) {
  EXPECT_EQ(TrimTrailingSpaces(" a b  "), " a b");
  EXPECT_EQ(TrimTrailingSpaces("名　　 "), "名");
  EXPECT_EQ(TrimTrailingSpaces("名 　"), "名 ");
  EXPECT_EQ(TrimTrailingSpaces("名　 　"), "名　 ");
  EXPECT_EQ(TrimTrailingSpaces("a\t "), "a\t");
  EXPECT_EQ(TrimTrailingSpaces("   "), "");
}

}  // namespace
}  // namespace rimbalo

namespace rimbalo {
namespace {

// A table of one checked row, to see that a refused file leaves it as it was.
void LoadOneCheckedRow(const TempDir& dir, CompanyTable& table) {
  // A recorder of its own keeps the setup's boxes out of the one that the caller counts.
  RecordingMessages messages;
  // ASSERT macros return without a value, so this helper has to be void and hands its row back
  // through the table. A failure here leaves only the helper; the calling test runs on.
  ASSERT_TRUE(LoadDataFile(dir.Write("before.csv", "A,N\n"), table, messages));
  table.SetChecked(0, true);
}

TEST(DataFileReaderTest, WhatIsNoTextFileIsRefusedByNameAndTheListStays) {
  // Both workbook cases start with these 8 bytes and 504 zeros, 512 in all. They differ only in
  // the name after that, so the right message depends on more than the first bytes.
  const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  const auto utf16Name = [](std::string_view name) {
    std::string out;
    // The braces append two characters, the zero included. Putting a zero after each one is right
    // for ASCII names only, and those are all that the cases use.
    for (char c : name) out += {c, '\0'};
    return out;
  };
  // The seed is fixed and the standard defines the sequence of mt19937, so the noise is the same
  // in every run and on every platform.
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& b : noise) b = static_cast<char>(random());
  std::string undecodable;  // no NUL and no control character, yet no code page's text
  // Each round has five undecodable bytes out of nine. The share matters: a file with a single bad
  // byte still loads, with U+FFFD in its place.
  for (int i = 0; i < 20; ++i) undecodable += "A,\xFD\xFE\xFF\x80,\xA0\n";
  // Strings holding NUL bytes are given an explicit length, because a plain literal would end at
  // the first NUL. The 12 bytes of zeros.csv hold two NULs and are refused, whereas two among 214
  // bytes are tolerated in the test of stray NULs further down.
  const struct {
    std::string name;
    std::string bytes;
    int message;
  } cases[] = {
      {"book.xls", compound + std::string(504, '\0') + utf16Name("Workbook"),
       msg::kDataIsOldWorkbook},
      {"locked.xlsx", compound + std::string(504, '\0') + utf16Name("EncryptedPackage"),
       msg::kDataIsEncryptedWorkbook},
      {"report.pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n", msg::kDataIsPdf},
      {"random.bin", noise, msg::kDataIsBinary},
      {"zeros.csv", std::string("A,B,1\n\0\0C,D\n", 12), msg::kDataIsBinary},
      {"controls.csv", "A\x01\x02\x03,B\x04\x05\n", msg::kDataIsBinary},
      {"undecodable.csv", undecodable, msg::kDataIsBinary},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompanyTable table;
    LoadOneCheckedRow(dir, table);
    RecordingMessages messages;
    const fs::path file = dir.Write(c.name, c.bytes);
    // The full result is compared, so that a refusal cannot be mistaken for an archive passed on
    // to the caller.
    EXPECT_EQ(LoadTextDataFile(file, table, messages), TextLoadResult::NotLoaded);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, FormatString(c.message, {file.string()}));
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_TRUE(table.IsChecked(0));
  }
}

TEST(DataFileReaderTest, ZipArchiveIsLeftToTheCallerUntouched) {
  TempDir dir;
  CompanyTable table;
  LoadOneCheckedRow(dir, table);
  RecordingMessages messages;
  // Only the first four bytes resemble an archive and "rest" is filler, so the answer must come
  // from the signature without unpacking. Nothing may be shown, as the caller still has to deal
  // with the file.
  EXPECT_EQ(
      LoadTextDataFile(dir.Write("data.xlsx", std::string("PK\x03\x04rest", 8)), table, messages),
      TextLoadResult::ZipArchive);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(table.IsChecked(0));
}

TEST(DataFileReaderTest, EmptyFileEmptiesTheListAndSaysSo) {
  TempDir dir;
  // A file of nothing but a byte-order mark holds no text either and must be treated like one of
  // zero bytes.
  for (const std::string& bytes : {std::string(), std::string("\xEF\xBB\xBF")}) {
    CompanyTable table;
    LoadOneCheckedRow(dir, table);
    RecordingMessages messages;
    const fs::path file = dir.Write("empty.csv", bytes);
    // Unlike a refused file, an empty one counts as loaded, so the checked row has to disappear.
    EXPECT_EQ(LoadTextDataFile(file, table, messages), TextLoadResult::Loaded);
    EXPECT_EQ(table.RowCount(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, FormatString(msg::kDataIsEmpty, {file.string()}));
  }
}

TEST(DataFileReaderTest, ShortRowsUnreadableFiguresAndBadBytesAreToldInOneBox) {
  // Builds a line of exactly kColumnCount fields whose third is no number: three fields here, and
  // one for each index from 3 up below.
  std::string full = "A,B,x";
  for (int i = 3; i < kColumnCount; ++i) full += ",1";
  TempDir dir;
  CompanyTable table;
  RecordingMessages messages;
  ASSERT_TRUE(LoadDataFile(dir.Write("f.csv", full + "\nC,D\n" + full + "\nE\xFF" + "F,G\n"), table,
                           messages));
  ASSERT_EQ(table.RowCount(), 4);
  EXPECT_EQ(table.CellText(3, 0), "E" + kFffd + "F");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, FormatString(msg::kUnreadableFigures, {"2", "1", "3"}) +
                                        "\n\n" + FormatString(msg::kShortRows, {"2", "2"}) +
                                        "\n\n" +
                                        FormatString(msg::kReplacedCharacters, {"1", "4"}));
}

TEST(DataFileReaderTest, AFewStrayNulBytesAreLeftOutAndToldWithTheirFirstLine) {
  std::string figures;
  // Fills the rows of the big file to full width, so that they are not reported as short.
  for (int i = 2; i < kColumnCount; ++i) figures += ",1";
  std::string big;  // 2,000 rows, one NUL in a name near row 1,000
  for (int row = 1; row <= 2000; ++row)
    big += std::to_string(row) + "," + (row == 1000 ? std::string("Na\0me", 5) : "Name") +
           std::to_string(row) + figures + "\n";
  const struct {
    std::string name;
    std::string bytes;
    int rows;
    std::string count, firstLine;
    int row;
    std::string code, company;  // of `row`, from 0
  } cases[] = {
      {"big.csv", big, 2000, "1", "1000", 999, "1000", "Name1000"},
      // Two in the first line of a short file: still far fewer than its characters.
      {"two.csv", std::string("A\0,B\0\nC,D\n", 10) + "E,F" + std::string(200, ' ') + "\n", 3, "2",
       "1", 0, "A", "B"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompanyTable table;
    RecordingMessages messages;
    ASSERT_EQ(LoadTextDataFile(dir.Write(c.name, c.bytes), table, messages),
              TextLoadResult::Loaded);
    EXPECT_EQ(table.RowCount(), c.rows);
    EXPECT_EQ(table.CellText(c.row, 0), c.code);
    EXPECT_EQ(table.CellText(c.row, 1), c.company);
    std::vector<std::string> warnings;
    // The notice may stand beside others, such as the one about short rows, so it is looked for
    // anywhere in the printed list and not at a fixed position.
    for (const auto& shown : messages.shown) warnings.push_back(shown.text);
    const std::string told = FormatString(msg::kDroppedNulBytes, {c.count, c.firstLine});
    EXPECT_NE(::testing::PrintToString(warnings).find(told), std::string::npos)
        << ::testing::PrintToString(warnings);
  }
}

TEST(DataFileReaderTest, QuotedFieldRunsAcrossLineEnds) {
  const struct {
    std::string name;
    std::string bytes;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"LineFeedInAName",
       Sj("0003,\"改行\nあり\",6,7\n0004,B,8\n"),
       {{"0003", "改行\nあり", "6", "7"}, {"0004", "B", "8"}}},
      {"CrLfAndDoubledQuotesInside",
       "1,\"a\r\n\"\"b\"\"\r\nc\",2\r\n2,N,3\r\n",
       {{"1", "a\r\nb\r\nc", "2"}, {"2", "N", "3"}}},
      {"FigureOverTwoLines", "1,N,\"1\n2\",5\n", {{"1", "N", "1\n2", "5"}}},
      // Never closed: the quote is an ordinary character and every line a record.
      {"UnclosedToTheEnd", "1,\"N,2\n3,M,4\n5,O", {{"1", "\"N", "2"}, {"3", "M", "4"}, {"5", "O"}}},
      {"QuoteInsideAFieldOpensNothing", "1,N\"a\n2,M\"\n", {{"1", "N\"a"}, {"2", "M\""}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases list fields as they are split, before names are cleaned: the "\"N" of the unclosed
    // case is a name and is expected as "N", while a quote in a figure would stay.
    std::vector<std::vector<std::string>> expected = c.rows;
    for (auto& row : expected) row.resize(kColumnCount, "0");
    // Names lose their quotes as forbidden characters; figures keep what stands.
    for (auto& row : expected) std::erase(row[1], '"');
    CompanyTable table;
    RecordingMessages messages;
    ASSERT_TRUE(LoadDataFile(dir.Write(c.name, c.bytes), table, messages));
    EXPECT_EQ(Cells(table), expected);
    // Fed a byte at a time, every line end falls at a piece's edge.
    Cp932Decoder decoder;
    CompanyTable pieces;
    // The format is detected from the whole text beforehand, since the parser needs it before the
    // first byte arrives.
    DataFileParser parser(pieces, decoder, DetectDataFileFormat(c.bytes));
    // Each view points at a loop variable that is gone after the call, so this also shows that the
    // parser copies what it carries from one piece to the next.
    for (const char b : c.bytes) parser.Feed(std::string_view(&b, 1));
    // Needed for a last record without a line end, such as "5,O". A quote that is never closed can
    // also be known as such only once the input is over.
    parser.Finish();
    EXPECT_EQ(Cells(pieces), expected);
  }
}

TEST(DataFileReaderTest, Utf16WithoutAMarkIsRecognised) {
  TempDir dir;
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    CompanyTable table;
    RecordingMessages messages;
    // Cuts off the two bytes of the mark, so the byte order has to be found from the text itself.
    // ASCII characters have their zero byte first in big endian and second in little endian; 一 has
    // it the other way round and so speaks against the true order.
    const std::string bytes = Utf16("表,あ,1\r\nB,一,２\r\n", bigEndian).substr(2);
    ASSERT_TRUE(LoadDataFile(dir.Write("u16.csv", bytes), table, messages));
    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.CellText(0, 0), "表");
    EXPECT_EQ(table.CellText(1, 1), "一");  // U+4E00 has a zero byte of its own
    EXPECT_EQ(table.CellText(1, 2), "２");
  }
}

}  // namespace
}  // namespace rimbalo
