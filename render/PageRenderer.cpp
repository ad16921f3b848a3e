/*
 * Answers no for every sheet and gives the reason in `why`, so a caller can turn elsewhere before
 * it asks for pages; the layout and image functions return empty results, while Finish and
 * WritePng throw, so going on regardless ends in an exception.
 */
#include "render/PageRenderer.h"

#include <stdexcept>

// Placeholder until pages are drawn: every sheet goes to LibreOffice.

namespace rimbalo::render {

bool CanDrawSheet(xlsx::Workbook&, int, std::string* why) {
  if (why) *why = "pages are not drawn yet";
  return false;
}

std::vector<Page> LayoutSheet(xlsx::Workbook&, int, const FontCatalogue&) {
  return {};
}

struct PdfDocument::State {};

PdfDocument::PdfDocument(const std::filesystem::path&, std::shared_ptr<const FontCatalogue>)
    : state_(std::make_unique<State>()) {}
PdfDocument::~PdfDocument() = default;
void PdfDocument::AddPage(const Page&) {}
void PdfDocument::Finish() {
  throw std::runtime_error("pages are not drawn yet");
}

PageImage DrawPageImage(const Page&, double, const FontCatalogue&) {
  return {};
}

void WritePng(const PageImage&, const std::filesystem::path&) {
  throw std::runtime_error("pages are not drawn yet");
}

}  // namespace rimbalo::render
