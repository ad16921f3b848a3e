/*
 * Turns the command line of a batch run into a BatchOptions, or into a UsageError that holds a
 * message id and the text at fault. ParseBatchArguments walks the arguments once, handles the
 * plain switches itself and passes each option that has a value to TakeValue, which checks and
 * stores it. The first refusal ends the walk, and what was stored before it stays in the options,
 * so the caller should use them only when no error comes back. Checks that concern the whole line,
 * such as the single data file, wait until the walk is over.
 */
#include "batch/BatchOptions.h"

#include <array>
#include <charconv>

#include "base/Utf8Text.h"
#include "res/Ids.h"

namespace rimbalo {
namespace {

// The choice named `value`, `names` in the order of the choice's indexes.
template <class Choice>
std::optional<Choice> Named(std::string_view value, const std::array<std::string_view, 3>& names) {
  // The position in `names` becomes the choice's index, so reordering a caller's list changes what
  // each word selects. The match is exact, case included.
  for (size_t i = 0; i < names.size(); ++i) {
    if (value == names[i]) return ChoiceFromIndex<Choice>(static_cast<int>(i));
  }
  return std::nullopt;
}

// A whole decimal number made of digits only, or nothing.
std::optional<int> WholeNumber(std::string_view text) {
  // Nine digits at most keep the value at 999999999 or below, which fits an int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a minus sign for an int and stops quietly at a stray character, so both
  // "-5" and "12a" have to be refused here.
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' ||
      text.front() == '+')
    return std::nullopt;
  return value;
}

// Repairing replaces each ill-formed part with U+FFFD, so the result equals the input exactly when
// nothing needed repair. A U+FFFD already in the text passes.
bool IsValidUtf8(std::string_view text) {
  std::string checked;
  AppendValidUtf8(text, checked);
  return checked == text;
}

UsageError Refuse(int id, std::string subject) {
  return UsageError{id, std::move(subject)};
}

// Splits "a,b,c" on commas; empty parts are kept so they can be refused.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  // The parts are views into `text` and must not outlive it. There is at least one part: an empty
  // text gives one empty part, and "a,,b" gives "a", "" and "b".
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Takes the value of one option into `options`; the fault when the value is refused.
std::optional<UsageError> TakeValue(std::string_view name, std::string_view value,
                                    BatchOptions& options) {
  const std::string subject = std::string(name) + " " + std::string(value);
  if (name == "--codes") {
    for (std::string_view code : SplitCommas(value)) {
      if (code.empty()) return Refuse(msg::kBatchBadValue, subject);
      // Codes add up when the option is repeated, as rows do below, whereas the options with a
      // single value keep the last one given.
      options.codes.emplace_back(code);
    }
  } else if (name == "--rows") {
    const auto ranges = ParseRowRanges(value);
    if (!ranges) return Refuse(msg::kBatchBadRows, subject);
    options.rows.insert(options.rows.end(), ranges->begin(), ranges->end());
  } else if (name == "--name-pos") {
    options.namePos = Named<NamePosition>(value, {"left", "center", "right"});
    if (!options.namePos) return Refuse(msg::kBatchBadValue, subject);
  } else if (name == "--first-month") {
    const auto month = WholeNumber(value);
    if (!month || *month < 1 || *month > 12) return Refuse(msg::kBatchBadMonth, subject);
    options.firstMonth = month;
  } else if (name == "--as-of") {
    // The text goes into the workbook's XML, which takes well-formed UTF-8 only.
    if (!IsValidUtf8(value)) return Refuse(msg::kBatchBadValue, std::string(name));
    // A cell holds at most 32767 UTF-16 units; refused here rather than by the cell later.
    if (Utf16Length(value) > 32767) return Refuse(msg::kBatchAsOfTooLong, std::string(name));
    options.nowText = std::string(value);
  } else if (name == "--output") {
    // "png" is no OutputKind, so it leaves fileType empty and is accepted through pageImages
    // alone. Both fields are set each time, so a later --output fully replaces an earlier one.
    options.pageImages = value == "png";
    options.fileType = Named<OutputKind>(value, {"xlsx", "pdf", "both"});
    if (!options.fileType && !options.pageImages) return Refuse(msg::kBatchBadValue, subject);
  } else if (name == "--dpi") {
    const auto dpi = WholeNumber(value);
    if (!dpi || *dpi < 30 || *dpi > 1200) return Refuse(msg::kBatchBadValue, subject);
    options.dpi = *dpi;
  } else if (name == "--method") {
    options.houhou = Named<Arrangement>(value, {"per-company", "by-company", "by-kind"});
    if (!options.houhou) return Refuse(msg::kBatchBadValue, subject);
  } else if (name == "--tab-name") {
    options.tabName = Named<TabNaming>(value, {"code", "name", "both"});
    if (!options.tabName) return Refuse(msg::kBatchBadValue, subject);
  } else if (name == "--tab-colors") {
    const auto parts = SplitCommas(value);
    // Exactly two colours are needed; one alone or a trailing comma is refused.
    if (parts.size() != 2) return Refuse(msg::kBatchBadColours, subject);
    options.tabCol1 = ParseHexColour(parts[0]);
    options.tabCol2 = ParseHexColour(parts[1]);
    if (!options.tabCol1 || !options.tabCol2) return Refuse(msg::kBatchBadColours, subject);
  } else if (name == "--renderer") {
    if (value != "native" && value != "libreoffice") return Refuse(msg::kBatchBadValue, subject);
    options.libreOfficePages = value == "libreoffice";
  } else if (name == "--out" || name == "--template" || name == "--libreoffice") {
    if (value.empty()) return Refuse(msg::kBatchBadValue, std::string(name));
    const std::filesystem::path path{std::string(value)};
    if (name == "--out") options.outDir = path;
    if (name == "--template") options.templatePath = path;
    if (name == "--libreoffice") options.libreOffice = path;
  }
  return std::nullopt;
}

// Must match the branches of TakeValue: a name listed only here would have its value swallowed
// without effect, and a branch whose name is not listed would be refused as unknown before it is
// reached.
constexpr std::array<std::string_view, 14> kValueOptions = {
    "--codes",    "--rows",        "--name-pos", "--first-month", "--as-of",
    "--output",   "--method",      "--tab-name", "--tab-colors",  "--out",
    "--template", "--libreoffice", "--renderer", "--dpi",
};

bool TakesValue(std::string_view name) {
  for (std::string_view known : kValueOptions) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<RowRange>> ParseRowRanges(std::string_view text) {
  std::vector<RowRange> ranges;
  for (std::string_view part : SplitCommas(text)) {
    const size_t dash = part.find('-');
    const auto first = WholeNumber(part.substr(0, dash));
    // A part without a dash is a range of one row, so "3-5,8" gives 3 to 5 and 8 to 8. "-3" and
    // "4-" fail on their empty side, "1-2-3" because "2-3" is no number. Overlapping ranges are
    // kept as given.
    const auto last = dash == std::string_view::npos ? first : WholeNumber(part.substr(dash + 1));
    if (!first || !last || *first < 1 || *last < *first) return std::nullopt;
    ranges.push_back({*first, *last});
  }
  return ranges;
}

std::optional<Colour> ParseHexColour(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // With six digits the value fits 24 bits, and the casts below each keep one byte: "#1A2B3C"
  // gives 1A, 2B and 3C.
  if (text.size() != 6) return std::nullopt;
  uint32_t rgb = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return Colour::FromRgb(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                         static_cast<uint8_t>(rgb));
}

std::optional<UsageError> ParseBatchArguments(std::span<const std::string> args,
                                              BatchOptions& options) {
  std::vector<std::string> files;
  std::string firstRunOption;  // the first option that --list has no use for
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as files; after "--" everything does, which lets a
    // file name begin with a dash.
    if (optionsEnded || arg.empty() || arg.front() != '-' || arg == "-") {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return std::nullopt;  // help is shown whatever else the line holds
    }
    if (arg == "--version") {
      options.version = true;
      return std::nullopt;  // as help: whatever else the line holds
    }
    if (arg == "--list") {
      options.list = true;
      continue;
    }
    // Recorded without its value, for the message. --list has already continued above, so it never
    // counts against itself.
    if (firstRunOption.empty()) firstRunOption = arg.substr(0, arg.find('='));
    if (arg == "--save-settings") {
      options.saveSettings = true;
      continue;
    }
    if (arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    // Only the first equals sign splits, so a value may contain more of them, and "--out=" gives
    // an empty value, not a missing one.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (!TakesValue(name)) return Refuse(msg::kBatchUnknownOption, name);
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even with a leading dash, and the step
      // of `i` keeps it from being read again as an option or file.
      value = args[++i];
    } else {
      return Refuse(msg::kBatchMissingValue, name);
    }
    if (auto error = TakeValue(name, value, options)) return error;
  }
  // Tested after the loop so that --list clashes with a run option on either side of it.
  if (options.list && !firstRunOption.empty())
    return Refuse(msg::kBatchNotWithList, firstRunOption);
  // --list needs its data file too. With several files the second is named, as the first one too
  // many.
  if (files.size() != 1) return Refuse(msg::kBatchOneDataFile, files.empty() ? "" : files[1]);
  options.dataFile = std::filesystem::path(files.front());
  return std::nullopt;
}

}  // namespace rimbalo
