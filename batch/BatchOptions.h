#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/RunOptions.h"

namespace rimbalo {

// Rows first..last, counted from 1, both included.
struct RowRange {
  int first = 0;
  int last = 0;
};

// What the command line asked for. Options left empty take the stored settings.
struct BatchOptions {
  bool help = false;
  bool version = false;
  bool list = false;
  bool saveSettings = false;
  bool verbose = false;  // LibreOffice's reasons into a log file in the output folder
  std::filesystem::path dataFile;
  std::vector<std::string> codes;  // from every --codes, in order
  std::vector<RowRange> rows;      // from every --rows, in order
  std::optional<NamePosition> namePos;
  std::optional<int> firstMonth;
  std::optional<std::string> nowText;
  std::optional<OutputKind> fileType;
  std::optional<Arrangement> houhou;
  std::optional<TabNaming> tabName;
  std::optional<Colour> tabCol1;
  std::optional<Colour> tabCol2;
  std::optional<std::filesystem::path> outDir;
  std::optional<std::filesystem::path> templatePath;
  std::optional<std::filesystem::path> libreOffice;
  // Who draws the PDF pages: the program itself where it draws the template (the
  // default), or LibreOffice for every document.
  bool libreOfficePages = false;
  // --output png: each company's pages as images, drawn at `dpi`, instead of a run.
  bool pageImages = false;
  int dpi = 150;
};

// A refused command line: the string-table message and what it is about.
struct UsageError {
  int messageId = 0;
  std::string subject;  // the option or value shown before the message
};

// Reads the arguments after the program name into `options`; the first fault found, if
// any. Both "--opt VALUE" and "--opt=VALUE" are taken; "--" ends the options.
std::optional<UsageError> ParseBatchArguments(std::span<const std::string> args,
                                              BatchOptions& options);

// "1-5,8" as ranges; nothing when any part is not N or N-M with 1 <= N <= M.
std::optional<std::vector<RowRange>> ParseRowRanges(std::string_view text);

// "RRGGBB" (an optional leading '#') as a colour.
std::optional<Colour> ParseHexColour(std::string_view text);

}  // namespace rimbalo
