// Renders each worksheet of the workbooks given natively and with LibreOffice, and prints per
// page: whether the texts are equal (pdftotext), the largest distance between the same
// words' box centres in mm (pdftotext -bbox, nearest words of the same text matched first)
// and the share of
// differing pixels at 100 dpi.
//
// The pixel figure counts a pixel of either page as differing when its grey level is more
// than 64 away from every pixel within one pixel of the same place on the other page: the
// tolerance forgives anti-aliasing and sub-pixel placement, so what remains are strokes,
// fills and glyphs that are missing, extra or moved by more than a pixel (0.25 mm).
//
// With --can-draw it only tells, for each worksheet of the workbooks (files or folders of
// them), whether the renderer draws it, or the reason it gives, and counts them.
//
// usage: render_fidelity [--keep DIR] [--far] WORKBOOK.xlsx...
//        render_fidelity --can-draw WORKBOOK.xlsx|FOLDER...
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "render/PageRenderer.h"
#include "tests/support/Processes.h"
#include "xlsx/Workbook.h"

namespace fs = std::filesystem;
using namespace rimbalo;

namespace {

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int PageCount(const fs::path& pdf) {
  std::smatch m;
  std::string info =
      rimbalo::test::CommandOutput("pdfinfo " + Quote(pdf.string()) + " 2>/dev/null");
  static const std::regex pages("Pages:\\s+(\\d+)");
  return std::regex_search(info, m, pages) ? std::stoi(m[1]) : 0;
}

std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

struct Word {
  std::string text;
  double cx, cy;
  size_t first = 0;  // a joined pair of LibreOffice's words: the index of its first word
};

std::vector<Word> Words(const fs::path& pdf, int page) {
  std::string html = rimbalo::test::CommandOutput("pdftotext -bbox -f " + std::to_string(page) +
                                                  " -l " + std::to_string(page) + " " +
                                                  Quote(pdf.string()) + " - 2>/dev/null");
  std::vector<Word> words;
  static const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
      "yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator();
       ++it) {
    const auto& m = *it;
    words.push_back(
        {m[5], (std::stod(m[1]) + std::stod(m[3])) / 2, (std::stod(m[2]) + std::stod(m[4])) / 2});
  }
  return words;
}

struct Grey {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

Grey ReadPgm(const fs::path& file) {
  Grey image;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> image.width >> image.height >> max;
  in.get();
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  in.read(reinterpret_cast<char*>(image.pixels.data()), image.pixels.size());
  return image;
}

Grey Raster(const fs::path& pdf, int page, const fs::path& stem) {
  rimbalo::test::CommandOutput("pdftoppm -r 100 -gray -f " + std::to_string(page) + " -l " +
                               std::to_string(page) + " -singlefile " + Quote(pdf.string()) + " " +
                               Quote(stem.string()) + " 2>/dev/null");
  return ReadPgm(stem.string() + ".pgm");
}

// Share of pixels (in %) that differ beyond the tolerance, counted over both pages.
double PixelDifference(const Grey& a, const Grey& b) {
  const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  if (width == 0 || height == 0) return 100;
  auto missing = [&](const Grey& from, const Grey& other, int x, int y) {
    const int v = from.pixels[static_cast<size_t>(y) * from.width + x];
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int xx = std::clamp(x + dx, 0, width - 1), yy = std::clamp(y + dy, 0, height - 1);
        if (std::abs(v - other.pixels[static_cast<size_t>(yy) * other.width + xx]) <= 64)
          return false;
      }
    return true;
  };
  long differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (missing(a, b, x, y) || missing(b, a, x, y)) ++differing;
  return 100.0 * differing / (static_cast<double>(width) * height);
}

// Prints each worksheet that the renderer would not draw with its reason, and the counts.
int CanDrawReport(const std::vector<fs::path>& arguments) {
  std::vector<fs::path> books;
  for (const fs::path& argument : arguments) {
    if (fs::is_directory(argument)) {
      for (const auto& entry : fs::directory_iterator(argument))
        if (entry.path().extension() == ".xlsx") books.push_back(entry.path());
    } else {
      books.push_back(argument);
    }
  }
  std::sort(books.begin(), books.end());
  int drawnBooks = 0, drawnSheets = 0, sheets = 0;
  for (const fs::path& book : books) {
    bool all = true;
    try {
      xlsx::Workbook workbook = xlsx::Workbook::Open(book);
      workbook.Calculate();
      for (int s = 0; s < workbook.SheetCount(); ++s) {
        if (!workbook.IsWorksheet(s)) continue;
        ++sheets;
        std::string why;
        if (render::CanDrawSheet(workbook, s, &why)) {
          ++drawnSheets;
          continue;
        }
        all = false;
        std::printf("%s sheet %d: %s\n", book.filename().string().c_str(), s + 1, why.c_str());
      }
    } catch (const std::exception& error) {
      all = false;
      std::printf("%s: not opened (%s)\n", book.filename().string().c_str(), error.what());
    }
    if (all) {
      ++drawnBooks;
      std::printf("%s: drawn\n", book.filename().string().c_str());
    }
  }
  std::printf("drawn: %d of %zu workbooks, %d of %d worksheets\n", drawnBooks, books.size(),
              drawnSheets, sheets);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path keep;
  bool listFar = false;  // --far: every matched word more than 1 mm away
  bool canDraw = false;
  std::vector<fs::path> books;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else if (arg == "--far")
      listFar = true;
    else if (arg == "--can-draw")
      canDraw = true;
    else
      books.emplace_back(arg);
  }
  if (books.empty()) {
    std::cerr << "usage: render_fidelity [--keep DIR] [--far] WORKBOOK.xlsx...\n"
                 "       render_fidelity --can-draw WORKBOOK.xlsx|FOLDER...\n";
    return 2;
  }
  if (canDraw) return CanDrawReport(books);
  const fs::path work =
      keep.empty() ? fs::temp_directory_path() / ("render_fidelity." + std::to_string(getpid()))
                   : keep;
  fs::create_directories(work);
  // LibreOffice sees the template's Japanese faces as the program's own LibreOffice path does.
  const fs::path conf = work / "fonts.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n<include "
                         "ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                         "<alias binding=\"same\"><family>ＭＳ "
                         "Ｐゴシック</family><prefer><family>IPAPGothic</family></prefer></alias>\n"
                         "<alias binding=\"same\"><family>MS "
                         "PGothic</family><prefer><family>IPAPGothic</family></prefer></alias>\n"
                         "<alias binding=\"same\"><family>ＭＳ "
                         "ゴシック</family><prefer><family>IPAGothic</family></prefer></alias>\n"
                         "<alias binding=\"same\"><family>MS "
                         "Gothic</family><prefer><family>IPAGothic</family></prefer></alias>\n"
                         "</fontconfig>\n";
  auto fonts = render::SystemFontCatalogue();
  double worstWords = 0, worstPixels = 0;
  bool allEqual = true;
  for (const fs::path& book : books) {
    const std::string stem = book.stem().string();
    const fs::path native = work / (stem + ".native.pdf");
    {
      xlsx::Workbook workbook = xlsx::Workbook::Open(book);
      workbook.Calculate();
      render::PdfDocument pdf(native, fonts);
      for (int s = 0; s < workbook.SheetCount(); ++s) {
        if (!workbook.IsWorksheet(s)) continue;
        std::string why;
        if (!render::CanDrawSheet(workbook, s, &why))
          std::cout << book.filename().string() << " sheet " << s + 1 << ": not drawn natively ("
                    << why << ")\n";
        for (const render::Page& page : render::LayoutSheet(workbook, s, *fonts)) pdf.AddPage(page);
      }
      pdf.Finish();
    }
    const fs::path officeDir = work / "office";
    fs::create_directories(officeDir);
    rimbalo::test::CommandOutput(
        "FONTCONFIG_FILE=" + Quote(conf.string()) +
        " timeout 180 libreoffice -env:UserInstallation=file://" + (work / "profile").string() +
        " --headless --convert-to pdf --outdir " + Quote(officeDir.string()) + " " +
        Quote(book.string()) + " >/dev/null 2>&1");
    const fs::path office = officeDir / (stem + ".pdf");
    const int pages = std::max(PageCount(native), PageCount(office));
    for (int p = 1; p <= pages; ++p) {
      const std::string range = " -f " + std::to_string(p) + " -l " + std::to_string(p) + " ";
      const std::string a = Squeezed(rimbalo::test::CommandOutput(
          "pdftotext" + range + Quote(native.string()) + " - 2>/dev/null"));
      const std::string b = Squeezed(rimbalo::test::CommandOutput(
          "pdftotext" + range + Quote(office.string()) + " - 2>/dev/null"));
      // The same characters, whatever order the two write the page's texts in (chart texts
      // come in another order).
      std::string sortedA = a, sortedB = b;
      std::sort(sortedA.begin(), sortedA.end());
      std::sort(sortedB.begin(), sortedB.end());
      const bool equal = sortedA == sortedB && !a.empty();
      std::vector<Word> wa = Words(native, p), wb = Words(office, p);
      // LibreOffice may write one label as two words ("10" "月"): its neighbours on a line
      // are offered joined too.
      const size_t single = wb.size();
      for (size_t k = 0; k + 1 < single; ++k) {
        if (std::abs(wb[k].cy - wb[k + 1].cy) < 2)
          wb.push_back({wb[k].text + wb[k + 1].text, (wb[k].cx + wb[k + 1].cx) / 2, wb[k].cy, k});
      }
      // Pairs of the same text, nearest first: each word of either page is used once, so a
      // figure that stands in many cells is matched with its own cell.
      struct Pair {
        double distance;
        size_t native, office;
      };
      std::vector<Pair> pairs;
      for (size_t i = 0; i < wa.size(); ++i)
        for (size_t k = 0; k < wb.size(); ++k)
          if (wb[k].text == wa[i].text)
            pairs.push_back(
                {std::max(std::abs(wa[i].cx - wb[k].cx), std::abs(wa[i].cy - wb[k].cy)), i, k});
      std::sort(pairs.begin(), pairs.end(),
                [](const Pair& x, const Pair& y) { return x.distance < y.distance; });
      double worst = 0;
      size_t matched = 0;
      std::vector<bool> usedA(wa.size(), false), usedB(wb.size(), false);
      for (const Pair& pair : pairs) {
        if (usedA[pair.native] || usedB[pair.office]) continue;
        if (pair.office >= single) {
          // A joined pair uses both its words, and only while both are free.
          const size_t first = wb[pair.office].first;
          if (usedB[first] || usedB[first + 1]) continue;
          usedB[first] = usedB[first + 1] = true;
        }
        usedA[pair.native] = true;
        usedB[pair.office] = true;
        worst = std::max(worst, pair.distance);
        ++matched;
        if (listFar && pair.distance * 25.4 / 72 > 1)
          std::printf("  %-12s native (%.1f, %.1f) LibreOffice (%.1f, %.1f) pt\n",
                      wa[pair.native].text.c_str(), wa[pair.native].cx, wa[pair.native].cy,
                      wb[pair.office].cx, wb[pair.office].cy);
      }
      if (listFar)
        for (size_t i = 0; i < wa.size(); ++i)
          if (!usedA[i])
            std::printf("  %-12s native (%.1f, %.1f) pt: not on LibreOffice's page\n",
                        wa[i].text.c_str(), wa[i].cx, wa[i].cy);
      wb.resize(single);
      const double mm = worst * 25.4 / 72;
      const double pixels =
          PixelDifference(Raster(native, p, work / (stem + ".n" + std::to_string(p))),
                          Raster(office, p, work / (stem + ".o" + std::to_string(p))));
      std::printf(
          "%s page %d: text %s, words matched %zu/%zu/%zu, largest word offset %.2f mm, pixels "
          "differing %.2f%%\n",
          book.filename().string().c_str(), p, equal ? "equal" : "DIFFERENT", matched, wa.size(),
          wb.size(), mm, pixels);
      allEqual = allEqual && equal;
      worstWords = std::max(worstWords, mm);
      worstPixels = std::max(worstPixels, pixels);
    }
  }
  std::printf("all: texts %s, largest word offset %.2f mm, most pixels differing %.2f%%\n",
              allEqual ? "equal" : "DIFFERENT", worstWords, worstPixels);
  if (keep.empty()) fs::remove_all(work);
  return 0;
}
