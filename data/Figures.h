#pragma once
#include <string>
#include <string_view>

namespace rimbalo {

// What a figure's text says as a number.
enum class FigureReading {
  AsWritten,   // a plain number (or blank), to be kept byte for byte
  Normalised,  // a number once full-width characters and thousands separators are read
  Unreadable,  // not a number, or one a double cannot hold
};

// Reads a figure cell's UTF-8 `text`. Full-width digits, signs, point and comma, the minus
// sign U+2212 and ideographic spaces count as their ASCII forms; commas between groups of
// three digits are thousands separators. For Normalised, `plain` gets the number in ASCII
// without separators or surrounding spaces.
FigureReading ReadFigure(std::string_view text, std::string& plain);

}  // namespace rimbalo
