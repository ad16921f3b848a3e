#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/DisplayList.h"
#include "render/FontCatalogue.h"
#include "xlsx/Workbook.h"

// A filled workbook's worksheets laid out as the spreadsheet prints them, and drawn into a
// PDF document or a page image.

namespace rimbalo::render {

// Whether worksheet `sheet` of `book` is drawn as the spreadsheet prints it; when not, `why`
// says what it holds that is not drawn (「画像」, 「円グラフ」, 「関数 FOO」, …).
bool CanDrawSheet(xlsx::Workbook& book, int sheet, std::string* why = nullptr);

// Lays out the print area of worksheet `sheet` (after book.Calculate()) into its pages.
std::vector<Page> LayoutSheet(xlsx::Workbook& book, int sheet, const FontCatalogue& fonts);

// A PDF document written page by page; the faces are embedded as subsets, one per face for
// the whole document, and every text stays selectable.
class PdfDocument {
 public:
  // Starts writing `file` (replaced if it exists: callers write into a staging folder).
  PdfDocument(const std::filesystem::path& file, std::shared_ptr<const FontCatalogue> fonts);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  void AddPage(const Page& page);
  // Completes the file; throws std::runtime_error naming the file when it could not be written.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A page drawn at `dpi` on white, 32-bit pixels 0xAARRGGBB row by row.
struct PageImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
PageImage DrawPageImage(const Page& page, double dpi, const FontCatalogue& fonts);
// Writes `image` as a PNG file; throws std::runtime_error naming the file on failure.
void WritePng(const PageImage& image, const std::filesystem::path& file);

}  // namespace rimbalo::render
