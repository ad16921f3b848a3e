// Feeds arbitrary bytes to the data file parser in pieces of varying size and checks what
// every loaded row must satisfy, whatever the file held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/CompanyTable.h"
#include "data/Cp932.h"
#include "data/DataFileParser.h"
#include "data/Fields.h"
#include "data/NameCleaning.h"
#include "data/TextFormat.h"
#include "data/Utf8.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool IsValidUtf8(std::string_view text) {
  std::string copy;
  rimbalo::AppendValidUtf8(text, copy);
  return copy == text;
}

// The single pass over a line must give what field-by-field extraction gives.
void CheckSplitting(std::string_view line, char separator, rimbalo::ByteRule rule) {
  std::array<std::string_view, rimbalo::kColumnCount> fields;
  rimbalo::SplitFields(line, separator, rule, fields);
  for (int n = 1; n <= rimbalo::kColumnCount; ++n) {
    Require(fields[n - 1] == rimbalo::GetField(line, n, separator, rule));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rimbalo::Cp932Decoder decoder;
  if (size == 0) return 0;
  // The first byte chooses the piece size, so line ends fall on piece boundaries too.
  const size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The format learnt piece by piece must be the one learnt from the whole file.
  rimbalo::DataFileFormatDetector detector;
  for (size_t pos = 0; pos < bytes.size(); pos += piece) detector.Feed(bytes.substr(pos, piece));
  const rimbalo::DataFileFormat format = detector.Result();
  const rimbalo::DataFileFormat wholeFormat = rimbalo::DetectDataFileFormat(bytes);
  Require(format.encoding == wholeFormat.encoding && format.crEndsLines == wholeFormat.crEndsLines);

  rimbalo::CompanyTable table;
  rimbalo::DataFileParser parser(table, decoder, format);
  for (size_t pos = 0; pos < bytes.size() && !parser.Ended(); pos += piece) {
    parser.Feed(bytes.substr(pos, piece));
  }
  parser.Finish();

  // Whole-file feeding must give the same table.
  rimbalo::CompanyTable whole;
  rimbalo::DataFileParser wholeParser(whole, decoder, format);
  wholeParser.Feed(bytes);
  wholeParser.Finish();
  Require(whole.RowCount() == table.RowCount());
  Require(wholeParser.Unreadable().count == parser.Unreadable().count);

  for (int row = 0; row < table.RowCount(); ++row) {
    for (int c = 0; c < rimbalo::kColumnCount; ++c) {
      const std::string_view cell = table.CellText(row, c);
      Require(!cell.empty());
      Require(IsValidUtf8(cell));
      Require(cell == whole.CellText(row, c));
    }
    for (int c : {rimbalo::kCodeColumn, rimbalo::kNameColumn}) {
      const std::string_view label = table.CellText(row, c);
      Require(rimbalo::RemoveForbiddenChars(label) == label);
    }
  }

  for (auto rule : {rimbalo::ByteRule::Cp932, rimbalo::ByteRule::Utf8}) {
    CheckSplitting(bytes, ',', rule);
    CheckSplitting(bytes, '\t', rule);
  }
  std::string decoded;
  decoder.AppendUtf8(bytes, decoded);
  Require(IsValidUtf8(decoded));
  return 0;
}
