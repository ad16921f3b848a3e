#include "xlsx/Package.h"

#include <algorithm>

#include "base/Utf8Path.h"
#include "xlsx/ChartPart.h"
#include "xlsx/Relationships.h"
#include "xlsx/SheetName.h"
#include "xlsx/SheetRangeView.h"
#include "xlsx/SheetRefs.h"
#include "xlsx/Utf8.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsWorksheetType(const std::string& type) {
  return EndsWith(type, ".worksheet+xml");
}
bool IsChartType(const std::string& type) {
  return EndsWith(type, "drawingml.chart+xml") || EndsWith(type, ".chartex+xml");
}
bool IsTableType(const std::string& type) {
  return EndsWith(type, "spreadsheetml.table+xml");
}
bool IsPivotCacheType(const std::string& type) {
  return EndsWith(type, "spreadsheetml.pivotCacheDefinition+xml");
}

}  // namespace

Package::Package(const std::filesystem::path& file) : store_(file) {
  types_ = std::make_unique<ContentTypes>(store_);
  for (const Relationship& rel : ReadRelationships(store_, "")) {
    std::string kind = TypeKind(rel.type);
    if (kind == "officeDocument" && workbookName_.empty())
      workbookName_ = ResolveTarget("", rel.target);
  }
  if (workbookName_.empty() || !store_.Find(workbookName_)) {
    throw Error("ファイル「" + PathToUtf8(file) +
                "」は Excel ブックではありません (ブックの部品がありません)");
  }
  workbook_ = std::make_unique<WorkbookPart>(store_, store_.Get(workbookName_));
  for (const SheetEntry& entry : workbook_->Sheets()) {
    sheets_.push_back({});
    if (entry.worksheet)
      sheets_.back().cells = std::make_unique<WorksheetPart>(store_, store_.Get(entry.part));
    folded_[FoldCase(entry.name)]++;
  }
  for (Part* part : store_.Parts()) {
    std::string type = types_->TypeOf(part->name);
    if (IsWorksheetType(type)) formulaParts_.push_back(part);
    if (IsChartType(type)) {
      formulaParts_.push_back(part);
      chartParts_.push_back(part);
    }
    if (IsPivotCacheType(type)) pivotCaches_.push_back(part);
  }
  copier_ = std::make_unique<PartCopier>(store_, *types_);
  std::vector<std::string> worksheets, chartsheets;
  for (const SheetEntry& entry : workbook_->Sheets())
    (entry.worksheet ? worksheets : chartsheets).push_back(entry.name);
  for (const Relationship& rel : ReadRelationships(store_, "")) {
    if (TypeKind(rel.type) != "extended-properties") continue;
    Part* app = store_.Find(ResolveTarget("", rel.target));
    try {
      docProps_ = std::make_unique<DocProps>(store_, app, worksheets, chartsheets);
    } catch (const Error&) {
      // Unreadable document properties are kept as they are; they hold nothing a run needs.
    }
  }
  if (!docProps_) docProps_ = std::make_unique<DocProps>(store_, nullptr, worksheets, chartsheets);
}

void Package::CheckIndex(int sheet) const {
  if (sheet < 0 || sheet >= SheetCount()) {
    throw Error("シート番号 " + std::to_string(sheet + 1) + " のシートはありません (シート数 " +
                std::to_string(SheetCount()) + ")");
  }
}

const std::string& Package::SheetName(int sheet) const {
  CheckIndex(sheet);
  return workbook_->Sheets()[sheet].name;
}

bool Package::IsWorksheet(int sheet) const {
  CheckIndex(sheet);
  return workbook_->Sheets()[sheet].worksheet;
}

void Package::EnsureRefs(Part& part) {
  if (!part.sheetRefs) part.sheetRefs = FindSheetRefs(store_.Xml(part));
}

void Package::IndexFormulaParts() {
  for (; indexedParts_ < formulaParts_.size(); ++indexedParts_) {
    Part* part = formulaParts_[indexedParts_];
    EnsureRefs(*part);
    for (const std::string& ref : *part->sheetRefs) partsByRef_.emplace(ref, part);
  }
}

int Package::CopySheet(int sheet, int after) {
  CheckIndex(sheet);
  CheckIndex(after);
  SheetEntry source = workbook_->Sheets()[sheet];
  bool written = sheets_[sheet].written;
  std::string name = CopySheetName(
      source.name, [&](const std::string& f) { return folded_.count(f) > 0; }, &copyHints_);
  std::string sourceFolded = FoldCase(source.name);

  std::string copyPart = copier_->Copy(source.part, [&](Part& copy, const std::string& type) {
    if (IsChartType(type)) {
      chartParts_.push_back(&copy);
      formulaParts_.push_back(&copy);
      EnsureRefs(copy);
      if (std::find(copy.sheetRefs->begin(), copy.sheetRefs->end(), sourceFolded) !=
          copy.sheetRefs->end()) {
        RenameSheetRefsIn(store_.Xml(copy), sourceFolded, name, [&] { store_.MutableXml(copy); });
        copy.sheetRefs = FindSheetRefs(store_.Xml(copy));
      }
    } else if (IsWorksheetType(type)) {
      formulaParts_.push_back(&copy);
    } else if (IsTableType(type)) {
      RenumberTable(copy);
    }
  });

  Part& root = store_.Get(copyPart);
  pugi::xml_document& doc = store_.MutableXml(root);
  WorksheetPart::ClearTabSelected(doc.document_element());
  if (source.worksheet) {
    RenameSheetRefsIn(doc, sourceFolded, name, [] {});
    root.sheetRefs = FindSheetRefs(doc);
  }

  SheetEntry entry;
  entry.name = name;
  entry.part = copyPart;
  entry.worksheet = source.worksheet;
  entry.relType = source.relType;
  entry.relTarget = RetargetTo(source.relTarget, copyPart);
  entry.relId =
      AddRelationship(store_, workbookName_, entry.relType, entry.relTarget, &nextWorkbookRelId_);
  int index = after + 1;
  workbook_->InsertSheet(index, std::move(entry));
  SheetState state;
  if (source.worksheet) state.cells = std::make_unique<WorksheetPart>(store_, root);
  state.written = written;
  if (written) state.cells->DropFormulaResults();
  sheets_.insert(sheets_.begin() + index, std::move(state));
  int sourceNow = sheet < index ? sheet : sheet + 1;
  workbook_->CopyLocalNames(sourceNow, index, name);
  docProps_->CopySheet(source.name, name);
  folded_[FoldCase(name)]++;
  structureChanged_ = true;
  return index;
}

void Package::RenameSheet(int sheet, const std::string& name) {
  CheckIndex(sheet);
  std::string old = workbook_->Sheets()[sheet].name;
  std::string oldFolded = FoldCase(old);
  std::string problem = SheetNameProblem(
      name, [&](const std::string& f) { return f != oldFolded && folded_.count(f) > 0; });
  if (!problem.empty()) throw Error(problem);
  if (name == old) return;
  copyHints_.clear();  // the old name's number may be free again
  // Parse everything that may fail first, so that a refusal leaves the workbook unchanged.
  IndexFormulaParts();
  for (Part* part : pivotCaches_) store_.Xml(*part);

  std::string newFolded = FoldCase(name);
  workbook_->SetSheetName(sheet, name);
  workbook_->RenameRefs(oldFolded, name);
  auto range = partsByRef_.equal_range(oldFolded);
  std::vector<Part*> hits;
  for (auto it = range.first; it != range.second; ++it) hits.push_back(it->second);
  partsByRef_.erase(range.first, range.second);
  for (Part* part : hits) {
    RenameSheetRefsIn(store_.Xml(*part), oldFolded, name, [&] { store_.MutableXml(*part); });
    auto& refs = *part->sheetRefs;
    bool had = std::find(refs.begin(), refs.end(), newFolded) != refs.end();
    std::replace(refs.begin(), refs.end(), oldFolded, newFolded);
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    if (!had) partsByRef_.emplace(newFolded, part);
  }
  for (Part* part : pivotCaches_) {
    pugi::xml_node source =
        store_.Xml(*part).document_element().child("cacheSource").child("worksheetSource");
    pugi::xml_attribute attr = source.attribute("sheet");
    if (attr && FoldCase(attr.value()) == oldFolded) {
      store_.MutableXml(*part);
      attr.set_value(name.c_str());
    }
  }
  docProps_->RenameSheet(old, name);
  if (--folded_[oldFolded] == 0) folded_.erase(oldFolded);
  folded_[newFolded]++;
  structureChanged_ = true;
}

void Package::SetTabColor(int sheet, uint32_t bgr) {
  CheckIndex(sheet);
  uint32_t red = bgr & 0xFF, green = (bgr >> 8) & 0xFF, blue = (bgr >> 16) & 0xFF;
  uint32_t argb = 0xFF000000u | (red << 16) | (green << 8) | blue;
  Part& part = store_.Get(workbook_->Sheets()[sheet].part);
  WorksheetPart::SetTabColor(store_.MutableXml(part).document_element(), argb);
}

WorksheetPart& Package::Cells(int sheet, const std::string& cell, CellRef& ref) {
  CheckIndex(sheet);
  if (!sheets_[sheet].cells) {
    throw Error("シート「" + SheetName(sheet) + "」はグラフシートのためセルに書き込めません");
  }
  if (!ParseCellRef(cell, ref)) throw Error("セル番地「" + cell + "」が正しくありません");
  return *sheets_[sheet].cells;
}

void Package::MarkWritten(int sheet) {
  // The sheet's own formulas may depend on what is written: readers must compute them.
  sheets_[sheet].cells->DropFormulaResults();
  sheets_[sheet].written = cellsWritten_ = true;
}

void Package::SetCellNumber(int sheet, const std::string& cell, double value) {
  CellRef ref;
  WorksheetPart& cells = Cells(sheet, cell, ref);
  cells.SetNumber(ref, value);
  MarkWritten(sheet);
}

void Package::SetCellText(int sheet, const std::string& cell, const std::string& utf8) {
  CellRef ref;
  WorksheetPart& cells = Cells(sheet, cell, ref);
  cells.SetText(ref, utf8);
  MarkWritten(sheet);
}

void Package::SetCellAlignment(int sheet, const std::string& cell, const std::string& horizontal) {
  CellRef ref;
  WorksheetPart& cells = Cells(sheet, cell, ref);
  int xf = StylesPart().WithAlignment(cells.Style(ref), horizontal);
  cells.SetStyle(ref, xf);
}

Styles& Package::StylesPart() {
  if (!styles_) {
    for (const Relationship& rel : ReadRelationships(store_, workbookName_)) {
      if (TypeKind(rel.type) == "styles" && !rel.external)
        styles_ =
            std::make_unique<Styles>(store_, store_.Get(ResolveTarget(workbookName_, rel.target)));
    }
    if (!styles_) throw Error("ブックに書式の部品 (styles) がないため配置を設定できません");
  }
  return *styles_;
}

void Package::RenumberTable(Part& table) {
  if (!tablesKnown_) {
    for (Part* part : store_.Parts()) {
      if (part == &table || !IsTableType(types_->TypeOf(part->name))) continue;
      pugi::xml_node root = store_.Xml(*part).document_element();
      maxTableId_ = std::max(maxTableId_, root.attribute("id").as_uint());
      tableNames_.insert(FoldCase(root.attribute("name").value()));
      tableNames_.insert(FoldCase(root.attribute("displayName").value()));
    }
    tablesKnown_ = true;
  }
  pugi::xml_node root = store_.MutableXml(table).document_element();
  std::string base = root.attribute("displayName").value();
  std::string name;
  for (int n = 2;; ++n) {
    name = base + "_" + std::to_string(n);
    if (!tableNames_.count(FoldCase(name))) break;
  }
  root.attribute("id").set_value(++maxTableId_);
  if (root.attribute("name")) root.attribute("name").set_value(name.c_str());
  if (root.attribute("displayName")) root.attribute("displayName").set_value(name.c_str());
  tableNames_.insert(FoldCase(name));
}

void Package::PrepareSave() {
  if (cellsWritten_ || structureChanged_) {
    // A stale calculation chain makes the spreadsheet application repair the file.
    for (const Relationship& rel : ReadRelationships(store_, workbookName_)) {
      if (TypeKind(rel.type) != "calcChain") continue;
      std::string part = ResolveTarget(workbookName_, rel.target);
      RemoveRelationship(store_, workbookName_, rel.id);
      store_.Remove(part);
      types_->RemoveOverride(part);
    }
  }
  if (cellsWritten_) {
    workbook_->SetFullCalcOnLoad();
    std::unordered_set<std::string> written;
    for (size_t i = 0; i < sheets_.size(); ++i)
      if (sheets_[i].written) written.insert(FoldCase(workbook_->Sheets()[i].name));
    for (size_t i = 0; i < sheets_.size(); ++i) {
      SheetState& state = sheets_[i];
      if (!state.cells || state.written || state.cells->ResultsDropped()) continue;
      Part& part = store_.Get(workbook_->Sheets()[i].part);
      EnsureRefs(part);
      for (const std::string& ref : *part.sheetRefs) {
        if (written.count(ref)) {
          state.cells->DropFormulaResults();
          break;
        }
      }
    }
    for (Part* chart : chartParts_) DropChartCaches(store_, *chart, written);
  }
  workbook_->Flush();
  std::vector<std::string> worksheets, chartsheets;
  for (const SheetEntry& entry : workbook_->Sheets())
    (entry.worksheet ? worksheets : chartsheets).push_back(entry.name);
  docProps_->Write(worksheets, chartsheets);
}

void Package::Save(const std::filesystem::path& target) {
  PrepareSave();
  store_.Save(target, level_);
}

void Package::SaveRange(const std::filesystem::path& target, int first, int count) {
  PrepareSave();
  SaveView view = SheetRangeView(store_, *workbook_, workbookName_, first, count);
  store_.Save(target, level_, &view);
}

}  // namespace rimbalo::xlsx
