/*
 * Holds one open .xlsx workbook and carries out the edits on it: copying, renaming and colouring
 * sheets, writing cells, and saving the whole or a range of sheets. The constructor finds the
 * workbook part, refuses macros and sorts the parts by what later edits must visit. Each edit
 * checks its sheet index, calls Changing to drop derived data and Relieve to let the store set
 * parts aside, then works on parsed parts. sheets_ runs parallel to the workbook's sheet list, so
 * both must be changed together. What cell writes make stale is settled in PrepareSave, which both
 * save methods run first.
 */
#include "xlsx/Package.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Utf8Path.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/CaseFolding.h"
#include "xlsx/ChartPart.h"
#include "xlsx/LegacyDrawing.h"
#include "xlsx/Relationships.h"
#include "xlsx/SheetName.h"
#include "xlsx/SheetRangeView.h"
#include "xlsx/SheetRefs.h"
#include "xlsx/TablePart.h"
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
bool IsDrawingType(const std::string& type) {
  return EndsWith(type, "officedocument.drawing+xml") ||
         EndsWith(type, "drawingml.chartshapes+xml");
}
bool IsVmlType(const std::string& type) {
  return EndsWith(type, "officedocument.vmlDrawing");
}
bool IsControlType(const std::string& type) {
  return EndsWith(type, "ms-excel.controlproperties+xml");
}

}  // namespace

Package::Package(const std::filesystem::path& file) : store_(file) {
  calculator_ = std::make_unique<Calculator>(store_);
  types_ = std::make_unique<ContentTypes>(store_);
  for (const Relationship& rel : ReadRelationships(store_, "")) {
    std::string kind = TypeKind(rel.type);
    if (kind == "officeDocument" && workbookName_.empty())
      workbookName_ = ResolveTarget("", rel.target);
  }
  if (workbookName_.empty() || !store_.Find(workbookName_)) {
    throw Error(FormatString(msg::kNoWorkbookPart, {PathToUtf8(file)}));
  }
  RefuseMacros(file);
  workbook_ = std::make_unique<WorkbookPart>(store_, store_.Get(workbookName_));
  // Each entry gets a SheetState, even a chart sheet, whose cells stay null; code that uses cells
  // must test for that.
  for (const SheetEntry& entry : workbook_->Sheets()) {
    sheets_.push_back({});
    if (entry.worksheet) {
      Part& part = store_.Get(entry.part);
      sheets_.back().cells = std::make_unique<WorksheetPart>(store_, part);
      cellsOf_[&part] = sheets_.back().cells.get();
    }
    folded_[FoldCase(entry.name)]++;
  }
  for (Part* part : store_.Parts()) {
    std::string type = types_->TypeOf(part->name);
    if (HoldsReferences(*part, type)) formulaParts_.push_back(part);
    if (IsChartType(type)) chartParts_.push_back(part);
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

void Package::Relieve() {
  // Set-aside parts are mostly parsed again before the save, which compresses them at the
  // package's level then: the fastest level is enough meanwhile.
  for (Part* part : store_.Trim(std::min(level_, 1))) {
    // A worksheet whose part was trimmed drops its index with it. Edits call Relieve before they
    // fetch any nodes, so that the parts they work on are not set aside under them.
    auto cells = cellsOf_.find(part);
    if (cells != cellsOf_.end()) cells->second->ForgetIndex();
  }
}

// What is cleared here is derived from the workbook and rebuilt on demand; clearing prepared_
// makes the next save run PrepareSave again. An edit that skipped this call could be saved from
// stale data. tableNames_ and codeNames_ are not among them, because the copying code adds to
// these as it goes.
void Package::Changing() {
  prepared_ = false;
  rangeGraph_.Clear();
  calcView_.reset();
  sheetsByFolded_.clear();
  printParts_.reset();
}

void Package::CheckIndex(int sheet) const {
  if (sheet < 0 || sheet >= SheetCount()) {
    throw Error(
        FormatString(msg::kNoSuchSheet, {std::to_string(sheet + 1), std::to_string(SheetCount())}));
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

void Package::ReadSheet(int sheet) {
  CheckIndex(sheet);
  if (sheets_[sheet].cells) sheets_[sheet].cells->Style(CellRef{1, 1});
}

// Relationship parts are told by name, as FollowCopy passes an empty type for them. Pivot caches
// are absent, because RenameSheet treats them in a loop of its own.
bool Package::HoldsReferences(const Part& part, const std::string& type) const {
  return IsWorksheetType(type) || IsChartType(type) || IsTableType(type) || IsDrawingType(type) ||
         IsVmlType(type) || IsControlType(type) || EndsWith(part.name, ".rels");
}

// Fills sheetRefs once per part; a list that is present but empty means there is nothing to
// follow. A part not yet parsed is first searched as plain text: a sheet reference needs a '!',
// except in a dataRef element, which gives its sheet in an attribute. Worksheets skip that
// shortcut and are parsed.
void Package::EnsureRefs(Part& part) {
  if (part.sheetRefs) return;
  bool essential = IsWorksheetType(types_->TypeOf(part.name));
  if (!part.doc && !essential) {
    // Most drawings and relationships name no sheet: not worth parsing.
    std::string content = store_.Content(part);
    if (content.find('!') == std::string::npos && content.find("dataRef") == std::string::npos) {
      part.sheetRefs.emplace();
      return;
    }
  }
  try {
    part.sheetRefs = FindSheetRefs(store_.Xml(part));
  } catch (const Error&) {
    // A legacy drawing or a chart the parser refuses is left as it is rather than failing
    // the rename; a worksheet must be readable.
    if (essential) throw;
    part.sheetRefs.emplace();
  }
}

// indexedParts_ marks how far formulaParts_ has been read, so parts appended by copies are added
// at the next rename without a second look at the old ones. It advances after a part succeeds; a
// worksheet that throws is tried again next time.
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
  Changing();
  Relieve();
  SheetEntry source = workbook_->Sheets()[sheet];
  bool written = sheets_[sheet].written;
  std::string name = CopySheetName(
      source.name, [&](const std::string& f) { return folded_.count(f) > 0; }, &copyHints_);
  std::string sourceFolded = FoldCase(source.name);

  std::vector<std::pair<Part*, std::string>> copied;
  std::unordered_map<std::string, std::string> tableRenames;
  // The copier reports the parts it makes. Tables get their new names in this callback, so
  // tableRenames is complete before FollowCopy rewrites the formulas that use them.
  std::string copyPart = copier_->Copy(source.part, [&](Part& copy, const std::string& type) {
    copied.emplace_back(&copy, type);
    // A copy is one company's: once the run has moved on it can wait compressed. So can
    // its relationships, copied with it.
    store_.MarkSpillable(copy);
    if (Part* rels = store_.Find(RelsPartName(copy.name))) store_.MarkSpillable(*rels);
    if (IsChartType(type)) chartParts_.push_back(&copy);
    if (IsTableType(type)) RenumberTable(copy, tableRenames);
  });
  FollowCopy(copied, sourceFolded, name, tableRenames);
  Part& root = store_.Get(copyPart);
  // Sheets marked as selected together open as a group in which typing changes each of them, so
  // the copy must not keep the mark.
  WorksheetPart::ClearTabSelected(store_.MutableXml(root).document_element());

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
  if (source.worksheet) {
    state.cells = std::make_unique<WorksheetPart>(store_, root);
    cellsOf_[&root] = state.cells.get();
  }
  // written is set by MarkWritten, which needs cells, so a written source is a worksheet and
  // state.cells is not null below.
  state.written = written;
  if (written) state.cells->DropFormulaResults();
  sheets_.insert(sheets_.begin() + index, std::move(state));
  // Inserting in front of the source moves it up by one: copying sheet 2 to after sheet 0 gives
  // index 1 and leaves the source at 3.
  int sourceNow = sheet < index ? sheet : sheet + 1;
  workbook_->CopyLocalNames(sourceNow, index, name, tableRenames);
  docProps_->CopySheet(source.name, name);
  folded_[FoldCase(name)]++;
  structureChanged_ = true;
  return index;
}

// Makes the copied parts independent of the originals: new VML shape ids, references to the source
// sheet turned to the copy, new table names, and a fresh code name. Needs the renames that
// RenumberTable collected, and runs before the copy joins the workbook's sheet list.
void Package::FollowCopy(const std::vector<std::pair<Part*, std::string>>& copied,
                         const std::string& sourceFolded, const std::string& copyName,
                         const std::unordered_map<std::string, std::string>& tableRenames) {
  ShapeIdMap shapeIds;
  for (const auto& [part, type] : copied) {
    if (!IsVmlType(type)) continue;
    // 0 means that no search has been made yet. The other VML parts are read once for their
    // highest block; if that is 3, this copy starts at 4 and later copies carry on from where it
    // ends.
    if (nextVmlBlock_ == 0) {
      long highest = 0;
      for (Part* other : store_.Parts()) {
        if (other != part && IsVmlType(types_->TypeOf(other->name)))
          highest = std::max(highest, HighestIdBlock(store_.Content(*other)));
      }
      nextVmlBlock_ = highest + 1;
    }
    try {
      pugi::xml_document& doc = store_.Xml(*part);
      // next and ids are local so that a failure part way leaves the shared counter and map
      // untouched.
      long next = nextVmlBlock_;
      ShapeIdMap ids;
      if (RenumberVmlShapes(doc.document_element(), next, ids)) {
        store_.MutableXml(*part);
        nextVmlBlock_ = next;
        shapeIds.insert(ids.begin(), ids.end());
      }
    } catch (const Error&) {
      // A legacy drawing the parser refuses keeps its ids, as the copy did before.
    }
  }
  std::vector<std::pair<Part*, std::string>> parts = copied;
  for (const auto& [part, type] : copied) {
    if (Part* rels = store_.Find(RelsPartName(part->name))) parts.emplace_back(rels, "");
  }
  for (const auto& [part, type] : parts) {
    if (!HoldsReferences(*part, type)) continue;
    // Listed here so that a later RenameSheet also visits the copies.
    formulaParts_.push_back(part);
    EnsureRefs(*part);
    bool changed = false;
    // The binding is captured by a name of its own: clang 14 takes no structured binding.
    auto change = [&, changedPart = part] {
      store_.MutableXml(*changedPart);
      changed = true;
    };
    const auto& refs = *part->sheetRefs;
    // References to the source sheet become references to the copy, so the copy computes from its
    // own cells; those to other sheets stay.
    if (std::find(refs.begin(), refs.end(), sourceFolded) != refs.end())
      RenameSheetRefsIn(store_.Xml(*part), sourceFolded, copyName, change);
    bool tablesNamed = IsWorksheetType(type) || IsTableType(type) || IsDrawingType(type) ||
                       IsVmlType(type) || IsControlType(type);
    if (!tableRenames.empty() && tablesNamed)
      RenameTableRefsIn(store_.Xml(*part), tableRenames, change);
    if (!shapeIds.empty() && (IsWorksheetType(type) || IsDrawingType(type))) {
      pugi::xml_node rootNode = store_.Xml(*part).document_element();
      for (pugi::xml_node child : rootNode.children()) {
        // Shape ids stand outside sheetData, which is the bulk of a large sheet.
        if (std::strcmp(child.name(), "sheetData") == 0) continue;
        // The remapping must come before the test of changed: the other way round, children after
        // the first change would keep their old ids.
        if (RemapShapeIds(child, shapeIds) && !changed) change();
      }
    }
    if (changed) part->sheetRefs = FindSheetRefs(store_.Xml(*part));
  }
  // Code names tie sheets to their macro modules and must stay unique, even in a workbook
  // that holds no macros now.
  Part& sheetPart = *copied.back().first;
  // The last entry of copied is taken to be the sheet itself, so the copier must report it after
  // the parts it depends on.
  pugi::xml_attribute codeName =
      store_.Xml(sheetPart).document_element().child("sheetPr").attribute("codeName");
  if (codeName && *codeName.value()) {
    std::string fresh = FreeCodeName();
    store_.MutableXml(sheetPart);
    codeName.set_value(fresh.c_str());
  }
}

// Collects the code names once, from the sheets and the workbook, then adds each one it hands out.
// With sheet1, sheet3 and thisworkbook in use the highest number is 3, and the result is Sheet4.
std::string Package::FreeCodeName() {
  if (!codeNames_) {
    codeNames_.emplace();
    for (const SheetEntry& entry : workbook_->Sheets()) {
      pugi::xml_node root = store_.Xml(store_.Get(entry.part)).document_element();
      codeNames_->insert(FoldCase(root.child("sheetPr").attribute("codeName").value()));
    }
    pugi::xml_node workbookPr = store_.Xml(store_.Get(workbookName_)).document_element();
    codeNames_->insert(FoldCase(workbookPr.child("workbookPr").attribute("codeName").value()));
  }
  // The spreadsheet numbers new sheet modules "Sheet<n>", after the highest in use.
  long highest = 0;
  for (const std::string& name : *codeNames_) {
    long n = 0;
    // The names are folded to lower case. The pointer test demands a number to the very end, so
    // "sheet1a" is passed over; a number too large for long leaves n at 0.
    if (name.size() > 5 && name.compare(0, 5, "sheet") == 0 &&
        std::from_chars(name.data() + 5, name.data() + name.size(), n).ptr ==
            name.data() + name.size())
      highest = std::max(highest, n);
  }
  std::string fresh;
  for (long n = highest + 1;; ++n) {
    fresh = "Sheet" + std::to_string(n);
    if (!codeNames_->count(FoldCase(fresh))) break;
  }
  codeNames_->insert(FoldCase(fresh));
  return fresh;
}

namespace {

constexpr std::string_view kMacroWorkbookType =
    "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
constexpr std::string_view kVbaProjectType = "application/vnd.ms-office.vbaProject";

// `text` without U+FFFE and U+FFFF.
std::string DropNonCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // In UTF-8 the two are EF BF BE and EF BF BF. Masking the last byte with FE makes both BE, and
    // one test covers them.
    if (static_cast<unsigned char>(text[i]) == 0xEF && i + 2 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

void Package::RefuseMacros(const std::filesystem::path& file) {
  // Whatever is saved is named .xlsx, which may hold no macros: the spreadsheet refuses a
  // .xlsx that declares a macro-enabled workbook or carries a VBA project.
  bool macros = types_->TypeOf(workbookName_) == kMacroWorkbookType;
  for (Part* part : store_.Parts()) {
    const std::string type = types_->TypeOf(part->name);
    macros = macros || type == kVbaProjectType || type.ends_with("macrosheet+xml");
  }
  if (!macros) return;
  throw Error(FormatString(msg::kTemplateHasMacros, {PathToUtf8(file)}));
}

void Package::RenameSheet(int sheet, const std::string& requested) {
  CheckIndex(sheet);
  Changing();
  Relieve();
  // XML forbids U+FFFE and U+FFFF anywhere: a name loses them, as no escape exists there.
  const std::string name = DropNonCharacters(requested);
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
  // The hits are copied out first: the entries are erased next, and the loop adds new ones to the
  // same map.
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
  // A pivot cache names its source sheet in a plain attribute, not in a formula, so the whole
  // value is compared.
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
  Changing();
  Relieve();
  // The colour comes with red in the low byte, as in a Windows COLORREF, and is stored as opaque
  // ARGB: 0x336699 has red 99, green 66 and blue 33 and becomes 0xFF996633.
  uint32_t red = bgr & 0xFF, green = (bgr >> 8) & 0xFF, blue = (bgr >> 16) & 0xFF;
  uint32_t argb = 0xFF000000u | (red << 16) | (green << 8) | blue;
  Part& part = store_.Get(workbook_->Sheets()[sheet].part);
  WorksheetPart::SetTabColor(store_.MutableXml(part).document_element(), argb);
}

// The common entry of the cell setters: checks the sheet and the address, fills ref, and announces
// the change. Chart sheets have no cells and are refused.
WorksheetPart& Package::Cells(int sheet, const std::string& cell, CellRef& ref) {
  CheckIndex(sheet);
  Changing();
  Relieve();
  if (!sheets_[sheet].cells) {
    throw Error(FormatString(msg::kChartSheetNotWritable, {SheetName(sheet)}));
  }
  if (!ParseCellRef(cell, ref)) throw Error(FormatString(msg::kBadCellAddress, {cell}));
  return *sheets_[sheet].cells;
}

void Package::MarkWritten(int sheet) {
  // The sheet's own formulas may depend on what is written: readers must compute them.
  sheets_[sheet].cells->DropFormulaResults();
  sheets_[sheet].calc.stored = false;
  // cellsWritten_ covers the whole workbook and makes PrepareSave look at the other sheets too;
  // written tells it which sheets were the cause.
  sheets_[sheet].written = cellsWritten_ = true;
}

void Package::SetCellNumber(int sheet, const std::string& cell, double value) {
  CellRef ref;
  WorksheetPart& cells = Cells(sheet, cell, ref);
  if (!Tables(sheet).empty() && std::isfinite(value)) {
    // A table's header cells hold texts: the number goes in as the text it shows.
    char buf[32];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    Part* table = nullptr;
    int column = -1;
    std::string header = HeaderText(sheet, ref, std::string(buf, result.ptr), table, column);
    if (table) {
      cells.SetText(ref, header);
      RenameTableColumn(*table, column, header);
      MarkWritten(sheet);
      return;
    }
  }
  cells.SetNumber(ref, value);
  MarkWritten(sheet);
}

void Package::SetCellText(int sheet, const std::string& cell, const std::string& utf8) {
  CellRef ref;
  WorksheetPart& cells = Cells(sheet, cell, ref);
  Part* table = nullptr;
  int column = -1;
  // In a header the text may come back altered to keep column names distinct, and the altered form
  // goes into both the cell and the table.
  std::string text = HeaderText(sheet, ref, utf8, table, column);
  cells.SetText(ref, text);
  if (table) RenameTableColumn(*table, column, text);
  MarkWritten(sheet);
}

// Looked up on first use and kept in the sheet's state. The result refers into sheets_, so it must
// not be held across CopySheet, which inserts there.
const std::vector<Part*>& Package::Tables(int sheet) {
  SheetState& state = sheets_[sheet];
  if (!state.tables) {
    state.tables.emplace();
    const std::string& part = workbook_->Sheets()[sheet].part;
    for (const Relationship& rel : ReadRelationships(store_, part)) {
      if (TypeKind(rel.type) != "table" || rel.external) continue;
      if (Part* table = store_.Find(ResolveTarget(part, rel.target)))
        state.tables->push_back(table);
    }
  }
  return *state.tables;
}

std::string Package::HeaderText(int sheet, const CellRef& ref, const std::string& text,
                                Part*& table, int& column) {
  for (Part* part : Tables(sheet)) {
    pugi::xml_node root = store_.Xml(*part).document_element();
    column = HeaderColumnAt(root, ref);
    if (column < 0) continue;
    table = part;
    // The spreadsheet keeps a header cell and its column's name equal, and the names of a
    // table's columns distinct.
    return UniqueColumnName(root, column, text);
  }
  return text;
}

// A column's name also occurs in formulas as Table[Column], so the change runs through the
// workbook part and the parts that may hold such formulas.
void Package::RenameTableColumn(Part& table, int column, const std::string& name) {
  pugi::xml_node root = store_.Xml(table).document_element();
  std::string old = TableColumnName(root, column);
  if (old == name) return;
  SetTableColumnName(store_.MutableXml(table).document_element(), column, name);
  std::string tableFolded = FoldCase(root.attribute("displayName").value());
  std::string oldFolded = FoldCase(old);
  workbook_->RenameTableColumnRefs(tableFolded, oldFolded, name);
  for (Part* part : store_.Parts()) {
    std::string type = types_->TypeOf(part->name);
    if (!IsWorksheetType(type) && !IsTableType(type) && !IsDrawingType(type) &&
        !IsControlType(type))
      continue;
    // Such a reference needs a '['; a part still unparsed and without one is spared the parsing.
    if (!part->doc && store_.Content(*part).find('[') == std::string::npos) continue;
    RenameTableColumnRefsIn(store_.Xml(*part), tableFolded, oldFolded, name,
                            [&] { store_.MutableXml(*part); });
  }
}

// Formatting changes no value, so MarkWritten is not called and computed results stay. The new
// style is derived from the cell's present one.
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
    if (!styles_) throw Error(FormatString(msg::kNoStylesForAlignment, {}));
  }
  return *styles_;
}

// Table names and ids must be unique in the workbook. The tables there are read once, skipping
// this copy, which still bears its source's name; afterwards the set of names grows with each
// copy. A copy of Sales becomes Sales_2, or Sales_3 when that is taken.
void Package::RenumberTable(Part& table, std::unordered_map<std::string, std::string>& renames) {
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
  renames[FoldCase(base)] = name;
  if (root.attribute("name") && FoldCase(root.attribute("name").value()) != FoldCase(base))
    renames[FoldCase(root.attribute("name").value())] = name;
  root.attribute("id").set_value(++maxTableId_);
  if (root.attribute("name")) root.attribute("name").set_value(name.c_str());
  if (root.attribute("displayName")) root.attribute("displayName").set_value(name.c_str());
  tableNames_.insert(FoldCase(name));
}

// Brings what depends on earlier edits up to date and sets prepared_ last, so a failure part way
// leaves the work to be done again.
void Package::PrepareSave() {
  // A workbook saved in many ranges is prepared once: each pass reads every chart.
  if (prepared_) return;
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
    // Results computed since the last change stay; those computed before a change of
    // what they depend on go, like the template's own.
    std::vector<bool> current = calculator_->Current(CalcView());
    for (size_t i = 0; i < sheets_.size(); ++i) {
      SheetState& state = sheets_[i];
      // Chart sheets have no results, and sheets the calculator reports as current keep theirs.
      // Stored results that are no longer current go at once; a written sheet lost its own when it
      // was written.
      if (!state.cells || current[i]) continue;
      if (state.calc.stored) {
        Relieve();
        state.cells->DropFormulaResults();
        state.calc.stored = false;
        continue;
      }
      if (state.written || state.cells->ResultsDropped()) continue;
      Relieve();
      Part& part = store_.Get(workbook_->Sheets()[i].part);
      EnsureRefs(part);
      // Of the remaining sheets, one that names a written sheet loses its results, while one that
      // names none keeps the values from the file.
      for (const std::string& ref : *part.sheetRefs) {
        if (written.count(ref)) {
          state.cells->DropFormulaResults();
          break;
        }
      }
    }
    // Charts carry cached copies of the cells they plot. Relieve runs after each one, so that the
    // parsed charts do not pile up in memory.
    for (Part* chart : chartParts_) {
      DropChartCaches(store_, *chart, written);
      Relieve();
    }
  }
  workbook_->Flush();
  std::vector<std::string> worksheets, chartsheets;
  for (const SheetEntry& entry : workbook_->Sheets())
    (entry.worksheet ? worksheets : chartsheets).push_back(entry.name);
  docProps_->Write(worksheets, chartsheets);
  prepared_ = true;
}

void Package::Save(const std::filesystem::path& target, bool durable) {
  PrepareSave();
  store_.Save(target, level_, nullptr, durable);
}

// Ranges saved one after another share one prepared package, and the view selects what goes into
// each file. rangeGraph_ is kept between calls for the views to share, until Changing clears it.
void Package::SaveRange(const std::filesystem::path& target, int first, int count) {
  PrepareSave();
  SaveView view = SheetRangeView(store_, *workbook_, workbookName_, first, count, rangeGraph_);
  Relieve();  // the view read every part's relationships
  store_.Save(target, level_, &view);
}

}  // namespace rimbalo::xlsx
