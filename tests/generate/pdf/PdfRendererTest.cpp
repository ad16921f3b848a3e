// The renderer against small shell scripts standing in for LibreOffice, and once against
// the real LibreOffice.
#include "generate/pdf/PdfRenderer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "generate/pdf/OfficeInstall.h"
#include "tests/support/FakeLibreOffice.h"
#include "tests/support/Processes.h"

namespace rimbalo {
namespace {

using test::kFakeLibreOffice;
using test::ReadText;
using test::TempFolder;
using test::WriteScript;

std::vector<std::filesystem::path> Sources(const TempFolder& dir, int count) {
  std::vector<std::filesystem::path> sources;
  for (int i = 0; i < count; ++i) sources.push_back(dir / ("s" + std::to_string(i) + ".xlsx"));
  return sources;
}

// Whether `pid` still runs after a generous wait: SIGKILL to a group is delivered
// asynchronously, and a loaded machine may take a while to end every member.
bool IsRunning(int pid) {
  return !test::EndsWithin(pid, std::chrono::seconds(30));
}

int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(PdfRenderer, MissingProgramIsNotAvailableAndRendersNothing) {
  TempFolder dir;
  PdfRenderer renderer({.executable = dir / "no-such-soffice"});
  EXPECT_FALSE(renderer.Available());
  auto outcomes = renderer.Render(Sources(dir, 2), dir.Path(), nullptr);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_FALSE(outcomes[0].error.empty());
  EXPECT_FALSE(outcomes[1].error.empty());

  // A file that is there but not executable counts as missing too.
  test::WriteText(dir / "plain", "not a program");
  EXPECT_FALSE(PdfRenderer({.executable = dir / "plain"}).Available());
}

TEST(PdfRenderer, BatchesInParallelWithPrivateSeededProfiles) {
  TempFolder dir;
  auto fake = WriteScript(dir / "soffice", kFakeLibreOffice + R"sh(
for a in "$@"; do
  case "$a" in -env:UserInstallation=file://*)
    cat "${a#-env:UserInstallation=file://}/user/registrymodifications.xcu" >> "$(dirname "$0")/seen";;
  esac
done
)sh");
  PdfRenderer renderer({.executable = fake, .maxBatchFiles = 2, .maxProcesses = 2});
  std::vector<int> positions;
  auto outcomes =
      renderer.Render(Sources(dir, 5), dir / "work", [&](int done) { positions.push_back(done); });
  for (const auto& o : outcomes) {
    EXPECT_EQ(o.error, "");
    EXPECT_TRUE(std::filesystem::exists(o.pdf));
  }
  EXPECT_EQ(outcomes[3].pdf, dir / "work" / "out" / "s3.pdf");
  // Five files in batches of at most two: three processes.
  const std::string calls = ReadText(dir / "calls");
  EXPECT_EQ(CountLines(calls), 3);
  EXPECT_NE(calls.find("--headless --norestore --convert-to pdf --outdir"), std::string::npos);
  // Each process got a profile seeded with the version and recalculation on load.
  const std::string seen = ReadText(dir / "seen");
  EXPECT_NE(seen.find("<prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>7.4<"),
            std::string::npos);
  EXPECT_NE(seen.find("OOXMLRecalcMode\" oor:op=\"fuse\"><value>0<"), std::string::npos);
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), 5);
}

TEST(PdfRenderer, GivesEachProcessTheFontMappingAndKeepsItsEnvironment) {
  TempFolder dir;
  setenv("RIMBALO_TEST_KEPT", "kept", 1);
  auto fake = WriteScript(dir / "soffice", kFakeLibreOffice + R"sh(
echo "$FONTCONFIG_FILE $RIMBALO_TEST_KEPT" >> "$(dirname "$0")/env"
)sh");
  PdfRenderer renderer({.executable = fake, .maxProcesses = 1});
  renderer.Render(Sources(dir, 1), dir / "work", nullptr);
  unsetenv("RIMBALO_TEST_KEPT");
  const std::string env = ReadText(dir / "env");
  const auto conf = dir / "work" / "profile0" / "fonts.conf";
  EXPECT_EQ(env, conf.string() + " kept\n");
  // The mapping takes effect where the IPA fonts are installed.
  const std::string query = "FONTCONFIG_FILE='" + conf.string() + "' fc-match -f '%{family}' ";
  const std::string family = test::CommandOutput(query + "'ＭＳ Ｐゴシック' 2>/dev/null");
  if (!std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"))
    GTEST_SKIP() << "IPA fonts not installed";
  EXPECT_NE(family.find("IPAPGothic"), std::string::npos) << family;
}

TEST(PdfRenderer, GivesABigWorkbookABatchOfItsOwn) {
  TempFolder dir;
  auto fake = WriteScript(dir / "soffice", kFakeLibreOffice);
  PdfRenderer renderer({.executable = fake, .maxBatchFiles = 4, .maxProcesses = 1});
  auto outcomes = renderer.Render(Sources(dir, 4), dir / "work", nullptr, {1, 4, 1, 1});
  for (const auto& o : outcomes) EXPECT_EQ(o.error, "");
  const std::string calls = ReadText(dir / "calls");
  EXPECT_EQ(CountLines(calls), 3);
  EXPECT_NE(calls.find("s2.xlsx " + (dir / "s3.xlsx").string()), std::string::npos) << calls;
}

TEST(PdfRenderer, JudgesByTheDocumentsNotTheExitCode) {
  TempFolder dir;
  // Exits with failure after writing s0 properly, s1 empty and s2 cut off.
  auto fake = WriteScript(dir / "soffice", kFakeLibreOffice + R"sh(
out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
: > "$out/s1.pdf"
printf '%%PDF-1.4\nhalf' > "$out/s2.pdf"
exit 3
)sh");
  PdfRenderer renderer({.executable = fake, .maxProcesses = 1});
  auto outcomes = renderer.Render(Sources(dir, 3), dir / "work", nullptr);
  EXPECT_EQ(outcomes[0].error, "");
  EXPECT_NE(outcomes[1].error, "");
  EXPECT_NE(outcomes[2].error, "");
  EXPECT_FALSE(std::filesystem::exists(outcomes[2].pdf)) << "a cut-off leftover is removed";
  // The two missing documents were tried once more, in one new process.
  EXPECT_EQ(CountLines(ReadText(dir / "calls")), 2);
}

TEST(PdfRenderer, RetriesOnceWhatIsMissing) {
  TempFolder dir;
  // The first start dies before converting anything; later starts work.
  auto fake = WriteScript(dir / "soffice", R"sh(
[ "$1" = "--version" ] && exit 0
if [ ! -e "$(dirname "$0")/started" ]; then : > "$(dirname "$0")/started"; kill -9 $$; fi
)sh" + kFakeLibreOffice);
  PdfRenderer renderer({.executable = fake, .maxProcesses = 1});
  auto outcomes = renderer.Render(Sources(dir, 2), dir / "work", nullptr);
  EXPECT_EQ(outcomes[0].error, "");
  EXPECT_EQ(outcomes[1].error, "");
}

TEST(PdfRenderer, EndsAHangingBatchWithEverythingItStarted) {
  TempFolder dir;
  // Starts a helper of its own (as soffice starts its worker) and hangs.
  auto fake = WriteScript(dir / "soffice", R"sh(
[ "$1" = "--version" ] && exit 0
echo x >> "$(dirname "$0")/calls"
sleep 600 &
echo $! >> "$(dirname "$0")/helpers"
sleep 600
)sh");
  // Time passes for the renderer only once a batch has started its helper, so the limit
  // ends each batch at the same point however slowly the machine starts the stand-in.
  int helpersSeen = 0;
  std::chrono::steady_clock::time_point now{};
  auto clock = [&] {
    const int helpers = CountLines(ReadText(dir / "helpers"));
    if (helpers > helpersSeen) {
      helpersSeen = helpers;
      now += std::chrono::hours(1);
    }
    return now;
  };
  PdfRenderer renderer({.executable = fake,
                        .maxProcesses = 1,
                        .batchTimeBase = std::chrono::milliseconds(300),
                        .batchTimePerFile = std::chrono::milliseconds(0),
                        .clock = clock});
  auto outcomes = renderer.Render(Sources(dir, 2), dir / "work", nullptr);
  for (const auto& o : outcomes) EXPECT_NE(o.error.find("制限時間"), std::string::npos) << o.error;
  EXPECT_EQ(CountLines(ReadText(dir / "calls")), 2) << "one try and one retry";
  // The helpers went with their batches.
  std::istringstream helpers(ReadText(dir / "helpers"));
  int pid = 0, count = 0;
  while (helpers >> pid) {
    ++count;
    EXPECT_FALSE(IsRunning(pid)) << "helper " << pid << " still runs";
  }
  EXPECT_EQ(count, 2);
}

TEST(PdfRenderer, StopEndsTheProcessesKeepsWhatWasFinishedAndRemovesTheRest) {
  TempFolder dir;
  // Finishes its first document, leaves the second half-written, then works on.
  auto fake = WriteScript(dir / "soffice", R"sh(
[ "$1" = "--version" ] && exit 0
echo x >> "$(dirname "$0")/calls"
out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
printf '%%PDF-1.4\n%%%%EOF\n' > "$out/s0.pdf"
printf '%%PDF-1.4\n' > "$out/s1.pdf"
sleep 600 &
echo $! >> "$(dirname "$0")/helpers"
sleep 600
)sh");
  PdfRenderer renderer({.executable = fake, .maxProcesses = 1});
  bool stop = false;
  auto outcomes = renderer.Render(
      Sources(dir, 3), dir / "work", [&](int done) { stop = done >= 1; }, {}, [&] { return stop; });
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_TRUE(outcomes[0].error.empty()) << outcomes[0].error;
  EXPECT_TRUE(std::filesystem::exists(outcomes[0].pdf));
  for (int i : {1, 2}) {
    EXPECT_NE(outcomes[i].error.find("中止"), std::string::npos) << outcomes[i].error;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "work" / "out" / "s1.pdf"));
  EXPECT_EQ(CountLines(ReadText(dir / "calls")), 1) << "nothing is retried after a stop";
  std::istringstream helpers(ReadText(dir / "helpers"));
  int pid = 0;
  while (helpers >> pid) EXPECT_FALSE(IsRunning(pid)) << "helper " << pid << " still runs";
}

TEST(OfficeInstall, FindsMajorMinor) {
  EXPECT_EQ(FindMajorMinor("LibreOffice 7.4.7.2 40(Build:2)"), "7.4");
  EXPECT_EQ(FindMajorMinor("LibreOffice 24.2"), "24.2");
  EXPECT_EQ(FindMajorMinor("v1x 3"), std::nullopt);
  EXPECT_EQ(FindMajorMinor(""), std::nullopt);
}

TEST(PdfRendererWithLibreOffice, RendersAWorkbookWithJapaneseText) {
  PdfRenderer renderer;
  if (!renderer.Available()) GTEST_SKIP() << "LibreOffice is not installed";
  TempFolder dir;
  const auto source = dir / "book.xlsx";
  lxw_workbook* book = workbook_new(source.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "売上高");
  worksheet_write_string(sheet, 0, 0, "東西商事", nullptr);
  worksheet_write_number(sheet, 1, 0, 1250, nullptr);
  worksheet_write_formula(sheet, 2, 0, "=A2*2", nullptr);  // no cached result: recalculated
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  auto outcomes = renderer.Render({source}, dir / "work", nullptr);
  ASSERT_EQ(outcomes[0].error, "");
  const auto text = dir / "book.txt";
  const std::string command =
      "pdftotext -enc UTF-8 '" + outcomes[0].pdf.string() + "' '" + text.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string content = ReadText(text);
  EXPECT_NE(content.find("東西商事"), std::string::npos) << content;
  EXPECT_NE(content.find("2500"), std::string::npos) << content;
}

}  // namespace
}  // namespace rimbalo
