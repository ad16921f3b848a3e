// Whole runs that meet faults: no LibreOffice, LibreOffice hanging or dying, a full
// temporary folder, an output folder that cannot be written, broken templates, labels
// that clash or are too long for a file name, and one workbook of 1,000 companies. Nothing may
// crash, every failure is told once, files already written stay, and nothing half-written is left
// anywhere.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdlib>

#include "base/Utf8Path.h"
#include "generate/SpreadsheetJob.h"
#include "generate/native/NativeBackend.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "tests/e2e/RunHarness.h"
#include "tests/support/FakeLibreOffice.h"
#include "tests/support/OutputReader.h"

namespace rimbalo {
namespace {

using namespace test;

// Sets the three fields these tests vary and leaves the rest at the defaults of
// GenerationSettings; a test that needs more changes the returned copy, as the one with tabs named
// by code does. The as-of text is fixed so that nothing depends on the day the test runs.
GenerationSettings Options(Arrangement houhou, OutputKind fileType) {
  GenerationSettings o;
  o.Houhou = houhou;
  o.FileType = fileType;
  o.NowText = "2022年11月現在";
  return o;
}

// Members are built in declaration order, so tmp_ exists before dir_ and tools_ and outlives them.
// gtest makes a new fixture for each test, so no test sees the folders of another.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "desktop");
    std::filesystem::create_directory(dir_ / "work");
    // Kept for the tests in which LibreOffice itself is not at fault; those that need it to fail
    // write a script of their own.
    convert_ = WriteFakeLibreOffice(tools_.Path());
  }
  // The runs of one test share the work and desktop folders. The template comes from exeDir: the
  // default holds the real Org.xlsx, and the tests of broken templates pass a folder of their own.
  RunOutcome Run(const std::vector<Company>& companies, const GenerationSettings& options,
                 SpreadsheetBackend& backend, const std::filesystem::path& exeDir = BinaryDir()) {
    return Generate(companies, options, backend, dir_ / "work", dir_ / "desktop", exeDir);
  }
  // Nothing half-written: no temporary file beside the outputs, no staging folder left.
  void ExpectNoLeftovers(const RunOutcome& run) {
    for (const auto& name : run.Files()) {
      // Checked by ending as well as by the leading dot below, so a leftover is caught whether it
      // is a hidden file or carries another extension.
      EXPECT_TRUE(name.ends_with(".xlsx") || name.ends_with(".pdf")) << name;
      EXPECT_NE(name.front(), '.') << name;
    }
    EXPECT_FALSE(tmp_.StagingLeft());
  }

  PrivateTmpDir tmp_;
  TempFolder dir_, tools_;
  std::filesystem::path convert_;
  // Code, name, checked, and the seed from which the figures are computed. Different seeds give
  // the two companies different figures.
  const std::vector<Company> two_ = {{"0001", "東西商事", true, 1}, {"0002", "南北物産", true, 2}};
};

TEST_F(Faults, WithoutLibreOfficeOnlyPdfRunsAreRefused) {
  // With no executable at that path and the program's own page drawing turned off, this backend
  // has no way left to make a PDF. Leaving nativePages on would let the runs draw the pages
  // themselves and defeat the test.
  NativeBackend backend({.executable = tools_ / "not-installed", .nativePages = false});
  for (OutputKind fileType : {OutputKind::Pdf, OutputKind::WorkbookAndPdf}) {
    RunOutcome run = Run(two_, Options(Arrangement::PerCompany, fileType), backend);
    EXPECT_FALSE(run.completed);
    // Exactly one message and no end box with counts: the run is turned down as a whole, not file
    // by file.
    EXPECT_EQ(run.messages.Errors(),
              std::vector<std::string>{std::string(*LookupString(msg::kNoPdfRenderer))});
    EXPECT_TRUE(run.messages.Questions().empty()) << "refused before asking";
    EXPECT_TRUE(run.folder.empty());
  }
  // The same backend again, to show that a missing renderer does not stop a run that asks for
  // workbooks only. The file is named after the first company, and 他1社 counts the others: two
  // checked less one.
  RunOutcome run = Run(two_, Options(Arrangement::AllByCompany, OutputKind::Workbook), backend);
  EXPECT_TRUE(run.completed);
  EXPECT_EQ(run.Files(), std::vector<std::string>{"東西商事_他1社(会社ごと).xlsx"});
}

TEST_F(Faults, LibreOfficeHangingOrDyingLeavesTheWorkbooksAndTellsEachPdfOnce) {
  // The script plays LibreOffice, and said is a piece of the message expected for its kind of
  // failure.
  struct Case {
    const char* name;
    std::string script;
    const char* said;
  };
  // Both scripts answer --version with success, so LibreOffice counts as installed and the failure
  // comes only at the conversion. The first then sleeps far beyond the time limit set below; the
  // second kills its own shell, so it ends by a signal and not with an exit code.
  const Case cases[] = {
      {"hangs", "[ \"$1\" = \"--version\" ] && exit 0\nsleep 600\n", "制限時間"},
      {"dies", "[ \"$1\" = \"--version\" ] && exit 0\nkill -9 $$\n", "失敗"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing is added per file, so the limit stays at 300 ms and the hanging case ends quickly.
    NativeBackend backend({.executable = WriteScript(tools_ / c.name, c.script),
                           .batchTimeBase = std::chrono::milliseconds(300),
                           .batchTimePerFile = std::chrono::milliseconds(0),
                           .nativePages = false});
    RunOutcome run =
        Run(two_, Options(Arrangement::PerCompany, OutputKind::WorkbookAndPdf), backend);
    EXPECT_FALSE(run.completed) << "the last PDF failed";
    EXPECT_EQ(run.Files(), (std::vector<std::string>{"0001_東西商事.xlsx", "0002_南北物産.xlsx"}));
    // Two PDFs and the end box make three. It must be an ASSERT, as the lines below index all
    // three.
    ASSERT_EQ(run.messages.Errors().size(), 3u);
    EXPECT_NE(run.messages.Errors()[0].find("0001_東西商事.pdf"), std::string::npos);
    EXPECT_NE(run.messages.Errors()[0].find(c.said), std::string::npos) << run.messages.Errors()[0];
    // The same cause is said once: the second PDF is named with the first.
    EXPECT_NE(run.messages.Errors()[1].find("「0001_東西商事.pdf」と同じ理由"), std::string::npos)
        << run.messages.Errors()[1];
    EXPECT_NE(run.messages.Errors()[1].find("0002_南北物産.pdf"), std::string::npos);
    // The end box counts what was made instead of the success text.
    EXPECT_NE(run.messages.Errors()[2].find("作成したファイル：2件\n作成しなかったファイル：2件"),
              std::string::npos)
        << run.messages.Errors()[2];
    ExpectNoLeftovers(run);
  }
}

// A small file system of its own as the temporary folder, for as long as it lives; not
// Mounted() where this process may not mount one.
class SmallTemporaryFolder {
 public:
  // Mounts a tmpfs whose size comes from the option text, such as "size=2m". Mounting needs
  // privileges; if it fails, TMPDIR stays as it was and Mounted() tells the test to skip.
  SmallTemporaryFolder(const std::filesystem::path& at, const char* size) : at_(at) {
    std::filesystem::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, size) == 0;
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv, because the pointer from getenv may no longer be valid once the
    // variable is changed.
    old_ = old ? old : "";
    if (mounted_) setenv("TMPDIR", at.c_str(), 1);
  }
  // Detaches the mount lazily, so that it leaves the folder tree even if some process still has a
  // file open in it.
  ~SmallTemporaryFolder() {
    if (!mounted_) return;
    setenv("TMPDIR", old_.c_str(), 1);
    ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  std::filesystem::path at_;
  std::string old_;
  bool mounted_ = false;
};

TEST_F(Faults, AFullTemporaryFolderIsToldAsSuchAndKeepsNoOfficeFiles) {
  // A local of the test body, so it is unmounted before the fixture removes dir_, which contains
  // the mount point. It also comes before the backend, so TMPDIR already points here when the
  // backend is built.
  SmallTemporaryFolder small(dir_ / "small", "size=2m");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  // As LibreOffice does, it writes to its temporary folder first, then fails for want of room.
  const std::string script =
      "[ \"$1\" = \"--version\" ] && exit 0\n"
      "head -c 4000000 /dev/zero > \"${TMPDIR:-/tmp}/lu$$.tmp\" 2>/dev/null\nexit 1\n";
  // The script lies in tools_, outside the small file system. It tries to write 4,000,000 bytes
  // where 2 MiB (2,097,152 bytes) fit, so head stops short and the folder is full when the script
  // exits with 1. Five seconds leave it time to fail by itself, so that the time limit is not the
  // cause told.
  NativeBackend backend({.executable = WriteScript(tools_ / "office", script),
                         .batchTimeBase = std::chrono::milliseconds(5000),
                         .nativePages = false});
  RunOutcome run = Run(two_, Options(Arrangement::PerCompany, OutputKind::WorkbookAndPdf), backend);
  EXPECT_FALSE(run.completed);
  EXPECT_EQ(run.Files(), (std::vector<std::string>{"0001_東西商事.xlsx", "0002_南北物産.xlsx"}));
  // The full folder said once, the other PDF it failed named with the first, then the end
  // box counting what was made.
  const std::vector<std::string> errors = run.messages.Errors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("一時フォルダの空き容量が足りない"), std::string::npos) << errors[0];
  // The folder is named too, so that the user knows where to make room.
  EXPECT_NE(errors[0].find(PathToUtf8(dir_ / "small")), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("「0001_東西商事.pdf」と同じ理由"), std::string::npos) << errors[1];
  // The second message must point to the first and not repeat the cause.
  EXPECT_EQ(errors[1].find("一時フォルダの空き容量が足りない"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("作成しなかったファイル：2件"), std::string::npos) << errors[2];
  // The office's temporary files went with the staging folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "small"));
}

TEST_F(Faults, AnUnwritableOutputFolderFailsEveryFileOnce) {
  NativeBackend backend({.executable = convert_, .nativePages = false});
  const auto out = dir_ / "locked";
  std::filesystem::create_directory(out);
  UnwritableFolder lock(out);
  // If the lock does not take hold, the files would be written and the counts below would mean
  // nothing.
  if (!lock.Locked()) GTEST_SKIP() << "cannot make a folder unwritable here";
  for (Arrangement houhou : {Arrangement::PerCompany, Arrangement::AllByCompany}) {
    SCOPED_TRACE(ChoiceIndex(houhou));
    // Calls the job directly, because Run only takes the desktop, while here the output folder
    // itself has to be the locked one. The table and settings that Run would prepare are therefore
    // filled in by hand.
    RecordingMessages messages;
    messages.listsEveryFailure = true;
    CompanyTable table;
    LoadCompanies(two_, dir_ / "work", table, messages);
    GenerationSettings settings = Options(houhou, OutputKind::WorkbookAndPdf);
    // Has to agree with the table: both rows of two_ are checked.
    settings.CheckedCount = 2;
    settings.TemplatePath = BinaryDir() / "Org.xlsx";
    settings.OutputFolder = out;
    RecordingProgress progress;
    EXPECT_EQ(RunSpreadsheetJob(backend, table, settings, messages, progress), 0);
    // One workbook and one PDF per company, or one of each for the whole run.
    EXPECT_EQ(messages.Errors().size(), houhou == Arrangement::PerCompany ? 4u : 2u);
    // Checked inside the loop because both arrangements write to the same folder; a file left by
    // the first would otherwise be blamed on the second.
    EXPECT_TRUE(std::filesystem::is_empty(out));
  }
  EXPECT_FALSE(tmp_.StagingLeft());
}

TEST_F(Faults, BrokenTemplatesAreToldOnce) {
  // A folder apart from BinaryDir(), so the real template stays untouched for the other tests.
  TempFolder exe;
  NativeBackend backend({.executable = convert_, .nativePages = false});
  // Missing: refused before anything is made.
  RunOutcome missing =
      Run(two_, Options(Arrangement::PerCompany, OutputKind::Workbook), backend, exe.Path());
  // The whole text is compared: the reason, a blank line, the heading for the places looked at,
  // then the full path that was tried.
  EXPECT_EQ(missing.messages.Errors(),
            std::vector<std::string>{std::string(*LookupString(msg::kNoTemplate)) + "\n\n" +
                                     std::string(*LookupString(msg::kPlacesLookedAt)) + "\n" +
                                     PathToUtf8(exe.Path() / "Org.xlsx")});
  EXPECT_TRUE(missing.folder.empty());

  WriteText(exe / "Org.xlsx", "this is not a zip package");
  RunOutcome notZip = Run(two_, Options(Arrangement::AllByCompany, OutputKind::WorkbookAndPdf),
                          backend, exe.Path());
  EXPECT_FALSE(notZip.completed);
  // A workbook and a PDF were asked for, but both depend on the template, so one message has to do
  // for both.
  ASSERT_EQ(notZip.messages.Errors().size(), 1u);
  EXPECT_NE(notZip.messages.Errors()[0].find("Org.xlsx"), std::string::npos);
  EXPECT_TRUE(notZip.Files().empty());

  // Makes a real workbook in place of the text file. It opens without trouble but has only 売上高,
  // not the second sheet for 経常利益 that the real template has.
  std::filesystem::remove(exe / "Org.xlsx");
  lxw_workbook* book = workbook_new((exe / "Org.xlsx").c_str());
  workbook_add_worksheet(book, "売上高");
  // libxlsxwriter writes the file only here and frees the workbook, so book must not be used
  // afterwards.
  workbook_close(book);
  for (Arrangement houhou :
       {Arrangement::PerCompany, Arrangement::AllByCompany, Arrangement::AllByKind}) {
    SCOPED_TRACE(ChoiceIndex(houhou));
    RunOutcome oneSheet =
        Run(two_, Options(houhou, OutputKind::WorkbookAndPdf), backend, exe.Path());
    EXPECT_FALSE(oneSheet.completed);
    // Per company, two companies with a workbook and a PDF each would give four messages if every
    // file told the fault; one shows that the template is judged once for the run.
    EXPECT_EQ(oneSheet.messages.Errors().size(), 1u);
    EXPECT_TRUE(oneSheet.Files().empty());
    ExpectNoLeftovers(oneSheet);
  }
}

// Copies `from` to `to` with the first `find` in `part` replaced by `replace`.
void CopyWithPartEdited(const std::filesystem::path& from, const std::filesystem::path& to,
                        const char* part, const std::string& find, const std::string& replace) {
  // Throws if the target already exists, so callers pass a path in a fresh folder.
  std::filesystem::copy_file(from, to);
  int error = 0;
  zip_t* zip = zip_open(to.c_str(), 0, &error);
  // A failed ASSERT returns from this helper only, which is why it must return void. The test that
  // called it goes on, but is marked as failed.
  ASSERT_NE(zip, nullptr);
  zip_stat_t stat;
  ASSERT_EQ(zip_stat(zip, part, 0, &stat), 0);
  // The size that zip_stat gives is the uncompressed one, so the buffer holds the whole part.
  std::string content(stat.size, '\0');
  zip_file_t* file = zip_fopen(zip, part, 0);
  ASSERT_NE(file, nullptr);
  zip_fread(file, content.data(), stat.size);
  zip_fclose(file);
  // Without this check a text that is not found would make the replace below throw out_of_range
  // instead of failing with a clear message.
  ASSERT_NE(content.find(find), std::string::npos);
  content.replace(content.find(find), find.size(), replace);
  // libzip reads the buffer when the archive is closed, below.
  zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
  // Overwriting is needed because the part already exists; adding it under the same name would
  // otherwise fail. The source was made with 0 as its last argument, so libzip does not free the
  // buffer: content stays its owner and must live until the archive is closed.
  ASSERT_GE(zip_file_add(zip, part, source, ZIP_FL_OVERWRITE), 0);
  // Only now is the edited part written to the copy on disk.
  ASSERT_EQ(zip_close(zip), 0);
}

TEST_F(Faults, ATemplateWithAnUndeclaredEntityIsRefusedOnOpening) {
  TempFolder exe;
  // XML predefines only amp, lt, gt, apos and quot, so a reference to i with no declaration makes
  // the sheet's XML invalid, while the zip package around it stays sound.
  CopyWithPartEdited(BinaryDir() / "Org.xlsx", exe / "Org.xlsx", "xl/worksheets/sheet1.xml",
                     "<sheetData>", "<sheetData>&i;");
  NativeBackend backend({.executable = convert_, .nativePages = false});
  for (Arrangement houhou : {Arrangement::PerCompany, Arrangement::AllByKind}) {
    SCOPED_TRACE(ChoiceIndex(houhou));
    RunOutcome run = Run(two_, Options(houhou, OutputKind::Workbook), backend, exe.Path());
    EXPECT_FALSE(run.completed);
    // Two companies, one message: the fault lies in the template and is not told again for the
    // second.
    ASSERT_EQ(run.messages.Errors().size(), 1u);
    EXPECT_NE(run.messages.Errors()[0].find("定義されていない実体参照「&i;」"), std::string::npos)
        << run.messages.Errors()[0];
    EXPECT_TRUE(run.Files().empty());
  }
}

TEST_F(Faults, ARepeatedLabelKeepsTheFirstFileAndTheRunGoesOn) {
  // The default backend and not the fake, because the text of a finished PDF is read below.
  NativeBackend backend;
  if (!backend.CanExportPdf()) GTEST_SKIP() << "LibreOffice is not installed";
  // The reader marks a repeat only once: the second and third rows get the same label.
  const std::vector<Company> companies = {{"0001", "同名商事", true, 1},
                                          {"0001", "同名商事", true, 2},
                                          {"0001", "同名商事", true, 3},
                                          {"0002", "別会社", true, 4}};
  RunOutcome run =
      Run(companies, Options(Arrangement::PerCompany, OutputKind::WorkbookAndPdf), backend);
  EXPECT_TRUE(run.completed) << "the last company was saved";
  const auto files = run.Files();
  // Three different labels with a workbook and a PDF each: the first row's plain one, the marked
  // one that rows two and three share, and the last row's.
  ASSERT_EQ(files.size(), 6u);
  ASSERT_EQ(run.messages.Errors().size(), 2u) << "the repeat's workbook and PDF";
  std::string repeated;  // the label the second and third rows share
  // The mark ends in 2, and the other labels end in the company name, so just one workbook
  // matches. Cutting the five characters of ".xlsx" leaves the label, from which the PDF's name is
  // built as well.
  for (const auto& f : files)
    if (f.ends_with("2.xlsx")) repeated = f.substr(0, f.size() - 5);
  ASSERT_FALSE(repeated.empty());
  EXPECT_NE(run.messages.Errors()[0].find(repeated + ".xlsx"), std::string::npos);
  EXPECT_NE(run.messages.Errors()[1].find(repeated + ".pdf"), std::string::npos);
  // The first file holds the second row's figures, untouched by the third.
  const auto sheets = ReadPackage(run.folder / (repeated + ".xlsx"));
  // C33 is the first month of the first year in the sales sheet. Seed 2 gives 20001 there; had the
  // third row overwritten the file, seed 3 would have given 30001. The PDF shows the same figures
  // with a thousands separator.
  EXPECT_EQ(sheets[0].values.at("C33"), "20001");
  const std::string text = PdfText(run.folder / (repeated + ".pdf"));
  EXPECT_NE(text.find("20,001"), std::string::npos);
  EXPECT_EQ(text.find("30,001"), std::string::npos);
  ExpectNoLeftovers(run);
}

TEST_F(Faults, ALabelTooLongForAFileNameIsRefusedClearly) {
  NativeBackend backend({.executable = convert_, .nativePages = false});
  std::string longName;
  // Each 東 takes three bytes in UTF-8. With "0001_" before it and ".xlsx" after it the file name
  // comes to 280 bytes, above the 255 that common Linux file systems allow.
  for (int i = 0; i < 90; ++i) longName += "東";  // 270 bytes
  const std::vector<Company> companies = {{"0001", longName, true, 1},
                                          {"0002", "南北物産", true, 2}};
  RunOutcome perCompany =
      Run(companies, Options(Arrangement::PerCompany, OutputKind::WorkbookAndPdf), backend);
  // The company with the long name comes first and the last one is saved, so the run still counts
  // as completed.
  EXPECT_TRUE(perCompany.completed);
  EXPECT_EQ(perCompany.Files(),
            (std::vector<std::string>{"0002_南北物産.pdf", "0002_南北物産.xlsx"}));
  ASSERT_EQ(perCompany.messages.Errors().size(), 2u);
  for (const auto& e : perCompany.messages.Errors())
    EXPECT_NE(e.find("長すぎる"), std::string::npos) << e;

  // In one workbook, with tabs named by code, only the file name is in the way.
  GenerationSettings byCode = Options(Arrangement::AllByCompany, OutputKind::Workbook);
  // The file is named after the first company, which is the long one, so this arrangement meets
  // the same limit once for the whole run.
  byCode.TabName = TabNaming::Code;
  RunOutcome allInOne = Run(companies, byCode, backend);
  EXPECT_FALSE(allInOne.completed);
  // One refusal and then the end box. In the run per company above, both messages were refusals,
  // one for the workbook and one for the PDF.
  ASSERT_EQ(allInOne.messages.Errors().size(), 2u);
  EXPECT_NE(allInOne.messages.Errors()[0].find("長すぎる"), std::string::npos);
  EXPECT_NE(allInOne.messages.Errors()[1].find("作成しなかったファイル：1件"), std::string::npos);
  EXPECT_TRUE(allInOne.Files().empty());
  ExpectNoLeftovers(allInOne);
}

TEST_F(Faults, AThousandCompaniesFitInOneWorkbook) {
  NativeBackend backend({.executable = convert_, .nativePages = false});
  std::vector<Company> companies;
  // Codes run from 10001 to 11000, and the number in the name is also the seed, so any sheet can
  // be traced back to its company.
  for (int i = 1; i <= 1000; ++i)
    companies.push_back({std::to_string(10000 + i), "社" + std::to_string(i), true, i});
  RunOutcome run = Run(companies, Options(Arrangement::AllByKind, OutputKind::Workbook), backend);
  EXPECT_TRUE(run.completed);
  EXPECT_TRUE(run.messages.Errors().empty());
  ASSERT_EQ(run.Files(), std::vector<std::string>{"社1_他999社(種別ごと).xlsx"});
  const auto sheets = ReadPackage(run.folder / run.Files()[0]);
  // A sales and a profit sheet for each company. By kind, the sales sheets take places 0 to 999
  // and the profit sheets 1000 to 1999, so the checks below look at both ends of each block.
  ASSERT_EQ(sheets.size(), 2000u);
  EXPECT_EQ(sheets[0].name, "10001_社1(売)");
  EXPECT_EQ(sheets[999].name, "11000_社1000(売)");
  EXPECT_EQ(sheets[1000].name, "10001_社1(経)");
  EXPECT_EQ(sheets[1999].name, "11000_社1000(経)");
  // Options sets no tab colours, so these are the ones used when none is chosen. The numbers are
  // in blue-green-red order: 255 is red and 0xFF0000 is blue.
  EXPECT_EQ(sheets[999].tabColor, Argb(255));
  EXPECT_EQ(sheets[1000].tabColor, Argb(0xFF0000));
  // The very last figure of the run: company 1000, profit, third year (row 42), twelfth month
  // (column N). The cast to long gives the text of a whole number, as the cell holds it.
  EXPECT_EQ(sheets[1999].values.at("N42"),
            std::to_string(static_cast<long>(Figure(1000, 1, 2, 11))));
}

}  // namespace
}  // namespace rimbalo
