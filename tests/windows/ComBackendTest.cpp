/*
 * Runs spreadsheet jobs through the COM backend against a fake application in the same process,
 * then checks the calls the fake logged, the cells and sheets it was left with, the messages shown
 * and the count of objects still alive. The ComJob fixture owns the fake, the settings and the
 * recorders, and its backend gets its application from the fake through a lambda. The fake's log,
 * sheets, failures and call counts build up over runs, so a test with several cases resets it
 * before each case. Reset touches neither the recorded messages nor the output folder, which such
 * tests clear themselves where it matters.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ComInit.h"
#include "base/WideText.h"
#include "generate/BackendChoice.h"
#include "generate/SpreadsheetJob.h"
#include "generate/com/ComBackend.h"
#include "generate/com/ComErrorText.h"
#include "generate/com/ComModel.h"
#include "generate/native/NativeBackend.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "tests/generate/TestTable.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"
#include "tests/windows/FakeExcel.h"

namespace rimbalo::test {
namespace {

using Lines = std::vector<std::string>;

// A fresh folder for a run's output, removed with its content.
class OutputDir {
 public:
  OutputDir() {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, and the counter keeps
    // fixtures of one program apart: process 4242 gets rimbalo-com-4242-0, then
    // rimbalo-com-4242-1.
    path_ =
        std::filesystem::temp_directory_path() /
        ("rimbalo-com-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~OutputDir() {
    // The overload with an error code does not throw when a file is still held open; an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The text a path shows in the log.
std::string Quoted(const std::filesystem::path& path) {
  // Goes through the wide form because path.string() would convert to the narrow code page, which
  // may lack the Japanese names used here.
  return "'" + Utf8FromWide(path.wstring()) + "'";
}

// One run of the job on the COM backend, the fake standing in for the application.
class ComJob : public ::testing::Test {
 protected:
  // Sets what the tests have in common; most choose the arrangement and the file type themselves.
  // No Org.xlsx is written, as the path only goes to the fake.
  ComJob() {
    EnsureComInitialised();
    settings.TemplatePath = out.path() / "Org.xlsx";
    settings.OutputFolder = out.path();
    settings.NowText = "2022年11月現在";
    settings.FirstMon = 4;
    settings.NamePos = NamePosition::Right;
    settings.TabName = TabNaming::Code;
  }

  // The settings outlive a run, so the checked count is taken afresh from the table. The tests
  // expect 1 where the last save succeeded.
  int Run(const CompanyTable& table) {
    settings.CheckedCount = table.CheckedCount();
    return RunSpreadsheetJob(backend, table, settings, messages, progress);
  }

  // The last lines of every job that got as far as opening the template.
  static Lines Ending() {
    return {"Application.Visible put(bool false)", "Workbook.Saved put(bool true)",
            "Application.Quit call()"};
  }

  // The window handle is asked for before anything is put, so an instance that turns out not to be
  // the run's own is left unchanged.
  Lines Opening() const {
    return {"Application.Hwnd get()",
            "Application.DisplayAlerts put(bool false)",
            "Application.Version get()",
            "Application.Workbooks get()",
            "Workbooks.Open call(" + Quoted(settings.TemplatePath) + ", omitted×14)",
            "Workbook.Sheets get()"};
  }

  // Twelve arguments in all: the path, five left out, one given as a number, five left out.
  std::string SaveAsLine(const std::string& name) const {
    return "Workbook.SaveAs call(" + Quoted(out.path() / WideFromUtf8(name)) +
           ", omitted×5, i4 0, omitted×5)";
  }

  // Unlike SaveAs, the path is the second argument here, after the number for the type.
  std::string ExportLine(const std::string& name) const {
    return "Workbook.ExportAsFixedFormat call(i4 0, " + Quoted(out.path() / WideFromUtf8(name)) +
           ", omitted×7)";
  }

  // The fake's sheet now named `name`.
  const FakeExcel::Sheet& SheetNamed(const std::string& name) const {
    // The result refers into excel.sheets, so it holds only until the next run or Reset changes
    // that list.
    for (const FakeExcel::Sheet& sheet : excel.sheets) {
      if (sheet.name == name) return sheet;
    }
    throw std::runtime_error("no sheet named " + name);
  }

  Lines SheetNames() const {
    Lines names;
    for (const FakeExcel::Sheet& sheet : excel.sheets) names.push_back(sheet.name);
    return names;
  }

  OutputDir out;
  FakeExcel excel;
  // Declared after excel, so it is destroyed first and its lambda cannot reach a fake that is
  // gone. The wrapper has to own the reference it adopts, or liveObjects would not come back to 0.
  com::ComBackend backend{[this] { return com::DispatchRef::Adopt(excel.NewApplication()); }};
  GenerationSettings settings;
  RecordingMessages messages;
  RecordingProgress progress;
};

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ComJob, PerCompanyRunCallsEachMemberWithItsArguments) {
  settings.Houhou = Arrangement::PerCompany;
  settings.FileType = OutputKind::WorkbookAndPdf;
  const CompanyTable table = MakeTable({{"0012", "東西商事", true, {{2, "1250"}}},
                                        {"0013", "南北物産", false},
                                        {"0014", "北海", true, {{2, "-35.5"}}}});
  ASSERT_EQ(Run(table), 1);

  const Lines perCompany = {"Sheets.Item get(i2 1)",  "Sheet1.Tab get()",
                            "Tab1.Color put(r8 255)", "Sheets.Item get(i2 2)",
                            "Sheet2.Tab get()",       "Tab2.Color put(r8 16711680)"};
  // The template is opened once and then refilled: the second checked company goes into the same
  // workbook and is saved under its own name, while the unchecked 0013 leaves no call at all.
  EXPECT_EQ(excel.Structure(),
            Join({Opening(),
                  perCompany,
                  {SaveAsLine("0012_東西商事.xlsx"), ExportLine("0012_東西商事.pdf")},
                  perCompany,
                  {SaveAsLine("0014_北海.xlsx"), ExportLine("0014_北海.pdf")},
                  Ending()}));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(excel.liveObjects, 0);

  // Each cell is its own range of one cell, put as text or VT_R8, with named put.
  const Lines b1 = excel.LinesStartingWith("Sheet1.Range get('B1'");
  // Two gets for four puts: within one company the same range object takes both the value and the
  // alignment.
  ASSERT_EQ(b1.size(), 2u);
  EXPECT_EQ(b1[0], "Sheet1.Range get('B1', 'B1')");
  // The outer quotes are the log's notation; the apostrophe inside them is the prefix that makes
  // the entry a text. -4152 is what NamePosition::Right puts.
  EXPECT_EQ(
      excel.LinesStartingWith("Sheet1!B1."),
      (Lines{"Sheet1!B1.Value2 put(''0012_東西商事')",
             "Sheet1!B1.HorizontalAlignment put(i2 -4152)", "Sheet1!B1.Value2 put(''0014_北海')",
             "Sheet1!B1.HorizontalAlignment put(i2 -4152)"}));
  // The sheets hold the figures of 0014, filled last, so C33 is -35.5 and not 1250. C32 is
  // FirstMon, 4, and N32, eleven columns on, has wrapped past 12 to 3.
  const FakeExcel::Sheet& sales = excel.SheetById(1);
  EXPECT_EQ(sales.cells.at("N31"), "'2022年11月現在'");
  EXPECT_EQ(sales.cells.at("C32"), "r8 4");
  EXPECT_EQ(sales.cells.at("N32"), "r8 3");
  EXPECT_EQ(sales.cells.at("C33"), "r8 -35.5");
  EXPECT_EQ(sales.cells.at("C42"), "r8 26");
  EXPECT_EQ(excel.SheetById(2).cells.at("C33"), "r8 38");
  EXPECT_EQ(SheetNames(), (Lines{"売上高", "経常利益"}));  // tab names kept
}

TEST_F(ComJob, AllInOneRunsCopyNameAndColourSheetsInOrder) {
  const CompanyTable table = MakeTable({{"A", "甲", true, {{2, "100"}}},
                                        {"X", "除外", false},
                                        {"B", "乙", true, {{2, "200"}}},
                                        {"C", "丙", true, {{2, "300"}}}});
  struct Case {
    Arrangement houhou;
    OutputKind fileType;
    Lines names;
    std::string save;
  };
  // By company, the two sheets of one company stay together; by kind, the companies follow each
  // other within a kind. The file name counts the other checked companies: three less the first
  // gives 2, and X is left out.
  const Case cases[] = {
      {Arrangement::AllByCompany,
       OutputKind::Workbook,
       {"A(売)", "A(経)", "B(売)", "B(経)", "C(売)", "C(経)"},
       "甲_他2社(会社ごと).xlsx"},
      {Arrangement::AllByKind,
       OutputKind::Pdf,
       {"A(売)", "B(売)", "C(売)", "A(経)", "B(経)", "C(経)"},
       "甲_他2社(種別ごと).pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ChoiceIndex(c.houhou));
    excel.Reset();
    settings.Houhou = c.houhou;
    settings.FileType = c.fileType;
    ASSERT_EQ(Run(table), 1);
    EXPECT_EQ(SheetNames(), c.names);

    const Lines copies = excel.LinesStartingWith("Sheet");
    int copyCount = 0;
    for (const std::string& line : copies) {
      // The prefix "Sheet" also matches Sheets.Item and the cell lines, so only the copy calls are
      // kept.
      if (line.find(".Copy ") == std::string::npos) continue;
      ++copyCount;
      // Copy takes the sheet to go before, then the sheet to go after. With the first left out,
      // the copy lands behind the sheet named.
      EXPECT_NE(line.find(" call(omitted×1, Sheet"), std::string::npos) << line;
    }
    // The template's own two sheets serve one company, so the other two need 2 × 2 = 4 copies,
    // making six sheets.
    EXPECT_EQ(copyCount, 4);

    const Lines structure = excel.Structure();
    ASSERT_GE(structure.size(), 4u);
    // The three lines of Ending come last, so the save is the fourth from the end; the size check
    // above keeps the index in range.
    EXPECT_EQ(structure[structure.size() - 4],
              c.fileType == OutputKind::Workbook ? SaveAsLine(c.save) : ExportLine(c.save));
    EXPECT_EQ(Lines(structure.end() - 3, structure.end()), Ending());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(excel.liveObjects, 0);

    // Each copy carries its own company's figures and the header written before copying.
    EXPECT_EQ(SheetNamed("B(売)").cells.at("C33"), "r8 200");
    EXPECT_EQ(SheetNamed("B(売)").cells.at("B1"), "'B_乙'");
    EXPECT_EQ(SheetNamed("C(経)").cells.at("C33"), "r8 38");
    EXPECT_EQ(SheetNamed("C(経)").cells.at("N31"), "'2022年11月現在'");
    EXPECT_EQ(SheetNamed("C(経)").tabColor, "r8 16711680");
  }
}

TEST_F(ComJob, VersionBelowTwelveIsRefusedBeforeAnyWorkbookOpens) {
  const CompanyTable table = MakeTable({{"A", "甲"}});
  struct Case {
    const wchar_t* version;
    bool proceeds;
  };
  // 12 is the lowest version accepted. Text that is no number is refused like an old version, and
  // a leading space does not spoil a good one.
  for (const Case c :
       {Case{L"11.0", false}, Case{L"abc", false}, Case{L"12.0", true}, Case{L" 16.0", true}}) {
    SCOPED_TRACE(Utf8FromWide(c.version));
    excel.Reset();
    messages.shown.clear();
    excel.version = c.version;
    settings.Houhou = Arrangement::PerCompany;
    settings.FileType = OutputKind::Workbook;
    // The cases share one folder, and a file already there is refused before SaveAs is called, so
    // the file of an earlier case has to go.
    std::filesystem::remove(out.path() / WideFromUtf8("A_甲.xlsx"));
    EXPECT_EQ(Run(table), c.proceeds ? 1 : 0);
    if (!c.proceeds) {
      // Not even told to quit.
      EXPECT_EQ(excel.log,
                (Lines{"Application.Hwnd get()", "Application.DisplayAlerts put(bool false)",
                       "Application.Version get()"}));
      EXPECT_EQ(messages.Texts(), Lines{"Excel2007以降のバージョンでないと処理できません"});
    } else {
      EXPECT_EQ(excel.log.back(), "Application.Quit call()");
    }
    EXPECT_EQ(excel.liveObjects, 0);
  }
}

TEST_F(ComJob, ApplicationThatCannotStartSaysItDidNotStart) {
  // An empty reference is how the factory says that no application could be created.
  com::ComBackend none([] { return com::DispatchRef(); });
  // Under Wine, and on a machine without the application, nothing is registered.
  com::ComBackend registered;
  const CompanyTable table = MakeTable({{"A", "甲"}});
  // Set by hand because these runs use backends of their own and so bypass Run.
  settings.CheckedCount = 1;
  for (SpreadsheetBackend* b :
       {static_cast<SpreadsheetBackend*>(&none), static_cast<SpreadsheetBackend*>(&registered)}) {
    messages.shown.clear();
    EXPECT_EQ(RunSpreadsheetJob(*b, table, settings, messages, progress), 0);
    EXPECT_EQ(messages.Texts(), Lines{"Excelの起動に失敗しました"});
  }
}

// Whether COM is initialised on the calling thread; leaves it as it was.
bool ComInitialisedHere() {
  // Finds out by trying. S_OK means this call did the initialising, so COM was not there before;
  // S_FALSE means it was, and RPC_E_CHANGED_MODE that it was under the other threading model.
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE counts as success and has to be balanced too; RPC_E_CHANGED_MODE added nothing to
  // undo.
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr == S_FALSE || hr == RPC_E_CHANGED_MODE;
}

TEST_F(ComJob, RunFromAWorkerThreadHasComThereUntilTheApplicationIsReleased) {
  settings.Houhou = Arrangement::PerCompany;
  settings.FileType = OutputKind::Workbook;
  const CompanyTable table = MakeTable({{"0012", "東西商事", true, {{2, "1250"}}}});
  bool comWhenStarted = false;
  // The factory runs on the job's thread, so this samples COM at the moment the application is
  // asked for.
  com::ComBackend onWorker([&] {
    comWhenStarted = ComInitialisedHere();
    return com::DispatchRef::Adopt(excel.NewApplication());
  });
  // These values, like the false and the -1 around them, are the opposite of what is expected, so
  // a step that never ran fails the test.
  bool comBefore = true, comAfter = true;
  int result = -1;
  std::thread([&] {
    comBefore = ComInitialisedHere();
    settings.CheckedCount = table.CheckedCount();
    result = RunSpreadsheetJob(onWorker, table, settings, messages, progress);
    comAfter = ComInitialisedHere();
  }).join();

  EXPECT_FALSE(comBefore);
  EXPECT_TRUE(comWhenStarted);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(excel.LinesStartingWith("Workbook.SaveAs"), Lines{SaveAsLine("0012_東西商事.xlsx")});
  EXPECT_EQ(excel.liveObjects, 0);  // every object released before COM went
  EXPECT_FALSE(comAfter);
  // The window's thread keeps its own, for its shell and file dialogs.
  EXPECT_TRUE(ComInitialisedHere());
}

TEST(BackendChoice, NativeEngineWhereTheApplicationIsNotRegistered) {
  // Wine registers no "Excel.Application".
  const std::unique_ptr<SpreadsheetBackend> backend = ChooseBackend();
  // ChooseBackend returns only the interface, so the concrete type shows which backend was chosen.
  EXPECT_NE(dynamic_cast<NativeBackend*>(backend.get()), nullptr);
}

TEST_F(ComJob, FailedCallIsReportedOnceWithTheApplicationsDescriptionThenQuits) {
  settings.Houhou = Arrangement::PerCompany;
  settings.FileType = OutputKind::Workbook;
  const CompanyTable table = MakeTable({{"A", "甲"}});
  struct Case {
    FakeExcel::Failure failure;
    std::string shown;
    int result;
  };
  // The number after the member says which call fails: Sheets.Item 2 is the fetch of the second
  // sheet. The last case has no description, so the message falls back to the system's text for
  // the error code.
  const Case cases[] = {
      {{"Workbook.SaveAs", 1, L"保存できません：ディスクがいっぱいです"},
       "保存できません：ディスクがいっぱいです",
       0},
      {{"Workbook.SaveAs", 1, L"遅れて届く説明", true}, "遅れて届く説明", 0},
      {{"Sheets.Item", 2, L"シートがありません"}, "シートがありません", 0},
      {{"Workbooks.Open", 1, L"ファイルが壊れています"}, "ファイルが壊れています", 0},
      // The month row fails: the filling goes on and the workbook is still saved.
      {{"Range.Value2", 5, L"", false, E_ACCESSDENIED}, com::SystemErrorText(E_ACCESSDENIED), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.member);
    std::filesystem::remove(out.path() / WideFromUtf8("A_甲.xlsx"));
    // Reset also empties the failures, so the case's own failure is set after it.
    excel.Reset();
    excel.failures = {c.failure};
    messages.shown.clear();
    EXPECT_EQ(Run(table), c.result);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.shown);
    EXPECT_EQ(messages.shown[0].style, MessageStyle::Error);
    // Hidden, the template marked saved (when it was opened), then told to quit.
    Lines ending = Ending();
    // Entry 1 is the Workbook.Saved line; when the opening failed there is no workbook to mark.
    if (c.failure.member == "Workbooks.Open") ending.erase(ending.begin() + 1);
    ASSERT_GE(excel.log.size(), ending.size());
    EXPECT_EQ(Lines(excel.log.end() - ending.size(), excel.log.end()), ending);
    EXPECT_EQ(excel.liveObjects, 0);
  }
  // Were the system's text empty, the last case above would compare nothing with nothing.
  EXPECT_FALSE(com::SystemErrorText(E_ACCESSDENIED).empty());
}

TEST_F(ComJob, TextsStayTextsWhereTheApplicationWouldReadThemAsEntries) {
  settings.Houhou = Arrangement::PerCompany;
  settings.FileType = OutputKind::Workbook;
  // The fake keeps what the application would: dates, numbers and formulas for texts
  // typed in bare, the text itself behind the apostrophe.
  for (const std::string text :
       {"2022/11", "11/30", "1-2", "2022年11月", "=NOW()", "-12", "'x", "", "2022年11月現在"}) {
    SCOPED_TRACE(text);
    excel.Reset();
    // The company is the same each time, so 1_2.xlsx of the previous text would stand in the way
    // of the save.
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    settings.NowText = text;
    ASSERT_EQ(Run(MakeTable({{"1", "2"}})), 1);
    // The quotes are the fake's notation: the empty text reads as two quotes, and 'x keeps its own
    // apostrophe because only the added one is taken off.
    EXPECT_EQ(excel.SheetById(1).cells.at("N31"), "'" + text + "'");
    EXPECT_EQ(excel.SheetById(1).cells.at("B1"), "'1_2'");
  }
}

TEST_F(ComJob, BusyApplicationIsAskedAgainUntilItTakesTheCall) {
  settings.Houhou = Arrangement::PerCompany;
  settings.FileType = OutputKind::Workbook;
  const CompanyTable table = MakeTable({{"A", "甲"}, {"B", "乙"}, {"C", "丙"}});
  // Three rejections in a row, then the call is let through; the member and the first call to
  // reject are filled in for each case.
  const FakeExcel::Failure busy{"", 1, L"", false, RPC_E_CALL_REJECTED, 3};
  for (const std::string member : {"Application.Version", "Range.Value2", "Workbook.SaveAs"}) {
    SCOPED_TRACE(member);
    excel.Reset();
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    messages.shown.clear();
    excel.failures = {busy};
    excel.failures[0].member = member;
    // Starting at the second SaveAs lets A be saved first, so the rejections of calls 2, 3 and 4
    // fall on B and call 5 saves it.
    excel.failures[0].occurrence = member == "Workbook.SaveAs" ? 2 : 1;
    int notMade = -1;
    settings.CheckedCount = table.CheckedCount();
    EXPECT_TRUE(RunSpreadsheetJob(backend, table, settings, messages, progress, &notMade));
    EXPECT_EQ(notMade, 0);
    EXPECT_TRUE(messages.shown.empty());
    // Rejected calls are logged as well: three saves, plus three rejected attempts when SaveAs is
    // the busy member.
    EXPECT_EQ(excel.LinesStartingWith("Workbook.SaveAs").size(),
              3u + (member == "Workbook.SaveAs" ? 3 : 0));
  }
}

TEST_F(ComJob, ApplicationThatStaysBusyEndsTheRunSayingSo) {
  com::ComOptions options;
  // Half a second keeps the test short, as the run asks again until this limit has passed.
  options.limits.busy = std::chrono::milliseconds(500);
  com::ComBackend impatient([this] { return com::DispatchRef::Adopt(excel.NewApplication()); },
                            options);
  settings.Houhou = Arrangement::PerCompany;
  settings.FileType = OutputKind::Workbook;
  // Occurrence 0 rejects every write of a value, so waiting never helps.
  excel.failures = {{"Range.Value2", 0, L"", false, RPC_E_CALL_REJECTED}};
  const CompanyTable table = MakeTable({{"A", "甲"}, {"B", "乙"}});
  settings.CheckedCount = table.CheckedCount();
  EXPECT_FALSE(RunSpreadsheetJob(impatient, table, settings, messages, progress));
  ASSERT_EQ(messages.shown.size(), 1u);
  // The limit is shown in whole seconds, and 500 ms reads as 1, not 0. A single message naming A
  // shows that the run ended there and did not go on to B.
  EXPECT_EQ(messages.shown[0].text, FormatString(msg::kExcelBusy, {"1"}) + "\n" +
                                        FormatString(msg::kCompanyInHand, {"A_甲"}) + "\n" +
                                        FormatString(msg::kMadeFilesKept, {}));
  EXPECT_TRUE(excel.LinesStartingWith("Application.Quit").empty());  // nothing more asked
  EXPECT_EQ(excel.liveObjects, 0);
}

TEST_F(ComJob, CompanyWhoseCellWriteIsRefusedCountsAsNotMade) {
  settings.Houhou = Arrangement::PerCompany;
  const CompanyTable table = MakeTable({{"A", "甲"}, {"B", "乙"}});
  for (OutputKind kind : {OutputKind::Workbook, OutputKind::WorkbookAndPdf}) {
    excel.Reset();
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    messages.shown.clear();
    settings.FileType = kind;
    // A refused label keeps the company from being saved, whereas a refused month row, as in the
    // failure test above, does not.
    excel.failures = {{"Range.Value2", 1, L"", false, E_ACCESSDENIED}};  // A's label
    int notMade = -1;
    settings.CheckedCount = table.CheckedCount();
    RunSpreadsheetJob(backend, table, settings, messages, progress, &notMade);
    // Counts files, not companies: A alone is missing, which is one file for a workbook and two
    // with the PDF.
    EXPECT_EQ(notMade, kind == OutputKind::Workbook ? 1 : 2);
    EXPECT_EQ(excel.LinesStartingWith("Workbook.SaveAs"), Lines{SaveAsLine("B_乙.xlsx")});
  }
}

TEST_F(ComJob, FailedExportWithoutAPrinterSaysAPrinterIsNeeded) {
  settings.Houhou = Arrangement::PerCompany;
  settings.FileType = OutputKind::Pdf;
  for (bool printer : {false, true}) {
    excel.Reset();
    messages.shown.clear();
    com::ComOptions options;
    // Replaces the look at the machine's printers, so the result does not depend on where the test
    // runs.
    options.printerInstalled = [printer] { return printer; };
    com::ComBackend withPrinters([this] { return com::DispatchRef::Adopt(excel.NewApplication()); },
                                 options);
    excel.failures = {{"Workbook.ExportAsFixedFormat", 1, L"ドキュメントは保存されませんでした"}};
    const CompanyTable table = MakeTable({{"A", "甲"}});
    settings.CheckedCount = 1;
    RunSpreadsheetJob(withPrinters, table, settings, messages, progress);
    const std::string needed = FormatString(msg::kPdfNeedsPrinter, {}) + "\n";
    EXPECT_EQ(messages.Texts(),
              Lines{(printer ? "" : needed) + "ドキュメントは保存されませんでした"});
  }
}

TEST_F(ComJob, ExistingFileIsRefusedBeforeTheApplicationIsAsked) {
  settings.Houhou = Arrangement::PerCompany;
  settings.FileType = OutputKind::WorkbookAndPdf;
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the run starts.
  std::ofstream(out.path() / WideFromUtf8("A_甲.xlsx")) << "earlier";
  ASSERT_EQ(Run(MakeTable({{"A", "甲"}})), 1);  // the PDF, the last save, succeeded
  EXPECT_TRUE(excel.LinesStartingWith("Workbook.SaveAs").empty());
  EXPECT_EQ(excel.LinesStartingWith("Workbook.ExportAsFixedFormat"), Lines{ExportLine("A_甲.pdf")});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("A_甲.xlsx"), std::string::npos);
  std::ifstream kept(out.path() / WideFromUtf8("A_甲.xlsx"));
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "earlier");
}

TEST_F(ComJob, MemberNotAnsweredByItsIdIsBoundByName) {
  settings.Houhou = Arrangement::PerCompany;
  settings.FileType = OutputKind::Workbook;
  // The fake now answers Value2 under another id, so a call by the id the backend knows finds
  // nothing.
  excel.renumbered["Range.Value2"] = 0x7001;
  ASSERT_EQ(Run(MakeTable({{"A", "甲"}})), 1);
  const Lines b1 = excel.LinesStartingWith("Sheet1!B1.");
  ASSERT_GE(b1.size(), 2u);
  // The first attempt goes out by the known id, which the fake logs as #56C because no member has
  // it; the second, bound by name, carries the same value.
  EXPECT_EQ(b1[0], "Sheet1!B1.#56C put(''A_甲')");
  EXPECT_EQ(b1[1], "Sheet1!B1.Value2 put(''A_甲')");
  EXPECT_EQ(excel.SheetById(1).cells.at("C33"), "r8 2");
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace rimbalo::test
