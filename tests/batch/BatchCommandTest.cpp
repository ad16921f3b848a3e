// The command line end to end: the real executable, a private home, files read back.
#include <gtest/gtest.h>

#include <signal.h>
#include <QByteArray>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "data/CompanyTable.h"
#include "load/DataFileLoad.h"
#include "shared/Messages.h"
#include "tests/batch/BatchProcess.h"
#include "tests/support/FakeLibreOffice.h"
#include "tests/support/PackageReader.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TempFolder.h"

namespace rimbalo {
namespace {

namespace fs = std::filesystem;
using test::BatchResult;
using test::ReadSheets;
using test::ReadText;
using test::SheetContent;
using test::TempFolder;
using test::WriteText;

// A data-file line: code, name and the 72 figures base, base + 1, ...
std::string Row(const std::string& code, const std::string& name, int base) {
  // Starting each company at its own base makes a figure tell its company and column: 2012 can
  // only be column 12 of the row that starts at 2000. The last figure is base + 71, so bases 1000
  // apart never overlap.
  std::string line = code + "," + name;
  for (int i = 0; i < 72; ++i) line += "," + std::to_string(base + i);
  return line + "\n";
}

// A UTF-8 data file (the byte-order mark says so) of four companies.
const std::string kFixture = "\xEF\xBB\xBF" + Row("0012", "東西商事", 1000) +
                             Row("A", "Alpha", 2000) + Row("B", "Beta", 3000) +
                             Row("C", "Gamma", 4000);

// gtest builds a new fixture for each test, so each one works in its own home folder with its own
// settings store, Desktop and data file, and nothing carries over. Within a test, the runs share
// these, and a loop has to clear the output folder itself.
class BatchCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs without an output folder write to the Desktop, so it exists beforehand. The folder out_
    // is deliberately not made here: several tests check whether the program created it.
    fs::create_directories(home_ / "Desktop");
    WriteText(data_, kFixture);
  }

  // Runs the command line in the test's private home.
  BatchResult Run(std::vector<std::string> args) {
    // The exit code, standard output and standard error all come back unchecked, so tests that
    // expect a failure call this directly and not RunInto.
    return test::RunBatchCommand(args, home_.Path());
  }

  // Runs with `args`, the data file and a private output folder, expecting success.
  void RunInto(std::vector<std::string> args) {
    // The folder and the data file go last, after the options and their values, so `args` must
    // name neither. A call therefore ends in "--out <home>/out <home>/data.csv".
    args.insert(args.end(), {"--out", out_.string(), data_.string()});
    const BatchResult r = Run(args);
    // A fatal assertion leaves only this helper, not the test that called it, so callers go on to
    // check the files themselves.
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // The names in the output folder, sorted.
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    // A folder that was not made counts as empty; directory_iterator would throw on it.
    if (fs::exists(out_))
      for (const auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename());
    // Directory order is unspecified, so the names are sorted to compare with a literal list. The
    // order is by bytes: digits come before letters, and "A_Alpha.pdf" before "A_Alpha.xlsx".
    std::sort(names.begin(), names.end());
    return names;
  }

  // Writes stored settings as the window would have left them.
  void Store(const std::map<QString, QVariant>& values) {
    // The settings object writes its file when it is destroyed at the end of this function, so a
    // command started afterwards finds the values on disk.
    QSettings settings(QString::fromStdString(test::SettingsFile(home_.Path())),
                       QSettings::IniFormat);
    for (const auto& [key, value] : values) settings.setValue("Last/" + key, value);
  }

  // A value of the stored settings, as the window would read it.
  QVariant Stored(const char* key) const {
    QSettings settings(QString::fromStdString(test::SettingsFile(home_.Path())),
                       QSettings::IniFormat);
    return settings.value(QString("Last/") + key);
  }

  // Must stay the first member: data_ and out_ are built from it, and members are initialised in
  // the order of their declaration.
  TempFolder home_;
  fs::path data_ = home_ / "data.csv";
  fs::path out_ = home_ / "out";
};

// Follows one company, row 2 ("A", base 2000), through the whole run. Each option has a visible
// effect in a cell, an alignment or a tab colour, so an option that is dropped or mixed up with
// another fails at its own line.
TEST_F(BatchCommandTest, OptionsReachTheCells) {
  RunInto({"--rows", "2", "--method", "per-company", "--output", "xlsx", "--name-pos", "left",
           "--first-month", "10", "--as-of", "令和8年12月現在", "--tab-colors", "00FF00,#123456"});
  ASSERT_EQ(OutputFiles(), std::vector<std::string>{"A_Alpha.xlsx"});
  const auto sheets = ReadSheets(out_ / "A_Alpha.xlsx");
  // Fatal, because the references below index sheets 0 and 1.
  ASSERT_GE(sheets.size(), 2u);
  const SheetContent& sales = sheets[0];
  const SheetContent& profit = sheets[1];
  EXPECT_EQ(sales.name, "売上高");  // one workbook per company keeps the template's names
  EXPECT_EQ(profit.name, "経常利益");
  EXPECT_EQ(sales.cells.at("B1"), "A_Alpha");
  EXPECT_EQ(sales.alignment.at("B1"), "left");
  EXPECT_EQ(sales.cells.at("N31"), "令和8年12月現在");
  // The month headings run from the first month and wrap after December: with 10 in C32, D32 is
  // 11, E32 is 12 and F32 is 1.
  EXPECT_EQ(sales.cells.at("C32"), "10");
  EXPECT_EQ(sales.cells.at("E32"), "12");
  EXPECT_EQ(sales.cells.at("F32"), "1");
  // The figures lie in lines of twelve from column C to N: offsets 0 to 11 fill row 33, offset 12
  // starts row 34 and offset 24 starts row 42. The second sheet starts at offset 36, halfway
  // through the 72, hence 2036.
  EXPECT_EQ(sales.cells.at("C33"), "2000");
  EXPECT_EQ(sales.cells.at("N33"), "2011");
  EXPECT_EQ(sales.cells.at("C34"), "2012");
  EXPECT_EQ(sales.cells.at("C42"), "2024");
  EXPECT_EQ(profit.cells.at("C33"), "2036");
  // Colours as people write them, red first.
  EXPECT_EQ(sales.tabColor, "FF00FF00");
  // The workbook stores a colour with an opaque FF in front. The leading # is optional on the
  // command line: 00FF00 and #123456 are both accepted in one value.
  EXPECT_EQ(profit.tabColor, "FF123456");
}

TEST_F(BatchCommandTest, NamePositionAlignsTheLabel) {
  for (const auto& [option, alignment] :
       std::vector<std::pair<std::string, std::string>>{{"center", "center"}, {"right", "right"}}) {
    // Both options lead to the same file name, and a run refuses to replace a file, so the second
    // pass would fail without this.
    fs::remove_all(out_);
    RunInto({"--rows", "1", "--method", "by-kind", "--output", "xlsx", "--name-pos", option});
    const auto sheets = ReadSheets(out_ / "東西商事(種別ごと).xlsx");
    EXPECT_EQ(sheets[0].alignment.at("B1"), alignment);
    EXPECT_EQ(sheets[1].alignment.at("B1"), alignment);
  }
}

// One selection and arrangement with the single file it must give. The loop adds the output kind,
// the folder and the data file, so `args` leaves them out.
struct ArrangementCase {
  std::vector<std::string> args;
  std::string file;
  std::vector<std::string> sheets;  // the first sheets, in tab order
};

TEST_F(BatchCommandTest, MethodSelectionAndTabNamesShapeTheWorkbook) {
  // The file is named after the first chosen company in list order, then the number of the others,
  // then the method. Codes C and A give "Alpha_他1社", since A stands before C in the list. By
  // company, each company's two sheets stand together; by kind, the 売 sheets of all companies come
  // before the 経 sheets. One case writes its options as "--name=value" to cover that form too.
  const std::vector<ArrangementCase> cases = {
      {{"--method", "by-company", "--tab-name", "code", "--codes", "A,C"},
       "Alpha_他1社(会社ごと).xlsx",
       {"A(売)", "A(経)", "C(売)", "C(経)"}},
      // The order of the codes does not matter: list order does.
      {{"--method", "by-kind", "--tab-name", "name", "--codes", "C", "--codes", "A"},
       "Alpha_他1社(種別ごと).xlsx",
       {"Alpha(売)", "Gamma(売)", "Alpha(経)", "Gamma(経)"}},
      {{"--method", "by-kind", "--tab-name", "both", "--rows", "1"},
       "東西商事(種別ごと).xlsx",
       {"0012_東西商事(売)", "0012_東西商事(経)"}},
      // Codes and rows together take both; no selection takes every row.
      {{"--method=by-company", "--tab-name=code", "--rows=4", "--codes=0012"},
       "東西商事_他1社(会社ごと).xlsx",
       {"0012(売)", "0012(経)", "C(売)", "C(経)"}},
      {{"--method", "by-company", "--tab-name", "code"},
       "東西商事_他3社(会社ごと).xlsx",
       {"0012(売)", "0012(経)", "A(売)", "A(経)", "B(売)", "B(経)", "C(売)", "C(経)"}},
  };
  for (const ArrangementCase& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(out_);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", "xlsx"});
    RunInto(args);
    ASSERT_EQ(OutputFiles(), std::vector<std::string>{c.file});
    const auto sheets = ReadSheets(out_ / c.file);
    // The workbook may hold more sheets than the case lists; only the leading ones are compared.
    // Fewer would make the indexing below run past the end.
    ASSERT_GE(sheets.size(), c.sheets.size());
    for (size_t i = 0; i < c.sheets.size(); ++i) EXPECT_EQ(sheets[i].name, c.sheets[i]);
  }
}

TEST_F(BatchCommandTest, OutputKindNamesTheFiles) {
  const auto office = test::WriteFakeLibreOffice(home_.Path());
  RunInto({"--rows", "1-2", "--method", "per-company", "--output", "both", "--libreoffice",
           office.string()});
  EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"0012_東西商事.pdf", "0012_東西商事.xlsx",
                                                     "A_Alpha.pdf", "A_Alpha.xlsx"}));
  // Emptied so that the second list shows the PDF run alone. That list also proves that no
  // workbook is left beside a PDF when only PDF was asked for.
  fs::remove_all(out_);
  RunInto({"--rows", "1-2", "--method", "by-kind", "--output", "pdf", "--libreoffice",
           office.string()});
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"東西商事_他1社(種別ごと).pdf"});
}

TEST_F(BatchCommandTest, MakesAPdfWithLibreOffice) {
  // No office is named, so the program has to find its own way to make the PDF, unlike in the test
  // above.
  RunInto({"--rows", "1", "--method", "per-company", "--output", "pdf"});
  const std::string pdf = ReadText(out_ / "0012_東西商事.pdf");
  // Searching backwards from position 0 can match only at the very start, which is where a PDF has
  // its signature.
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
}

TEST_F(BatchCommandTest, StoredSettingsAreTheDefaultsAndARunLeavesThemAlone) {
  // Each value differs in effect from the others, so the workbook shows which setting was read.
  // The kind of output, the method and the name position are stored as numbers counted from 0:
  // here workbook only, one file per company, and left.
  Store({{"NamePos", 0},
         {"FirstMon", 7},
         {"NowText", "保存した日付"},
         {"FileType", 0},
         {"Houhou", 0},
         {"TabName", 0},
         {"TabCol1", 0x00FF00},
         {"TabCol2", 0x0000FF}});
  const std::string before = ReadText(test::SettingsFile(home_.Path()));
  // Only the row is given on the command line; everything else has to come from the store.
  RunInto({"--rows", "1"});
  // The file is compared byte for byte, so even rewriting the same values in another form would
  // fail.
  EXPECT_EQ(ReadText(test::SettingsFile(home_.Path())), before);

  ASSERT_EQ(OutputFiles(), std::vector<std::string>{"0012_東西商事.xlsx"});
  const auto sheets = ReadSheets(out_ / "0012_東西商事.xlsx");
  EXPECT_EQ(sheets[0].alignment.at("B1"), "left");
  EXPECT_EQ(sheets[0].cells.at("C32"), "7");
  EXPECT_EQ(sheets[0].cells.at("N31"), "保存した日付");
  EXPECT_EQ(sheets[0].tabColor, "FF00FF00");
  // A stored colour has red in its lowest byte, so 0x0000FF comes out as red, FFFF0000. The green
  // of the first tab sits in the middle byte and would look the same in either order; only this
  // line shows which one is used.
  EXPECT_EQ(sheets[1].tabColor, "FFFF0000");
}

TEST_F(BatchCommandTest, SaveSettingsStoresWhatTheWindowsRunStores) {
  RunInto({"--save-settings", "--rows", "2,4", "--name-pos", "center", "--first-month", "1",
           "--as-of", "今月", "--output", "xlsx", "--method", "by-kind", "--tab-name", "name",
           "--tab-colors", "112233,445566"});
  EXPECT_EQ(Stored("Max").toInt(), 4);
  // One byte per row, 1 for a checked one: rows 2 and 4 of four give 0, 1, 0, 1. The length is
  // passed explicitly because the text starts with a zero byte, which would otherwise end it.
  EXPECT_EQ(Stored("OnOff").toByteArray(), QByteArray("\0\1\0\1", 4));
  // Stored as an absolute path, so it still finds the file when the program is later started from
  // another folder.
  EXPECT_EQ(Stored("Path").toString().toStdString(), fs::absolute(data_).string());
  EXPECT_EQ(Stored("NamePos").toInt(), 1);
  EXPECT_EQ(Stored("FirstMon").toInt(), 1);
  EXPECT_EQ(Stored("NowText").toString(), QString("今月"));
  EXPECT_EQ(Stored("FileType").toInt(), 0);
  EXPECT_EQ(Stored("Houhou").toInt(), 2);
  EXPECT_EQ(Stored("TabName").toInt(), 1);
  // Typed red first but stored with red lowest, so the bytes swap ends: 112233 becomes 0x332211.
  EXPECT_EQ(Stored("TabCol1").toInt(), 0x332211);
  EXPECT_EQ(Stored("TabCol2").toInt(), 0x665544);

  // The stored checks are what the list shows from then on.
  const BatchResult list = Run({"--list", data_.string()});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::vector<char> flags;
  std::istringstream lines(list.out);
  // The check is the last field of a listing line and one character long, so the last character of
  // the line is enough.
  for (std::string line; std::getline(lines, line);) flags.push_back(line.back());
  EXPECT_EQ(flags, (std::vector<char>{'0', '1', '0', '1'}));
}

// The fields of --list output, the escapes undone.
std::vector<std::vector<std::string>> ParseListing(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Starts with one empty field, so text always has a field to go into and a line with n tabs
    // gives n + 1 fields.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
      // A real tab separates fields; a tab inside a cell arrives as a backslash and a "t" and is
      // handled in the next branch.
      if (line[i] == '\t') {
        fields.emplace_back();
      } else if (line[i] == '\\' && i + 1 < line.size()) {
        // Taking the next character here steps over it, so an escaped backslash followed by "t"
        // reads as a backslash and a "t", not as a tab. Characters other than t, n and r stand for
        // themselves. A lone backslash at the end of a line fails the length test above and is
        // kept.
        const char c = line[++i];
        fields.back() += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
      } else {
        fields.back() += line[i];
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

TEST_F(BatchCommandTest, ListShowsWhatTheReaderLoadsWithTheStoredChecks) {
  // Code page 932 from the sample, and a file whose cells hold a tab, a carriage return,
  // a backslash, repeated codes, a short line and a blank line.
  const fs::path sample = fs::path(RIMBALO_BINARY_DIR) / "sample.csv";
  WriteText(home_ / "odd.csv", "X,a,1,2\nX,b,1\t2,3\\4,5\r6\n\nY,\"q\",-5, 6 \n");
  // Max says three rows were stored although the bytes go on to a fourth. A fourth row must
  // therefore list as unchecked, even though its byte is 1.
  Store({{"Max", 3}, {"OnOff", QByteArray("\1\0\1\1", 4)}});
  for (const fs::path& file : {sample, home_ / "odd.csv"}) {
    SCOPED_TRACE(file.string());
    CompanyTable table;
    test::RecordingMessages messages;
    // The expected values come from the program's own reader, run inside the test. The listing is
    // thus held to what the reader loads, not to a second copy of the expected text.
    ASSERT_TRUE(LoadDataFile(file, table, messages)) << ::testing::PrintToString(messages.Texts());
    const BatchResult r = Run({"--list", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = ParseListing(r.out);
    ASSERT_EQ(static_cast<int>(rows.size()), table.RowCount());
    for (int row = 0; row < table.RowCount(); ++row) {
      const auto& fields = rows[static_cast<size_t>(row)];
      // Row number, code, name, 72 figures and the check: 1 + 2 + 72 + 1 = 76. Table column c is
      // therefore field c + 1, and the check is field 75. The size is asserted first because those
      // fields are indexed below.
      ASSERT_EQ(fields.size(), 76u);
      EXPECT_EQ(fields[0], std::to_string(row + 1));
      for (int c = 0; c < kColumnCount; ++c) EXPECT_EQ(fields[c + 1], table.CellText(row, c));
      // The stored checks go by position, whichever file is listed: the first and third rows are
      // on, and rows past the stored count are off.
      EXPECT_EQ(fields[75], row == 0 || row == 2 ? "1" : "0");
    }
  }
}

TEST_F(BatchCommandTest, ListRefusesWhatIsNoDataFile) {
  WriteText(home_ / "book.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest");
  const BatchResult r = Run({"--list", (home_ / "book.xls").string()});
  // Code 2 means the request was refused before any work; a run that started and could not do
  // everything ends with 1, as in the next test.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("book.xls」は古い形式のExcelブック（xls）です"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(BatchCommandTest, NeverReplacesAFileAndSaysWhich) {
  RunInto({"--rows", "1", "--method", "per-company", "--output", "xlsx"});
  const fs::path file = out_ / "0012_東西商事.xlsx";
  const std::string first = ReadText(file);
  // The date text differs from the first run, so a replaced workbook would have other bytes and
  // the comparison below would notice it.
  const BatchResult again = Run({"--rows", "1-2", "--method", "per-company", "--output", "xlsx",
                                 "--as-of", "別の日付", "--out", out_.string(), data_.string()});
  // One file that could not be written is enough for a failing exit code, even though the other
  // company's workbook was made.
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("0012_東西商事.xlsx"), std::string::npos) << again.err;
  EXPECT_EQ(ReadText(file), first);
  EXPECT_TRUE(fs::exists(out_ / "A_Alpha.xlsx"));  // the others are still made
}

TEST_F(BatchCommandTest, DefaultFolderIsANewOneOnTheDesktop) {
  const fs::path desktop = home_ / "Desktop";
  // The same command runs twice without clearing the Desktop: the first pass takes the plain name,
  // and the second finds it in use and adds 1.
  for (const char* expected : {"新規フォルダ", "新規フォルダ1"}) {
    const BatchResult r = Run({"--rows", "1", "--output", "xlsx", data_.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Standard output holds nothing but the folder, so a script can use it directly; the summary
    // goes to standard error.
    EXPECT_EQ(r.out, (desktop / expected).string() + "\n");
    EXPECT_NE(r.err.find("作成対象：1件"), std::string::npos) << r.err;
    // Only the start of the elapsed time is compared, since the rest changes from run to run.
    EXPECT_NE(r.err.find("所要時間 : 00:0"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::is_empty(desktop / expected));
  }
}

TEST_F(BatchCommandTest, MissingDesktopIsMadeAndAnUnmakableOneIsNamed) {
  const fs::path desktop = home_ / "Desktop";
  fs::remove_all(desktop);
  const BatchResult made = Run({"--rows", "1", "--output", "xlsx", data_.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.out, (desktop / "新規フォルダ").string() + "\n");

  fs::remove_all(desktop);
  // A plain file in the Desktop's place cannot become a folder, whatever rights the test runs
  // with. The temporary stream closes at the end of the statement, before the command starts.
  std::ofstream(desktop) << "not a folder";
  const BatchResult r = Run({"--rows", "1", "--output", "xlsx", data_.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("デスクトップに「新規フォルダ」を作成できませんでした\n" + desktop.string()),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("--out"), std::string::npos) << r.err;
}

// A command line that must be refused, with a part of the message it must give. The loop adds
// further arguments around `args`, so a case lists only what is wrong with it.
struct BadUsage {
  std::vector<std::string> args;  // the data file is added unless the case says none
  std::string message;
  bool withDataFile = true;
};

TEST_F(BatchCommandTest, BadUsageSaysWhyAndWritesNothing) {
  WriteText(home_ / "empty.csv", "");
  WriteText(home_ / "a-file", "x");
  WriteText(home_ / "report.pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n");
  const std::string empty = (home_ / "empty.csv").string();
  // A case whose option lacks its value goes without the data file, which would otherwise be taken
  // as that value. Limits are tried just outside: month 0 and 13, row 5 of four, and 32768
  // characters where 32767 are allowed.
  const std::vector<BadUsage> cases = {
      {{"--bogus"}, "--bogus\n不明なオプションです"},
      {{"-x"}, "不明なオプションです"},
      {{"--name-pos"}, "--name-pos\nオプションの値がありません", false},
      {{"--name-pos", "middle"}, "--name-pos middle\nオプションの値が正しくありません"},
      {{"--output", "docx"}, "オプションの値が正しくありません"},
      {{"--method", "all"}, "オプションの値が正しくありません"},
      {{"--tab-name", "id"}, "オプションの値が正しくありません"},
      {{"--first-month", "13"}, "期首月は1から12の数字で指定してください"},
      {{"--first-month", "0"}, "期首月は1から12"},
      {{"--first-month", "4x"}, "期首月は1から12"},
      {{"--tab-colors", "FF0000"}, "タブの色は"},
      {{"--tab-colors", "FF0000,00GG00"}, "タブの色は"},
      {{"--tab-colors", "F00,00F"}, "タブの色は"},
      {{"--codes", "A,Z"}, "Z\n読込みファイルにないコードです"},
      {{"--codes", "a"}, "読込みファイルにないコードです"},  // codes match exactly
      {{"--rows", "3-1"}, "行番号の指定が正しくありません"},
      {{"--rows", "0"}, "行番号の指定が正しくありません"},
      {{"--rows", "2-5"}, "2-5\n行番号の指定が正しくありません"},  // four rows only
      {{"--rows", "5"}, "rimbalo-batch: 5\n行番号の指定が正しくありません"},
      {{"--rows", "1,,2"}, "行番号の指定が正しくありません"},
      {{"--as-of", "\xff"}, "--as-of\nオプションの値が正しくありません"},
      {{}, "読込みファイルを1つ指定してください", false},
      {{"one.csv", "two.csv"}, "読込みファイルを1つ指定してください", false},
      {{(home_ / "missing.csv").string()}, "missing.csv\nファイルのオープンに失敗しました", false},
      {{empty}, "リストにファイル内容がセットされていません", false},
      {{(home_ / "report.pdf").string()}, "report.pdf」はPDFの文書です", false},
      {{(home_ / "Desktop").string()}, "Desktop」はフォルダです", false},
      {{"--template", (home_ / "none.xlsx").string()},
       "none.xlsx\n指定されたExcelの原本ファイルがありません"},
      {{"--as-of", std::string(32768, 'x')}, "--as-of\n現在日の文字が長すぎます（32767文字まで）"},
      {{"--output", "pdf", "--renderer", "libreoffice", "--libreoffice",
        (home_ / "no-soffice").string()},
       "LibreOfficeが見つかりません"},
      {{"--out", (home_ / "a-file").string()}, "a-file\n出力先がフォルダではありません"},
      {{"--list", "--rows", "1"}, "「--list」と一緒に指定できないオプションです"},
  };
  for (const BadUsage& c : cases) {
    std::vector<std::string> args = c.args;
    SCOPED_TRACE(::testing::PrintToString(args));
    if (std::find(args.begin(), args.end(), "--out") == args.end()) {
      // Put in front, so an option at the end of the case stays last and still lacks its value.
      // The case that brings its own --out keeps it.
      args.insert(args.begin(), {"--out", out_.string()});
    }
    // Each refused command also asks to store its settings, so the check on the settings file
    // below shows that a refusal comes before anything is stored.
    args.insert(args.begin(), "--save-settings");
    if (c.withDataFile) args.push_back(data_.string());
    const BatchResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Nothing is cleaned between cases: once one of them writes something, this check and the next
    // two keep failing for the cases after it.
    EXPECT_FALSE(fs::exists(out_));
    EXPECT_TRUE(fs::is_empty(home_ / "Desktop"));
    EXPECT_FALSE(fs::exists(test::SettingsFile(home_.Path())));
  }
}

// A workbook package of the sheets `sheets` (their XML), for templates a run cannot use.
void WriteWorkbook(const fs::path& file, const std::vector<std::string>& sheets) {
  // Builds the smallest package that reads as a workbook: content types, the root relationship,
  // the workbook with its own relationships, and the sheets. Sheet contents are passed through as
  // given, so a caller can supply one that is broken.
  const std::string ns = "http://schemas.openxmlformats.org/";
  std::string types = "<?xml version=\"1.0\"?><Types xmlns=\"" + ns +
                      "package/2006/content-types\"><Default Extension=\"rels\" "
                      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  std::string list, rels;
  // The same number links four places: sheet 2 is named S2, refers to rId2, and that relationship
  // points to worksheets/sheet2.xml, which is also the part declared in the content types. The
  // loop that adds the parts must number them the same way.
  for (size_t i = 1; i <= sheets.size(); ++i) {
    const std::string n = std::to_string(i);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    list += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + ns +
            "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" + n +
            ".xml\"/>";
  }
  test::PackageParts parts = {
      {"[Content_Types].xml", types + "</Types>"},
      {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" + ns +
                          "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
                          "officeDocument/2006/relationships/officeDocument\" "
                          "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" +
           ns + "officeDocument/2006/relationships\"><sheets>" + list + "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" + ns +
                                         "package/2006/relationships\">" + rels +
                                         "</Relationships>"},
  };
  for (size_t i = 0; i < sheets.size(); ++i)
    parts.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheets[i]});
  ASSERT_TRUE(test::WritePackage(file, parts));
}

TEST_F(BatchCommandTest, ATemplateTheRunCannotUseIsNamed) {
  const std::string sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<sheetData/></worksheet>";
  const std::string noSheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
  // The two sheet texts differ only in the sheetData element. The first book is sound but has one
  // sheet too few; the second has enough sheets, but its first one lacks that element.
  const struct {
    const char* name;
    std::vector<std::string> sheets;
    const char* why;
  } cases[] = {
      {"one-sheet.xlsx", {sheet}, "はシートが1枚のため原本に使えません"},
      {"not-a-sheet.xlsx", {noSheet, sheet}, "は原本に使えません\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path book = home_ / c.name;
    WriteWorkbook(book, c.sheets);
    const BatchResult r = Run({"--template", book.string(), "--rows", "1", "--output", "xlsx",
                               "--out", out_.string(), data_.string()});
    // The template exists, so the command line is accepted and the run itself fails with 1. A
    // template path that does not exist is refused with 2 instead.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("「" + book.string() + "」" + c.why), std::string::npos) << r.err;
  }
}

TEST_F(BatchCommandTest, AFailedWriteToTheStandardOutputFailsTheRun) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"},
        {"--list", data_.string()},
        {"--rows", "1", "--output", "xlsx", "--out", out_.string(), data_.string()}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Writing to /dev/full fails as on a full disk. Help, listing and the folder line of a run
    // each print by their own route, so each is tried; the error text still arrives because
    // standard error goes to a file.
    const int pid = test::StartBatchCommand(args, home_.Path(), "/dev/full", home_ / "err");
    EXPECT_EQ(test::WaitForBatchCommand(pid), 1);
    EXPECT_NE(ReadText(home_ / "err").find("標準出力に書き込めませんでした"), std::string::npos)
        << ReadText(home_ / "err");
  }
}

// The stand-in LibreOffice with the documents named in "slow" beside it taking a minute:
// a run can be stopped while some PDFs are finished and others are not.
const std::string kSlowLibreOffice = R"sh(
for a in "$@"; do
  case "$a" in *.xlsx) grep -qx "$(basename "$a" .xlsx)" "$(dirname "$0")/slow" && sleep 60;; esac
done
)sh";

TEST_F(BatchCommandTest, AnEndingSignalStopsTheRunKeepingAndTellingWhatWasMade) {
  const fs::path office =
      test::WriteScript(home_ / "soffice", kSlowLibreOffice + test::kFakeLibreOffice);
  // The staged snapshots are numbered in the order of the rows: the last two are slow.
  WriteText(home_ / "slow", "000003\n000004\n");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    // Every pass makes the same two quick PDFs, which would otherwise be in the way of the next
    // signal's run.
    fs::remove_all(out_);
    const int pid = test::StartBatchCommand(
        {"--method", "per-company", "--output", "pdf", "--renderer", "libreoffice", "--libreoffice",
         office.string(), "--out", out_.string(), data_.string()},
        home_.Path(), home_ / "out.txt", home_ / "err");
    // Signalled once the two quick PDFs are done and the slow ones are being made.
    bool twoDone = false;
    // Waits at most 1500 × 20 ms, about 30 s, for the progress text; the child runs on its own
    // meanwhile.
    for (int i = 0; i < 1500 && !twoDone; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      twoDone = ReadText(home_ / "err").find("2/4社 PDF作成中") != std::string::npos;
    }
    // Sent even when the wait ran out, and the result is asserted only after the child has been
    // waited for, so a failing test leaves no process behind.
    kill(pid, signal);
    const auto asked = std::chrono::steady_clock::now();
    const int exit = test::WaitForBatchCommand(pid);
    ASSERT_TRUE(twoDone) << ReadText(home_ / "err");
    // The slow conversions sleep for 60 s, so ending within 20 s is possible only if the run does
    // not wait for them.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20));
    // The shell's convention for a process ended by a signal: SIGTERM, number 15, gives 143.
    EXPECT_EQ(exit, 128 + signal) << "ended by the signal, as a caller expects";
    // Just the two finished files: the interrupted documents leave no partial PDF in the output
    // folder.
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"0012_東西商事.pdf", "A_Alpha.pdf"}));
    const std::string err = ReadText(home_ / "err");
    EXPECT_NE(err.find("処理を中止しました"), std::string::npos) << err;
    EXPECT_NE(err.find("作成したファイル：2件"), std::string::npos) << err;
    EXPECT_NE(err.find("作成しなかったファイル：2件"), std::string::npos) << err;
  }
}

TEST_F(BatchCommandTest, TemplateIsLookedForBesideTheProgramThenInTheUsersDataFolder) {
  // The program alone in a folder, as installed in /usr/bin.
  const fs::path bin = home_ / "bin";
  fs::create_directories(bin);
  // Only the program is copied, without the template that lies beside it in the build folder, so
  // the first place searched is empty.
  fs::copy_file(RIMBALO_BATCH_EXE, bin / "rimbalo-batch");
  const std::vector<std::string> args{"--output", "xlsx",  "--method",    "per-company", "--rows",
                                      "1",        "--out", out_.string(), data_.string()};
  const fs::path own = home_ / ".local" / "share" / "Rimbalo" / "Org.xlsx";

  // The message must name both places in the order they are searched, so a user can see where the
  // template may be put.
  const BatchResult missing = test::RunBatchCommand(args, home_.Path(), bin / "rimbalo-batch");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("実行ファイルと同じ場所にExcelの原本ファイルがありません\n\n"
                             "探した場所：\n" +
                             (bin / "Org.xlsx").string() + "\n" + own.string() + "\n"),
            std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(out_));

  fs::create_directories(own.parent_path());
  fs::copy_file(fs::path(RIMBALO_BINARY_DIR) / "Org.xlsx", own);
  // Exactly the same command as before; the template in the user's data folder is the only
  // difference, so success shows that it was found there.
  const BatchResult found = test::RunBatchCommand(args, home_.Path(), bin / "rimbalo-batch");
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"0012_東西商事.xlsx"});
}

TEST_F(BatchCommandTest, HelpListsEveryOption) {
  const BatchResult r = Run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option :
       {"--codes", "--rows", "--name-pos", "--first-month", "--as-of", "--output", "--method",
        "--tab-name", "--tab-colors", "--out", "--template", "--libreoffice", "--save-settings",
        "--verbose", "--list", "--help", "--version"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  // The template's places as this run looks in them: the shared folders when XDG_DATA_DIRS
  // names none, and where this build installs its own.
  for (const fs::path& folder :
       {fs::path(RIMBALO_BATCH_EXE).parent_path(), home_.Path() / ".local/share/Rimbalo",
        fs::path("/usr/local/share/rimbalo"), fs::path("/usr/share/rimbalo"),
        fs::path(RIMBALO_INSTALLED_DATA_DIR)}) {
    // The two spaces are the indent of the listed places; they keep a folder from matching in the
    // middle of a longer path.
    const size_t at = r.out.find("  " + folder.string());
    ASSERT_NE(at, std::string::npos) << folder << r.out;
    // The character after the folder must end the entry, so "/usr/share/rimbalo" is not satisfied
    // by a longer name that begins the same way. The 2 skips the indent found above.
    EXPECT_NE(std::string("\n)").find(r.out[at + 2 + folder.string().size()]), std::string::npos)
        << folder << r.out;
  }
}

TEST_F(BatchCommandTest, VersionPrintsTheNameAndVersionWhateverElseTheLineHolds) {
  // The second line combines --version with --list and a file that does not exist. Exit code 0 and
  // an empty standard error show that neither of them is acted on.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"--list", "--version", "missing.csv"}}) {
    const BatchResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "rimbalo-batch " RIMBALO_VERSION "\n");
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace rimbalo
