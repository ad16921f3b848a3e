#include "render/FontCatalogue.h"

// Placeholder until the system's faces are read: a fixed advance per character.

namespace rimbalo::render {

namespace {

class FixedCatalogue : public FontCatalogue {
 public:
  std::string Resolve(std::string_view face) const override { return std::string(face); }
  double TextWidth(const FontSpec& font, std::string_view utf8) const override {
    double width = 0;
    for (unsigned char c : utf8)
      if ((c & 0xC0) != 0x80) width += c < 0x80 ? font.size * 0.5 : font.size;
    return width;
  }
  FontMetrics Metrics(const FontSpec& font) const override {
    return {font.size * 0.88, font.size * 0.12, font.size * 1.2};
  }
  bool Covers(const FontSpec&, std::string_view) const override { return true; }
};

}  // namespace

std::shared_ptr<const FontCatalogue> SystemFontCatalogue() {
  static const auto catalogue = std::make_shared<FixedCatalogue>();
  return catalogue;
}

}  // namespace rimbalo::render
