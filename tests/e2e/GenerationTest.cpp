// Whole generations in each arrangement, read back with LibreOffice (recalculated, as CSV),
// pdftotext and the package XML. The runs happen once for the suite: every LibreOffice
// start costs about a second, and one conversion answers many questions.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "generate/native/NativeBackend.h"
#include "tests/e2e/RunHarness.h"
#include "tests/support/OutputReader.h"
#include "tests/support/TempFolder.h"

namespace rimbalo {
namespace {

using namespace test;

// The second row is unchecked and must not appear in any output. Every row has its own seed, so
// figures that land in the wrong company's sheet are noticed.
const std::vector<Company> kCompanies = {
    {"0012", "東西商事", true, 1},
    {"0020", "南北物産", false, 2},
    {"0031", "山川工業", true, 3},
    {"0045", "海空運輸", true, 4},
};
// Points into kCompanies, which is defined above and therefore built first, and which never
// changes, so the pointers stay valid.
const std::vector<const Company*> kChecked = {&kCompanies[0], &kCompanies[2], &kCompanies[3]};

// The text expected in B1 of every filled sheet, and also the base name of the files made per
// company.
std::string Label(const Company& c) {
  return c.code + "_" + c.name;
}

// The colours are given in blue-green-red order, so 255 means red.
GenerationSettings Options(Arrangement houhou, OutputKind fileType, TabNaming tabName,
                           NamePosition namePos, int firstMon, const std::string& nowText,
                           uint32_t col1, uint32_t col2) {
  GenerationSettings o;
  o.Houhou = houhou;
  o.FileType = fileType;
  o.TabName = tabName;
  o.NamePos = namePos;
  o.FirstMon = firstMon;
  o.NowText = nowText;
  o.TabCol1 = Colour::FromBgr(col1);
  o.TabCol2 = Colour::FromBgr(col2);
  return o;
}

// The first three settings differ in tab naming, name position, first month, as-of text and
// colours, so that a few runs cover many choices and a value carried over from an earlier run
// shows up.
const GenerationSettings kPerCompany =
    Options(Arrangement::PerCompany, OutputKind::WorkbookAndPdf, TabNaming::CodeAndName,
            NamePosition::Left, 4, "2022年11月現在", 255, 0xFF0000);
const GenerationSettings kByCompany =
    Options(Arrangement::AllByCompany, OutputKind::Workbook, TabNaming::Code, NamePosition::Centre,
            1, "2023年3月現在", 0x00FF00, 0x00FFFF);
const GenerationSettings kByKind =
    Options(Arrangement::AllByKind, OutputKind::WorkbookAndPdf, TabNaming::Name,
            NamePosition::Right, 12, "2024年1月現在", 0x808080, 0x0080FF);
const GenerationSettings kSingle =
    Options(Arrangement::AllByKind, OutputKind::Pdf, TabNaming::CodeAndName, NamePosition::Centre,
            4, "2022年11月現在", 255, 0xFF0000);

class Generations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaves dir_ null, which is the sign by which SetUp skips every test.
    if (!PdfRenderer().Available()) return;
    dir_ = new TempFolder;
    std::filesystem::create_directory(*dir_ / "desktop");
    NativeBackend backend;
    auto run = [&](const std::vector<Company>& companies, const GenerationSettings& options) {
      // The number of runs so far names the folder: work0, work1 and so on. The desktop is shared
      // on purpose, so that the runs must find free names for their output folders.
      auto work = *dir_ / ("work" + std::to_string(runs_.size()));
      std::filesystem::create_directory(work);
      runs_.push_back(std::make_unique<RunOutcome>(
          Generate(companies, options, backend, work, *dir_ / "desktop", BinaryDir())));
    };
    // The order fixes the numbers the tests use: 0 per company, 1 by company, 2 by kind, 3 a
    // single company as PDF only.
    run(kCompanies, kPerCompany);
    run(kCompanies, kByCompany);
    run(kCompanies, kByKind);
    std::vector<Company> single = kCompanies;
    // Starts at 1, so only the first company stays checked.
    for (size_t i = 1; i < single.size(); ++i) single[i].checked = false;
    run(single, kSingle);

    // Collects the workbooks of every run, so that one LibreOffice conversion reads them all. The
    // last run adds none, as it makes only a PDF.
    std::vector<std::filesystem::path> books;
    for (const auto& r : runs_)
      for (const auto& f : r->Files())
        if (f.ends_with(".xlsx")) books.push_back(r->folder / f);
    sheets_ = new std::map<std::filesystem::path, std::map<std::string, Grid>>(
        ReadWithLibreOffice(books, *dir_ / "read"));
  }
  static void TearDownTestSuite() {
    // Also called when the suite was skipped; runs_ is then empty, and deleting the null pointers
    // does nothing.
    runs_.clear();
    delete sheets_;
    delete dir_;
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so no test indexes runs_ or follows
    // sheets_ when nothing was generated.
    if (!dir_) GTEST_SKIP() << "LibreOffice is not installed";
  }

  // The recalculated sheet `sheet` of file `file` of run `run`.
  static const Grid& Sheet(int run, const std::string& file, const std::string& sheet) {
    // Stands for a file or sheet that was not found. It is static because a reference to it is
    // returned.
    static const Grid none;
    auto f = sheets_->find(runs_[run]->folder / file);
    if (f == sheets_->end()) return none;
    auto s = f->second.find(sheet);
    return s == f->second.end() ? none : s->second;
  }

  static TempFolder* dir_;
  static std::vector<std::unique_ptr<RunOutcome>> runs_;
  static std::map<std::filesystem::path, std::map<std::string, Grid>>* sheets_;
};

TempFolder* Generations::dir_ = nullptr;
std::vector<std::unique_ptr<RunOutcome>> Generations::runs_;
std::map<std::filesystem::path, std::map<std::string, Grid>>* Generations::sheets_ = nullptr;

// Checks one filled sheet: label, as-of text, month row, the three years and the totals
// the template computes from them.
void ExpectFilled(const Grid& grid, const Company& c, int kind, const GenerationSettings& o) {
  SCOPED_TRACE(Label(c) + (kind == 0 ? " sales" : " profit"));
  EXPECT_EQ(grid.At("B1"), Label(c));
  EXPECT_EQ(grid.At("N31"), o.NowText);
  for (int m = 0; m < 12; ++m) {
    // The twelve months lie in columns C to N, whatever the first month is.
    const std::string column(1, static_cast<char>('C' + m));
    // Wraps round at the end of the year. With a first month of 12, m = 0 gives 11 % 12 + 1 = 12
    // and m = 1 gives 12 % 12 + 1 = 1.
    EXPECT_EQ(grid.Number(column + "32"), (o.FirstMon - 1 + m) % 12 + 1) << column;
    // The rows of the three years are not consecutive: the third stands apart in row 42.
    const int rows[] = {33, 34, 42};
    for (int year = 0; year < 3; ++year) {
      EXPECT_EQ(grid.Number(column + std::to_string(rows[year])), Figure(c.seed, kind, year, m))
          << column << rows[year];
    }
  }
  const int rows[] = {33, 34, 42};
  for (int year = 0; year < 3; ++year) {
    // Summed from the expected figures and not from the cells read, so a wrong cell cannot make a
    // wrong total look right. Column O holds the template's total as LibreOffice recalculated it.
    double sum = 0;
    for (int m = 0; m < 12; ++m) sum += Figure(c.seed, kind, year, m);
    EXPECT_EQ(grid.Number("O" + std::to_string(rows[year])), sum) << "total of row " << rows[year];
  }
}

TEST_F(Generations, EveryRunCompletesQuietlyInAFolderOfItsOwn) {
  // All runs use the same desktop: the first gets the plain name and each later one the next free
  // number.
  const char* folders[] = {"新規フォルダ", "新規フォルダ1", "新規フォルダ2", "新規フォルダ3"};
  for (size_t i = 0; i < runs_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(runs_[i]->completed);
    EXPECT_TRUE(runs_[i]->ended);
    EXPECT_EQ(runs_[i]->messages.Errors(), std::vector<std::string>{});
    EXPECT_EQ(runs_[i]->folder.filename(), folders[i]);
    // An ASSERT, since the second question is read below; it is the one that carries the success
    // text.
    ASSERT_EQ(runs_[i]->messages.Questions().size(), 2u);
    EXPECT_NE(runs_[i]->messages.Questions()[1].find("正常に保存しました"), std::string::npos);
  }
}

TEST_F(Generations, NamesTheFilesOfEveryArrangement) {
  EXPECT_EQ(
      runs_[0]->Files(),
      (std::vector<std::string>{"0012_東西商事.pdf", "0012_東西商事.xlsx", "0031_山川工業.pdf",
                                "0031_山川工業.xlsx", "0045_海空運輸.pdf", "0045_海空運輸.xlsx"}));
  // The three checked companies less the one named give 他2社; the unchecked row is not counted.
  EXPECT_EQ(runs_[1]->Files(), std::vector<std::string>{"東西商事_他2社(会社ごと).xlsx"});
  EXPECT_EQ(runs_[2]->Files(), (std::vector<std::string>{"東西商事_他2社(種別ごと).pdf",
                                                         "東西商事_他2社(種別ごと).xlsx"}));
  // With a single company the part that counts the others is left out.
  EXPECT_EQ(runs_[3]->Files(), std::vector<std::string>{"東西商事(種別ごと).pdf"});
}

TEST_F(Generations, PerCompanyWorkbooksKeepTheTemplateTabsAndHoldOneCompany) {
  for (const Company* c : kChecked) {
    const std::string file = Label(*c) + ".xlsx";
    const auto package = ReadPackage(runs_[0]->folder / file);
    // The package is read for tab names, colours and alignment, which the CSV from LibreOffice
    // does not carry; the cell values come from that CSV through Sheet.
    ASSERT_GE(package.size(), 2u);
    EXPECT_EQ(package[0].name, "売上高");
    EXPECT_EQ(package[1].name, "経常利益");
    EXPECT_EQ(package[0].tabColor, Argb(kPerCompany.TabCol1.Bgr()));
    EXPECT_EQ(package[1].tabColor, Argb(kPerCompany.TabCol2.Bgr()));
    EXPECT_EQ(package[0].b1Alignment, "left");
    ExpectFilled(Sheet(0, file, "売上高"), *c, 0, kPerCompany);
    ExpectFilled(Sheet(0, file, "経常利益"), *c, 1, kPerCompany);
  }
}

TEST_F(Generations, ByCompanyOrdersSalesAndProfitPerCompany) {
  const std::string file = "東西商事_他2社(会社ごと).xlsx";
  const auto package = ReadPackage(runs_[1]->folder / file);
  EXPECT_EQ(Names(package), (std::vector<std::string>{"0012(売)", "0012(経)", "0031(売)",
                                                      "0031(経)", "0045(売)", "0045(経)"}));
  // Sales and profit alternate, so even places take the first colour and odd ones the second.
  for (size_t i = 0; i < package.size(); ++i) {
    EXPECT_EQ(package[i].tabColor,
              Argb((i % 2 == 0 ? kByCompany.TabCol1 : kByCompany.TabCol2).Bgr()));
    EXPECT_EQ(package[i].b1Alignment, "center");
  }
  for (const Company* c : kChecked) {
    ExpectFilled(Sheet(1, file, c->code + "(売)"), *c, 0, kByCompany);
    ExpectFilled(Sheet(1, file, c->code + "(経)"), *c, 1, kByCompany);
  }
}

TEST_F(Generations, ByKindPutsAllSalesFirstAndNamesTabsByName) {
  const std::string file = "東西商事_他2社(種別ごと).xlsx";
  const auto package = ReadPackage(runs_[2]->folder / file);
  EXPECT_EQ(Names(package),
            (std::vector<std::string>{"東西商事(売)", "山川工業(売)", "海空運輸(売)",
                                      "東西商事(経)", "山川工業(経)", "海空運輸(経)"}));
  for (size_t i = 0; i < package.size(); ++i) {
    // Three companies are checked, so places 0 to 2 are sales and 3 to 5 profit.
    EXPECT_EQ(package[i].tabColor, Argb((i < 3 ? kByKind.TabCol1 : kByKind.TabCol2).Bgr()));
    EXPECT_EQ(package[i].b1Alignment, "right");
  }
  for (const Company* c : kChecked) {
    ExpectFilled(Sheet(2, file, c->name + "(売)"), *c, 0, kByKind);
    ExpectFilled(Sheet(2, file, c->name + "(経)"), *c, 1, kByKind);
  }
}

TEST_F(Generations, PdfDocumentsShowTheFilledSheets) {
  for (const Company* c : kChecked) {
    const std::string text = PdfText(runs_[0]->folder / (Label(*c) + ".pdf"));
    EXPECT_NE(text.find(Label(*c)), std::string::npos) << text;
    EXPECT_NE(text.find(kPerCompany.NowText), std::string::npos);
    // Also guards against the unchecked second row slipping into another company's document.
    EXPECT_EQ(text.find(Label(kCompanies[1])), std::string::npos) << "unchecked row printed";
  }
  const std::string all = PdfText(runs_[2]->folder / "東西商事_他2社(種別ごと).pdf");
  for (const Company* c : kChecked) EXPECT_NE(all.find(Label(*c)), std::string::npos);
  // Form feeds separate pages: the three-company document has three times the pages.
  const auto pages = [](const std::string& t) { return std::count(t.begin(), t.end(), '\f'); };
  const std::string single = PdfText(runs_[3]->folder / "東西商事(種別ごと).pdf");
  // The single company still has a sales and a profit sheet, so at least one page for each. The
  // comparison below would prove little if no pages were counted.
  EXPECT_GE(pages(single), 2);
  EXPECT_EQ(pages(all), 3 * pages(single));
  EXPECT_NE(single.find("0012_東西商事"), std::string::npos);
}

}  // namespace
}  // namespace rimbalo
