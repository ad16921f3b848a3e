#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/DisplayList.h"
#include "xlsx/CellValue.h"

// Number format codes ("#,##0;[Red]\"▲\"#,##0", "0.0%", "0\"月\"", ";;;", General, dates
// with the Japanese era) applied to values as the spreadsheet shows them.

namespace rimbalo::render {

// A piece of the shown text. A `padding` piece (from "_x") takes the room of its text and
// is not drawn; a `fill` piece (from "*x") repeats its text to fill the cell's width.
struct TextPiece {
  std::string utf8;
  bool padding = false;
  bool fill = false;
  bool operator==(const TextPiece&) const = default;
};

struct FormattedValue {
  std::vector<TextPiece> pieces;  // empty for ";;;" sections and empty cells
  std::optional<Rgb> colour;      // from [Red], [Color10], …: overrides the font's colour
  // Whether the value is a number shown as one (right-aligned under General alignment and
  // shown as "###" when it does not fit), rather than a text.
  bool numeric = false;
  // The visible text: every piece that is neither padding nor fill.
  std::string Text() const;
  bool operator==(const FormattedValue&) const = default;
};

// Applies `code` to `value`. `date1904` is the workbook's date system. Each distinct code is
// parsed once and kept (safe from any thread). A number in General (and in a section that
// holds General) is shown as in a cell wide enough for 11 characters; a layout whose column is
// narrower asks FormatGeneralNumber again with the room it has.
FormattedValue FormatValue(std::string_view code, const xlsx::CellValue& value,
                           bool date1904 = false);

// A number as General shows it in at most `maxCharacters` characters (a minus sign not
// counted): fixed while that keeps as many significant digits as scientific would, else
// scientific ("1.23457E+11"). Empty when not even the scientific form fits.
std::string FormatGeneralNumber(double value, int maxCharacters = 11);

// The code of a built-in format id (0 General, 3 "#,##0", 14 dates, the Japanese ids 27–58
// as a Japanese system shows them); nullopt for an id that is not built in.
std::optional<std::string> BuiltInFormatCode(int numFmtId);

// Whether `code` is one this formatter shows as the spreadsheet does; when not, `why` says
// which part it does not know (so the document can go another way).
bool IsSupportedFormat(std::string_view code, std::string* why = nullptr);

}  // namespace rimbalo::render
