#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "render/DisplayList.h"

// Finds and measures faces: what layout measures is what the output draws, with the same
// installed face. One catalogue serves a whole document, so every page shares its faces.

namespace rimbalo::render {

struct FontMetrics {
  double ascent = 0;   // points above the baseline
  double descent = 0;  // points below it (positive)
  double height = 0;   // the line height the spreadsheet gives the face at this size
};

class FontCatalogue {
 public:
  virtual ~FontCatalogue() = default;
  // The installed face that stands for `face` (the template's name): itself when
  // installed, else a Japanese face for the Japanese names, else the default face.
  virtual std::string Resolve(std::string_view face) const = 0;
  // The advance width of `utf8` in `font`, in points.
  virtual double TextWidth(const FontSpec& font, std::string_view utf8) const = 0;
  virtual FontMetrics Metrics(const FontSpec& font) const = 0;
  // Whether the face that stands for `font.face` has a glyph for every character of `utf8`.
  virtual bool Covers(const FontSpec& font, std::string_view utf8) const = 0;
};

// The system's catalogue: fontconfig and FreeType on Linux, GDI on Windows (through the
// drawing library, so measuring and drawing agree).
std::shared_ptr<const FontCatalogue> SystemFontCatalogue();

}  // namespace rimbalo::render
