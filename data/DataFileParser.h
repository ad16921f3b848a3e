#pragma once
#include <array>
#include <string>
#include <string_view>

#include "data/CompanyTable.h"
#include "data/Cp932.h"
#include "data/Fields.h"
#include "data/RowTextSet.h"

namespace rimbalo {

// Turns the bytes of a data file, fed in pieces of any size, into rows of a table: one
// row per line, code and name trimmed, cleaned and made unique, empty figures "0".
class DataFileParser {
 public:
  // Starts a load into `table`, clearing it. `decoder` must outlive the parser.
  DataFileParser(CompanyTable& table, Cp932Decoder& decoder);

  // Takes the next bytes of the file. Bytes after a Ctrl-Z are ignored.
  void Feed(std::string_view bytes);

  // Ends the file: a last line without a line feed becomes a row too.
  void Finish();

  // Whether a Ctrl-Z ended the data, so the rest of the file need not be read.
  bool Ended() const { return ended_; }

 private:
  // Drops a UTF-8 byte-order mark from the first line and switches to UTF-8 for it.
  std::string_view TakeByteOrderMark(std::string_view line);
  // Makes a row of one line; `endedByLineFeed` is false for a last line without one.
  void ProcessLine(std::string_view line, bool endedByLineFeed);
  // Decodes `field` into scratch_ by the file's encoding.
  void Decode(std::string_view field);
  // Adds the cleaned, numbered and de-duplicated code or name (field 1 or 2) to the row,
  // leaving in `probe` where it goes in `seen`.
  void AddLabel(std::string_view field, int fieldNumber, const RowTextSet& seen,
                RowTextSet::Probe& probe);

  CompanyTable& table_;
  Cp932Decoder& decoder_;
  ByteRule rule_ = ByteRule::Cp932;
  char separator_ = ',';
  bool firstLine_ = true;
  bool ended_ = false;
  std::string pending_;  // a line not yet ended by a line feed
  std::string scratch_;  // reused for every decoded field
  CompanyRow row_;       // reused for every line
  std::array<std::string_view, kColumnCount> fields_;
  RowTextSet codes_;
  RowTextSet names_;
  RowTextSet::Probe codeProbe_;  // where this line's code and name go in the sets
  RowTextSet::Probe nameProbe_;
};

}  // namespace rimbalo
