#pragma once
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "data/CompanyTable.h"
#include "data/Cp932.h"
#include "data/Fields.h"
#include "data/RowTextSet.h"
#include "data/TextFormat.h"

namespace rimbalo {

// Where the figures that could not be read as numbers are: how many, and the first.
struct UnreadableFigures {
  int count = 0;
  int firstRow = 0;     // row index in the table, from 0
  int firstColumn = 0;  // column index, from 0 (the field number less one)
};

// Rows that share some flaw: how many, and the first (a row index, from 0).
struct FlawedRows {
  int count = 0;
  int firstRow = 0;
  // Counts `row`, or `amount` of something in it.
  void Note(int row, int amount = 1) {
    if (count == 0) firstRow = row;
    count += amount;
  }
};

// What a load found that the user should hear of, once, after it.
struct LoadNotes {
  UnreadableFigures unreadable;
  FlawedRows shortRows;  // rows with fewer than 74 fields
  FlawedRows replaced;   // characters the text's encoding did not have (count is characters)
  FlawedRows dropped;    // NUL bytes left out of the text (count is bytes)
};

// Turns the bytes of a data file, fed in pieces of any size, into rows of a table: one
// row per line (a quoted field runs across line ends to its closing quote), code and name
// trimmed, cleaned and made unique, empty figures "0", other figures as written.
class DataFileParser {
 public:
  // Starts a load into `table`, clearing it, of a file in `format` (by default code page
  // 932, UTF-8 after a mark, lines ending at a line feed). `decoder` must outlive the parser.
  DataFileParser(CompanyTable& table, Cp932Decoder& decoder, DataFileFormat format = {});

  // Takes the next bytes of the file. Bytes after a Ctrl-Z are ignored.
  void Feed(std::string_view bytes);

  // Ends the file: a last line without a line feed becomes a row too.
  void Finish();

  // Whether a Ctrl-Z ended the data, so the rest of the file need not be read.
  bool Ended() const { return ended_; }

  // Adds a row of field texts already in UTF-8 and without quotes (a workbook's cells),
  // at most 74; `shortRow` counts it among the rows with fewer fields than that.
  void AddTextRow(std::span<const std::string_view> texts, bool shortRow);

  // The figures loaded so far that are not numbers (they load as written).
  const UnreadableFigures& Unreadable() const { return notes_.unreadable; }
  // Everything noted so far.
  const LoadNotes& Notes() const { return notes_; }

 private:
  // Where a walk through a record stands: inside a quoted field, or at a field's start.
  struct QuoteState {
    bool inQuote = false;
    bool fieldStart = true;
  };
  // Takes the next bytes of the file as UTF-8 or code page 932 text.
  void FeedText(std::string_view bytes);
  // Walks `text` from `at` to `end`, carrying `state`; returns where the walk stopped.
  size_t WalkQuotes(std::string_view text, size_t at, size_t end, QuoteState& state) const;
  // Chooses the separator from the file's first line.
  void DecideSeparator(std::string_view firstLine);
  // Drops a UTF-8 byte-order mark from the first line and switches to UTF-8 for it.
  std::string_view TakeByteOrderMark(std::string_view line);
  // Makes a row of one line; `endedByLineFeed` is false for a last line without one.
  void ProcessLine(std::string_view line, bool endedByLineFeed);
  // Decodes `field` into scratch_ by the file's encoding, without its quotes.
  void Decode(std::string_view field);
  // Adds figure cell `column` from `field`, noting it when it does not read as a number.
  void AddFigure(std::string_view field, int column);
  // Appends the row built in row_ and files its code and name.
  void AppendRow();
  // Adds the cleaned, numbered and de-duplicated code or name (field 1 or 2) to the row,
  // leaving in `probe` where it goes in `seen`.
  void AddLabel(std::string_view field, int fieldNumber, const RowTextSet& seen,
                RowTextSet::Probe& probe);

  CompanyTable& table_;
  Cp932Decoder& decoder_;
  ByteRule rule_ = ByteRule::Cp932;
  char separator_ = ',';
  char lineEnd_ = '\n';
  std::unique_ptr<Utf16Decoder> utf16_;  // set for UTF-16 files
  std::string utf16Text_;                // each piece of a UTF-16 file as UTF-8
  bool firstLine_ = true;
  bool separatorKnown_ = false;
  bool ended_ = false;
  bool textReady_ = false;  // fields come as UTF-8 cell texts, not file bytes
  std::string pending_;     // a record not yet ended by a line feed
  // How far the pending record has been walked, and where its next line end is looked for.
  QuoteState pendingQuote_;
  size_t pendingWalked_ = 0;
  size_t pendingSearch_ = 0;
  std::string scratch_;  // reused for every decoded field
  std::string unquoted_;
  std::string plain_;
  std::string withoutNul_;  // a line with its NUL bytes left out
  LoadNotes notes_;
  CompanyRow row_;  // reused for every line
  std::array<std::string_view, kColumnCount> fields_;
  RowTextSet codes_;
  RowTextSet names_;
  RowTextSet::Probe codeProbe_;  // where this line's code and name go in the sets
  RowTextSet::Probe nameProbe_;
};

}  // namespace rimbalo
