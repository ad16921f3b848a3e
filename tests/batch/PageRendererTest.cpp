// Which way a run's PDFs are drawn: by the program itself for the stock template, with no
// office started; by LibreOffice for a template holding what the renderer does not draw;
// refused where no installed face has the text's characters. And page images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/batch/BatchProcess.h"
#include "tests/support/FakeLibreOffice.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/TempFolder.h"
#include "xlsx/ZipReader.h"

namespace rimbalo {
namespace {

namespace fs = std::filesystem;
using test::BatchResult;
using test::ReadText;
using test::TempFolder;
using test::WriteText;

// A data line of `code` and `name` with every figure `value`.
std::string Row(const std::string& code, const std::string& name, int value) {
  std::string line = code + "," + name;
  // The figures count up by one: 1000 gives 1000 to 1071, and -2000 gives -2000 to -1929.
  for (int i = 0; i < 72; ++i) line += "," + std::to_string(value + i);
  return line + "\n";
}

// The stock template with `from` replaced by `to` in its styles part.
void WriteChangedTemplate(const fs::path& file, const std::string& from, const std::string& to) {
  xlsx::ZipReader zip(fs::path(RIMBALO_BINARY_DIR) / "Org.xlsx");
  test::PackageParts parts;
  // Parts are copied in their original order, and only the first match in the styles part is
  // changed.
  for (size_t i = 0; i < zip.Entries().size(); ++i) {
    std::string content = zip.Read(i);
    if (zip.Entries()[i].name == "xl/styles.xml") {
      const size_t at = content.find(from);
      // Without this check a missing `from` would make replace throw on npos. ASSERT macros return
      // without a value, which is why this helper is void.
      ASSERT_NE(at, std::string::npos);
      content.replace(at, from.size(), to);
    }
    parts.emplace_back(zip.Entries()[i].name, content);
  }
  ASSERT_TRUE(test::WritePackage(file, parts));
}

class PageRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_ / "Desktop");
    // The three leading bytes are the UTF-8 byte order mark. The code 0012 has leading zeros that
    // the tests expect to find again in the output names.
    WriteText(data_, "\xEF\xBB\xBF" + Row("0012", "東西商事", 1000) + Row("A", "Alpha", -2000));
    office_ = test::WriteFakeLibreOffice(home_.Path());
  }

  BatchResult Run(std::vector<std::string> args) {
    // The test's own options come first and the data file last.
    args.insert(args.end(), {"--out", out_.string(), "--libreoffice", office_.string(), "--method",
                             "per-company", data_.string()});
    return test::RunBatchCommand(args, home_.Path());
  }

  // Nothing here deletes the marker between runs, so a test that expects no office call must check
  // before any run that makes one.
  bool OfficeCalled() const { return fs::exists(home_ / "calls"); }

  TempFolder home_;
  fs::path data_ = home_ / "data.csv";
  fs::path out_ = home_ / "out";
  fs::path office_;
};

TEST_F(PageRendererTest, TheStockTemplateIsDrawnWithoutAnOfficeAndItsTextCanBeCopied) {
  const BatchResult r = Run({"--output", "pdf", "--verbose"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(OfficeCalled()) << "LibreOffice was started";
  const std::string pdf = ReadText(out_ / "0012_東西商事.pdf");
  // Searching backwards from position 0 can match only at the start, so this is a "begins with"
  // test.
  ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
  EXPECT_NE(pdf.find("/FontFile"), std::string::npos) << "faces embedded";
  EXPECT_TRUE(fs::exists(out_ / "A_Alpha.pdf"));
  // Text extraction is checked only where pdftotext is installed; elsewhere the test goes on
  // without it.
  if (std::system("command -v pdftotext >/dev/null") == 0) {
    const fs::path text = home_ / "page.txt";
    const std::string command =
        "pdftotext '" + (out_ / "0012_東西商事.pdf").string() + "' '" + text.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string words = ReadText(text);
    for (const char* word : {"0012_東西商事", "売上高", "経常利益", "月別推移", "累計推移"})
      EXPECT_NE(words.find(word), std::string::npos) << word;
  }
  // Asked for, LibreOffice draws them instead.
  fs::remove_all(out_);
  // The marker was absent after the first run, so finding it now proves that this run called the
  // office.
  ASSERT_EQ(Run({"--output", "pdf", "--renderer", "libreoffice"}).exitCode, 0);
  EXPECT_TRUE(OfficeCalled());
}

TEST_F(PageRendererTest, ATemplateHoldingWhatIsNotDrawnGoesToLibreOfficeAndTheLogSaysWhy) {
  const fs::path changed = home_ / "Custom.xlsx";
  // The quotes are written as &quot; because the raw XML is edited; the log check below expects
  // them decoded.
  WriteChangedTemplate(changed, "formatCode=\"0&quot;月&quot;\"",
                       "formatCode=\"[DBNum1]0&quot;月&quot;\"");
  const BatchResult r = Run({"--output", "pdf", "--template", changed.string(), "--verbose"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(OfficeCalled());
  EXPECT_TRUE(fs::exists(out_ / "0012_東西商事.pdf"));
  const std::string log = ReadText(out_ / "rimbalo-batch.log");
  EXPECT_NE(log.find("LibreOffice"), std::string::npos) << log;
  // The reason names the code as the template holds it.
  EXPECT_NE(log.find("表示形式「[DBNum1]0\"月\"」（漢数字・全角数字 [DBNum1]）"), std::string::npos)
      << log;
  // Said once for the run, not once per document.
  const std::string said = "LibreOfficeで作成します";
  // Equal first and last positions rule out a second mention, although the run covers two
  // companies.
  EXPECT_EQ(log.find(said), log.rfind(said)) << log;
}

TEST_F(PageRendererTest, WithoutAFaceForItsTextNoPdfIsMadeAndTheRunSaysWhichFace) {
  // A font setup that holds no face at all.
  const fs::path conf = home_ / "fonts.conf";
  // The configuration lists one empty folder and a cache of its own, which keeps the machine's
  // installed fonts out of the run.
  WriteText(conf, "<?xml version=\"1.0\"?><fontconfig><dir>" + (home_ / "nofonts").string() +
                      "</dir><cachedir>" + (home_ / "cache").string() +
                      "</cachedir></fontconfig>\n");
  fs::create_directories(home_ / "nofonts");
  // The variable reaches the child because Spawn copies this process's environment except HOME and
  // XDG_ entries. It is unset right after the run so that later tests in this process get the
  // normal fonts back.
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  const BatchResult r = Run({"--output", "pdf", "--rows", "1"});
  unsetenv("FONTCONFIG_FILE");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("ＭＳ Ｐゴシック"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out_ / "0012_東西商事.pdf"));
  EXPECT_FALSE(OfficeCalled());
}

TEST_F(PageRendererTest, PageImagesAreWrittenPerCompanyAndNeverReplaceAFile) {
  ASSERT_EQ(Run({"--output", "png", "--dpi", "50"}).exitCode, 0);
  for (const char* name : {"0012_東西商事_1.png", "0012_東西商事_2.png", "A_Alpha_1.png"}) {
    // Two pages for the first company show that the page number is part of the name.
    const std::string png = ReadText(out_ / name);
    // A PNG signature is 8 bytes long. Its first byte is not a letter, so the next line compares
    // the three after it.
    ASSERT_GT(png.size(), 8u) << name;
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
  }
  const std::string before = ReadText(out_ / "A_Alpha_2.png");
  // Known text takes the place of one page, so any overwrite by the second run would show.
  WriteText(out_ / "A_Alpha_2.png", "mine");
  const BatchResult again = Run({"--output", "png", "--dpi", "50"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(ReadText(out_ / "A_Alpha_2.png"), "mine");
  EXPECT_NE(again.err.find("A_Alpha_2.png"), std::string::npos) << again.err;
  EXPECT_FALSE(OfficeCalled());
  // This calls RunBatchCommand directly, without the options Run appends. A dpi of 5 is refused
  // with exit code 2, distinct from the 1 given above when a file was in the way.
  EXPECT_EQ(test::RunBatchCommand({"--output", "png", "--dpi", "5", data_.string()}, home_.Path())
                .exitCode,
            2);
}

}  // namespace
}  // namespace rimbalo
