#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "render/DisplayList.h"
#include "render/FontCatalogue.h"

// Shared by the renderer's tests: a catalogue of fixed advances, so layouts do not depend on
// the installed faces, and display-list look-ups.

namespace rimbalo::render::test {

// Every Latin character `latin` em wide and every other one an em, with the given ascent,
// descent and line height per point of size. By default digits are 7/15 em, so the
// default 11-point font has the application's 7-pixel digits.
class FixedFonts : public FontCatalogue {
 public:
  explicit FixedFonts(double latin = 7.0 / 15, FontMetrics perPoint = {0.8, 0.2, 1.0})
      : latin_(latin), perPoint_(perPoint) {}
  std::string Resolve(std::string_view face) const override { return std::string(face); }
  double TextWidth(const FontSpec& font, std::string_view utf8) const override {
    double width = 0;
    for (unsigned char c : utf8)
      if ((c & 0xC0) != 0x80) width += c < 0x80 ? font.size * latin_ : font.size;
    return width;
  }
  FontMetrics Metrics(const FontSpec& font) const override {
    return {font.size * perPoint_.ascent, font.size * perPoint_.descent,
            font.size * perPoint_.height};
  }
  bool Covers(const FontSpec&, std::string_view) const override { return true; }

 private:
  double latin_;
  FontMetrics perPoint_;
};

inline std::vector<const TextRun*> Texts(const Page& page) {
  std::vector<const TextRun*> out;
  for (const Item& item : page.items)
    if (const auto* run = std::get_if<TextRun>(&item)) out.push_back(run);
  return out;
}

inline const TextRun* FindText(const Page& page, std::string_view text) {
  for (const TextRun* run : Texts(page))
    if (run->utf8 == text) return run;
  return nullptr;
}

// The clip in force where `text` is drawn, or nullptr.
inline const PushClip* ClipOf(const Page& page, std::string_view text) {
  std::vector<const PushClip*> stack;
  for (const Item& item : page.items) {
    if (const auto* clip = std::get_if<PushClip>(&item)) stack.push_back(clip);
    if (std::holds_alternative<PopClip>(item)) stack.pop_back();
    if (const auto* run = std::get_if<TextRun>(&item); run && run->utf8 == text)
      return stack.empty() ? nullptr : stack.back();
  }
  return nullptr;
}

}  // namespace rimbalo::render::test
