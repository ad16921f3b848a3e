/*
 * Finds an installed font family for each face a document names, and measures text with it through
 * cairo. A FontSpec goes through Find, which resolves the face, builds an unhinted scaled font and
 * keeps it for later calls; widths, metrics and coverage are all read from that entry. The maps of
 * resolved names and fonts are shared between threads under mutex_, while work on cairo fonts runs
 * under the font device lock. Find takes both locks itself, so its callers take the device lock
 * only after it returns.
 */
#include <cstdio>
#include <vector>

#include "render/CairoFonts.h"

namespace rimbalo::render {

namespace {

bool IsAscii(std::string_view text) {
  // The bytes are read as unsigned because, where char is signed, those from 0x80 up would be
  // negative and pass as ASCII.
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

// Looks the face up by its exact spelling, case included, and gives candidates in order of
// preference, or an empty list for an unknown face. A list may name the face itself, and nothing
// here checks what is installed; Resolve does that. The reference stays valid because the lists
// are static.
const std::vector<std::string>& FaceSubstitutes(std::string_view face) {
#ifdef _WIN32
  // The Japanese faces Windows ships (some only with its Japanese fonts installed), nearest
  // in look and metrics first.
  static const std::vector<std::string> proportionalGothic = {
      "MS PGothic",   "Meiryo",    "Yu Gothic",     "MS UI Gothic", "Meiryo UI",
      "Yu Gothic UI", "MS Gothic", "BIZ UDPGothic", "IPAPGothic"};
  static const std::vector<std::string> gothic = {"MS Gothic", "BIZ UDGothic", "MS PGothic",
                                                  "Meiryo",    "Yu Gothic",    "MS UI Gothic",
                                                  "IPAGothic"};
  static const std::vector<std::string> proportionalMincho = {"MS PMincho", "Yu Mincho",
                                                              "MS Mincho", "BIZ UDPMincho"};
  static const std::vector<std::string> mincho = {"MS Mincho", "BIZ UDMincho", "MS PMincho",
                                                  "Yu Mincho"};
#else
  // What LibreOffice draws for the same names on the same machine, so both ways print alike.
  static const std::vector<std::string> proportionalGothic = {"IPAPGothic", "IPAexGothic",
                                                              "VL PGothic", "Noto Sans CJK JP"};
  static const std::vector<std::string> gothic = {"IPAGothic", "VL Gothic",
                                                  "Noto Sans Mono CJK JP"};
  static const std::vector<std::string> proportionalMincho = {"IPAPMincho", "IPAexMincho",
                                                              "Noto Serif CJK JP"};
  static const std::vector<std::string> mincho = {"IPAMincho", "Noto Serif CJK JP"};
#endif
  static const std::vector<std::string> calibri = {"Carlito"};
  static const std::vector<std::string> cambria = {"Caladea"};
  static const std::vector<std::string> arial = {"Liberation Sans", "Arimo"};
  static const std::vector<std::string> times = {"Liberation Serif", "Tinos"};
  static const std::vector<std::string> courier = {"Liberation Mono", "Cousine"};
  static const std::vector<std::string> none;
  // The keys view string literals and the values point to the static lists above, so the table
  // owns neither.
  static const std::unordered_map<std::string_view, const std::vector<std::string>*> table = {
      {"ＭＳ Ｐゴシック", &proportionalGothic},
      {"MS PGothic", &proportionalGothic},
      {"MS UI Gothic", &proportionalGothic},
      {"メイリオ", &proportionalGothic},
      {"Meiryo", &proportionalGothic},
      {"Meiryo UI", &proportionalGothic},
      {"游ゴシック", &proportionalGothic},
      {"游ゴシック Medium", &proportionalGothic},
      {"游ゴシック Light", &proportionalGothic},
      {"Yu Gothic", &proportionalGothic},
      {"Yu Gothic Medium", &proportionalGothic},
      {"Yu Gothic UI", &proportionalGothic},
      {"ＭＳ ゴシック", &gothic},
      {"MS Gothic", &gothic},
      {"ＭＳ Ｐ明朝", &proportionalMincho},
      {"MS PMincho", &proportionalMincho},
      {"游明朝", &proportionalMincho},
      {"Yu Mincho", &proportionalMincho},
      {"ＭＳ 明朝", &mincho},
      {"MS Mincho", &mincho},
      {"Calibri", &calibri},
      {"Calibri Light", &calibri},
      {"Cambria", &cambria},
      {"Arial", &arial},
      {"Helvetica", &arial},
      {"Times New Roman", &times},
      {"Courier New", &courier},
  };
  auto it = table.find(face);
  return it == table.end() ? none : *it->second;
}

// The scaled fonts are released here, so pointers from ScaledFont must not be used after the
// catalogue is gone.
CairoFontCatalogue::~CairoFontCatalogue() {
  auto device = LockFontDevice();
  for (auto& [key, entry] : fonts_) cairo_scaled_font_destroy(entry->font);
}

// Tries the face itself, then its substitutes, then the Japanese gothic list if the name is not
// ASCII, and last the default family. With Arial missing and Liberation Sans installed, "Arial"
// gives "Liberation Sans". An empty name goes straight to the default. The answer is remembered,
// so a font installed later does not change a name already resolved.
std::string CairoFontCatalogue::Resolve(std::string_view face) const {
  std::lock_guard lock(mutex_);
  std::string name(face);
  auto it = resolved_.find(name);
  if (it != resolved_.end()) return it->second;
  std::string family;
  if (!name.empty() && IsInstalled(name)) family = name;
  for (const std::string& candidate : FaceSubstitutes(name)) {
    if (!family.empty()) break;
    if (IsInstalled(candidate)) family = candidate;
  }
  // A non-ASCII name without an installed substitute is taken as Japanese, so that its text gets a
  // face likely to have the glyphs.
  if (family.empty() && !IsAscii(name)) {
    for (const std::string& candidate : FaceSubstitutes("ＭＳ Ｐゴシック"))
      if (family.empty() && IsInstalled(candidate)) family = candidate;
  }
  if (family.empty()) family = DefaultFamily();
  resolved_.emplace(name, family);
  return family;
}

// Returns the one entry for this face, size and style, making it on first use. Callers share the
// entry and must not destroy its font.
const CairoFontCatalogue::Entry& CairoFontCatalogue::Find(const FontSpec& font) const {
  char tail[48];
  // Size 11 in bold gives the tail 11.0000b- after a separator, which keeps the face name apart
  // from the size. Sizes that agree to four decimals share an entry.
  std::snprintf(tail, sizeof tail, "\x1f%.4f%c%c", font.size, font.bold ? 'b' : '-',
                font.italic ? 'i' : '-');
  std::string key = font.face + tail;
  {
    // This block ends the lock before Resolve takes the same mutex.
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return *it->second;
  }
  const std::string family = Resolve(font.face);
  auto device = LockFontDevice();
  cairo_font_face_t* face = CreateFace(family, font.bold, font.italic);
  cairo_matrix_t matrix, identity;
  cairo_matrix_init_scale(&matrix, font.size, font.size);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  // Unhinted metrics: widths do not depend on the output's resolution, so the PDF and any
  // image place every glyph where layout measured it.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // Grey edges on page images, as on screen (a PDF's glyphs are outlines either way).
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  auto entry = std::make_unique<Entry>();
  entry->font = cairo_scaled_font_create(face, &matrix, &identity, options);
  cairo_font_options_destroy(options);
  // The scaled font holds its own reference to the face, so this one can be dropped.
  cairo_font_face_destroy(face);
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(entry->font, &extents);
  // The third value is ascent plus descent, not cairo's own extents.height, which may include
  // extra line spacing.
  entry->metrics = {extents.ascent, extents.descent, extents.ascent + extents.descent};
  std::lock_guard lock(mutex_);
  // The mutex was free while the font was built, so the key has to be looked up again before
  // inserting.
  auto it = fonts_.find(key);
  if (it != fonts_.end()) {
    cairo_scaled_font_destroy(entry->font);  // another thread made it first
    return *it->second;
  }
  // The entry is on the heap behind a unique_ptr, so the reference holds when the map grows.
  return *fonts_.emplace(std::move(key), std::move(entry)).first->second;
}

cairo_scaled_font_t* CairoFontCatalogue::ScaledFont(const FontSpec& font) const {
  return Find(font).font;
}

namespace {

// The glyphs `scaled` maps `utf8` to, freed with the object; none when cairo cannot map it.
struct Glyphs {
  Glyphs(cairo_scaled_font_t* scaled, std::string_view utf8) {
    // The null `glyphs` makes cairo allocate the array, which the destructor frees; copying is
    // deleted so that it is freed once.
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         &glyphs, &count, nullptr, nullptr,
                                         nullptr) != CAIRO_STATUS_SUCCESS) {
      // cairo_glyph_free accepts null, so the destructor needs no check after a failure.
      glyphs = nullptr;
      count = 0;
      mapped = false;
    }
  }
  ~Glyphs() { cairo_glyph_free(glyphs); }
  Glyphs(const Glyphs&) = delete;
  Glyphs& operator=(const Glyphs&) = delete;
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  bool mapped = true;
};

}  // namespace

double CairoFontCatalogue::TextWidth(const FontSpec& font, std::string_view utf8) const {
  if (utf8.empty()) return 0;
  cairo_scaled_font_t* scaled = Find(font).font;
  auto device = LockFontDevice();
  // Declared after `device`, so the glyphs are freed while the lock is still held.
  const Glyphs mapped(scaled, utf8);
  if (!mapped.mapped) return 0;
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(scaled, mapped.glyphs, mapped.count, &extents);
  // The advance, unlike the ink width, counts leading and trailing spaces.
  return extents.x_advance;
}

FontMetrics CairoFontCatalogue::Metrics(const FontSpec& font) const {
  return Find(font).metrics;
}

// False as soon as one character maps to glyph 0, the font's missing glyph, or when the text
// cannot be mapped at all. Empty text is covered.
bool CairoFontCatalogue::Covers(const FontSpec& font, std::string_view utf8) const {
  if (utf8.empty()) return true;
  cairo_scaled_font_t* scaled = Find(font).font;
  auto device = LockFontDevice();
  const Glyphs mapped(scaled, utf8);
  if (!mapped.mapped) return false;
  // Control characters are not drawn at all, so they need no glyph.
  bool covered = true;
  int index = 0;
  for (size_t i = 0; i < utf8.size() && index < mapped.count; ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // UTF-8 continuation bytes are skipped, so `index` moves once per character: in "Aあ", byte 0
    // goes with glyph 0, byte 1 with glyph 1, and bytes 2 and 3 are passed over.
    if ((c & 0xC0) == 0x80) continue;
    if (mapped.glyphs[index].index == 0 && c >= 0x20) covered = false;
    ++index;
  }
  return covered;
}

}  // namespace rimbalo::render
