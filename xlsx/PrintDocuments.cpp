/*
 * Gathers the parsed XML needed to print one worksheet, and looks sheets up by name. Starting from
 * the sheet's part, it follows relationships to the drawing and on to its charts, and lists
 * whatever else hangs off them as other parts. Styles, shared strings and theme come from the
 * workbook's relationships and are kept between calls. The nodes returned are handles into
 * documents the part store owns, so they hold only while those documents stay loaded.
 */
#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/CaseFolding.h"
#include "xlsx/Package.h"
#include "xlsx/Relationships.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

namespace {

bool IsHarmless(const std::string& kind) {
  // Parts that change nothing on the printed page.
  return kind == "printerSettings" || kind == "chartStyle" || kind == "chartColorStyle";
}

}  // namespace

PrintDocuments Package::Documents(int sheet) {
  CheckIndex(sheet);
  const SheetEntry& entry = workbook_->Sheets()[sheet];
  if (!entry.worksheet) throw Error(FormatString(msg::kChartSheetNotPrintable, {entry.name}));
  PrintDocuments docs;
  docs.sheetName = entry.name;
  docs.worksheet = store_.Xml(store_.Get(entry.part)).document_element();
  pugi::xml_node book = store_.Xml(store_.Get(workbookName_)).document_element();
  // A missing workbookPr or attribute reads as false, which means the 1900 date system.
  docs.date1904 = book.child("workbookPr").attribute("date1904").as_bool();
  docs.printArea = workbook_->LocalName(sheet, "_xlnm.Print_Area");

  // Unlike Get, a missing part yields an empty node instead of an error; malformed XML still
  // throws.
  auto xmlOf = [&](const std::string& name) -> pugi::xml_node {
    Part* part = store_.Find(name);
    return part ? store_.Xml(*part).document_element() : pugi::xml_node();
  };
  // The workbook's relationships name every sheet: read once, not once per sheet.
  if (!printParts_) {
    // Filled locally and stored only after the loop, so an exception midway leaves nothing cached
    // and the next call reads again.
    SharedPrintParts shared;
    for (const Relationship& rel : ReadRelationships(store_, workbookName_)) {
      if (rel.external) continue;
      const std::string kind = TypeKind(rel.type);
      const std::string target = ResolveTarget(workbookName_, rel.target);
      if (kind == "styles") shared.styles = xmlOf(target);
      if (kind == "sharedStrings") shared.sharedStrings = xmlOf(target);
      if (kind == "theme") shared.theme = xmlOf(target);
    }
    printParts_ = shared;
  }
  docs.styles = printParts_->styles;
  docs.sharedStrings = printParts_->sharedStrings;
  docs.theme = printParts_->theme;

  auto noteOther = [&](const Relationship& rel, const std::string& source) {
    if (IsHarmless(TypeKind(rel.type))) return;
    // An external target is no part of the package and has no content type, so its relationship
    // kind is recorded.
    if (rel.external) {
      docs.otherParts.push_back(TypeKind(rel.type));
      return;
    }
    const std::string target = ResolveTarget(source, rel.target);
    std::string type = types_->TypeOf(target);
    docs.otherParts.push_back(type.empty() ? TypeKind(rel.type) : type);
  };
  for (const Relationship& rel : ReadRelationships(store_, entry.part)) {
    // Only the first drawing that loads is followed: with two internal ones, the second lands in
    // otherParts.
    if (TypeKind(rel.type) != "drawing" || rel.external || docs.drawing) {
      noteOther(rel, entry.part);
      continue;
    }
    const std::string drawing = ResolveTarget(entry.part, rel.target);
    docs.drawing = xmlOf(drawing);
    for (const Relationship& inner : ReadRelationships(store_, drawing)) {
      if (TypeKind(inner.type) != "chart" || inner.external) {
        noteOther(inner, drawing);
        continue;
      }
      const std::string chart = ResolveTarget(drawing, inner.target);
      // The relationship id is kept with each chart because the drawing's XML refers to charts by
      // it.
      docs.charts.emplace_back(inner.id, xmlOf(chart));
      for (const Relationship& own : ReadRelationships(store_, chart)) noteOther(own, chart);
    }
  }
  return docs;
}

// Compares case-folded names and returns -1 when none matches.
int Package::FindSheet(const std::string& name) const {
  auto& sheets = workbook_->Sheets();
  if (sheetsByFolded_.size() != sheets.size()) {
    sheetsByFolded_.clear();
    for (size_t i = 0; i < sheets.size(); ++i)
      sheetsByFolded_.emplace(FoldCase(sheets[i].name), static_cast<int>(i));
  }
  const auto found = sheetsByFolded_.find(FoldCase(name));
  return found == sheetsByFolded_.end() ? -1 : found->second;
}

PrintDocuments Workbook::Documents(int sheet) {
  return package_->Documents(sheet);
}

void Workbook::SetAsideDocuments() {
  package_->SetAside();
}

int Workbook::FindSheet(const std::string& name) const {
  return package_->FindSheet(name);
}

}  // namespace rimbalo::xlsx
