/*
 * Draw walks a page's items in order and issues the cairo calls for each; PdfDocument runs it on a
 * surface that streams to a file, DrawPageImage on one laid over a pixel buffer. Both outputs
 * therefore share all drawing code and differ only in surface and scale. The cairo context carries
 * path, colour, dash and clip from one item to the next, so each branch sets what it needs and
 * leaves the path empty. Contexts are created and drawn on under LockFontDevice. A document's
 * errors are collected while pages are added and thrown by Finish.
 */
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "base/Utf8Path.h"
#include "render/CairoFonts.h"
#include "render/PageRenderer.h"
#include "res/Ids.h"
#include "res/StringTable.h"

// The display list replayed on cairo surfaces: PDF documents and page images.

namespace rimbalo::render {

namespace {

// The colour is 0xRRGGBB, scaled to cairo's 0..1: 0xFF8000 gives 1.0, about 0.502 and 0.
void SetColour(cairo_t* cr, Rgb colour) {
  cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                       (colour & 0xFF) / 255.0);
}

void SetStroke(cairo_t* cr, const Stroke& stroke) {
  SetColour(cr, stroke.colour);
  cairo_set_line_width(cr, stroke.width);
  cairo_set_line_cap(cr, stroke.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, stroke.roundCaps ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  const double w = std::max(stroke.width, 0.25);
  double dashes[6];
  int count = 0;
  switch (stroke.dash) {
    case Dash::Solid:
      break;
    case Dash::Dot:
      dashes[0] = w, dashes[1] = 2 * w, count = 2;
      break;
    case Dash::SquareDot:
      dashes[0] = w, dashes[1] = w, count = 2;
      break;
    case Dash::Dash:
      dashes[0] = 4 * w, dashes[1] = 3 * w, count = 2;
      break;
    case Dash::DashDot:
      dashes[0] = 4 * w, dashes[1] = 3 * w, dashes[2] = w, dashes[3] = 3 * w, count = 4;
      break;
    case Dash::DashDotDot:
      dashes[0] = 8 * w, dashes[1] = 3 * w, dashes[2] = w, dashes[3] = 3 * w, dashes[4] = w,
      dashes[5] = 3 * w, count = 6;
      break;
    case Dash::LongDash:
      dashes[0] = 8 * w, dashes[1] = 3 * w, count = 2;
      break;
    case Dash::LongDashDot:
      dashes[0] = 8 * w, dashes[1] = 3 * w, dashes[2] = w, dashes[3] = 3 * w, count = 4;
      break;
  }
  // A solid line passes a count of 0, which turns off the dashes an earlier stroke left in the
  // context.
  cairo_set_dash(cr, dashes, count, 0);
}

// Only appends to the current path. The opening move starts a new sub-path, so several polylines
// can be gathered before one stroke without being joined to each other.
void Path(cairo_t* cr, const std::vector<Point>& points) {
  if (points.empty()) return;
  cairo_move_to(cr, points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
}

void DrawText(cairo_t* cr, const TextRun& run, const FontCatalogue& fonts) {
  auto* catalogue = dynamic_cast<const CairoFontCatalogue*>(&fonts);
  if (run.utf8.empty() || run.font.size <= 0) return;
  SetColour(cr, run.colour);
  cairo_scaled_font_t* measured = nullptr;
  if (catalogue) {
    // Borrowed from the catalogue, so not destroyed here. Glyph numbers have meaning only in the
    // font they came from, so its face, matrix and options are all copied to the context that
    // shows them.
    measured = catalogue->ScaledFont(run.font);
    cairo_set_font_face(cr, cairo_scaled_font_get_font_face(measured));
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(measured, &matrix);
    cairo_set_font_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(measured, options);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
  } else {
    cairo_select_font_face(cr, run.font.face.c_str(),
                           run.font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           run.font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, run.font.size);
    // Belongs to the context, so it is not destroyed here either.
    measured = cairo_get_scaled_font(cr);
  }
  cairo_glyph_t* glyphs = nullptr;
  int glyphCount = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  // Glyphs placed by the measuring font (unhinted), so they land where layout put them at
  // any resolution; the clusters keep the text copyable from the PDF.
  if (cairo_scaled_font_text_to_glyphs(measured, run.x, run.baseline, run.utf8.data(),
                                       static_cast<int>(run.utf8.size()), &glyphs, &glyphCount,
                                       &clusters, &clusterCount, &flags) == CAIRO_STATUS_SUCCESS) {
    cairo_show_text_glyphs(cr, run.utf8.data(), static_cast<int>(run.utf8.size()), glyphs,
                           glyphCount, clusters, clusterCount, flags);
    if (run.underline || run.strike) {
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(measured, glyphs, glyphCount, &extents);
      // For size 10 on baseline 100 the lines are 0.625 thick, the underline at 101.2 and the
      // strike at 97, since y grows downwards. Sizes of 8 and less get the minimum of 0.5.
      const double thickness = std::max(0.5, run.font.size / 16);
      cairo_set_line_width(cr, thickness);
      cairo_set_dash(cr, nullptr, 0, 0);
      for (int line = 0; line < 2; ++line) {
        if ((line == 0 && !run.underline) || (line == 1 && !run.strike)) continue;
        const double y =
            line == 0 ? run.baseline + run.font.size * 0.12 : run.baseline - run.font.size * 0.3;
        cairo_move_to(cr, run.x, y);
        // The advance, unlike the inked width, counts trailing spaces, so the line spans the run
        // as laid out.
        cairo_line_to(cr, run.x + extents.x_advance, y);
        cairo_stroke(cr);
      }
    }
  }
  // Cairo allocated both arrays; freeing a null one does nothing.
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
}

// Later items cover earlier ones, so only direct neighbours may be merged. Every PopClip needs its
// PushClip before it: a restore without a save puts the context in an error state, and nothing
// more is drawn with it.
void Draw(cairo_t* cr, const Page& page, const FontCatalogue& fonts) {
  const std::vector<Item>& items = page.items;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    // A run of fills of one colour, or of lines of one stroke, is drawn as one path: the
    // PDF gets one operation for a table's rules instead of one for each.
    if (const auto* fill = std::get_if<FillRect>(&item)) {
      SetColour(cr, fill->colour);
      // Leaves `i` on the last item merged, for the outer loop to step past: with equal fills at
      // 4, 5 and 6 it ends at 6.
      for (;;) {
        const FillRect& f = std::get<FillRect>(items[i]);
        cairo_rectangle(cr, f.rect.x, f.rect.y, f.rect.width, f.rect.height);
        const auto* next = i + 1 < items.size() ? std::get_if<FillRect>(&items[i + 1]) : nullptr;
        if (!next || next->colour != fill->colour) break;
        ++i;
      }
      cairo_fill(cr);
    } else if (const auto* line = std::get_if<Polyline>(&item)) {
      // Testing the first line is enough, as the lines merged below have an equal stroke.
      if (line->stroke.width <= 0) continue;
      SetStroke(cr, line->stroke);
      for (;;) {
        Path(cr, std::get<Polyline>(items[i]).points);
        const auto* next = i + 1 < items.size() ? std::get_if<Polyline>(&items[i + 1]) : nullptr;
        if (!next || !(next->stroke == line->stroke)) break;
        ++i;
      }
      cairo_stroke(cr);
    } else if (const auto* shape = std::get_if<Polygon>(&item)) {
      Path(cr, shape->points);
      cairo_close_path(cr);
      if (shape->filled) {
        SetColour(cr, shape->fill);
        shape->outlined ? cairo_fill_preserve(cr) : cairo_fill(cr);
      }
      if (shape->outlined) {
        SetStroke(cr, shape->outline);
        cairo_stroke(cr);
      }
      // A polygon neither filled nor outlined would otherwise leave its path to be drawn with the
      // next item.
      cairo_new_path(cr);
    } else if (const auto* circle = std::get_if<Circle>(&item)) {
      // cairo_arc draws a line from the current point when there is one; a new sub-path has none.
      cairo_new_sub_path(cr);
      cairo_arc(cr, circle->centre.x, circle->centre.y, circle->radius, 0, 2 * std::numbers::pi);
      if (circle->filled) {
        SetColour(cr, circle->fill);
        circle->outlined ? cairo_fill_preserve(cr) : cairo_fill(cr);
      }
      if (circle->outlined) {
        SetStroke(cr, circle->outline);
        cairo_stroke(cr);
      }
      cairo_new_path(cr);
    } else if (const auto* text = std::get_if<TextRun>(&item)) {
      DrawText(cr, *text, fonts);
    } else if (const auto* clip = std::get_if<PushClip>(&item)) {
      cairo_save(cr);
      cairo_rectangle(cr, clip->rect.x, clip->rect.y, clip->rect.width, clip->rect.height);
      // A clip only narrows the one in force, so the saved state is the way back to the wider one.
      cairo_clip(cr);
    } else if (std::holds_alternative<PopClip>(item)) {
      cairo_restore(cr);
    }
  }
}

// Cairo's stream callback. A short write becomes the surface's error status, which Finish reads.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// `surface` writes to `out` until it is finished or destroyed, so the file must be closed after
// it.
struct PdfDocument::State {
  std::filesystem::path file;
  std::shared_ptr<const FontCatalogue> fonts;
  std::FILE* out = nullptr;
  cairo_surface_t* surface = nullptr;
  bool failed = false;
  // Set once Finish has taken over releasing `surface` and `out`; their pointers are not cleared.
  bool finished = false;
};

PdfDocument::PdfDocument(const std::filesystem::path& file,
                         std::shared_ptr<const FontCatalogue> fonts)
    : state_(std::make_unique<State>()) {
  state_->file = file;
  state_->fonts = std::move(fonts);
#ifdef _WIN32
  state_->out = _wfopen(file.c_str(), L"wb");
#else
  state_->out = std::fopen(file.c_str(), "wb");
#endif
  if (!state_->out) {
    // Not thrown here: AddPage then ignores its pages and Finish reports the file.
    state_->failed = true;
    return;
  }
  auto device = LockFontDevice();
  // The size, A4 in points, is only a start; AddPage sets each page's own.
  state_->surface = cairo_pdf_surface_create_for_stream(WriteToFile, state_->out, 595.28, 841.89);
  cairo_pdf_surface_set_metadata(state_->surface, CAIRO_PDF_METADATA_CREATOR, "Rimbalo");
}

// Without Finish, destroying the surface still writes out what it holds, but errors go unreported.
PdfDocument::~PdfDocument() {
  if (!state_->finished) {
    auto device = LockFontDevice();
    if (state_->surface) cairo_surface_destroy(state_->surface);
    if (state_->out) std::fclose(state_->out);
  }
}

void PdfDocument::AddPage(const Page& page) {
  if (state_->failed || state_->finished) return;
  // Cairo wants the size set before anything is drawn on the page.
  cairo_pdf_surface_set_size(state_->surface, page.width, page.height);
  auto device = LockFontDevice();
  cairo_t* cr = cairo_create(state_->surface);
  Draw(cr, page, *state_->fonts);
  cairo_show_page(cr);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) state_->failed = true;
  cairo_destroy(cr);
}

void PdfDocument::Finish() {
  if (state_->finished) return;
  // Set before anything can throw, so that the destructor does not release twice. A second call
  // returns silently, even after a failure.
  state_->finished = true;
  bool failed = state_->failed;
  if (state_->surface) {
    auto device = LockFontDevice();  // embedding reads the fonts' tables
    // Finished separately from being destroyed, so that the status of the last writes can still be
    // read.
    cairo_surface_finish(state_->surface);
    failed = failed || cairo_surface_status(state_->surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(state_->surface);
  }
  // Closing flushes buffered bytes, so a full disk may show only here.
  if (state_->out && std::fclose(state_->out) != 0) failed = true;
  if (failed)
    throw std::runtime_error(FormatString(msg::kPdfFileNotWritten, {PathToUtf8(state_->file)}));
}

PageImage DrawPageImage(const Page& page, double dpi, const FontCatalogue& fonts) {
  PageImage image;
  // Page sizes are in points, 72 to the inch: 595.28 by 841.89 at 96 dpi becomes 794 by 1123
  // pixels.
  const double factor = dpi / 72;
  image.width = std::max(1, static_cast<int>(std::lround(page.width * factor)));
  image.height = std::max(1, static_cast<int>(std::lround(page.height * factor)));
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0xFFFFFFFF);
  // Cairo draws straight into `image.pixels`, which must not be resized while the surface exists.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, image.width,
      image.height, image.width * 4);
  {
    auto device = LockFontDevice();
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, factor, factor);
    Draw(cr, page, fonts);
    cairo_destroy(cr);
  }
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return image;
}

void WritePng(const PageImage& image, const std::filesystem::path& file) {
  // The pixels are opaque, so their premultiplied form is the same.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())),
      CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
  std::FILE* out = nullptr;
#ifdef _WIN32
  out = _wfopen(file.c_str(), L"wb");
#else
  out = std::fopen(file.c_str(), "wb");
#endif
  bool ok = out != nullptr;
  // Both the file and the surface are released before a failure is thrown.
  if (ok) ok = cairo_surface_write_to_png_stream(surface, WriteToFile, out) == CAIRO_STATUS_SUCCESS;
  if (out && std::fclose(out) != 0) ok = false;
  cairo_surface_destroy(surface);
  if (!ok) throw std::runtime_error(FormatString(msg::kImageFileNotWritten, {PathToUtf8(file)}));
}

}  // namespace rimbalo::render
