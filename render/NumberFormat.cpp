/*
 * Turns a cell value and a number format code into pieces of text, padding and fill, with the
 * colour the code asks for. A code is cut into sections, the sections into tokens, and a
 * classifying pass settles what the tokens mean; the result is cached by code and shared read-only
 * between threads. Formatting then picks a section by sign or condition and walks its tokens,
 * taking digits from a decimal string and not from the binary value. A code that can't be
 * reproduced is marked with a reason but still yields a result.
 */
#include "render/NumberFormat.h"
#include "render/Colours.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo::render {

// Joins the drawn text alone, since padding is just room and a fill has no fixed length. With
// "#,##0_)" the value 1234 gives "1,234", without the room for the bracket.
std::string FormattedValue::Text() const {
  std::string text;
  for (const TextPiece& piece : pieces)
    if (!piece.padding && !piece.fill) text += piece.utf8;
  return text;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Parsed codes

enum class Kind {
  // Text shown as it stands, and also what a token without meaning in its section is turned into.
  Literal,
  Padding,  // "_x"
  Fill,     // "*x"
  Text,     // "@"
  General,
  Digit,  // '0', '#' or '?' in `text`
  Point,
  Comma,  // grouping or scaling: shows nothing
  Percent,
  Exponent,          // "E+", "e-", …
  Slash,             // between numerator and denominator
  FixedDenominator,  // "/8" gives 8
  Year,
  Month,
  // Tokenize reads an unbracketed m run as Month; ClassifyDate changes it to this where its
  // neighbours call for it.
  Minute,
  Day,
  Hour,
  Second,
  SubSecond,  // ".00" after seconds
  AmPm,       // "AM/PM" or "A/P", as written
  Elapsed,    // "[h]", "[mm]", "[ss]": unit in `unit`
  Era,        // g, gg, ggg
  EraYear,    // e, ee
  Weekday,    // aaa, aaaa
};

// Which part of a number a digit placeholder belongs to, set while classifying. The value is an
// index into Section::places, so a further role needs a larger array there.
enum class Role { None, Integer, Decimal, ExponentDigit, WholePart, Numerator, Denominator };

// One element of a section, in written order. The formatters walk these and use `role` to tell
// which prepared run of digits the placeholder takes from.
struct Token {
  Kind kind = Kind::Literal;
  std::string text;
  int count = 0;  // letters in a run (yyyy: 4), digits of a fixed denominator or sub-second
  char unit = 0;  // Elapsed: 'h', 'm' or 's'
  Role role = Role::None;
};

// None means the section has no condition, and it then matches whatever number it is given.
enum class Op { None, Lt, Le, Gt, Ge, Eq, Ne };

struct Condition {
  Op op = Op::None;
  double bound = 0;
  bool Matches(double v) const {
    switch (op) {
      case Op::None:
        return true;
      case Op::Lt:
        return v < bound;
      case Op::Le:
        return v <= bound;
      case Op::Gt:
        return v > bound;
      case Op::Ge:
        return v >= bound;
      case Op::Eq:
        return v == bound;
      case Op::Ne:
        return v != bound;
    }
    return true;
  }
  // "[<0]" and "[<=0]" take the negatives as their own, so they show no minus.
  bool TakesNegatives() const { return (op == Op::Lt || op == Op::Le) && bound == 0; }
};

// Decided in Parse by content: one date token makes a section Date, else an "@" makes it Text,
// else it is Number.
enum class SectionType { Number, Date, Text };

// One part of a code after classification. Counts and flags are worked out at parse time, so a
// formatter knows how far to round before it walks the tokens. Number fields such as `scale` and
// `decimals` keep their defaults in a date or text section.
struct Section {
  std::vector<Token> tokens;
  Condition condition;
  std::optional<Rgb> colour;
  SectionType type = SectionType::Number;
  bool japanese = false;     // [$-411], [$-ja-JP]
  bool otherLocale = false;  // a locale whose names this formatter does not know
  bool hasDigits = false;
  bool hasGeneral = false;
  // One comma between integer digits is enough, wherever it stands: "#,##0" and "#,#" both group
  // in threes.
  bool grouping = false;
  int scale = 0;    // each scaling comma divides by 1000
  int percent = 0;  // each % multiplies by 100
  int decimals = 0;
  bool exponent = false;
  bool exponentPlus = false;
  // Holds the count of integer placeholders when there are several and the first is '#': "##0"
  // gives 3, "#0" gives 2.
  int exponentStep = 1;  // engineering notation ("##0.0E+0") keeps exponents multiples of 3
  bool fraction = false;
  // 0 when the denominator is free; `denominatorDigits` then limits it.
  int fixedDenominator = 0;
  int denominatorDigits = 0;
  bool wholePart = false;  // a fraction with an integer part ("# ?/?")
  bool twelveHour = false;
  // The longest sub-second run in the section, 0 to 3; the time is rounded to this many digits.
  int subSecondDigits = 0;
  bool hasFill = false;
  std::array<std::vector<char>, 7> places;  // the placeholders of each Role, in order
};

// A whole code, read-only once cached. `textSection` is the index of the section for text values,
// or -1 when texts show unchanged. `conditional` is set by a bracketed comparison and stops
// ChooseSection from choosing by sign alone.
struct ParsedFormat {
  std::vector<Section> sections;
  int textSection = -1;
  bool conditional = false;
  bool supported = true;
  std::string why;
  // Keeps the first reason and drops later ones. FormatValue does not look at the mark, so an
  // unsupported code is still formatted with what was understood.
  void Unsupported(std::string reason) {
    if (supported) why = std::move(reason);
    supported = false;
  }
};

// "年" starts with 0xE5, so it takes 3 bytes. Expects a lead byte and looks no further, so a
// character cut off at the end gives a length past the text; the callers clip it or stop there.
size_t Utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// ASCII letters only, whatever the C locale; bytes of multi-byte characters pass unchanged and so
// compare exactly.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// `at` must not lie past the end: the subtraction is unsigned and would wrap.
bool StartsWithIgnoringCase(std::string_view s, size_t at, std::string_view prefix) {
  return s.size() - at >= prefix.size() && EqualsIgnoringCase(s.substr(at, prefix.size()), prefix);
}

struct NamedColour {
  std::string_view english;
  std::string_view japanese;
  Rgb rgb;
};
// The English names match in either case, the Japanese ones byte for byte.
constexpr std::array<NamedColour, 8> kNamedColours = {{{"black", "黒", 0x000000},
                                                       {"blue", "青", 0x0000FF},
                                                       {"cyan", "水", 0x00FFFF},
                                                       {"green", "緑", 0x00FF00},
                                                       {"magenta", "紫", 0xFF00FF},
                                                       {"red", "赤", 0xFF0000},
                                                       {"white", "白", 0xFFFFFF},
                                                       {"yellow", "黄", 0xFFFF00}}};

// Joins the text to a literal just before it, so a run of plain characters is one token. Empty
// text adds nothing, which lets callers pass an absent currency or an empty quote.
void AddLiteral(Section& section, std::string_view text) {
  if (text.empty()) return;
  if (!section.tokens.empty() && section.tokens.back().kind == Kind::Literal)
    section.tokens.back().text += text;
  else
    section.tokens.push_back({Kind::Literal, std::string(text)});
}

// "[$¥-411]", "[$-ja-JP]", "[$USD]": a currency text and a locale.
void ParseLocale(std::string_view content, Section& section, ParsedFormat& format) {
  // "¥-411" gives the currency "¥" and the locale "411"; "-411" gives no currency. Without a dash
  // the whole content is currency text.
  size_t dash = content.find('-');
  AddLiteral(section, content.substr(0, dash));
  if (dash == std::string_view::npos) return;
  std::string_view locale = content.substr(dash + 1);
  if (EqualsIgnoringCase(locale, "ja-JP")) {
    section.japanese = true;
    return;
  }
  if (EqualsIgnoringCase(locale, "en-US")) return;
  // A numeric locale is one to eight hexadecimal digits. Another name counts as a locale whose
  // names are unknown here.
  bool hex = !locale.empty() && locale.size() <= 8;
  for (char c : locale) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
  if (!hex) {
    if (locale.find("sys") != std::string_view::npos)
      format.Unsupported(
          FormatString(msg::kFormatSystemDateTime, {"[$" + std::string(content) + "]"}));
    section.otherLocale = true;
    return;
  }
  uint32_t lcid = static_cast<uint32_t>(std::strtoul(std::string(locale).c_str(), nullptr, 16));
  if (lcid == 0xF800 || lcid == 0xF400) {
    format.Unsupported(
        FormatString(msg::kFormatSystemDateTime, {"[$" + std::string(content) + "]"}));
  } else if (lcid >> 16) {
    // A value in the upper half, as in 1030411 with 0x0103 above 0x0411, asks for more than a
    // language, so the code is refused.
    format.Unsupported(FormatString(msg::kFormatCalendar, {"[$" + std::string(content) + "]"}));
  } else if ((lcid & 0xFFFF) == 0x411) {
    section.japanese = true;
  } else if ((lcid & 0xFFFF) != 0x409 && (lcid & 0xFFFF) != 0) {
    // Numbers and numeric dates still format; ClassifyDate refuses names and AM/PM in such a
    // section.
    section.otherLocale = true;
  }
}

// Reads the inside of one bracket, trying colours, conditions, locales and elapsed times in that
// order. A colour, condition or locale changes the section, an elapsed time or a currency adds a
// token, and content that fits none of them makes the code unsupported.
void ParseBracket(std::string_view content, Section& section, ParsedFormat& format) {
  std::string bracket = "[" + std::string(content) + "]";
  if (content.empty()) {
    format.Unsupported(FormatString(msg::kFormatEmptyBracket, {}));
    return;
  }
  for (const NamedColour& named : kNamedColours) {
    if (EqualsIgnoringCase(content, named.english) || content == named.japanese) {
      section.colour = named.rgb;
      return;
    }
  }
  if (StartsWithIgnoringCase(content, 0, "color") || content.substr(0, 3) == "色") {
    // Skips the five bytes of "color" or the three UTF-8 bytes of "色".
    std::string_view number = content.substr(content[0] == 'C' || content[0] == 'c' ? 5 : 3);
    int index = 0;
    // A longer or non-numeric rest leaves `index` at 0, which the range test below refuses.
    bool digits = !number.empty() && number.size() <= 2;
    for (char c : number) digits = digits && c >= '0' && c <= '9';
    if (digits) index = std::atoi(std::string(number).c_str());
    if (index >= 1 && index <= 56) {
      // [Color1] asks for index 8 and [Color56] for 63.
      section.colour = IndexedColour(index + 7);
    } else {
      format.Unsupported(FormatString(msg::kFormatColour, {bracket}));
    }
    return;
  }
  char first = content[0];
  if (first == '<' || first == '>' || first == '=') {
    size_t at = 1;
    Op op;
    // Two-character operators are tested first; otherwise "<=100" would read as "<" with the bound
    // "=100", which is no number.
    if (first == '<' && content.size() > 1 && content[1] == '=') {
      op = Op::Le, at = 2;
    } else if (first == '<' && content.size() > 1 && content[1] == '>') {
      op = Op::Ne, at = 2;
    } else if (first == '>' && content.size() > 1 && content[1] == '=') {
      op = Op::Ge, at = 2;
    } else {
      op = first == '<' ? Op::Lt : first == '>' ? Op::Gt : Op::Eq;
    }
    std::string number(content.substr(at));
    char* end = nullptr;
    double bound = std::strtod(number.c_str(), &end);
    // The whole rest has to be a number: "[>=1e3]" gives 1000, while "[>10x]" stops at the x and
    // is refused.
    if (number.empty() || *end != '\0') {
      format.Unsupported(FormatString(msg::kFormatCondition, {bracket}));
      return;
    }
    section.condition = {op, bound};
    format.conditional = true;
    return;
  }
  if (first == '$') {
    ParseLocale(content.substr(1), section, format);
    return;
  }
  char unit = Lower(first);
  if (unit == 'h' || unit == 'm' || unit == 's') {
    // The bracket must repeat one letter: "[hh]" gives unit h and count 2, while "[hm]" falls
    // through to the refusal below.
    bool same = true;
    for (char c : content) same = same && Lower(c) == unit;
    if (same) {
      section.tokens.push_back({Kind::Elapsed, {}, static_cast<int>(content.size()), unit});
      return;
    }
  }
  if (StartsWithIgnoringCase(content, 0, "dbnum") || StartsWithIgnoringCase(content, 0, "natnum"))
    format.Unsupported(FormatString(msg::kFormatKanjiNumerals, {bracket}));
  else
    format.Unsupported(FormatString(msg::kFormatBracketCode, {bracket}));
}

// One such token makes its section a date, and an m run looks for the nearest of these to decide
// between month and minute.
bool IsDateKind(Kind kind) {
  switch (kind) {
    case Kind::Year:
    case Kind::Month:
    case Kind::Minute:
    case Kind::Day:
    case Kind::Hour:
    case Kind::Second:
    case Kind::SubSecond:
    case Kind::AmPm:
    case Kind::Elapsed:
    case Kind::Era:
    case Kind::EraYear:
    case Kind::Weekday:
      return true;
    default:
      return false;
  }
}

// Both cases form one run, so "Yyyy" is four letters. `at` must lie inside the text.
size_t RunLength(std::string_view s, size_t at) {
  size_t end = at;
  while (end < s.size() && Lower(s[end]) == Lower(s[at])) ++end;
  return end - at;
}

// Splits one section into tokens and leaves ambiguous ones open: an m is a month and a comma just
// a comma until the classifying pass. Longer spellings are tested before single letters, so that
// "General" is not taken for an era g, "AM/PM" for a weekday a, or "E+" for an era year.
void Tokenize(std::string_view src, Section& section, ParsedFormat& format) {
  size_t i = 0;
  // The whole character at a byte position, or nothing at the end, so a trailing backslash adds no
  // text.
  auto next_char = [&](size_t at) {
    return at < src.size() ? src.substr(at, Utf8Length(static_cast<unsigned char>(src[at])))
                           : std::string_view();
  };
  while (i < src.size()) {
    char c = src[i];
    char lower = Lower(c);
    if (c == '"') {
      size_t end = src.find('"', i + 1);
      // An unclosed quote runs to the end of the section.
      if (end == std::string_view::npos) end = src.size();
      AddLiteral(section, src.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      // These signs take the next character whole, whatever it is, so "\;" and "_)" need no
      // quotes.
      std::string_view piece = next_char(i + 1);
      if (c == '\\') {
        AddLiteral(section, piece);
      } else if (c == '_') {
        section.tokens.push_back({Kind::Padding, std::string(piece)});
      } else if (!section.hasFill) {
        // A section has one fill: a second is read past and leaves no token.
        section.tokens.push_back({Kind::Fill, std::string(piece)});
        section.hasFill = true;
      }
      i += 1 + piece.size();
    } else if (c == '[') {
      size_t end = src.find(']', i + 1);
      if (end == std::string_view::npos) {
        // The rest of the section is dropped, while the tokens read before the bracket stay.
        format.Unsupported(FormatString(msg::kFormatUnclosedBracket, {}));
        return;
      }
      ParseBracket(src.substr(i + 1, end - i - 1), section, format);
      i = end + 1;
    } else if (c == '0' || c == '#' || c == '?') {
      section.tokens.push_back({Kind::Digit, std::string(1, c)});
      ++i;
    } else if (c == '.') {
      section.tokens.push_back({Kind::Point, "."});
      ++i;
    } else if (c == ',') {
      section.tokens.push_back({Kind::Comma, ","});
      ++i;
    } else if (c == '%') {
      section.tokens.push_back({Kind::Percent, "%"});
      ++i;
    } else if (c == '@') {
      section.tokens.push_back({Kind::Text, {}});
      ++i;
    } else if (c == '/') {
      // A slash right after a placeholder, as in "?/?", is a fraction bar; elsewhere, as in
      // "yyyy/m/d", it is plain text.
      bool after_digit = !section.tokens.empty() && section.tokens.back().kind == Kind::Digit;
      if (!after_digit) {
        AddLiteral(section, "/");
        ++i;
        continue;
      }
      section.tokens.push_back({Kind::Slash, "/"});
      ++i;
      // "/16" gives the fixed denominator 16. A 0 right after the bar is a placeholder instead.
      if (i < src.size() && src[i] >= '1' && src[i] <= '9') {
        size_t end = i;
        while (end < src.size() && src[end] >= '0' && src[end] <= '9') ++end;
        std::string digits(src.substr(i, end - i));
        section.tokens.push_back({Kind::FixedDenominator, digits, std::atoi(digits.c_str())});
        i = end;
      }
    } else if (lower == 'e' && i + 1 < src.size() && (src[i + 1] == '+' || src[i + 1] == '-')) {
      // The text keeps the case of the letter, since the output repeats it.
      section.tokens.push_back({Kind::Exponent, std::string(src.substr(i, 2))});
      i += 2;
    } else if (StartsWithIgnoringCase(src, i, "general")) {
      section.tokens.push_back({Kind::General, {}});
      i += 7;
    } else if (StartsWithIgnoringCase(src, i, "g/標準")) {
      section.tokens.push_back({Kind::General, {}});
      // A length in bytes: two for "G/" and three for each Japanese character, 8 in all.
      i += std::string_view("G/標準").size();
    } else if (StartsWithIgnoringCase(src, i, "am/pm") || StartsWithIgnoringCase(src, i, "a/p")) {
      size_t length = StartsWithIgnoringCase(src, i, "am/pm") ? 5 : 3;
      section.tokens.push_back({Kind::AmPm, std::string(src.substr(i, length))});
      i += length;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's' ||
               lower == 'g' || lower == 'e' || lower == 'a') {
      // The whole run is one token, and its length carries the form: "yyyy" counts 4, "d" counts
      // 1.
      int run = static_cast<int>(RunLength(src, i));
      Kind kind = lower == 'y'   ? Kind::Year
                  : lower == 'm' ? Kind::Month
                  : lower == 'd' ? Kind::Day
                  : lower == 'h' ? Kind::Hour
                  : lower == 's' ? Kind::Second
                  : lower == 'g' ? Kind::Era
                  : lower == 'e' ? Kind::EraYear
                                 : Kind::Weekday;
      // One or two a's are no weekday form, so the code is refused and the letters stay as text.
      if (kind == Kind::Weekday && run < 3) {
        format.Unsupported(FormatString(msg::kFormatLetter, {std::string(1, c)}));
        AddLiteral(section, src.substr(i, run));
      } else {
        section.tokens.push_back({kind, std::string(src.substr(i, run)), run});
      }
      i += run;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      // Buddhist years (b), the era year r, and letters the spreadsheet refuses unquoted.
      format.Unsupported(FormatString(msg::kFormatLetter, {std::string(1, c)}));
      AddLiteral(section, src.substr(i, 1));
      ++i;
    } else {
      // Spaces, brackets such as "(" and Japanese characters show as they are, taken whole so that
      // no byte is split off.
      std::string_view piece = next_char(i);
      AddLiteral(section, piece);
      i += piece.size();
    }
  }
}

// Turns a token that means nothing in its section into the text it was written as.
void MakeLiteral(Token& token) {
  // The text stays, so a '0' then shows as 0; "@" and General carry no text and show nothing.
  // Clearing the role keeps the token from counting as a digit.
  token.kind = Kind::Literal;
  token.role = Role::None;
}

// Settles a section in several passes: fractions of a second are folded into one token and number
// signs become text, then m runs are split into months and minutes, then names are checked against
// the locale. The fractions have to come first, or their zeros would be refused as digits in a
// date.
void ClassifyDate(Section& section, ParsedFormat& format) {
  section.type = SectionType::Date;
  std::vector<Token>& tokens = section.tokens;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    // The marker may follow the hour, as in "h:mm AM/PM", so the flag is gathered here and holds
    // for the whole section.
    if (token.kind == Kind::AmPm) section.twelveHour = true;
    // ".0", ".00", ".000" right after seconds are fractions of a second.
    if (token.kind == Kind::Point) {
      bool after_seconds = false;
      // Looks back past literal text to the nearest other token: "ss.00" counts as a fraction of a
      // second, "yyyy.00" does not.
      for (size_t j = i; j-- > 0;) {
        if (tokens[j].kind == Kind::Literal) continue;
        after_seconds = tokens[j].kind == Kind::Second ||
                        (tokens[j].kind == Kind::Elapsed && tokens[j].unit == 's');
        break;
      }
      size_t end = i + 1;
      while (end < tokens.size() && tokens[end].kind == Kind::Digit && tokens[end].text == "0")
        ++end;
      int digits = static_cast<int>(end - i - 1);
      if (after_seconds && digits > 0) {
        // Past thousandths the code is refused, and the token is cut to three digits.
        if (digits > 3) format.Unsupported(FormatString(msg::kFormatSecondDigits, {}));
        token = {Kind::SubSecond, ".", std::min(digits, 3)};
        section.subSecondDigits = std::max(section.subSecondDigits, token.count);
        // The zeros are now counted in the token, so "ss.00" becomes a Second and one SubSecond of
        // count 2. `token` stands before the erased range, so the reference stays valid.
        tokens.erase(tokens.begin() + static_cast<long>(i) + 1,
                     tokens.begin() + static_cast<long>(end));
        continue;
      }
    }
    switch (token.kind) {
      case Kind::Point:
      case Kind::Comma:
      case Kind::Percent:
      case Kind::Slash:
      case Kind::Exponent:
      case Kind::FixedDenominator:
        MakeLiteral(token);
        break;
      case Kind::Digit:
      case Kind::Text:
      case Kind::General:
        // A placeholder, "@" or General has no meaning beside date parts, so the code is refused.
        format.Unsupported(FormatString(msg::kFormatDateWithDigits, {}));
        MakeLiteral(token);
        break;
      default:
        break;
    }
  }
  // "m" and "mm" are minutes after an hour or before seconds, months otherwise.
  auto neighbour = [&](size_t i, int step) -> const Token* {
    // The index is signed, so stepping left from the first token gives -1 and ends the search.
    for (long j = static_cast<long>(i) + step; j >= 0 && j < static_cast<long>(tokens.size());
         j += step)
      if (IsDateKind(tokens[j].kind)) return &tokens[j];
    return nullptr;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    // Three or more m's ask for a month name and are left alone.
    if (tokens[i].kind != Kind::Month || tokens[i].count > 2) continue;
    const Token* before = neighbour(i, -1);
    const Token* after = neighbour(i, +1);
    // In "yyyy/m/d h:mm" the first m stands between year and day and stays a month, while the
    // second follows an hour and becomes a minute. In "mm:ss" the seconds after it decide.
    bool minute =
        (before &&
         (before->kind == Kind::Hour || (before->kind == Kind::Elapsed && before->unit == 'h'))) ||
        (after &&
         (after->kind == Kind::Second || (after->kind == Kind::Elapsed && after->unit == 's')));
    if (minute) tokens[i].kind = Kind::Minute;
  }
  // Merge literals again, as the merged points and commas may now sit beside other texts.
  std::vector<Token> merged;
  for (Token& token : tokens) {
    if (token.kind == Kind::Literal && !merged.empty() && merged.back().kind == Kind::Literal)
      merged.back().text += token.text;
    else
      merged.push_back(std::move(token));
  }
  tokens = std::move(merged);
  for (const Token& token : tokens) {
    // FormatDate takes month and day names from English tables, so a section marked Japanese can't
    // use them.
    bool names = (token.kind == Kind::Month && token.count >= 3) ||
                 (token.kind == Kind::Day && token.count >= 3);
    if (names && section.japanese) format.Unsupported(FormatString(msg::kFormatJapaneseNames, {}));
    // AM/PM counts as a name for other locales but not for Japanese, whose words FormatDate has.
    if ((names || token.kind == Kind::AmPm) && section.otherLocale)
      format.Unsupported(FormatString(msg::kFormatOtherLocaleNames, {}));
  }
}

// Finds the exponent, the fraction bar and the point before giving digits their roles, since a
// role depends on the side a digit stands on. Tokens are changed in place and not removed, so the
// positions stay valid; a position equal to n means there is none.
void ClassifyNumber(Section& section, ParsedFormat& format) {
  std::vector<Token>& tokens = section.tokens;
  size_t n = tokens.size();
  size_t exponent = n, slash = n, point = n;
  for (size_t i = 0; i < n; ++i) {
    Kind kind = tokens[i].kind;
    if (kind == Kind::Digit) section.hasDigits = true;
    if (kind == Kind::General) section.hasGeneral = true;
    // The first of its kind counts; later ones become text below.
    if (kind == Kind::Exponent && exponent == n) exponent = i;
    if (kind == Kind::Slash && slash == n) slash = i;
    // Two signs multiply by 10000, so 0.5 in "0%%" shows as 5000%%.
    if (kind == Kind::Percent) ++section.percent;
  }
  if (section.hasGeneral && section.hasDigits)
    format.Unsupported(FormatString(msg::kFormatGeneralWithDigits, {}));
  for (size_t i = 0; i < n; ++i) {
    Token& token = tokens[i];
    if ((token.kind == Kind::Exponent && i != exponent) ||
        (token.kind == Kind::Slash && i != slash))
      MakeLiteral(token);
    if (token.kind == Kind::Exponent && !section.hasDigits) MakeLiteral(token);
    if (token.kind == Kind::FixedDenominator && i != slash + 1) MakeLiteral(token);
  }
  // A code with both signs is refused; it is then read as scientific, with the bar as text.
  if (exponent < n && slash < n) {
    format.Unsupported(FormatString(msg::kFormatFractionExponent, {}));
    MakeLiteral(tokens[slash]);
    slash = n;
  }
  if (slash < n) {
    section.fraction = true;
    // The numerator is the unbroken run of placeholders before the bar, and digits further left
    // form the whole part. In "# ?/?" the '#' is the whole part; "?/?" has none.
    size_t numerator = slash;
    while (numerator > 0 && tokens[numerator - 1].kind == Kind::Digit) --numerator;
    for (size_t i = 0; i < n; ++i) {
      Token& token = tokens[i];
      if (token.kind == Kind::Digit) {
        if (i < numerator) {
          token.role = Role::WholePart;
          section.wholePart = true;
        } else if (i < slash) {
          token.role = Role::Numerator;
        } else {
          bool in_denominator = true;
          // Placeholders after the bar belong to the denominator while nothing interrupts them;
          // one after a gap makes the code unsupported.
          for (size_t j = slash + 1; j < i; ++j) in_denominator &= tokens[j].kind == Kind::Digit;
          if (!in_denominator)
            format.Unsupported(FormatString(msg::kFormatDigitsAfterFraction, {}));
          token.role = Role::Denominator;
          ++section.denominatorDigits;
        }
      } else if (token.kind == Kind::FixedDenominator) {
        section.fixedDenominator = token.count;
      } else if (token.kind == Kind::Point || token.kind == Kind::Comma) {
        MakeLiteral(token);
      }
    }
    if (section.fixedDenominator == 0 && section.denominatorDigits == 0) {
      section.fraction = false;
      MakeLiteral(tokens[slash]);
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    // The first point before the exponent starts the decimals; another one shows as text.
    if (tokens[i].kind == Kind::Point && i < exponent && point == n) {
      point = i;
    } else if (tokens[i].kind == Kind::Point) {
      MakeLiteral(tokens[i]);
    }
  }
  int integer_digits = 0;
  bool integer_hash_first = false;
  for (size_t i = 0; i < n; ++i) {
    Token& token = tokens[i];
    if (token.kind != Kind::Digit) continue;
    // Without an exponent or a point both positions are n, so the digits fall into the integer
    // part.
    if (i > exponent) {
      token.role = Role::ExponentDigit;
    } else if (i > point) {
      token.role = Role::Decimal;
      ++section.decimals;
    } else {
      token.role = Role::Integer;
      if (integer_digits++ == 0) integer_hash_first = token.text == "#";
    }
  }
  if (exponent < n) {
    section.exponent = true;
    section.exponentPlus = tokens[exponent].text[1] == '+';
    // "##0.0E+0" has three integer places led by '#' and gets step 3; "0.00E+00" and "00.0E+0"
    // keep step 1.
    if (integer_hash_first && integer_digits > 1) section.exponentStep = integer_digits;
  }
  // A comma between integer digits groups thousands; one after the digits divides by 1000.
  for (size_t i = 0; i < n; ++i) {
    if (tokens[i].kind != Kind::Comma) continue;
    // In "#,##0,," the first comma has integer digits on both sides and groups. The last two have
    // none after them and add 1 each to `scale`, so 1234567 shows as 1.
    bool digit_before = false, integer_after = false, digit_next = false;
    for (size_t j = 0; j < i; ++j)
      digit_before |= tokens[j].role == Role::Integer || tokens[j].role == Role::Decimal;
    for (size_t j = i + 1; j < n; ++j) integer_after |= tokens[j].role == Role::Integer;
    // Skips the run of commas, so that both in "0,," are judged by what follows the run.
    size_t next = i + 1;
    while (next < n && tokens[next].kind == Kind::Comma) ++next;
    digit_next = next < n && tokens[next].kind == Kind::Digit;
    if (!digit_before) {
      // Ahead of the first digit a comma is plain text.
      MakeLiteral(tokens[i]);
    } else if (integer_after) {
      section.grouping = true;
    } else if (!digit_next && i < exponent) {
      ++section.scale;
    }
  }
}

// Whether every number matches one of two conditions ("[<=100]" and "[>100]" do): checked at
// both bounds, beside them, between and beyond them, where a gap would show.
bool CoverEveryNumber(const Condition& a, const Condition& b) {
  double low = std::min(a.bound, b.bound), high = std::max(a.bound, b.bound);
  // A single comparison changes its answer only at its bound, so these points settle the whole
  // line. "[<100]" with "[>100]" fails at 100 itself.
  const double probes[] = {
      low - 1,          std::nextafter(low, -HUGE_VAL),  low,  std::nextafter(low, HUGE_VAL),
      (low + high) / 2, std::nextafter(high, -HUGE_VAL), high, std::nextafter(high, HUGE_VAL),
      high + 1};
  for (double v : probes)
    if (!a.Matches(v) && !b.Matches(v)) return false;
  return true;
}

// Cuts the code at the semicolons between sections, tokenizes and classifies the parts, then
// checks the sections against each other. A code it can't reproduce is marked and not rejected, so
// the result has at least one section.
ParsedFormat Parse(std::string_view code) {
  ParsedFormat format;
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    // A semicolon in quotes, in brackets or after an escaping sign separates nothing. These
    // branches leave `i` on the last byte they take, because the loop adds one.
    if (c == '"') {
      size_t end = code.find('"', i + 1);
      i = end == std::string_view::npos ? code.size() : end;
    } else if (c == '\\' || c == '_' || c == '*') {
      if (i + 1 < code.size()) i += Utf8Length(static_cast<unsigned char>(code[i + 1]));
    } else if (c == '[') {
      size_t end = code.find(']', i + 1);
      i = end == std::string_view::npos ? code.size() : end;
    } else if (c == ';') {
      parts.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  // A code that ends in a semicolon gets an empty last section: "0;" shows nothing for negatives.
  parts.push_back(code.substr(std::min(start, code.size())));
  if (parts.size() > 4) format.Unsupported(FormatString(msg::kFormatTooManySections, {}));
  // An empty code means General. An empty part among several stays empty and hides its numbers, as
  // in "0;;".
  if (parts.size() == 1 && parts[0].empty()) parts[0] = "General";

  for (std::string_view part : parts) {
    Section section;
    Tokenize(part, section, format);
    // A date token wins over "@", and ClassifyDate then refuses the "@".
    bool date = false, text = false;
    for (const Token& token : section.tokens) {
      date |= IsDateKind(token.kind);
      text |= token.kind == Kind::Text;
    }
    if (date) {
      ClassifyDate(section, format);
    } else if (text) {
      section.type = SectionType::Text;
      for (Token& token : section.tokens) {
        if (token.kind == Kind::Digit || token.kind == Kind::General) {
          format.Unsupported(FormatString(msg::kFormatDigitsBesideText, {}));
          MakeLiteral(token);
        } else if (token.kind != Kind::Text && token.kind != Kind::Padding &&
                   token.kind != Kind::Fill) {
          // Signs such as '.', ',' or '%' are plain characters beside "@".
          MakeLiteral(token);
        }
      }
    } else {
      ClassifyNumber(section, format);
    }
    // Roles are final by now. The formatters rely on the n-th entry of a role belonging to the
    // n-th digit token with that role.
    for (const Token& token : section.tokens)
      if (token.kind == Kind::Digit)
        section.places[static_cast<size_t>(token.role)].push_back(token.text[0]);
    format.sections.push_back(std::move(section));
  }

  std::vector<Section>& sections = format.sections;
  if (sections.size() >= 4) {
    // A fourth section takes texts even without "@": its literals show, and General in it stands
    // for the text itself.
    format.textSection = 3;
    Section& text = sections[3];
    if (text.type != SectionType::Text) {
      if (text.hasDigits || text.type == SectionType::Date)
        format.Unsupported(FormatString(msg::kFormatDigitsInTextSection, {}));
      for (Token& token : text.tokens) {
        if (token.kind == Kind::General) {
          token.kind = Kind::Text;
        } else if (token.kind != Kind::Padding && token.kind != Kind::Fill) {
          MakeLiteral(token);
        }
      }
      text.type = SectionType::Text;
    }
  } else if (sections.back().type == SectionType::Text) {
    // With fewer sections only a last one with "@" takes texts. In "0;@" that is index 1, which
    // leaves section 0 as the sole one for numbers.
    format.textSection = static_cast<int>(sections.size()) - 1;
  }
  // An "@" section that a number could reach makes the code unsupported.
  for (size_t i = 0; i < sections.size(); ++i)
    if (sections[i].type == SectionType::Text && static_cast<int>(i) != format.textSection)
      format.Unsupported(FormatString(msg::kFormatTextInNumberSection, {}));
  if (format.conditional) {
    // ChooseSection reads the conditions of the first two number sections and no others.
    for (size_t i = 2; i < sections.size(); ++i)
      if (sections[i].condition.op != Op::None)
        format.Unsupported(FormatString(msg::kFormatLateCondition, {}));
    if (sections[0].condition.op == Op::None)
      format.Unsupported(FormatString(msg::kFormatSecondConditionOnly, {}));
    // A number must have somewhere to go. "[<=100]0;[>100]0.0" leaves no gap and passes; "[<10]0"
    // alone has no section for 10 and is refused. A second section without a condition takes the
    // rest.
    size_t numbers = format.textSection >= 0 ? sections.size() - 1 : sections.size();
    if (numbers == 1 || (numbers == 2 && sections[1].condition.op != Op::None &&
                         !CoverEveryNumber(sections[0].condition, sections[1].condition)))
      format.Unsupported(FormatString(msg::kFormatNoOtherSection, {}));
  }
  return format;
}

// Marked transparent so that a string_view can be looked up without building a string for it.
struct CodeHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using FormatMap =
    std::unordered_map<std::string, std::shared_ptr<const ParsedFormat>, CodeHash, std::equal_to<>>;

// One parse per distinct code, shared by every thread.
std::shared_ptr<const ParsedFormat> SharedParsed(std::string_view code) {
  static std::shared_mutex mutex;
  static FormatMap cache;
  // Bounded so that a long-lived process reading many workbooks does not grow without end.
  constexpr size_t kMaxCached = 4096;
  {
    // A hit needs the shared lock alone, so readers don't block each other, and the copied pointer
    // keeps the format alive after the lock is gone.
    std::shared_lock lock(mutex);
    auto found = cache.find(code);
    if (found != cache.end()) return found->second;
  }
  // Parsed without the lock, so one thread's new code doesn't hold up the others. Two threads may
  // parse the same code at once; `emplace` keeps the first and both return it.
  auto parsed = std::make_shared<const ParsedFormat>(Parse(code));
  std::unique_lock lock(mutex);
  // A full cache is left as it is, and the new format goes back to the caller without being stored
  // here.
  if (cache.size() >= kMaxCached) return parsed;
  return cache.emplace(std::string(code), parsed).first->second;
}

// Each thread keeps the codes it uses, so that threads formatting at once never contend for
// the shared cache's lock. The caller holds the result: a thread's map may be cleared by
// its next call. Windows' static runtime crashes ending a thread whose thread_local map
// has entries, so there every call asks the shared cache.
std::shared_ptr<const ParsedFormat> Parsed(std::string_view code) {
#ifdef _WIN32
  return SharedParsed(code);
#else
  thread_local FormatMap local;
  auto found = local.find(code);
  if (found != local.end()) return found->second;
  std::shared_ptr<const ParsedFormat> parsed = SharedParsed(code);
  // Drops the thread's entries at once; formats already handed out stay valid, as their holders
  // share ownership.
  if (local.size() >= 256) local.clear();
  return local.emplace(std::string(code), std::move(parsed)).first->second;
#endif
}

// ---------------------------------------------------------------------------------------------
// Decimal digits as the spreadsheet shows them: 15 significant digits, then rounded half away
// from zero, so 2.675 (2.67499999999999982 in binary) shows as 2.68.

struct Decimal {
  std::string digits;  // significant digits, no leading or trailing zeros; empty for zero
  // 1234.5 is "12345" with point 4, and 0.05 is "5" with point -1.
  int point = 0;       // the value is 0.digits × 10^point
};

// Fourteen decimals in scientific form are 15 significant digits: 1234.5 prints as
// "1.23450000000000e+03", which gives "12345" and point 3 + 1 = 4. Expects a magnitude; zero, a
// negative number or NaN gives the empty decimal.
Decimal ToDecimal(double magnitude) {
  Decimal d;
  if (!(magnitude > 0)) return d;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
  d.digits.push_back(buffer[0]);
  // Steps over the first digit and the decimal separator.
  const char* p = buffer + 2;
  while (*p >= '0' && *p <= '9') d.digits.push_back(*p++);
  // `p` stands on the 'e'. The printed exponent counts from behind the first digit and `point`
  // from before it, hence one more.
  d.point = std::atoi(p + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Judges the half on decimal digits. 0.125 is "125" with point 0, so two decimals keep 2 digits;
// the next one is 5, and "12" becomes "13".
void RoundTo(Decimal& d, int decimals) {
  int keep = d.point + decimals;
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The first digit lies too far down to round up: 0.04 to no decimals has `keep` -1 and becomes
  // zero. For 0.6 `keep` is 0, the 6 itself decides, and the result is 1.
  if (keep < 0) {
    d = {};
    return;
  }
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  // A 9 that carries would become a trailing zero, which this form does not store, so it is
  // dropped and the digit before it is raised.
  if (up) {
    while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
    if (d.digits.empty()) {
      d.digits = "1";
      d.point += 1;  // 9.96 to one decimal is 10.0
    } else {
      ++d.digits.back();
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // Zero has one form: no digits and point 0.
  if (d.digits.empty()) d.point = 0;
}

// Adds zeros where the stored digits end before the point: "12" with point 4 gives "1200". Below 1
// the result is empty, which lets '#' show nothing there.
std::string IntegerDigits(const Decimal& d) {
  if (d.point <= 0 || d.digits.empty()) return {};
  std::string out = d.digits.substr(0, std::min<size_t>(d.point, d.digits.size()));
  out.resize(d.point, '0');
  return out;
}

// Reads digits from the point on, with 0 outside the stored ones: 0.05 is "5" with point -1, so
// two decimals give "05". Nothing is rounded here, so RoundTo has to come first.
std::string DecimalDigits(const Decimal& d, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    int at = d.point + i;
    out.push_back(at >= 0 && at < static_cast<int>(d.digits.size()) ? d.digits[at] : '0');
  }
  return out;
}

// The double nearest to the kept digits, without the binary noise past the 15th, which
// FormatFraction would otherwise work on.
double ToDouble(const Decimal& d) {
  if (d.digits.empty()) return 0;
  std::string text = "0." + d.digits + "e" + std::to_string(d.point);
  return std::strtod(text.c_str(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Output

class Output {
 public:
  explicit Output(std::vector<TextPiece>& pieces) : pieces_(pieces) {}
  void Text(std::string_view text) { Add(text, false); }
  void Pad(std::string_view text) { Add(text, true); }
  void Fill(std::string_view text) {
    if (!text.empty()) pieces_.push_back({std::string(text), false, true});
  }

 private:
  // Extends the last piece when both are drawn text or both are padding. A fill stays a piece of
  // its own, because its text is meant to be repeated.
  void Add(std::string_view text, bool padding) {
    if (text.empty()) return;
    if (!pieces_.empty() && !pieces_.back().fill && pieces_.back().padding == padding)
      pieces_.back().utf8 += text;
    else
      pieces_.push_back({std::string(text), padding, false});
  }
  std::vector<TextPiece>& pieces_;
};

// What one digit placeholder shows.
struct Shown {
  // Can hold several characters, as the first placeholder takes surplus digits and a grouping
  // comma goes with its digit. Both strings are empty for a '#' without a digit.
  std::string text;
  std::string padding;  // '?' without a digit: room for one, not drawn
};

// Digits right-aligned over placeholders (integers, numerators, exponents): digits beyond the
// placeholders go to the first one; '0' shows a zero where no digit is left, '?' its room.
std::vector<Shown> RightAligned(const std::string& digits, const std::vector<char>& placeholders,
                                bool grouping) {
  std::vector<Shown> shown(placeholders.size());
  int count = static_cast<int>(placeholders.size());
  int length = static_cast<int>(digits.size());
  for (int i = 0; i < count; ++i) {
    int position = count - 1 - i;  // from the right, 0 for the ones
    // The first placeholder starts at the leftmost digit. For 1234567 over "#,##0" it takes
    // positions 6 to 3 and gives "1,234,", and the other three give "5", "6" and "7".
    int top = i == 0 ? std::max(length - 1, position) : position;
    for (int p = top; p >= position; --p) {
      // The comma follows positions 3, 6, 9 and so on. It belongs to that digit and is shown,
      // padded or left out with it, so 5 over "#,##0" has no stray comma.
      bool separator = grouping && p > 0 && p % 3 == 0;
      if (p < length) {
        shown[i].text += digits[length - 1 - p];
        if (separator) shown[i].text += ',';
      } else if (placeholders[i] == '0') {
        shown[i].text += '0';
        if (separator) shown[i].text += ',';
      } else if (placeholders[i] == '?') {
        shown[i].padding += '0';
        if (separator) shown[i].padding += ',';
      }
    }
  }
  return shown;
}

// Digits left-aligned over placeholders (decimals, denominators): '#' shows nothing for a
// trailing zero, '?' its room.
std::vector<Shown> LeftAligned(const std::string& digits, const std::vector<char>& placeholders,
                               bool keep_trailing_zeros) {
  std::vector<Shown> shown(placeholders.size());
  // Decimals drop trailing zeros, so 1.50 over "0.0#" shows 1.5. A denominator of 10 must keep its
  // zero, which is what `keep_trailing_zeros` is for.
  int last = static_cast<int>(digits.size()) - 1;
  if (!keep_trailing_zeros)
    while (last >= 0 && digits[last] == '0') --last;
  for (size_t i = 0; i < placeholders.size(); ++i) {
    // A zero ahead of the last non-zero digit shows under each kind of placeholder: 1.05 over
    // "0.##" keeps its 0.
    if (static_cast<int>(i) <= last || (placeholders[i] == '0' && i < digits.size()))
      shown[i].text = digits[i];
    else if (placeholders[i] == '0')
      shown[i].text = "0";
    else if (placeholders[i] == '?')
      shown[i].padding = "0";
  }
  return shown;
}

const std::vector<char>& Placeholders(const Section& section, Role role) {
  return section.places[static_cast<size_t>(role)];
}

void Emit(Output& out, const Shown& shown) {
  out.Text(shown.text);
  out.Pad(shown.padding);
}

// Literals, padding and fill: what every kind of section shows the same way.
bool EmitCommon(Output& out, const Token& token) {
  // True means the token has been dealt with and the caller's loop goes on to the next one; false
  // leaves it to the caller.
  switch (token.kind) {
    case Kind::Literal:
      out.Text(token.text);
      return true;
    case Kind::Padding:
      out.Pad(token.text);
      return true;
    case Kind::Fill:
      out.Fill(token.text);
      return true;
    default:
      return false;
  }
}

// Shifts the decimal point for % and scaling commas without touching binary digits.
Decimal Scaled(const Section& section, double magnitude) {
  Decimal d = ToDecimal(magnitude);
  // 0.125 with one % moves from point 0 to 2 and reads 12.5; 1234567 with two scaling commas moves
  // from 7 to 1 and reads 1.234567. Zero has no digits to shift and keeps point 0.
  if (!d.digits.empty()) d.point += 2 * section.percent - 3 * section.scale;
  return d;
}

std::string GeneralText(double magnitude);

// Lays the rounded digits over the placeholders first and then walks the tokens, so literals may
// stand between digits: 1234567 in "000-0000" gives "123-4567".
void FormatPlainNumber(const Section& section, double magnitude, Output& out) {
  Decimal d = Scaled(section, magnitude);
  // Has to come before the digits are split, since rounding can carry into the integer part: 9.96
  // with one decimal is 10.0.
  RoundTo(d, section.decimals);
  std::vector<Shown> integer =
      RightAligned(IntegerDigits(d), Placeholders(section, Role::Integer), section.grouping);
  std::vector<Shown> decimals =
      LeftAligned(DecimalDigits(d, section.decimals), Placeholders(section, Role::Decimal), false);
  // These advance with the digit tokens of their role, and the lists hold one entry for each such
  // token.
  size_t integer_at = 0, decimal_at = 0;
  bool point_done = false;
  for (const Token& token : section.tokens) {
    if (EmitCommon(out, token)) continue;
    if (token.kind == Kind::Digit && token.role == Role::Integer) {
      Emit(out, integer[integer_at++]);
    } else if (token.kind == Kind::Digit && token.role == Role::Decimal) {
      Emit(out, decimals[decimal_at++]);
    } else if (token.kind == Kind::Point && !point_done) {
      // Shown even when no decimal follows: 5 in "0.##" gives "5.".
      out.Text(".");
      point_done = true;
    } else if (token.kind == Kind::Percent) {
      out.Text("%");
    } else if (token.kind == Kind::General) {
      out.Text(GeneralText(magnitude));
    }
  }
}

// Moves the point until the mantissa suits the integer placeholders, rounds it, and corrects the
// exponent if rounding made it too long.
void FormatScientific(const Section& section, double magnitude, Output& out) {
  std::vector<char> integer_places = Placeholders(section, Role::Integer);
  int integer_count = static_cast<int>(integer_places.size());
  int step = section.exponentStep;
  Decimal m = Scaled(section, magnitude);
  int exponent = 0;
  // Zero keeps exponent 0, so "0.00E+00" shows it as 0.00E+00.
  if (!m.digits.empty()) {
    int leading = m.point - 1;  // exponent of the first digit
    if (step > 1) {
      // Rounds down to a multiple of `step`, for negatives too. With step 3, 12345 has leading 4
      // and exponent 3, giving 12.3E+3; 0.012 has leading -2 and exponent -3, giving 12.0E-3.
      // Plain division would turn the -2 into 0.
      exponent = leading >= 0 ? leading / step * step : -((-leading + step - 1) / step) * step;
    } else {
      // Without an integer placeholder, as in ".00E+00", the first digit goes to the right of the
      // point.
      exponent = integer_count > 0 ? leading : leading + 1;
    }
    m.point -= exponent;
    RoundTo(m, section.decimals);
    // The most integer digits the mantissa may have. With step 3, 999.96 to one decimal becomes
    // 1000 with point 4, past the room of 3, so the exponent goes from 0 to 3 and 1.0E+3 is shown.
    int room = step > 1 ? step : integer_count > 0 ? 1 : 0;
    if (m.point > room) {  // 9.996 shown as 10.00E+00 is 1.00E+01
      int shift = step > 1 ? step : 1;
      exponent += shift;
      m.point -= shift;
    }
  }
  std::vector<Shown> integer = RightAligned(IntegerDigits(m), integer_places, false);
  std::vector<Shown> decimals =
      LeftAligned(DecimalDigits(m, section.decimals), Placeholders(section, Role::Decimal), false);
  // Surplus digits go to the first place, so an exponent of 100 still shows whole under "E+00".
  std::vector<Shown> exponent_digits = RightAligned(
      std::to_string(std::abs(exponent)), Placeholders(section, Role::ExponentDigit), false);
  size_t integer_at = 0, decimal_at = 0, exponent_at = 0;
  bool point_done = false;
  for (const Token& token : section.tokens) {
    if (EmitCommon(out, token)) continue;
    if (token.kind == Kind::Digit) {
      if (token.role == Role::Integer) Emit(out, integer[integer_at++]);
      if (token.role == Role::Decimal) Emit(out, decimals[decimal_at++]);
      if (token.role == Role::ExponentDigit) Emit(out, exponent_digits[exponent_at++]);
    } else if (token.kind == Kind::Point && !point_done) {
      out.Text(".");
      point_done = true;
    } else if (token.kind == Kind::Percent) {
      out.Text("%");
    } else if (token.kind == Kind::Exponent) {
      // A negative exponent shows its minus under "E-" and "E+" alike; a plus comes from "E+"
      // alone.
      out.Text(std::string(1, token.text[0]) + (exponent < 0           ? "-"
                                                : section.exponentPlus ? "+"
                                                                       : ""));
    }
  }
}

// The closest fraction with a denominator up to `limit` (continued fractions).
void ClosestFraction(double x, long long limit, long long& numerator, long long& denominator) {
  // p1/q1 is the newest convergent and p0/q0 the one before it. Starting from 1/0 and 0/1 makes
  // the first step give floor(x)/1.
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double rest = x;
  for (int i = 0; i < 64; ++i) {
    double whole = std::floor(rest);
    // Keeps the conversion to an integer in range.
    if (whole > 1e15) break;
    long long a = static_cast<long long>(whole);
    long long q2 = q0 + a * q1;
    // 0.14159 with limit 9 gives 0/1 and then 1/7; the next denominator would be 106, so the
    // search stops at 1/7.
    if (q2 > limit) break;
    long long p2 = p0 + a * p1;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    double remainder = rest - whole;
    // What is left is rounding noise, and its reciprocal would be a meaningless huge term.
    if (remainder < 1e-12) break;
    rest = 1 / remainder;
  }
  if (q1 == 0) {  // x beyond every bound: only a whole number is possible
    numerator = static_cast<long long>(std::floor(x + 0.5));
    denominator = 1;
    return;
  }
  // Between the last convergent and the refused one lie fractions with smaller denominators, and
  // the largest `k` within the limit gives the nearest of them. 0.92 with limit 9 stops at 1/1;
  // `k` is 8, and 8/9 is closer than 1/1.
  long long k = (limit - q0) / q1;
  long long ps = p0 + k * p1, qs = q0 + k * q1;
  double error_convergent = std::fabs(x - static_cast<double>(p1) / q1);
  double error_semi = std::fabs(x - static_cast<double>(ps) / qs);
  if (k > 0 && error_semi < error_convergent) {
    numerator = ps, denominator = qs;
  } else {
    numerator = p1, denominator = q1;
  }
}

void FormatFraction(const Section& section, double magnitude, Output& out) {
  double x = ToDouble(ToDecimal(magnitude));
  if (section.percent) x *= std::pow(100.0, section.percent);
  double whole = 0;
  double part = x;
  if (section.wholePart) {
    whole = std::floor(x);
    part = x - whole;
  }
  long long numerator = 0, denominator = 1;
  if (section.fixedDenominator) {
    denominator = section.fixedDenominator;
    // Rounded to the nearest part and not reduced: 0.5 over a fixed 8 is 4/8.
    numerator = static_cast<long long>(std::floor(part * denominator + 0.5));
  } else {
    long long limit = 1;
    // One placeholder allows denominators up to 9 and two up to 99. More than six places still
    // stop at 999999.
    for (int i = 0; i < std::min(section.denominatorDigits, 6); ++i) limit *= 10;
    ClosestFraction(part, limit - 1, numerator, denominator);
  }
  // The fraction rounded up to a whole: for 2.97 in "# ?/?" the rest becomes 1/1, so 3 is shown.
  if (section.wholePart && numerator == denominator) {
    whole += 1;
    numerator = 0;
  }
  bool hide_fraction = section.wholePart && numerator == 0;
  std::string whole_digits;
  if (whole >= 1) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    whole_digits = buffer;
  } else if (numerator == 0) {
    // A zero value needs a digit to show. A whole part of 0 beside a fraction stays empty, so 0.5
    // in "# ?/?" has no 0 in front.
    whole_digits = "0";
  }
  std::vector<Shown> whole_shown =
      RightAligned(whole_digits, Placeholders(section, Role::WholePart), false);
  std::vector<Shown> numerator_shown =
      RightAligned(std::to_string(numerator), Placeholders(section, Role::Numerator), false);
  // The numerator is aligned right and the denominator left, so both sit against the bar.
  std::vector<Shown> denominator_shown =
      LeftAligned(std::to_string(denominator), Placeholders(section, Role::Denominator), true);
  size_t whole_at = 0, numerator_at = 0, denominator_at = 0;
  for (const Token& token : section.tokens) {
    bool in_fraction = token.role == Role::Numerator || token.role == Role::Denominator ||
                       token.kind == Kind::Slash || token.kind == Kind::FixedDenominator;
    if (hide_fraction && in_fraction) {
      // A whole number keeps the fraction's room so that columns of fractions line up.
      if (token.kind == Kind::Digit) {
        out.Pad("0");
      } else {
        out.Pad(token.text);
      }
      continue;
    }
    if (EmitCommon(out, token)) continue;
    if (token.kind == Kind::Digit) {
      if (token.role == Role::WholePart) Emit(out, whole_shown[whole_at++]);
      if (token.role == Role::Numerator) Emit(out, numerator_shown[numerator_at++]);
      if (token.role == Role::Denominator) {
        const Shown& shown = denominator_shown[denominator_at++];
        out.Text(shown.text);
        // Keeps a digit's room even under '#', so that what follows the fraction lines up.
        if (shown.text.empty()) out.Pad("0");
      }
    } else if (token.kind == Kind::Slash || token.kind == Kind::FixedDenominator) {
      out.Text(token.text);
    } else if (token.kind == Kind::Percent) {
      out.Text("%");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Dates

struct Civil {
  // Need not be a real date: serial 0 has day 0, and serial 60 is 29 February 1900.
  int year = 0, month = 0, day = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(int y, int m, int d) {
  // Counts the year from March, which puts the leap day at its end, so that one formula gives the
  // start of each month.
  y -= m <= 2;
  // Rounds down for years before 0 too. The calendar repeats after 400 years, which are 146097
  // days.
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  // The day in the March-based year, with 1 March as 0. January is month 10 there, so 1 January is
  // (153 × 10 + 2) / 5 = 306.
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The last term moves the origin from 1 March of year 0 to 1 January 1970, which gives 0.
  return era * 146097 + doe - 719468;
}

Civil CivilFromDays(long long z) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  // Takes the leap days out so that dividing by 365 gives the year. The last term matters on the
  // final day of the 400 years: 146096 gives 145999 / 365 = 399, where 146000 would give 400.
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so their calendar year is one higher.
  int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return {y, m, d};
}

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
// Sunday comes first as in kDayNames, since the same weekday number indexes both.
constexpr std::array<std::string_view, 7> kJapaneseDays = {"日", "月", "火", "水",
                                                           "木", "金", "土"};

struct EraInfo {
  int start;  // yyyymmdd of its first day
  std::string_view letter, initial, name;
};
// Newest first: FormatDate takes the first era that does not start after the date, so a new era
// belongs at the front.
constexpr std::array<EraInfo, 5> kEras = {{{20190501, "R", "令", "令和"},
                                           {19890108, "H", "平", "平成"},
                                           {19261225, "S", "昭", "昭和"},
                                           {19120730, "T", "大", "大正"},
                                           {18680101, "M", "明", "明治"}}};

struct DateParts {
  Civil date;
  int weekday = 0;  // 0 Sunday
  long long hour = 0, minute = 0, second = 0;
  long long units = 0;  // the whole value in sub-second units, for elapsed times
  long long perSecond = 1;
  long long fraction = 0;  // sub-second units
};

constexpr double kFirstNonDate = 2958466;  // 10000-01-01

// Splits a serial, which counts days with the time as a fraction, into calendar and clock parts.
// False means there is no date to show: the value is negative or past the year 9999.
bool ToDateParts(double serial, bool date1904, int sub_second_digits, DateParts& parts) {
  if (serial < 0) return false;
  long long per_second = 1;
  for (int i = 0; i < sub_second_digits; ++i) per_second *= 10;
  // Rounded to the finest unit shown (a second, or its tenths to thousandths), so 23:59:59.6
  // shows as the next day's 0:00:00.
  double units = std::floor(serial * 86400.0 * per_second + 0.5);
  // Whole units from here on, so carries into minutes, hours and days come out of integer
  // division. Noon, 0.5, is 43200 seconds.
  long long total = static_cast<long long>(units);
  long long per_day = 86400 * per_second;
  long long days = total / per_day;
  long long rest = total % per_day;
  // Tested after rounding, so a time that rounds up into the year 10000 is refused as well. Day 0
  // of the 1904 system is day 1462 of the 1900 one, which the limit is counted in.
  if (days + (date1904 ? 1462 : 0) >= kFirstNonDate) return false;
  parts.units = total;
  parts.perSecond = per_second;
  parts.fraction = rest % per_second;
  long long seconds = rest / per_second;
  parts.hour = seconds / 3600;
  parts.minute = seconds / 60 % 60;
  parts.second = seconds % 60;
  if (date1904) {
    parts.date = CivilFromDays(DaysFromCivil(1904, 1, 1) + days);
    // Day 0 is 1 January 1904, a Friday, hence the 5.
    parts.weekday = static_cast<int>((days + 5) % 7);
  } else {
    // Serial 60 is 29 February 1900, a day that never was but the spreadsheet counts.
    if (days == 0) {
      // A time without a date has day part 0 and shows as 0 January 1900.
      parts.date = {1900, 1, 0};
    } else if (days == 60) {
      parts.date = {1900, 2, 29};
    } else {
      // Serial 1 is 1 January 1900. After 60 one day is taken off for the one that never was, so
      // 61 is 1 March.
      parts.date = CivilFromDays(DaysFromCivil(1899, 12, 31) + (days < 60 ? days : days - 1));
    }
    // Serial 61, 1 March 1900, gives 67 % 7 = 4, a Thursday. Before serial 60 this follows the
    // spreadsheet's count, in which serial 1 is a Sunday.
    parts.weekday = static_cast<int>((days + 6) % 7);
  }
  return true;
}

// Pads with zeros but does not cut: 5 to width 2 is "05", and 123 stays "123".
std::string Number(long long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
  return buffer;
}

void FormatDate(const Section& section, const DateParts& parts, Output& out) {
  const Civil& date = parts.date;
  // The form in which the era starts are kept. 30 April 2019 is 20190430, below 20190501, so it
  // still belongs to the era before.
  int key = date.year * 10000 + date.month * 100 + date.day;
  const EraInfo* era = &kEras.back();
  for (const EraInfo& candidate : kEras) {
    if (key >= candidate.start) {
      era = &candidate;
      break;
    }
  }
  // An era's first calendar year counts as 1, whatever month it began in: 2019 is year 31 from
  // 1989 and year 1 from 2019.
  int era_year = date.year - era->start / 10000 + 1;
  for (const Token& token : section.tokens) {
    if (EmitCommon(out, token)) continue;
    int count = token.count;
    switch (token.kind) {
      case Kind::Year:
        // One or two letters give two digits, three or more give four.
        out.Text(count <= 2 ? Number(date.year % 100, 2) : Number(date.year, 4));
        break;
      case Kind::Month:
        if (count <= 2) {
          out.Text(Number(date.month, count));
        } else {
          // The month is 1 to 12 here, for serials 0 and 60 too, so the index stays in the table.
          std::string_view name = kMonthNames[date.month - 1];
          out.Text(count == 3 ? name.substr(0, 3) : count == 5 ? name.substr(0, 1) : name);
        }
        break;
      case Kind::Minute:
        out.Text(Number(parts.minute, count));
        break;
      case Kind::Day:
        if (count <= 2) {
          out.Text(Number(date.day, count));
        } else {
          std::string_view name = kDayNames[parts.weekday];
          out.Text(count == 3 ? name.substr(0, 3) : name);
        }
        break;
      case Kind::Hour: {
        long long hour = parts.hour;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (section.twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
        out.Text(Number(hour, std::min(count, 2)));
        break;
      }
      case Kind::Second:
        out.Text(Number(parts.second, std::min(count, 2)));
        break;
      case Kind::SubSecond: {
        // Written at the section's finest precision and then cut to this token's length, so a
        // quarter second in "ss.0 ss.00" shows .2 and .25 without a second rounding.
        std::string digits = Number(parts.fraction, section.subSecondDigits);
        out.Text("." + digits.substr(0, count));
        break;
      }
      case Kind::AmPm: {
        bool pm = parts.hour >= 12;
        if (section.japanese) {
          out.Text(pm ? "午後" : "午前");
        } else {
          size_t slash = token.text.find('/');
          // Splits the written marker at its slash, so "A/P" gives A or P and "am/pm" stays in
          // small letters.
          out.Text(pm ? token.text.substr(slash + 1) : token.text.substr(0, slash));
        }
        break;
      }
      case Kind::Elapsed: {
        long long divisor = parts.perSecond * (token.unit == 'h'   ? 3600
                                               : token.unit == 'm' ? 60
                                                                   : 1);
        // Counts from the whole value and not from the clock time: 1.5 under "[h]" is 36. What is
        // left over is cut off, for the smaller units to show.
        out.Text(Number(parts.units / divisor, count));
        break;
      }
      case Kind::Era:
        out.Text(count == 1 ? era->letter : count == 2 ? era->initial : era->name);
        break;
      case Kind::EraYear:
        out.Text(Number(era_year, std::min(count, 2)));
        break;
      case Kind::Weekday:
        out.Text(kJapaneseDays[parts.weekday]);
        if (count >= 4) out.Text("曜日");
        break;
      default:
        break;
    }
  }
}

// Each "@" shows the whole text, so "@@" shows it twice.
void FormatText(const Section& section, const std::string& text, Output& out) {
  for (const Token& token : section.tokens) {
    if (EmitCommon(out, token)) continue;
    if (token.kind == Kind::Text) out.Text(text);
  }
}

// 11 characters without the minus, which FormatValue has shown by then.
std::string GeneralText(double magnitude) {
  return FormatGeneralNumber(magnitude, 11);
}

// The section a number goes to, and whether it shows a minus of its own. Null when the
// number matches no section.
const Section* ChooseSection(const ParsedFormat& format, double v, bool& minus) {
  // The number sections in order without the one for texts, so that a position means positive,
  // negative or zero.
  std::array<const Section*, 4> numeric{};
  size_t count = 0;
  for (size_t i = 0; i < format.sections.size() && count < numeric.size(); ++i)
    if (static_cast<int>(i) != format.textSection) numeric[count++] = &format.sections[i];
  minus = false;
  if (count == 0) return nullptr;
  if (!format.conditional) {
    if (count == 1 || v > 0) {
      // A negative gets here only when this is the sole number section, which then needs a minus.
      // With a second section negatives go there, and its code writes the sign it wants, as in
      // "0;(0)".
      minus = v < 0;
      return numeric[0];
    }
    if (v < 0) return numeric[1];
    // Zero takes the third section if there is one, else the first.
    return count >= 3 ? numeric[2] : numeric[0];
  }
  const Condition& first = numeric[0]->condition;
  if (first.op == Op::None || first.Matches(v)) {
    // -5 shows as 5 under "[<0]0" and as -5 under "[<100]0".
    minus = v < 0 && !first.TakesNegatives();
    return numeric[0];
  }
  if (count == 1) return nullptr;
  const Condition& second = numeric[1]->condition;
  if (second.op != Op::None) {
    if (second.Matches(v)) return numeric[1];
    // Null when both conditions fail and no third section takes the rest; FormatValue then shows
    // the number as General.
    return count >= 3 ? numeric[2] : nullptr;
  }
  // A second section without a condition takes the negatives when a third takes the rest.
  if (count >= 3 && v >= 0) return numeric[2];
  return numeric[1];
}

// One fill piece, so the "#" repeats over the room there is. The colour FormatValue had already
// taken from the section is dropped again.
void FillWithHashes(FormattedValue& out) {
  out.pieces = {{"#", false, true}};
  out.colour.reset();
}

}  // namespace

// Builds a fixed and a scientific form within `maxCharacters` and returns the one that keeps more
// digits, the fixed one on a tie. A minus is not counted in the width. The result is empty when
// neither form fits.
std::string FormatGeneralNumber(double value, int maxCharacters) {
  if (!std::isfinite(value)) return "#NUM!";
  if (value == 0) return "0";
  std::string sign = value < 0 ? "-" : "";
  Decimal d = ToDecimal(std::fabs(value));
  int width = maxCharacters;
  int significant = static_cast<int>(d.digits.size());
  int leading = d.point - 1;  // exponent of the first digit

  std::string fixed;
  int fixed_kept = -1;
  // From here up the integer digits alone would not fit, which leaves the scientific form.
  if (leading < width) {
    int integer_length = std::max(leading + 1, 1);
    // One character goes to the point: 1234567.891234 at width 11 has 7 integer digits, so 11 - 7
    // - 1 = 3 decimals and 1234567.891.
    int decimals = std::max(0, width - integer_length - 1);
    Decimal f = d;
    RoundTo(f, decimals);
    // Leaves out a value that rounded to zero, and one that rounding made too long, as
    // 99999999999.6 becomes twelve digits at width 11.
    if (!f.digits.empty() && f.point <= width) {
      std::string integer = IntegerDigits(f);
      if (integer.empty()) integer = "0";
      int shown_decimals = static_cast<int>(f.digits.size()) - f.point;
      fixed = integer;
      if (shown_decimals > 0) fixed += "." + DecimalDigits(f, shown_decimals);
      if (static_cast<int>(fixed.size()) > width) fixed.clear();
      // Counts digits from the first non-zero one, since zeros after the point use up width but
      // keep nothing of the value.
      fixed_kept = std::min(significant, leading + 1 + decimals);
    }
  }

  std::string scientific;
  int scientific_kept = 0;
  {
    Decimal m = d;
    int exponent = leading;
    int exponent_digits = std::abs(exponent) >= 100 ? 3 : 2;
    // The 4 stands for the first digit, the point, the E and the sign. At width 11 with a
    // two-digit exponent 5 decimals are left, so 123456789012 shows as 1.23457E+11.
    int decimals = width - 4 - exponent_digits;
    // Without decimals the point goes too, so one character less is enough: "1E+11" has 5.
    if (decimals < 0 && width >= 3 + exponent_digits) decimals = 0;
    if (decimals >= 0) {
      m.point = 1;
      RoundTo(m, decimals);
      // The first digit was a 9 that carried, so the mantissa is 1 again and the exponent one
      // higher.
      if (m.point > 1) {
        ++exponent;
        m.point = 1;
      }
      int shown_decimals = static_cast<int>(m.digits.size()) - 1;
      scientific = std::string(1, m.digits[0]);
      if (shown_decimals > 0) scientific += "." + m.digits.substr(1);
      scientific += exponent < 0 ? "E-" : "E+";
      scientific += Number(std::abs(exponent), 2);
      // That carry can lengthen the exponent from 99 to 100, so the length is tested again.
      if (static_cast<int>(scientific.size()) > width) scientific.clear();
      scientific_kept = std::min(significant, 1 + decimals);
    }
  }
  // At width 11, 0.0000123456 keeps 5 digits as 0.000012346 and 6 as 1.23456E-05, so the
  // scientific form wins. 0.00001234 fits whole both ways and stays fixed.
  if (!fixed.empty() && fixed_kept >= scientific_kept) return sign + fixed;
  if (!scientific.empty()) return sign + scientific;
  return fixed.empty() ? std::string() : sign + fixed;
}

// Empty, boolean and error values do not use the code, and a text uses its text section if there
// is one. A number picks a section, whose type and flags pick the formatter. Signs are settled
// here, so the formatters work on magnitudes.
FormattedValue FormatValue(std::string_view code, const xlsx::CellValue& value, bool date1904) {
  FormattedValue result;
  Output out(result.pieces);
  switch (value.type) {
    case xlsx::CellValue::Type::Empty:
      return result;
    case xlsx::CellValue::Type::Boolean:
      out.Text(value.number != 0 ? "TRUE" : "FALSE");
      return result;
    case xlsx::CellValue::Type::Error:
      out.Text(value.text);
      return result;
    case xlsx::CellValue::Type::Text: {
      const std::shared_ptr<const ParsedFormat> held = Parsed(code);
      const ParsedFormat* format = held.get();
      if (format->textSection < 0) {
        out.Text(value.text);
        return result;
      }
      const Section& section = format->sections[format->textSection];
      result.colour = section.colour;
      FormatText(section, value.text, out);
      return result;
    }
    case xlsx::CellValue::Type::Number:
      break;
  }
  result.numeric = true;
  double v = value.number;
  if (v == 0) v = 0;  // -0 shows as 0
  if (!std::isfinite(v)) {
    out.Text("#NUM!");
    return result;
  }
  // `format` and `section` point into this, so it has to live until the formatting is done.
  const std::shared_ptr<const ParsedFormat> held = Parsed(code);
  const ParsedFormat* format = held.get();
  bool minus = false;
  const Section* section = ChooseSection(*format, v, minus);
  if (!section) {
    // No section takes the number, so it shows as General with its own minus.
    out.Text(FormatGeneralNumber(v));
    return result;
  }
  result.colour = section->colour;
  double magnitude = std::fabs(v);
  if (section->type == SectionType::Date) {
    DateParts parts;
    // Negative values and those past the last date have nothing to show in a date section.
    if (v < 0 || !ToDateParts(magnitude, date1904, section->subSecondDigits, parts)) {
      FillWithHashes(result);
      return result;
    }
    FormatDate(*section, parts, out);
    return result;
  }
  // A section without digits ("-", "▲") is a text of its own and takes no minus.
  if (minus && (section->hasDigits || section->hasGeneral)) out.Text("-");
  // ClassifyNumber sets at most one of these two flags, so the order of the tests does not matter.
  if (section->exponent) {
    FormatScientific(*section, magnitude, out);
  } else if (section->fraction) {
    FormatFraction(*section, magnitude, out);
  } else {
    FormatPlainNumber(*section, magnitude, out);
  }
  return result;
}

std::optional<std::string> BuiltInFormatCode(int numFmtId) {
  // As a Japanese system shows and stores them: dates as yyyy/m/d, the yen for currency, the
  // era forms of 27–36 and 50–58.
  static const std::unordered_map<int, std::string_view> kCodes = {
      {0, "General"},
      {1, "0"},
      {2, "0.00"},
      {3, "#,##0"},
      {4, "#,##0.00"},
      {5, "\"¥\"#,##0;\"¥\"\\-#,##0"},
      {6, "\"¥\"#,##0;[Red]\"¥\"\\-#,##0"},
      {7, "\"¥\"#,##0.00;\"¥\"\\-#,##0.00"},
      {8, "\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00"},
      {9, "0%"},
      {10, "0.00%"},
      {11, "0.00E+00"},
      {12, "# ?/?"},
      {13, "# ?\?/??"},
      {14, "yyyy/m/d"},
      {15, "d-mmm-yy"},
      {16, "d-mmm"},
      {17, "mmm-yy"},
      {18, "h:mm AM/PM"},
      {19, "h:mm:ss AM/PM"},
      {20, "h:mm"},
      {21, "h:mm:ss"},
      {22, "yyyy/m/d h:mm"},
      {27, "[$-411]ge.m.d"},
      {28, "[$-411]ggge\"年\"m\"月\"d\"日\""},
      {29, "[$-411]ggge\"年\"m\"月\"d\"日\""},
      {30, "m/d/yy"},
      {31, "yyyy\"年\"m\"月\"d\"日\""},
      {32, "h\"時\"mm\"分\""},
      {33, "h\"時\"mm\"分\"ss\"秒\""},
      {34, "yyyy\"年\"m\"月\""},
      {35, "m\"月\"d\"日\""},
      {36, "[$-411]ge.m.d"},
      {37, "#,##0 ;(#,##0)"},
      {38, "#,##0 ;[Red](#,##0)"},
      {39, "#,##0.00;(#,##0.00)"},
      {40, "#,##0.00;[Red](#,##0.00)"},
      {41, "_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "},
      {42, "_ \"¥\"* #,##0_ ;_ \"¥\"* \\-#,##0_ ;_ \"¥\"* \"-\"_ ;_ @_ "},
      {43, "_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
      {44, "_ \"¥\"* #,##0.00_ ;_ \"¥\"* \\-#,##0.00_ ;_ \"¥\"* \"-\"??_ ;_ @_ "},
      {45, "mm:ss"},
      {46, "[h]:mm:ss"},
      {47, "mm:ss.0"},
      {48, "##0.0E+0"},
      {49, "@"},
      {50, "[$-411]ge.m.d"},
      {51, "[$-411]ggge\"年\"m\"月\"d\"日\""},
      {52, "yyyy\"年\"m\"月\""},
      {53, "m\"月\"d\"日\""},
      {54, "[$-411]ggge\"年\"m\"月\"d\"日\""},
      {55, "yyyy\"年\"m\"月\""},
      {56, "m\"月\"d\"日\""},
      {57, "[$-411]ge.m.d"},
      {58, "[$-411]ggge\"年\"m\"月\"d\"日\""},
  };
  auto found = kCodes.find(numFmtId);
  if (found == kCodes.end()) return std::nullopt;
  return std::string(found->second);
}

// Parses the code, or finds it already parsed. `why` may be null and is left alone for a supported
// code; otherwise it gets the first reason the parser recorded.
bool IsSupportedFormat(std::string_view code, std::string* why) {
  const std::shared_ptr<const ParsedFormat> held = Parsed(code);
  const ParsedFormat* format = held.get();
  if (!format->supported && why) *why = format->why;
  return format->supported;
}

}  // namespace rimbalo::render
