// The object model over the engine, and the PDF export queue with a stand-in renderer.
#include "generate/native/NativeBackend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cmath>

#include "base/MoveWithoutReplacing.h"
#include "generate/AutomationError.h"
#include "shared/Progress.h"
#include "tests/support/FakeLibreOffice.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SheetNames.h"
#include "xlsx/Workbook.h"

namespace rimbalo {
namespace {

using test::ReadText;
using test::RecordingProgress;
using test::SheetNames;
using test::TempFolder;
using test::WriteText;

// A two-sheet workbook like the template: sales first, ordinary profit second.
std::filesystem::path SmallBook(const TempFolder& dir) {
  // Sales holds 1 in A1 and profit holds 2, so neither sheet is empty when the backend opens the
  // book.
  const auto file = dir / "small.xlsx";
  lxw_workbook* book = workbook_new(file.c_str());
  lxw_worksheet* s = workbook_add_worksheet(book, "売上高");
  lxw_worksheet* p = workbook_add_worksheet(book, "経常利益");
  worksheet_write_number(s, 0, 0, 1, nullptr);
  worksheet_write_number(p, 0, 0, 2, nullptr);
  // Closing is what writes the file to disk and frees the book with its sheets; before it there is
  // nothing for the backend to open.
  workbook_close(book);
  return file;
}

// The description of the AutomationError `call` throws, or "no error".
template <class Call>
std::string ErrorOf(Call&& call) {
  // Only AutomationError is turned into text. Another exception passes through and fails the test,
  // so a check for "no error" cannot hide one of a different type.
  try {
    call();
  } catch (const AutomationError& e) {
    return e.Description();
  }
  return "no error";
}

// Points the system's temporary folder at a test folder, so staging is seen and checked.
class NativeBackendTest : public ::testing::Test {
 protected:
  // Runs after the folder members are constructed, so tmp_ already exists when TMPDIR is pointed
  // at it. Whether the variable was set is kept apart from its value, because an empty TMPDIR and
  // a missing one both leave oldTmp_ empty.
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    oldTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", tmp_.Path().c_str(), 1);
    fake_ = test::WriteFakeLibreOffice(tools_.Path());
  }
  void TearDown() override {
    // The environment belongs to the whole test process, so later tests would inherit a path to a
    // deleted folder if this were not put back.
    if (hadTmp_) {
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // Any entry in tmp_ counts as staging, so a test using this must put its own files in dir_ or
  // tools_.
  bool StagingLeft() const { return !std::filesystem::is_empty(tmp_.Path()); }

  TempFolder dir_, tmp_, tools_;
  std::filesystem::path fake_;
  // Meaningful only while hadTmp_ is true.
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(NativeBackendTest, OpensAndRefusesBrokenFiles) {
  NativeBackend backend({.executable = fake_, .nativePages = false});
  auto app = backend.Start();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->GetVersion(), "16.0");
  auto books = app->GetWorkbooks();
  EXPECT_NE(ErrorOf([&] { books->Open(dir_ / "missing.xlsx"); }), "no error");
  WriteText(dir_ / "text.xlsx", "not a zip");
  // The message has to name the file, not merely report a failure.
  EXPECT_NE(ErrorOf([&] { books->Open(dir_ / "text.xlsx"); }).find("text.xlsx"), std::string::npos);
}

TEST_F(NativeBackendTest, SheetsKeepTheirIdentityWhileCopiesMoveThem) {
  NativeBackend backend({.executable = fake_, .nativePages = false});
  auto app = backend.Start();
  auto book = app->GetWorkbooks()->Open(SmallBook(dir_));
  auto sheets = book->GetSheets();
  // Sheets count from 1, so in a book of two both 0 and 3 lie just outside the range. The message
  // for 3 must quote the index.
  EXPECT_NE(ErrorOf([&] { sheets->Item(0); }), "no error");
  EXPECT_NE(ErrorOf([&] { sheets->Item(3); }).find("3"), std::string::npos);

  // Both handles are taken before the copies. Each copy lands directly behind S, so the order goes
  // from S, P to S, first copy, P and then to S, second copy, first copy, P. P moves from position
  // 2 to 4 while its handle stays the same.
  auto s = sheets->Item(1);
  auto p = sheets->Item(2);
  // Copies of S behind S push P to the right; P must still be P.
  s->Copy(*s);
  s->Copy(*s);
  p->PutName("P");
  s->PutName("S");
  p->GetRange("B2", "B2")->PutValue2("経常");
  p->GetTab()->PutColor(16711680.0);
  // Looked up afresh, position 2 is now the second copy. The first copy keeps its generated name,
  // 売上高 (2), at position 3.
  sheets->Item(2)->PutName("S3");
  book->SaveAs(dir_ / "out.xlsx");
  // A run's saves get their names after one sync for many, at the latest when it finishes.
  RecordingProgress progress;
  EXPECT_TRUE(app->FinishPendingExports(progress).empty());
  EXPECT_EQ(SheetNames(dir_ / "out.xlsx"),
            (std::vector<std::string>{"S", "S3", "売上高 (2)", "P"}));
  // A name the spreadsheet refuses comes back as an automation error.
  EXPECT_NE(ErrorOf([&] { p->PutName("S"); }), "no error");
}

TEST_F(NativeBackendTest, RefusesWhatTheObjectModelDoesNotOffer) {
  NativeBackend backend({.executable = fake_, .nativePages = false});
  auto app = backend.Start();
  auto book = app->GetWorkbooks()->Open(SmallBook(dir_));
  auto sheet = book->GetSheets()->Item(1);
  // A range has to be a single cell: A1 to B2 is refused, while b1 to B1 below is one cell
  // whatever the case of its letters.
  EXPECT_NE(ErrorOf([&] { sheet->GetRange("A1", "B2"); }), "no error");
  auto b1 = sheet->GetRange("b1", "B1");
  for (int16_t code : {kAlignLeft, kAlignCenter, kAlignRight})
    EXPECT_EQ(ErrorOf([&] { b1->PutHorizontalAlignment(code); }), "no error");
  EXPECT_NE(ErrorOf([&] { b1->PutHorizontalAlignment(1); }), "no error");
  auto tab = sheet->GetTab();
  // One value for each way a number can fail to be a colour: negative, 2^32 and so one past the
  // largest unsigned 32-bit value, fractional, and not a number.
  for (double bad : {-1.0, 4294967296.0, 0.5, std::nan("")})
    EXPECT_NE(ErrorOf([&] { tab->PutColor(bad); }), "no error") << bad;
  // Column ZZZZ lies far beyond XFD, the last column of an xlsx sheet. Both calls stand inside the
  // lambda, so it does not matter which of them refuses.
  EXPECT_NE(ErrorOf([&] { sheet->GetRange("ZZZZ1", "ZZZZ1")->PutValue2(1.0); }), "no error");
}

TEST_F(NativeBackendTest, NeverReplacesAFileAndSaysWhich) {
  NativeBackend backend({.executable = fake_, .nativePages = false});
  auto app = backend.Start();
  auto book = app->GetWorkbooks()->Open(SmallBook(dir_));
  const auto taken = dir_ / "0012_東西商事.xlsx";
  WriteText(taken, "the user's own file");
  // Kept in a variable because two things are checked: the message names the file and says that it
  // would be overwritten (上書き).
  const std::string error = ErrorOf([&] { book->SaveAs(taken); });
  EXPECT_NE(error.find("0012_東西商事.xlsx"), std::string::npos) << error;
  EXPECT_NE(error.find("上書き"), std::string::npos) << error;
  EXPECT_EQ(ReadText(taken), "the user's own file");

  const auto pdf = dir_ / "0012_東西商事.pdf";
  WriteText(pdf, "old");
  // The refusal comes with the request itself; the export queue is never finished in this test.
  EXPECT_NE(ErrorOf([&] { book->ExportAsFixedFormat(pdf); }).find("上書き"), std::string::npos);
  EXPECT_EQ(ReadText(pdf), "old");

  // A label too long for a file name is refused before anything is written.
  std::string label;
  // 東 takes three bytes in UTF-8, so 90 of them make 270 bytes, above the usual limit of 255 bytes
  // for a file name although the label has only 90 characters.
  for (int i = 0; i < 90; ++i) label += "東";
  for (const char* ext : {".xlsx", ".pdf"}) {
    const auto file = dir_ / (label + ext);
    const std::string tooLong = ErrorOf([&] {
      if (std::string(ext) == ".xlsx") {
        book->SaveAs(file);
      } else {
        book->ExportAsFixedFormat(file);
      }
    });
    EXPECT_NE(tooLong.find("長すぎる"), std::string::npos) << tooLong;
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
    left.push_back(e.path().filename().string());
  // The three are small.xlsx and the two files named 0012_東西商事.
  EXPECT_EQ(left.size(), 3u) << "no temporary files left beside the outputs";
}

TEST_F(NativeBackendTest, ExportsAfterTheLoopInRequestOrder) {
  NativeBackend backend({.executable = fake_, .nativePages = false});
  ASSERT_TRUE(backend.CanExportPdf());
  auto app = backend.Start();
  auto book = app->GetWorkbooks()->Open(SmallBook(dir_));
  const auto out = dir_ / "out";
  std::filesystem::create_directory(out);
  // The second snapshot is refused by the stand-in; the fourth target gets taken meanwhile.
  WriteText(tools_ / "refuse", "000002\n");
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
    book->ExportAsFixedFormat(out / name);
  // c.pdf is not on disk yet, so this refusal can only come from the queue remembering its
  // targets.
  const std::string twice = ErrorOf([&] { book->ExportAsFixedFormat(out / "c.pdf"); });
  EXPECT_NE(twice.find("c.pdf"), std::string::npos) << twice;
  EXPECT_TRUE(StagingLeft());
  EXPECT_TRUE(std::filesystem::is_empty(out)) << "documents appear only when finished";
  // Written after the request was accepted and before finishing, so the clash can be noticed only
  // when the finished document is moved to its place.
  WriteText(out / "d.pdf", "made by someone else");

  RecordingProgress progress;
  auto failures = app->FinishPendingExports(progress);
  // b.pdf fails in the renderer and d.pdf at its target, yet both come back in one list in request
  // order, and neither keeps a.pdf or c.pdf from arriving.
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].file, out / "b.pdf");
  EXPECT_EQ(failures[1].file, out / "d.pdf");
  EXPECT_NE(failures[1].description.find("上書き"), std::string::npos);
  EXPECT_EQ(ReadText(out / "d.pdf"), "made by someone else");
  EXPECT_EQ(ReadText(out / "a.pdf").substr(0, 5), "%PDF-");
  EXPECT_TRUE(std::filesystem::exists(out / "c.pdf"));
  EXPECT_FALSE(StagingLeft()) << "the staging folder is removed";
  ASSERT_FALSE(progress.positions.empty());
  // Not 4, the number queued, nor 2, the number that reached their targets.
  EXPECT_EQ(progress.positions.back(), 3);
  EXPECT_TRUE(app->FinishPendingExports(progress).empty()) << "nothing is finished twice";
}

TEST_F(NativeBackendTest, RefusesExportsItCannotFinish) {
  TempFolder locked(dir_.Path());
  // Leaves the owner reading and entering but no writing, so creating a file inside fails.
  chmod(locked.Path().c_str(), 0500);
  NativeBackend missing({.executable = tools_ / "nothing-here", .nativePages = false});
  EXPECT_FALSE(missing.CanExportPdf());
  auto app = missing.Start();
  auto book = app->GetWorkbooks()->Open(SmallBook(dir_));
  // Without the office program workbooks still open; only the export is refused, at the request
  // and with the missing program named.
  EXPECT_NE(ErrorOf([&] { book->ExportAsFixedFormat(dir_ / "a.pdf"); }).find("LibreOffice"),
            std::string::npos);

  NativeBackend backend({.executable = fake_, .nativePages = false});
  auto app2 = backend.Start();
  auto book2 = app2->GetWorkbooks()->Open(SmallBook(dir_));
  if (access(locked.Path().c_str(), W_OK) != 0) {  // root may write anywhere
    EXPECT_NE(ErrorOf([&] { book2->ExportAsFixedFormat(locked / "a.pdf"); }), "no error");
    EXPECT_NE(ErrorOf([&] { book2->SaveAs(locked / "a.xlsx"); }), "no error");
  }
  RecordingProgress progress;
  // A refused export must not stay queued, or it would come back here as a failure and leave its
  // staging behind.
  EXPECT_TRUE(app2->FinishPendingExports(progress).empty());
  EXPECT_FALSE(StagingLeft());
}

TEST(MoveWithoutReplacing, MovesWithinAndAcrossFileSystems) {
  TempFolder here;
  WriteText(here / "a", "A");
  WriteText(here / "taken", "mine");
  // The result is an error code: it compares with std::errc on failure and tests false on success,
  // hence the EXPECT_FALSE around the moves that should work.
  EXPECT_EQ(MoveWithoutReplacing(here / "a", here / "taken"), std::errc::file_exists);
  EXPECT_EQ(ReadText(here / "taken"), "mine");
  EXPECT_EQ(ReadText(here / "a"), "A") << "the source stays on failure";
  EXPECT_FALSE(MoveWithoutReplacing(here / "a", here / "b"));
  EXPECT_EQ(ReadText(here / "b"), "A");
  EXPECT_FALSE(std::filesystem::exists(here / "a"));

  // A rename cannot cross file systems, so this half needs a second one. Skipping here ends the
  // test, but the checks above have already run.
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system";
  TempFolder other("/dev/shm");
  WriteText(other / "c", "C");
  EXPECT_EQ(MoveWithoutReplacing(other / "c", here / "taken"), std::errc::file_exists);
  EXPECT_FALSE(MoveWithoutReplacing(other / "c", here / "c"));
  EXPECT_EQ(ReadText(here / "c"), "C");
  EXPECT_FALSE(std::filesystem::exists(other / "c"));
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(here.Path())) ++files;
  // taken, b and c.
  EXPECT_EQ(files, 3) << "no temporary copy left behind";
}

}  // namespace
}  // namespace rimbalo
