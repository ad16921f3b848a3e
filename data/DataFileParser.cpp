#include "data/DataFileParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/Utf8Text.h"
#include "data/Figures.h"
#include "data/NameCleaning.h"

namespace rimbalo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A spreadsheet cell holds at most 32,767 characters; a quoted field that has not closed
// after this many bytes is taken for a stray quote.
constexpr size_t kLongestQuotedRecord = size_t{1} << 20;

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
  // A record begun in an earlier piece goes on with this one; whole records of this piece
  // are taken straight from the caller's buffer, without a copy.
  std::string carried;
  if (!pending_.empty()) {
    pending_.append(bytes);
    carried.swap(pending_);
    bytes = carried;
  }
  QuoteState quote = pendingQuote_;
  size_t walked = pendingWalked_;  // both from the record's start
  size_t search = pendingSearch_;
  size_t start = 0;
  for (size_t end = bytes.find(lineEnd_, start + search); end != std::string_view::npos;
       end = bytes.find(lineEnd_, start + search)) {
    if (!separatorKnown_) DecideSeparator(bytes.substr(start, end - start));
    const size_t from = start + walked;
    if (quote.inQuote || (from < end && std::memchr(bytes.data() + from, '"', end - from))) {
      walked = WalkQuotes(bytes, std::max(from, start), end, quote) - start;
    }
    if (quote.inQuote && end - start < kLongestQuotedRecord) {
      search = end + 1 - start;  // the quoted field goes on past this line end
      continue;
    }
    if (quote.inQuote) {
      // So long a field is no cell of a spreadsheet: its quote was an ordinary character.
      end = bytes.find(lineEnd_, start);
    }
    ProcessLine(bytes.substr(start, end - start), true);
    start = end + 1;
    quote = {};
    walked = search = 0;
  }
  pending_.assign(bytes.substr(start));
  pendingQuote_ = quote;
  pendingWalked_ = walked;
  pendingSearch_ = search;
}

size_t DataFileParser::WalkQuotes(std::string_view text, size_t at, size_t end,
                                  QuoteState& state) const {
  // The same rule as the field split: a quote opens a field only at its start, a doubled
  // quote inside stands for one, and a lead byte takes the byte after it along.
  while (at < end) {
    const char c = text[at];
    if (state.inQuote) {
      if (c == '"') {
        if (at + 1 < text.size() && text[at + 1] == '"') {
          at += 2;
          continue;
        }
        state.inQuote = false;
        ++at;
        continue;
      }
    } else if (state.fieldStart && c == '"') {
      state.inQuote = true;
      state.fieldStart = false;
      ++at;
      continue;
    } else {
      state.fieldStart = c == separator_;
    }
    at += rule_ == ByteRule::Cp932 && IsCp932LeadByte(static_cast<unsigned char>(c)) ? 2 : 1;
  }
  return at;
}

void DataFileParser::DecideSeparator(std::string_view firstLine) {
  separatorKnown_ = true;
  if (firstLine.starts_with(kByteOrderMark)) {
    rule_ = ByteRule::Utf8;
    firstLine.remove_prefix(kByteOrderMark.size());
  }
  if (ContainsChar(firstLine, '\t', rule_)) separator_ = '\t';
}

void DataFileParser::Finish() {
  if (utf16_ && !ended_) {
    utf16Text_.clear();
    utf16_->Finish(utf16Text_);
    FeedText(utf16Text_);
  }
  while (!pending_.empty()) {
    if (!separatorKnown_) DecideSeparator(pending_.substr(0, pending_.find(lineEnd_)));
    const size_t end = pending_.find(lineEnd_);
    if (pendingQuote_.inQuote && end != std::string::npos) {
      // A quote never closed is an ordinary character: its line is a record of its own,
      // and the lines after it are read again.
      std::string rest = pending_.substr(end + 1);
      pending_.resize(end);
      std::string line;
      line.swap(pending_);
      pendingQuote_ = {};
      pendingWalked_ = pendingSearch_ = 0;
      ProcessLine(line, true);
      FeedText(rest);
      continue;
    }
    // A final line feed ends the last line; it does not start an empty one. A file that
    // holds nothing but a byte-order mark is empty.
    if (!(firstLine_ && pending_ == kByteOrderMark)) ProcessLine(pending_, false);
    pending_.clear();
  }
  pendingQuote_ = {};
  pendingWalked_ = pendingSearch_ = 0;
}

std::string_view DataFileParser::TakeByteOrderMark(std::string_view line) {
  firstLine_ = false;
  if (!line.starts_with(kByteOrderMark)) return line;
  rule_ = ByteRule::Utf8;
  return line.substr(kByteOrderMark.size());
}

void DataFileParser::ProcessLine(std::string_view line, bool endedByLineFeed) {
  // No cell can hold a NUL, and no field ends at one: the byte is left out and told.
  if (std::memchr(line.data(), '\0', line.size()) != nullptr) {
    withoutNul_.clear();
    for (char c : line)
      if (c != '\0') withoutNul_.push_back(c);
    notes_.dropped.Note(table_.RowCount(), static_cast<int>(line.size() - withoutNul_.size()));
    line = withoutNul_;
  }
  if (firstLine_) line = TakeByteOrderMark(line);
  // Only the CR of a CR LF pair goes; any other CR is part of the text.
  if (endedByLineFeed && line.ends_with('\r')) line.remove_suffix(1);
  if (SplitFields(line, separator_, rule_, fields_) < kColumnCount) {
    notes_.shortRows.Note(table_.RowCount());
  }
  const size_t replacedBefore = decoder_.Replaced();
  row_.Reset();
  AddLabel(fields_[kCodeColumn], kCodeColumn + 1, codes_, codeProbe_);
  AddLabel(fields_[kNameColumn], kNameColumn + 1, names_, nameProbe_);
  for (int c = 2; c < kColumnCount; ++c) AddFigure(fields_[c], c);
  if (const size_t replaced = decoder_.Replaced() - replacedBefore; replaced > 0) {
    notes_.replaced.Note(table_.RowCount(), static_cast<int>(replaced));
  }
  AppendRow();
}

void DataFileParser::AddTextRow(std::span<const std::string_view> texts, bool shortRow) {
  textReady_ = true;
  if (shortRow) notes_.shortRows.Note(table_.RowCount());
  for (size_t c = 0; c < fields_.size(); ++c) fields_[c] = c < texts.size() ? texts[c] : "";
  row_.Reset();
  AddLabel(fields_[kCodeColumn], kCodeColumn + 1, codes_, codeProbe_);
  AddLabel(fields_[kNameColumn], kNameColumn + 1, names_, nameProbe_);
  for (int c = 2; c < kColumnCount; ++c) AddFigure(fields_[c], c);
  AppendRow();
}

void DataFileParser::AppendRow() {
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
  // A workbook's text still goes through Decode: its bytes are checked as UTF-8 there.
  if (!IsAscii(field) || (!textReady_ && field.front() == '"')) {
    Decode(field);
    text = scratch_;
    if (text.empty()) text = "0";  // "" is as empty as nothing
  }
  // Kept as written, so the list shows what the user typed; the sheet filling reads it.
  if (ReadFigure(text, plain_) == FigureReading::Unreadable) {
    UnreadableFigures& unreadable = notes_.unreadable;
    if (unreadable.count++ == 0) {
      unreadable.firstRow = table_.RowCount();
      unreadable.firstColumn = column;
    }
  }
  row_.AddCell(text);
}

void DataFileParser::Decode(std::string_view field) {
  scratch_.clear();
  if (textReady_) {
    // A broken workbook can hold bytes that are no UTF-8; they become U+FFFD as in a text file.
    AppendValidUtf8(field, scratch_);
    return;
  }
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
