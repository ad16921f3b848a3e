/*
 * Opens a workbook as a zip archive and turns its XML into one record per sheet. The workbook,
 * relationship and style parts are parsed first, because each sheet needs them to find its own
 * part and to resolve its cells' styles. A part that the archive does not list ends the read with
 * an exception.
 */
#include "tests/support/PackageReader.h"

#include <zip.h>

#include <pugixml.hpp>
#include <stdexcept>

namespace rimbalo::test {
namespace {

std::string Entry(zip_t* zip, const std::string& name) {
  zip_stat_t stat;
  if (zip_stat(zip, name.c_str(), 0, &stat) != 0) throw std::runtime_error("no part " + name);
  // The size from zip_stat is the uncompressed one, which matches the unpacked bytes zip_fread
  // delivers.
  zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
  std::string text(stat.size, '\0');
  zip_fread(file, text.data(), stat.size);
  zip_fclose(file);
  return text;
}

}  // namespace

std::vector<SheetContent> ReadSheets(const std::filesystem::path& workbook) {
  int error = 0;
  zip_t* zip = zip_open(workbook.string().c_str(), ZIP_RDONLY, &error);
  if (!zip) throw std::runtime_error("cannot open " + workbook.string());
  pugi::xml_document book, rels, styles;
  book.load_string(Entry(zip, "xl/workbook.xml").c_str());
  rels.load_string(Entry(zip, "xl/_rels/workbook.xml.rels").c_str());
  styles.load_string(Entry(zip, "xl/styles.xml").c_str());
  std::vector<pugi::xml_node> xfs;
  // Document order matters: a cell's "s" attribute is a zero-based index into this list.
  for (auto xf : styles.child("styleSheet").child("cellXfs").children("xf")) xfs.push_back(xf);

  std::vector<SheetContent> sheets;
  for (auto s : book.child("workbook").child("sheets").children("sheet")) {
    SheetContent sheet;
    sheet.name = s.attribute("name").value();
    std::string target =
        rels.child("Relationships")
            .find_child_by_attribute("Relationship", "Id", s.attribute("r:id").value())
            .attribute("Target")
            .value();
    // Zip entry names have no leading slash: "/xl/worksheets/sheet1.xml" loses its slash, and
    // "worksheets/sheet1.xml", relative to xl/, gains that prefix.
    target = target.rfind("/xl/", 0) == 0 ? target.substr(1) : "xl/" + target;
    pugi::xml_document part;
    part.load_string(Entry(zip, target).c_str());
    const auto ws = part.child("worksheet");
    sheet.tabColor = ws.child("sheetPr").child("tabColor").attribute("rgb").value();
    for (auto row : ws.child("sheetData").children("row")) {
      for (auto c : row.children("c")) {
        const std::string ref = c.attribute("r").value();
        if (c.child("is")) {
          sheet.cells[ref] = c.child("is").child("t").child_value();
        } else if (c.child("v")) {
          // The raw value is kept, so a shared string cell yields its index, not its text.
          sheet.cells[ref] = c.child_value("v");
        }
        // A cell without "s" reads as 0 and so takes the first format.
        const size_t xf = c.attribute("s").as_uint();
        if (xf < xfs.size()) {
          const auto h = xfs[xf].child("alignment").attribute("horizontal");
          if (h) sheet.alignment[ref] = h.value();
        }
      }
    }
    sheets.push_back(std::move(sheet));
  }
  zip_close(zip);
  return sheets;
}

}  // namespace rimbalo::test
