// Feeds arbitrary bytes to the data file parser in pieces of varying size and checks what
// every loaded row must satisfy, whatever the file held. A first byte with its top bit set
// puts the bytes into a workbook instead, as its sheet, shared strings or workbook part,
// and loads that as a data file.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Utf8Text.h"
#include "data/CompanyTable.h"
#include "data/Cp932.h"
#include "data/DataFileParser.h"
#include "data/Fields.h"
#include "data/NameCleaning.h"
#include "data/TextFormat.h"
#include "load/DataFileLoad.h"
#include "xlsx/ZipWriter.h"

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

// Every row of a load must hold 74 non-empty UTF-8 cells, codes and names clean.
void CheckRows(const rimbalo::CompanyTable& table) {
  for (int row = 0; row < table.RowCount(); ++row) {
    for (int c = 0; c < rimbalo::kColumnCount; ++c) {
      const std::string_view cell = table.CellText(row, c);
      Require(!cell.empty());
      Require(IsValidUtf8(cell));
    }
    for (int c : {rimbalo::kCodeColumn, rimbalo::kNameColumn}) {
      const std::string_view label = table.CellText(row, c);
      Require(rimbalo::RemoveForbiddenChars(label) == label);
    }
  }
}

class Silent : public rimbalo::Messages {
 public:
  rimbalo::MessageAnswer Show(const std::string&, rimbalo::MessageStyle) override {
    return rimbalo::MessageAnswer::Ok;
  }
};

// A data workbook with part `which` (0 the sheet, 1 the shared strings, 2 the workbook)
// replaced by `bytes`, loaded as a data file.
void LoadAsWorkbook(int which, std::string_view bytes) {
  const std::string main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string rels = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
  std::string parts[][2] = {
      {"xl/worksheets/sheet1.xml",
       "<worksheet " + main +
           "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c "
           "r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\"><v>1.5</v></c><c r=\"D1\" t=\"b\"><v>1</v>"
           "</c></row><row r=\"3\"><c t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData>"
           "</worksheet>"},
      {"xl/sharedStrings.xml", "<sst " + main +
                                   "><si><t>0101</t></si><si><r><t>A</t></r>"
                                   "<rPh><t>x</t></rPh></si></sst>"},
      {"xl/workbook.xml", "<workbook " + main + " xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                              "</sheets></workbook>"},
      {"_rels/.rels", "<Relationships " + rels + "><Relationship Id=\"rId1\" Type=\"" + rel +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships " + rels + "><Relationship Id=\"rId1\" Type=\"" + rel +
           "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
           rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
  };
  parts[which][1] = std::string(bytes);
  static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                            ("fuzz-reader-" + std::to_string(getpid()) + ".xlsx");
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return;
  {
    rimbalo::xlsx::ZipWriter writer(out, file.string());
    for (const auto& part : parts) {
      rimbalo::xlsx::ZipEntryInfo info;
      const std::string packed = rimbalo::xlsx::ZipWriter::Compress(part[0], part[1], 1, info);
      writer.AddRaw(part[0], info, packed);
    }
    writer.Finish();
  }
  std::fclose(out);
  rimbalo::CompanyTable table;
  Silent messages;
  rimbalo::LoadDataFile(file, table, messages);
  CheckRows(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rimbalo::Cp932Decoder decoder;
  if (size == 0) return 0;
  if (data[0] & 0x80) {
    LoadAsWorkbook(data[0] % 3,
                   std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
  }
  // The first byte chooses the piece size, so line ends fall on piece boundaries too.
  const size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The format learnt piece by piece must be the one learnt from the whole file.
  rimbalo::DataFileFormatDetector detector;
  for (size_t pos = 0; pos < bytes.size(); pos += piece) detector.Feed(bytes.substr(pos, piece));
  const rimbalo::DataFileFormat format = detector.Result();
  const rimbalo::DataFileFormat wholeFormat = rimbalo::DetectDataFileFormat(bytes);
  Require(format.encoding == wholeFormat.encoding &&
          format.crEndsLines == wholeFormat.crEndsLines && format.kind == wholeFormat.kind);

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
  Require(wholeParser.Notes().shortRows.count == parser.Notes().shortRows.count);
  Require(wholeParser.Notes().replaced.count == parser.Notes().replaced.count);

  CheckRows(table);
  for (int row = 0; row < table.RowCount(); ++row) {
    for (int c = 0; c < rimbalo::kColumnCount; ++c) {
      Require(table.CellText(row, c) == whole.CellText(row, c));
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
