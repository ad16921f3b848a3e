/*
 * Holds the parts of a workbook package as a table of name and text pairs and zips them to disk,
 * swapping in the caller's bytes for one of them. The parts lean on one another through their
 * relationship ids: the workbook leads to two sheets, the first sheet to a drawing and a table,
 * the drawing to a chart. A swap touches one part alone, so links into or out of it may no longer
 * match the other twelve. Passing a part's own text back, as the whole-path target does with part
 * 0, gives the package unchanged.
 */
#pragma once
// A small valid package (two sheets, a drawing with a chart, a table, defined names,
// document properties) for the fuzz targets, written with one part replaceable.
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

#include "xlsx/ZipWriter.h"

namespace rimbalo::fuzz {

// A small valid package whose parts the fuzzer replaces one at a time, so that mutations
// reach the XML handling instead of dying at the zip's checksums.
inline const std::pair<const char*, const char*> kParts[] = {
    {"[Content_Types].xml",
     R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/><Override PartName="/xl/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/tables/table1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>)"},
    {"_rels/.rels", R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/></Relationships>)"},
    {"xl/workbook.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><bookViews><workbookView activeTab="1"/></bookViews><sheets><sheet name="売上高" sheetId="1" r:id="rId1"/><sheet name="Sheet 2" sheetId="2" r:id="rId2"/></sheets><definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">'売上高'!$A$1:$O$45</definedName><definedName name="total">'Sheet 2'!$A$1,売上高!B2</definedName></definedNames><calcPr calcId="0"/></workbook>)"},
    {"xl/_rels/workbook.xml.rels",
     R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
    {"xl/worksheets/sheet1.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><dimension ref="A1:O42"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews><sheetData><row r="1"><c r="B1" s="1" t="s"><v>0</v></c></row><row r="33"><c r="C33"><v>1</v></c><c r="O33"><f>SUM(C33:N33)+'Sheet 2'!A1</f><v>1</v></c></row><row r="34"><c r="A34"><f t="shared" ref="A34:B34" si="0">C33</f><v>1</v></c><c r="B34"><f t="shared" si="0"/><v>1</v></c></row><row r="40"><c r="A40"><f t="array" ref="A40:B41">C33:D34</f></c></row></sheetData><hyperlinks><hyperlink ref="A2" location="'売上高'!A1"/></hyperlinks><drawing r:id="rId1"/><tableParts count="1"><tablePart r:id="rId2"/></tableParts></worksheet>)"},
    {"xl/worksheets/_rels/sheet1.xml.rels",
     R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing" Target="../drawings/drawing1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/table" Target="../tables/table1.xml"/></Relationships>)"},
    {"xl/worksheets/sheet2.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetPr><outlinePr/></sheetPr><sheetData><row><c><f>売上高!O33*2</f><v>2</v></c><c t="inlineStr"><is><t>x</t></is></c></row></sheetData></worksheet>)"},
    {"xl/drawings/drawing1.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?><xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"/>)"},
    {"xl/drawings/_rels/drawing1.xml.rels",
     R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart" Target="../charts/chart1.xml"/></Relationships>)"},
    {"xl/charts/chart1.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?><c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea><c:lineChart><c:ser><c:tx><c:strRef><c:f>'売上高'!$B$1</c:f><c:strCache><c:pt idx="0"><c:v>a</c:v></c:pt></c:strCache></c:strRef></c:tx><c:val><c:numRef><c:f>('売上高'!$C$33:$N$33,'Sheet 2'!A1)</c:f><c:numCache><c:ptCount val="1"/></c:numCache></c:numRef></c:val></c:ser></c:lineChart></c:plotArea></c:chart></c:chartSpace>)"},
    {"xl/tables/table1.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?><table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" name="Table1" displayName="Table1" ref="A1:B3"/>)"},
    {"xl/styles.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs count="2"><xf numFmtId="0" fontId="0"/><xf numFmtId="0" fontId="1" applyFont="1"><alignment vertical="top"/></xf></cellXfs></styleSheet>)"},
    {"docProps/app.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?><Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><HeadingPairs><vt:vector size="4" baseType="variant"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>2</vt:i4></vt:variant><vt:variant><vt:lpstr>Named Ranges</vt:lpstr></vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size="3" baseType="lpstr"><vt:lpstr>売上高</vt:lpstr><vt:lpstr>Sheet 2</vt:lpstr><vt:lpstr>'売上高'!Print_Area</vt:lpstr></vt:vector></TitlesOfParts></Properties>)"},
};

// Writes the built-in package with part `which` replaced by `content`.
inline void WriteStructured(const std::filesystem::path& file, size_t which,
                            std::string_view content) {
  // Mode "wb" empties a file already at this path, so nothing of an earlier, longer package
  // remains behind the new one.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  // The function returns nothing, so a caller is not told that opening failed; it finds out only
  // when it uses the path.
  if (!out) return;
  // The writer works on a stream opened here and closed here, so the stream has to stay open until
  // the last call that writes through it.
  rimbalo::xlsx::ZipWriter writer(out, file.string());
  // Taken from the array itself, so a part added to the table is counted without a change here. An
  // insertion shifts the index of the parts after it, and so what a given `which` selects and
  // which value the compression argument below takes.
  size_t count = sizeof kParts / sizeof kParts[0];
  // Entries go into the zip in table order, which puts [Content_Types].xml first.
  for (size_t i = 0; i < count; ++i) {
    // A fresh record for each part, so nothing about one entry carries over into the next.
    rimbalo::xlsx::ZipEntryInfo info;
    // The remainder makes any `which` select a part, so a fuzzer can pass a raw number: with 13
    // parts, 15 gives 15 % 13 = 2, the workbook part. The replacement keeps its own length and may
    // hold zero bytes or be empty, in which case the part is still written, with no content; a
    // built-in text ends at its terminating zero.
    std::string_view data = i == which % count ? content : std::string_view(kParts[i].second);
    // Compressing happens after the swap, so the entry's details describe the replaced bytes and
    // not the built-in ones. The third argument alternates with the index, 0 for parts 0, 2, 4 and
    // 1 for parts 1, 3, 5, so one package mixes entries made with both values.
    std::string packed = rimbalo::xlsx::ZipWriter::Compress(kParts[i].first, data, i % 2, info);
    // Needs the same `info` that went through Compress for this part, together with its packed
    // bytes; a record from another part would not describe them.
    writer.AddRaw(kParts[i].first, info, packed);
  }
  // Comes after the last part, since a zip's central directory lists the entries before it, and
  // ahead of fclose, while the stream can still be written.
  writer.Finish();
  // Closing flushes what stdio still buffers. Callers open the package again by its path, so they
  // may do so only once this function has returned.
  std::fclose(out);
}

}  // namespace rimbalo::fuzz
