// The preview's answer time: from the request (a row clicked, an option changed) to its
// first page drawn as the window shows it, for the stock template, on one core and on
// every core this process may use. Usage: bench_preview [ROUNDS (30)] [WIDTH (900)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/generate/ShareLine.h"
#include "dialog/PreviewZoom.h"
#include "generate/PagePreview.h"
#include "load/DataFileLoad.h"
#include "render/PageRenderer.h"
#include "shared/DataFileLookup.h"
#include "tests/e2e/RunHarness.h"
#include "tests/support/RecordingMessages.h"

using namespace rimbalo;

namespace {

// Milliseconds of each round: lay out the company's two pages, draw the first one at the
// scale that fits a window `width` wide (its height 4/5 of it).
std::vector<double> Rounds(const CompanyTable& table, const GenerationSettings& base, int rounds,
                           int width) {
  const auto fonts = render::SystemFontCatalogue();
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    GenerationSettings settings = base;
    settings.NamePos = static_cast<NamePosition>(r % 3);  // each request changes something
    const auto start = std::chrono::steady_clock::now();
    const PreviewPages preview = LayOutPreview(table, r % table.RowCount(), settings, *fonts);
    if (preview.pages.empty()) {
      std::printf("nothing laid out: %s\n", preview.error.c_str());
      std::exit(1);
    }
    const double scale = PreviewScale(kPreviewFit, preview.pages, width, width * 4 / 5);
    const render::PageImage image = render::DrawPageImage(preview.pages[0], scale * 72, *fonts);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    if (image.pixels.empty()) std::exit(1);
  }
  return ms;
}

// The first request (faces and template read for the first time), then the usual one.
void Print(const char* label, std::vector<double> ms) {
  const double first = ms.front();
  std::sort(ms.begin(), ms.end());
  std::printf("%-10s first request %6.1f ms   median %6.1f ms   slowest %6.1f ms\n", label, first,
              ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
  const int width = argc > 2 ? std::max(200, std::atoi(argv[2])) : 900;
  test::RecordingMessages messages;
  CompanyTable table;
  if (!LoadDataFile(test::BinaryDir() / "sample.csv", table, messages)) return 1;
  GenerationSettings settings;
  settings.FirstMon = 4;
  settings.NowText = "2022年11月現在";
  settings.TemplatePath = test::BinaryDir() / std::string(kTemplateFileName);
  std::printf("preview of the stock template, %d rounds, window %d px wide; ", rounds, width);
  bench::PrintShare();
  test::PrintLoadAverage();
  Print("all cores", Rounds(table, settings, rounds, width));
  bench::KeepToOneCpu();
  Print("one core", Rounds(table, settings, rounds, width));
  return 0;
}
