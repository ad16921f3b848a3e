#include <windows.h>

#include <cairo-win32.h>

#include <cstring>

#include "base/WideText.h"
#include "render/CairoFonts.h"

// Faces found and drawn through GDI: the template's faces are Windows' own, so a Japanese
// system draws them as the spreadsheet application does.

namespace rimbalo::render {

namespace {

// A memory device context that lives as long as the object.
class ScreenlessDc {
 public:
  ScreenlessDc() : dc_(CreateCompatibleDC(nullptr)) {}
  ~ScreenlessDc() {
    if (dc_) DeleteDC(dc_);
  }
  ScreenlessDc(const ScreenlessDc&) = delete;
  ScreenlessDc& operator=(const ScreenlessDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

struct FamilyFound {
  std::wstring name;
  bool found = false;
  BYTE charset = DEFAULT_CHARSET;
};

int CALLBACK OnFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto* family = reinterpret_cast<FamilyFound*>(data);
  // GDI also reports faces whose other (localised or English) name was asked for.
  if (!family->found || font->lfCharSet == SHIFTJIS_CHARSET) family->charset = font->lfCharSet;
  family->found = true;
  return 1;
}

// A static cairo sets up its locks on the first surface (a DLL would in DllMain), and its
// Windows font faces take one of them: a face made before any surface would wait forever.
void StartCairo() {
  static const bool started = [] {
    cairo_surface_destroy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    return true;
  }();
  (void)started;
}

class GdiCatalogue : public CairoFontCatalogue {
 public:
  GdiCatalogue() { StartCairo(); }

  bool Covers(const FontSpec& font, std::string_view utf8) const override {
    if (utf8.empty()) return true;
    const std::wstring text = WideFromUtf8(utf8);
    const std::string family = Resolve(font.face);
    std::lock_guard lock(coverageMutex_);
    std::string key = family +
                      (font.bold ? "\x1f"
                                   "b"
                                 : "\x1f-") +
                      (font.italic ? "i" : "-");
    Coverage& coverage = coverage_[key];
    if (coverage.known.empty()) {
      coverage.known.assign(0x10000, 0);
      coverage.present.assign(0x10000, 0);
    }
    std::wstring unknown;
    for (wchar_t c : text)
      if (!coverage.known[c] && (c < 0xD800 || c > 0xDFFF)) unknown += c;
    if (!unknown.empty()) Look(family, font.bold, font.italic, unknown, coverage);
    for (wchar_t c : text) {
      // Control characters are not drawn. cairo 1.16 maps Windows fonts one UTF-16 unit at a
      // time, so a character beyond the basic plane has no glyph there.
      if (c < 0x20) continue;
      if (c >= 0xD800 && c <= 0xDFFF) return false;
      if (!coverage.present[c]) return false;
    }
    return true;
  }

 protected:
  bool IsInstalled(const std::string& family) const override { return Find(family).found; }

  std::string DefaultFamily() const override {
    // Japanese text in any cell: the default needs Japanese glyphs too.
    for (const char* candidate : {"Yu Gothic UI", "Meiryo UI", "MS UI Gothic", "Segoe UI", "Arial"})
      if (IsInstalled(candidate)) return candidate;
    return "Arial";
  }

  cairo_font_face_t* CreateFace(const std::string& family, bool bold, bool italic) const override {
    LOGFONTW font = Logfont(family, bold, italic);
    return cairo_win32_font_face_create_for_logfontw(&font);
  }

 private:
  struct Coverage {
    std::vector<char> known, present;  // by UTF-16 unit
  };

  FamilyFound Find(const std::string& family) const {
    std::lock_guard lock(familyMutex_);
    auto it = families_.find(family);
    if (it != families_.end()) return it->second;
    FamilyFound found;
    found.name = WideFromUtf8(family);
    if (!found.name.empty() && found.name.size() < LF_FACESIZE) {
      LOGFONTW wanted{};
      wanted.lfCharSet = DEFAULT_CHARSET;  // every script the face has
      std::memcpy(wanted.lfFaceName, found.name.c_str(), found.name.size() * sizeof(wchar_t));
      ScreenlessDc dc;
      if (dc.get())
        EnumFontFamiliesExW(dc.get(), &wanted, OnFamily, reinterpret_cast<LPARAM>(&found), 0);
    }
    return families_.emplace(family, found).first->second;
  }

  LOGFONTW Logfont(const std::string& family, bool bold, bool italic) const {
    const FamilyFound found = Find(family);
    LOGFONTW font{};
    font.lfHeight = -256;  // cairo scales the face itself; this size serves Covers
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = italic ? TRUE : FALSE;
    font.lfCharSet = found.charset;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = ANTIALIASED_QUALITY;
    const size_t length = std::min<size_t>(found.name.size(), LF_FACESIZE - 1);
    std::memcpy(font.lfFaceName, found.name.c_str(), length * sizeof(wchar_t));
    return font;
  }

  void Look(const std::string& family, bool bold, bool italic, const std::wstring& units,
            Coverage& coverage) const {
    LOGFONTW logfont = Logfont(family, bold, italic);
    HFONT font = CreateFontIndirectW(&logfont);
    ScreenlessDc dc;
    if (!font || !dc.get()) {
      if (font) DeleteObject(font);
      return;  // unknown stays unknown: not covered, asked again next time
    }
    HGDIOBJ old = SelectObject(dc.get(), font);
    std::vector<WORD> glyphs(units.size());
    const DWORD done = GetGlyphIndicesW(dc.get(), units.c_str(), static_cast<int>(units.size()),
                                        glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    if (done != GDI_ERROR) {
      for (size_t i = 0; i < units.size(); ++i) {
        coverage.known[units[i]] = 1;
        coverage.present[units[i]] = glyphs[i] != 0xFFFF;
      }
    }
    SelectObject(dc.get(), old);
    DeleteObject(font);
  }

  mutable std::mutex familyMutex_;
  mutable std::unordered_map<std::string, FamilyFound> families_;
  mutable std::mutex coverageMutex_;
  mutable std::unordered_map<std::string, Coverage> coverage_;
};

}  // namespace

std::unique_lock<std::recursive_mutex> LockFontDevice() {
  // Never destroyed: the catalogue, a static too, takes it when it goes at exit.
  static auto* device = new std::recursive_mutex;
  StartCairo();
  return std::unique_lock(*device);
}

std::shared_ptr<const FontCatalogue> SystemFontCatalogue() {
  static const auto catalogue = std::make_shared<GdiCatalogue>();
  return catalogue;
}

}  // namespace rimbalo::render
