/*
 * Answers family lookups from fontconfig and turns a family and style into a cairo face that
 * FreeType draws. The overrides build a pattern, query the current configuration and release what
 * they made, so they keep no state between calls. One catalogue is created on the first request
 * and shared from then on, and the device lock is empty here.
 */
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include "render/CairoFonts.h"

// Faces found through fontconfig and drawn through FreeType.

namespace rimbalo::render {

namespace {

class FontconfigCatalogue : public CairoFontCatalogue {
 protected:
  // The pattern holds the family alone and gets no substitution, so an alias or a fallback does
  // not count as installed.
  bool IsInstalled(const std::string& family) const override {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    const bool installed = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return installed;
  }

  std::string DefaultFamily() const override {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // The generic alias stays the answer when no match gives a name.
    std::string family = "sans-serif";
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
      family = reinterpret_cast<const char*>(name);
    // `name` points into `match`, so it had to be copied before this.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
  }

  cairo_font_face_t* CreateFace(const std::string& family, bool bold, bool italic) const override {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Japanese documents: where a face lacks a weight, the stand-in is a Japanese one.
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // The match carries fontconfig's embolden and slant matrix where the face lacks a bold
    // or an italic, which cairo applies when it draws.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    // The face does not borrow `match`, which is released next; the new face passes to the caller.
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match ? match : nullptr);
    if (match) FcPatternDestroy(match);
    return face;
  }
};

}  // namespace

// A lock without a mutex: holding it blocks nobody.
std::unique_lock<std::recursive_mutex> LockFontDevice() {
  return {};
}

std::shared_ptr<const FontCatalogue> SystemFontCatalogue() {
  static const auto catalogue = std::make_shared<FontconfigCatalogue>();
  return catalogue;
}

}  // namespace rimbalo::render
