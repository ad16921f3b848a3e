#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

namespace rimbalo {

// A colour as the platform stores it: red in the lowest byte, then green, then blue, the
// top byte 0 (0x00BBGGRR). Kept as its own type so it is never mixed up with RGB numbers.
class Colour {
 public:
  constexpr Colour() = default;
  // The colour stored as 0x00BBGGRR.
  static constexpr Colour FromBgr(uint32_t bgr) { return Colour(bgr & 0xFFFFFFu); }
  // The colour of the given red, green and blue parts.
  static constexpr Colour FromRgb(uint8_t red, uint8_t green, uint8_t blue) {
    return Colour(uint32_t{red} | (uint32_t{green} << 8) | (uint32_t{blue} << 16));
  }
  // The stored form, 0x00BBGGRR.
  constexpr uint32_t Bgr() const { return bgr_; }
  constexpr uint8_t Red() const { return static_cast<uint8_t>(bgr_ & 0xFF); }
  constexpr uint8_t Green() const { return static_cast<uint8_t>((bgr_ >> 8) & 0xFF); }
  constexpr uint8_t Blue() const { return static_cast<uint8_t>((bgr_ >> 16) & 0xFF); }
  friend constexpr bool operator==(Colour, Colour) = default;

 private:
  constexpr explicit Colour(uint32_t bgr) : bgr_(bgr) {}
  uint32_t bgr_ = 0;
};

// Where the company name stands above the graph (radio buttons 左, 中央, 右).
enum class NamePosition : int { Left = 0, Centre = 1, Right = 2 };
// What a run writes (radio buttons Excel, PDF, Excel + PDF).
enum class OutputKind : int { Workbook = 0, Pdf = 1, WorkbookAndPdf = 2 };
// How the companies are spread over workbooks (1社1ファイル, 会社ごと, 種別ごと).
enum class Arrangement : int { PerCompany = 0, AllByCompany = 1, AllByKind = 2 };
// What a sheet tab is named after (コード, 社名, コード_社名).
enum class TabNaming : int { Code = 0, Name = 1, CodeAndName = 2 };

// The index of a three-way choice: its radio button's place in its group and its stored
// number.
template <class Choice>
constexpr int ChoiceIndex(Choice choice) {
  return static_cast<int>(choice);
}
// The choice of index `index`, brought into 0..2 first.
template <class Choice>
constexpr Choice ChoiceFromIndex(int index) {
  return static_cast<Choice>(std::clamp(index, 0, 2));
}

// Whether a run of `kind` saves workbooks, and whether it makes PDFs.
constexpr bool WritesWorkbook(OutputKind kind) {
  return kind != OutputKind::Pdf;
}
constexpr bool WritesPdf(OutputKind kind) {
  return kind != OutputKind::Workbook;
}

// The options of a run, as the window shows them, the profile stores them, the command line
// takes them and the generation reads them. Defaults are those of a first start.
struct RunOptions {
  NamePosition NamePos = NamePosition::Right;
  int FirstMon = 4;     // first month of the fiscal year, 1..12; 0 when nothing was selected
  std::string NowText;  // the as-of text written into the sheets
  OutputKind FileType = OutputKind::WorkbookAndPdf;
  Arrangement Houhou = Arrangement::AllByKind;
  TabNaming TabName = TabNaming::CodeAndName;
  Colour TabCol1 = Colour::FromRgb(255, 0, 0);  // sales sheets
  Colour TabCol2 = Colour::FromRgb(0, 0, 255);  // ordinary-profit sheets

  friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

}  // namespace rimbalo
