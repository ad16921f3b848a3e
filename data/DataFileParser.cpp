#include "data/DataFileParser.h"

#include <cstdio>

#include "data/Figures.h"
#include "data/NameCleaning.h"
#include "data/Utf8.h"

namespace rimbalo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

DataFileParser::DataFileParser(CompanyTable& table, Cp932Decoder& decoder, DataFileFormat format)
    : table_(table), decoder_(decoder), codes_(table, kCodeColumn), names_(table, kNameColumn) {
  table_.Clear();
  if (format.encoding != TextEncoding::Cp932) rule_ = ByteRule::Utf8;
  if (format.encoding == TextEncoding::Utf16LE || format.encoding == TextEncoding::Utf16BE) {
    utf16_ = std::make_unique<Utf16Decoder>(format.encoding == TextEncoding::Utf16BE);
  }
  if (format.crEndsLines) lineEnd_ = '\r';
}

void DataFileParser::Feed(std::string_view bytes) {
  if (ended_) return;
  if (!utf16_) {
    FeedText(bytes);
    return;
  }
  // The mark decodes to U+FEFF, which the first line drops as the UTF-8 mark.
  utf16Text_.clear();
  utf16_->Append(bytes, utf16Text_);
  FeedText(utf16Text_);
}

void DataFileParser::FeedText(std::string_view bytes) {
  // The file is read as text: a Ctrl-Z ends it.
  if (const size_t eof = bytes.find('\x1A'); eof != std::string_view::npos) {
    bytes = bytes.substr(0, eof);
    ended_ = true;
  }
  size_t pos = 0;
  size_t lf = bytes.find(lineEnd_);
  if (!pending_.empty()) {
    if (lf == std::string_view::npos) {
      pending_.append(bytes);
      return;
    }
    pending_.append(bytes.substr(0, lf));
    ProcessLine(pending_, true);
    pending_.clear();
    pos = lf + 1;
    lf = bytes.find(lineEnd_, pos);
  }
  // Whole lines are taken straight from the caller's buffer, without a copy.
  while (lf != std::string_view::npos) {
    ProcessLine(bytes.substr(pos, lf - pos), true);
    pos = lf + 1;
    lf = bytes.find(lineEnd_, pos);
  }
  pending_.append(bytes.substr(pos));
}

void DataFileParser::Finish() {
  if (utf16_ && !ended_) {
    utf16Text_.clear();
    utf16_->Finish(utf16Text_);
    FeedText(utf16Text_);
  }
  // A final line feed ends the last line; it does not start an empty one. A file that
  // holds nothing but a byte-order mark is empty.
  if (!pending_.empty() && !(firstLine_ && pending_ == kByteOrderMark)) {
    ProcessLine(pending_, false);
  }
  pending_.clear();
}

std::string_view DataFileParser::TakeByteOrderMark(std::string_view line) {
  firstLine_ = false;
  if (!line.starts_with(kByteOrderMark)) return line;
  rule_ = ByteRule::Utf8;
  return line.substr(kByteOrderMark.size());
}

void DataFileParser::ProcessLine(std::string_view line, bool endedByLineFeed) {
  if (firstLine_) {
    line = TakeByteOrderMark(line);
    if (ContainsChar(line, '\t', rule_)) separator_ = '\t';
  }
  // Only the CR of a CR LF pair goes; any other CR is part of the text.
  if (endedByLineFeed && line.ends_with('\r')) line.remove_suffix(1);
  SplitFields(line, separator_, rule_, fields_);

  row_.Reset();
  AddLabel(fields_[kCodeColumn], kCodeColumn + 1, codes_, codeProbe_);
  AddLabel(fields_[kNameColumn], kNameColumn + 1, names_, nameProbe_);
  for (int c = 2; c < kColumnCount; ++c) AddFigure(fields_[c], c);
  table_.AppendRow(row_);
  const int row = table_.RowCount() - 1;
  codes_.InsertAt(codeProbe_, row);
  names_.InsertAt(nameProbe_, row);
}

void DataFileParser::AddFigure(std::string_view field, int column) {
  if (field.empty()) {
    row_.AddCell("0");
    return;
  }
  std::string_view text = field;
  if (!IsAscii(field) || field.front() == '"') {
    Decode(field);
    text = scratch_;
    if (text.empty()) text = "0";  // "" is as empty as nothing
  }
  switch (ReadFigure(text, plain_)) {
    case FigureReading::AsWritten:
      row_.AddCell(text);
      break;
    case FigureReading::Normalised:
      row_.AddCell(plain_);
      break;
    case FigureReading::Unreadable:
      if (unreadable_.count++ == 0) {
        unreadable_.firstRow = table_.RowCount();
        unreadable_.firstColumn = column;
      }
      row_.AddCell(text);
      break;
  }
}

void DataFileParser::Decode(std::string_view field) {
  scratch_.clear();
  if (Unquote(field, rule_, unquoted_)) field = unquoted_;
  if (rule_ == ByteRule::Utf8) {
    AppendValidUtf8(field, scratch_);
  } else {
    decoder_.AppendUtf8(field, scratch_);
  }
}

void DataFileParser::AddLabel(std::string_view field, int fieldNumber, const RowTextSet& seen,
                              RowTextSet::Probe& probe) {
  Decode(field);
  scratch_.resize(TrimTrailingSpaces(scratch_).size());
  EraseForbiddenChars(scratch_);
  if (scratch_.empty()) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", fieldNumber);
    scratch_ = number;
  }
  // Appended once and not compared again, so "A", "A", "A" load as "A", "A2", "A2".
  probe = seen.Look(scratch_);
  if (probe.found) {
    scratch_.push_back('2');
    probe = seen.Look(scratch_);
  }
  row_.AddCell(scratch_);
}

}  // namespace rimbalo
