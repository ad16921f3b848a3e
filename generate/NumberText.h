#pragma once
#include <string_view>

// Numbers read from texts the run is given: the data file's figures and the spreadsheet
// application's version. Both ignore the process locale.

namespace rimbalo {

// The value of the number a figure text begins with (white space, sign, digits, fraction,
// exponent), 0 when it begins with none. A figure that reads whole as a number once its
// full-width characters and thousands separators are taken as such gives that number.
double TextToNumber(std::string_view text);

// The whole number a version text begins with (white space, sign, digits); 0 when it
// begins with none.
long long LeadingWholeNumber(std::string_view text);

}  // namespace rimbalo
