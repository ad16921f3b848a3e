#pragma once
#include <cairo.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/FontCatalogue.h"

// A font catalogue whose faces are cairo fonts: layout measures with the very scaled fonts
// the outputs draw with. The platform part only finds faces; measuring and caching are here.

namespace rimbalo::render {

class CairoFontCatalogue : public FontCatalogue {
 public:
  ~CairoFontCatalogue() override;

  std::string Resolve(std::string_view face) const override;
  double TextWidth(const FontSpec& font, std::string_view utf8) const override;
  FontMetrics Metrics(const FontSpec& font) const override;
  bool Covers(const FontSpec& font, std::string_view utf8) const override;

  // The scaled font for `font` at its size in points, with an identity device transform;
  // owned by the catalogue and valid as long as it lives.
  cairo_scaled_font_t* ScaledFont(const FontSpec& font) const;

 protected:
  // Whether a face of this family is installed under exactly that name.
  virtual bool IsInstalled(const std::string& family) const = 0;
  // The family the system draws when no substitute is installed.
  virtual std::string DefaultFamily() const = 0;
  // A new face of the installed `family`, synthesising bold or italic when it has none.
  virtual cairo_font_face_t* CreateFace(const std::string& family, bool bold,
                                        bool italic) const = 0;

 private:
  struct Entry {
    cairo_scaled_font_t* font = nullptr;
    FontMetrics metrics;
  };
  const Entry& Find(const FontSpec& font) const;

  mutable std::mutex mutex_;
  mutable std::unordered_map<std::string, std::string> resolved_;
  mutable std::unordered_map<std::string, std::unique_ptr<Entry>> fonts_;
};

// cairo draws Windows' fonts through one device context shared by all its fonts, so there
// every cairo call that touches a font (creating, measuring, drawing, embedding) holds this
// lock; with FreeType fonts it is an empty lock.
std::unique_lock<std::recursive_mutex> LockFontDevice();

// The installed faces that stand for a face the template names, best first (Japanese faces
// of the application's systems and metric-compatible Latin ones); empty when none is known.
const std::vector<std::string>& FaceSubstitutes(std::string_view face);

}  // namespace rimbalo::render
