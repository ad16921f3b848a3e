/*
 * Computes the formulas of a workbook's sheets and stores the results in their documents. Refresh
 * brings the shared strings, sheet names and defined names up to date, Dirty picks the sheets to
 * compute, and a Run steps through them. A step builds a model of the sheet, evaluates its
 * formulas by recursion, with Cell computing what a formula reads before returning it, then writes
 * results and dependencies back. Sheets that need no computing are read from cached models of
 * their stored values. Refresh must come before a Run, which uses the strings, names and sheet
 * index it fills.
 */
#include "xlsx/Calculator.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/CaseFolding.h"
#include "xlsx/CellRef.h"
#include "xlsx/FormulaEvaluator.h"
#include "xlsx/Workbook.h"
#include "xlsx/WorksheetPart.h"

namespace rimbalo::xlsx {

namespace {

// Cells computed on one path before it starts afresh from the deepest: keeps the stack
// small on any thread however long a chain of references runs.
constexpr int kMaxChain = 150;
// Read-only sheets kept between reads.
constexpr size_t kReadOnlyKept = 8;

// Row and column packed into one number: row 2, column 3 gives 2 * 65536 + 3 = 131075. Columns
// must stay below 65536, or they would run into the row's bits.
uint64_t Key(int row, int column) {
  return (static_cast<uint64_t>(row) << 16) | static_cast<uint64_t>(column);
}

bool HexDigit(char c, int& v) {
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else
    return false;
  return true;
}

// A stored text with its _xHHHH_ escapes decoded.
std::string DecodeText(const char* raw) {
  std::string_view s = raw;
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    int code = 0, d;
    // An escape takes seven characters, so the closing underscore at i + 6 must still lie inside
    // the text. Anything that falls short of the full pattern is copied as it stands, character by
    // character.
    bool escape = s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_';
    for (int k = 2; escape && k < 6; ++k) {
      escape = HexDigit(s[i + k], d);
      code = code * 16 + d;
    }
    if (!escape) {
      out += s[i];
      continue;
    }
    // The code goes out as UTF-8 in one, two or three bytes. _x00E9_ is 0xE9 and becomes C3 A9;
    // _x20AC_ becomes E2 82 AC.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    // Six here and one from the loop pass over the seven characters of the escape.
    i += 6;
  }
  return out;
}

// The text of a <si> or <is>: its <t>, or its runs' <t> one after another.
std::string RichText(pugi::xml_node node) {
  // A direct <t> wins over runs. Only <r> children are joined otherwise, so text under other
  // elements stays out of the cell's value.
  if (pugi::xml_node t = node.child("t")) return DecodeText(t.text().get());
  std::string out;
  for (pugi::xml_node r : node.children("r")) out += DecodeText(r.child("t").text().get());
  return out;
}

// A result text as the package stores it: control characters, which XML refuses, as the
// _xHHHH_ escapes readers decode.
std::string EscapeControls(const std::string& text) {
  std::string out;
  // Unsigned, so that the bytes of UTF-8 sequences are not negative and taken for control
  // characters. Byte 7 becomes _x0007_; tab, line feed and carriage return pass through.
  for (unsigned char c : text) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "_x%04X_", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Thrown by Compute when kMaxChain formulas are already under way. It names the formula that was
// not started, so that ComputeAll can begin with it on an empty path.
struct TooDeep {
  int sheet;
  int formula;
};

}  // namespace

// One sheet as a run reads it. Slots and formulas refer to each other by index because both
// vectors grow while Build fills them; after Build neither grows, so Compute and Store may hold
// references into them.
struct Calculator::Model {
  // Pending turns to Computing, then to Done or NoResult, or back to Pending when the chain below
  // was too deep.
  enum class State : uint8_t { Pending, Computing, Done, NoResult };
  struct Slot {
    CellValue value;
    int row = 0, column = 0;
    int formula = -1;  // the formula computing it (an array formula's for its other cells)
    bool noResult = false;
    pugi::xml_node node;  // while being computed
  };
  struct Formula {
    const FormulaAst* ast = nullptr;
    int slot = -1;
    int anchorRow = 0, anchorColumn = 0;  // where its text was written
    bool array = false;
    CellRef last;  // an array formula's last cell
    State state = State::Pending;
  };
  int sheet = -1;
  bool computing = false;
  const Part* part = nullptr;
  // The part's version when the sheet was read; ModelOf uses a cached model only while the two
  // agree.
  uint64_t version = 0;
  std::unordered_map<uint64_t, uint32_t> index;
  std::vector<Slot> slots;
  std::vector<Formula> formulas;
  int lastRow = 0, lastColumn = 0;
  // What the calculation finds, for the sheet's state.
  std::vector<std::string> problems;
  // Parts rather than sheet numbers, since a number may mean another sheet once sheets are added
  // or moved.
  std::unordered_set<const Part*> dependsOn;
  bool usesNames = false, unresolvedSheet = false;

  const Slot* Find(int row, int column) const {
    auto it = index.find(Key(row, column));
    return it == index.end() ? nullptr : &slots[it->second];
  }
  // A message is kept once, however many cells raise it.
  void Problem(const std::string& what) {
    if (std::find(problems.begin(), problems.end(), what) == problems.end())
      problems.push_back(what);
  }
};

// One calculation or evaluation: the models of the sheets it reads, and the CellSource
// formulas read them through.
class Calculator::Run : public CellSource {
 public:
  Run(Calculator& calc, const CalcWorkbook& book, std::vector<bool> dirty)
      : calc_(calc), book_(book), dirty_(std::move(dirty)) {}

  // Computes sheet `sheet` and whatever it pulled in, and stores their results.
  void Step(int sheet, bool& changed) {
    // pending_ lists the sheets with a computing model in this step, the asked one first and then
    // those its formulas reach.
    pending_.clear();
    Model& first = Computing(sheet);
    ComputeAll(first);
    // Sheets pulled in have only the cells asked for: finish them too.
    for (size_t i = 0; i < pending_.size(); ++i) ComputeAll(*models_[pending_[i]]);
    // Storing waits until every pending sheet is computed, since their formulas may read one
    // another. Clearing the dirty flag makes later steps read these sheets from their documents,
    // and keeps Calculate from computing them twice.
    for (int s : pending_) {
      Model& model = *models_[s];
      Store(model, changed);
      dirty_[s] = false;
    }
    models_.clear();
  }

  bool Dirty(int sheet) const { return dirty_[sheet]; }

  CellValue EvaluateAt(const FormulaAst& ast, int sheet, const CellRef& anchor,
                       const CellRef& cell) {
    EvalPlace place;
    place.sheet = sheet;
    place.row = cell.row;
    place.column = cell.column;
    // The distance from where the formula was written to where it is evaluated: anchor B2 and cell
    // B5 give a shift of 3 rows and 0 columns.
    place.rowShift = cell.row - anchor.row;
    place.columnShift = cell.column - anchor.column;
    // With no current sheet, what the evaluation reads is not noted as any sheet's dependency or
    // problem.
    current_ = -1;
    try {
      return CellResult(EvaluateFormula(ast, *this, place), *this, place);
    } catch (const NoResult&) {
      return CellValue::Empty();
    }
  }

  // CellSource.
  CellValue Cell(int sheet, int row, int column) override {
    Model& model = ModelOf(sheet);
    const Model::Slot* slot = model.Find(row, column);
    if (!slot) return CellValue::Empty();
    // A formula cell is computed before its value is read, which is what puts the formulas in
    // order without sorting them. For a cell inside an array formula, this computes the whole
    // array.
    if (slot->formula >= 0 && model.computing) {
      Compute(model, slot->formula);
      slot = model.Find(row, column);
    }
    // A missing result spreads: the formula reading this cell gets none either, rather than a
    // value made from a gap.
    if (slot->noResult) throw NoResult{};
    return slot->value;
  }

  void ForEach(const RangeRef& range,
               const std::function<void(int, int, const CellValue&)>& visit) override {
    Model& model = ModelOf(range.sheet);
    long area = static_cast<long>(range.Rows()) * range.Columns();
    // Small ranges are looked up cell by cell, large ones by going through the sheet's cells. With
    // 5000 cells stored, A1:A10 is 10 lookups, while a column of 1048576 rows exceeds 10000 and
    // costs 5000 tests instead.
    if (area <= static_cast<long>(model.slots.size()) * 2) {
      // Nothing is stored past the used extent, so the lookups stop there.
      int lastRow = std::min(range.lastRow, model.lastRow);
      int lastColumn = std::min(range.lastColumn, model.lastColumn);
      for (int row = range.firstRow; row <= lastRow; ++row) {
        for (int column = range.firstColumn; column <= lastColumn; ++column) {
          if (!model.Find(row, column)) continue;
          CellValue v = Cell(range.sheet, row, column);
          if (!v.IsEmpty()) visit(row, column, v);
        }
      }
      return;
    }
    // Cells come in the order of the document here, not sorted by row and column, so a visitor
    // can't count on an order. Blank cells are left out on both ways.
    for (size_t i = 0; i < model.slots.size(); ++i) {
      const Model::Slot& s = model.slots[i];
      if (s.row < range.firstRow || s.row > range.lastRow || s.column < range.firstColumn ||
          s.column > range.lastColumn)
        continue;
      CellValue v = Cell(range.sheet, s.row, s.column);
      if (!v.IsEmpty()) visit(s.row, s.column, v);
    }
  }

  void UsedExtent(int sheet, int& lastRow, int& lastColumn) override {
    Model& model = ModelOf(sheet);
    lastRow = model.lastRow;
    lastColumn = model.lastColumn;
  }

  int Sheet(const std::string& folded) override {
    auto it = calc_.sheetIndex_.find(folded);
    if (it == calc_.sheetIndex_.end()) {
      // Remembered so that Dirty has this sheet computed again when the list of sheet names
      // changes and the name may be found.
      if (Model* m = Current()) m->unresolvedSheet = true;
      return -1;
    }
    return it->second;
  }

  const FormulaAst* Name(int sheet, const std::string& folded) override {
    // Set even when the name turns out to be undefined, so that defining it later makes the sheet
    // dirty.
    if (Model* m = Current()) m->usesNames = true;
    auto range = calc_.names_.equal_range(folded);
    const Calculator::Name* found = nullptr;
    for (auto it = range.first; it != range.second; ++it) {
      // A name scoped to the sheet beats the workbook-wide one in whichever order they come: the
      // second test fills in only while nothing is found.
      if (it->second.scope == sheet) found = &it->second;
      if (it->second.scope < 0 && !found) found = &it->second;
    }
    if (!found) return nullptr;
    return calc_.Parse(found->text);
  }

  bool Date1904() const override { return calc_.date1904_; }

  void Unsupported(const std::string& what) override {
    if (Model* m = Current()) m->Problem(what);
  }

  // A read-only model of `sheet` as its document stands, for evaluations.
  Model& ModelOf(int sheet) {
    // The run's own models come first, since they hold results not yet stored. A dirty sheet gets
    // a computing model, and the rest come from the read-only cache.
    auto found = models_.find(sheet);
    if (found != models_.end()) {
      Touch(sheet);
      return *found->second;
    }
    if (dirty_[sheet] && computeAllowed_) return Computing(sheet);
    Touch(sheet);
    const CalcSheet& s = book_.sheets[sheet];
    // The cache outlives the run and goes by part and version, so a sheet edited since is read
    // again.
    auto cached = calc_.readOnly_.find(s.part);
    if (cached != calc_.readOnly_.end() && cached->second->version == s.part->version)
      return *cached->second;
    if (calc_.readOnly_.size() >= kReadOnlyKept) calc_.readOnly_.clear();
    auto model = Build(sheet, false);
    Model& ref = *model;
    calc_.readOnly_[s.part] = std::move(model);
    return ref;
  }

  // Evaluate turns this off, so that reading a sheet takes its stored values and writes nothing.
  bool computeAllowed_ = true;

 private:
  Model* Current() {
    if (current_ < 0) return nullptr;
    auto it = models_.find(current_);
    return it == models_.end() ? nullptr : it->second.get();
  }

  // Notes that the sheet being computed reads `sheet`.
  void Touch(int sheet) {
    // A sheet's reads of itself are no dependency: its own version already covers them.
    if (current_ < 0 || sheet == current_) return;
    if (Model* m = Current()) m->dependsOn.insert(book_.sheets[sheet].part);
  }

  // Makes the model once per step and queues the sheet in pending_, so a sheet reached in the
  // middle of another's formula is still finished and stored by Step.
  Model& Computing(int sheet) {
    auto found = models_.find(sheet);
    if (found != models_.end()) return *found->second;
    Touch(sheet);
    auto model = Build(sheet, true);
    Model& ref = *model;
    models_[sheet] = std::move(model);
    pending_.push_back(sheet);
    return ref;
  }

  std::unique_ptr<Model> Build(int sheet, bool computing) {
    const CalcSheet& s = book_.sheets[sheet];
    auto model = std::make_unique<Model>();
    model->sheet = sheet;
    model->computing = computing && s.cells;
    model->part = s.part;
    // A sheet without cells gives an empty model, so its cells read as blank.
    if (!s.cells) return model;
    pugi::xml_node root = calc_.store_.Xml(*s.part).document_element();
    model->version = s.part->version;
    struct SharedChild {
      int slot;
      std::string si;
    };
    std::unordered_map<std::string, int> sharedMasters;  // si → formula
    std::vector<SharedChild> sharedChildren;
    std::vector<int> arrays;
    int rowNumber = 0;
    for (pugi::xml_node row : root.child("sheetData").children("row")) {
      // A row without a number follows the previous one, and a cell without an address follows the
      // previous cell: after B2, such a cell is C2. A cell whose address can't be parsed is passed
      // over and does not move the column.
      rowNumber = row.attribute("r").as_int(rowNumber + 1);
      int column = 0;
      for (pugi::xml_node c : row.children("c")) {
        CellRef ref{rowNumber, column + 1};
        const char* address = c.attribute("r").value();
        if (*address && !ParseCellRef(address, ref)) continue;
        column = ref.column;
        Model::Slot slot;
        slot.row = ref.row;
        slot.column = ref.column;
        const char* t = c.attribute("t").value();
        pugi::xml_node v = c.child("v");
        pugi::xml_node f = c.child("f");
        if (std::strcmp(t, "s") == 0) {
          // A missing or out-of-range string index leaves the cell empty.
          size_t i = v.text().as_uint(UINT32_MAX);
          if (v && i < calc_.strings_.size()) slot.value = CellValue::Text(calc_.strings_[i]);
        } else if (std::strcmp(t, "inlineStr") == 0) {
          slot.value = CellValue::Text(RichText(c.child("is")));
        } else if (std::strcmp(t, "str") == 0) {
          if (v) slot.value = CellValue::Text(DecodeText(v.text().get()));
        } else if (std::strcmp(t, "b") == 0) {
          if (v) slot.value = CellValue::Boolean(v.text().as_int() != 0);
        } else if (std::strcmp(t, "e") == 0) {
          if (v) slot.value = CellValue::Error(v.text().get());
        } else if (v) {
          const char* text = v.text().get();
          double number = 0;
          // from_chars ignores the locale, so the decimal separator is a point whatever the user's
          // settings. Content that does not start as a number is kept as text.
          auto result = std::from_chars(text, text + std::strlen(text), number);
          slot.value = result.ec == std::errc() ? CellValue::Number(number)
                                                : CellValue::Text(DecodeText(text));
        }
        // In a read-only model nothing will compute the formula, so one stored without a value
        // counts as having no result, and its readers get none.
        if (f && !computing && !v) slot.noResult = true;
        int slotIndex = static_cast<int>(model->slots.size());
        if (computing) slot.node = c;  // an array formula's other cells are written too
        if (f && computing) {
          const char* kind = f.attribute("t").value();
          Model::Formula formula;
          formula.slot = slotIndex;
          formula.anchorRow = ref.row;
          formula.anchorColumn = ref.column;
          bool shared = std::strcmp(kind, "shared") == 0;
          // A shared formula without text takes it from the master with the same si. These cells
          // wait until the whole sheet is read, so the master may stand anywhere in it.
          if (shared && !*f.text().get()) {
            sharedChildren.push_back({slotIndex, f.attribute("si").value()});
          } else {
            formula.ast = calc_.Parse(f.text().get());
            // Without a tree, Compute reports a problem and gives the cell no result.
            if (std::strcmp(kind, "dataTable") == 0) formula.ast = nullptr;
            if (std::strcmp(kind, "array") == 0) {
              CellRef first;
              // Where the range can't be parsed, the formula is computed as an ordinary one, for
              // its own cell.
              formula.array = ParseRange(f.attribute("ref").value(), first, formula.last);
              if (formula.array) arrays.push_back(static_cast<int>(model->formulas.size()));
            }
            if (shared)
              sharedMasters[f.attribute("si").value()] = static_cast<int>(model->formulas.size());
            slot.formula = static_cast<int>(model->formulas.size());
            model->formulas.push_back(formula);
          }
        }
        // When an address occurs twice, the later cell is the one found.
        model->index[Key(ref.row, ref.column)] = static_cast<uint32_t>(slotIndex);
        model->lastRow = std::max(model->lastRow, ref.row);
        model->lastColumn = std::max(model->lastColumn, ref.column);
        model->slots.push_back(std::move(slot));
      }
    }
    for (const SharedChild& child : sharedChildren) {
      Model::Slot& slot = model->slots[child.slot];
      auto master = sharedMasters.find(child.si);
      Model::Formula formula;
      formula.slot = child.slot;
      if (master != sharedMasters.end()) {
        const Model::Formula& m = model->formulas[master->second];
        // The child shares the master's tree and anchor but keeps its own slot. With the master in
        // C2 and the child in C5, Compute gets a row shift of 5 - 2 = 3.
        formula.ast = m.ast;
        formula.anchorRow = m.anchorRow;
        formula.anchorColumn = m.anchorColumn;
      } else {
        formula.ast = nullptr;
        formula.anchorRow = slot.row;
        formula.anchorColumn = slot.column;
      }
      slot.formula = static_cast<int>(model->formulas.size());
      model->formulas.push_back(formula);
    }
    // The other cells of an array formula take their values from it.
    for (int k : arrays) {
      // For an array formula in B2 over B2:B4, the cells B3 and B4 point to it too, if the sheet
      // has them. Cells with a formula of their own keep it, which is why shared formulas are
      // settled before this pass.
      const Model::Formula& formula = model->formulas[k];
      const Model::Slot& master = model->slots[formula.slot];
      for (int row = master.row; row <= formula.last.row; ++row)
        for (int column = master.column; column <= formula.last.column; ++column) {
          auto it = model->index.find(Key(row, column));
          if (it != model->index.end() && static_cast<int>(it->second) != formula.slot &&
              model->slots[it->second].formula < 0)
            model->slots[it->second].formula = k;
        }
    }
    return model;
  }

  std::string Address(const Model& model, const Model::Slot& slot) const {
    return *book_.sheets[model.sheet].name + "!" + CellName({slot.row, slot.column});
  }

  // Computes formula k and, through Cell, the formulas it reads. It returns with the result in the
  // slot, or throws NoResult when there is none and TooDeep when the path must be cut; the reading
  // formulas further up pass through the same handlers.
  void Compute(Model& model, int k) {
    Model::Formula& formula = model.formulas[k];
    if (formula.state == Model::State::Done) return;
    if (formula.state == Model::State::NoResult) throw NoResult{};
    // Met again while still under way, the formula reads its own result through some path. The
    // cell where the circle closes is named in the problem.
    if (formula.state == Model::State::Computing) {
      model.Problem(FormatString(msg::kCalcCircular, {Address(model, model.slots[formula.slot])}));
      throw NoResult{};
    }
    // Tested before the state changes, so the formula named in TooDeep is still Pending and can be
    // started afresh.
    if (depth_ >= kMaxChain) throw TooDeep{model.sheet, k};
    formula.state = Model::State::Computing;
    // Problems, names and dependencies are noted for current_. It moves to this formula's sheet
    // and back on each way out below, so that a formula on another sheet does not charge its reads
    // to this one.
    int savedCurrent = current_;
    current_ = model.sheet;
    ++depth_;
    try {
      const FormulaAst* ast = formula.ast;
      Model::Slot& master = model.slots[formula.slot];
      if (!ast) {
        model.Problem(FormatString(msg::kCalcDataTable, {}));
        throw NoResult{};
      }
      if (ast->unreadable) {
        model.Problem(FormatString(msg::kCalcUnreadable, {Address(model, master)}));
        throw NoResult{};
      }
      if (!ast->unsupported.empty()) {
        model.Problem(ast->unsupported);
        throw NoResult{};
      }
      EvalPlace place;
      place.sheet = model.sheet;
      place.row = master.row;
      place.column = master.column;
      place.rowShift = master.row - formula.anchorRow;
      place.columnShift = master.column - formula.anchorColumn;
      place.arrayFormula = formula.array;
      Value value = EvaluateFormula(*ast, *this, place);
      if (formula.array) {
        // The value is computed once and handed out by offset from the master: for B2:B4, cell B4
        // takes row 2, column 0 of it. Cells missing from the sheet are not created, and cells
        // owned by another formula are left alone.
        int firstRow = master.row, firstColumn = master.column;
        for (int row = firstRow; row <= formula.last.row; ++row) {
          for (int column = firstColumn; column <= formula.last.column; ++column) {
            auto it = model.index.find(Key(row, column));
            if (it == model.index.end()) continue;
            Model::Slot& slot = model.slots[it->second];
            if (slot.formula != k) continue;
            slot.value = CellResult(value, *this, place, row - firstRow, column - firstColumn);
            slot.noResult = false;
          }
        }
      } else {
        CellValue result = CellResult(value, *this, place);
        Model::Slot& slot = model.slots[formula.slot];
        slot.value = std::move(result);
        slot.noResult = false;
      }
      // Done comes after the values are in their slots, since a Done formula is not looked at
      // again.
      model.formulas[k].state = Model::State::Done;
    } catch (const NoResult&) {
      // The state stays for the step: later readers fail at the top of Compute instead of
      // evaluating again, and the marked slots tell Store to remove the old values.
      model.formulas[k].state = Model::State::NoResult;
      MarkNoResult(model, k);
      --depth_;
      current_ = savedCurrent;
      throw;
    } catch (const TooDeep&) {
      // Back to Pending, or the retry would take the formula for a circular one. What was finished
      // below stays Done, so little is evaluated twice.
      model.formulas[k].state = Model::State::Pending;
      --depth_;
      current_ = savedCurrent;
      throw;
    }
    --depth_;
    current_ = savedCurrent;
  }

  void MarkNoResult(Model& model, int k) {
    const Model::Formula& formula = model.formulas[k];
    Model::Slot& master = model.slots[formula.slot];
    master.noResult = true;
    if (!formula.array) return;
    for (int row = master.row; row <= formula.last.row; ++row)
      for (int column = master.column; column <= formula.last.column; ++column) {
        auto it = model.index.find(Key(row, column));
        if (it != model.index.end() && model.slots[it->second].formula == k)
          model.slots[it->second].noResult = true;
      }
  }

  // Works from a stack of formulas instead of deeper recursion. In a chain of 400 cells, the first
  // start stops at cell 151 and the second at cell 301; cells 301 to 400 then finish, and the two
  // earlier starts are repeated on finished input.
  void ComputeAll(Model& model) {
    for (size_t k = 0; k < model.formulas.size(); ++k) {
      std::vector<TooDeep> work{{model.sheet, static_cast<int>(k)}};
      while (!work.empty()) {
        TooDeep next = work.back();
        try {
          // A chain may lead to another sheet, so the model is looked up by the sheet the entry
          // names.
          Compute(*models_[next.sheet], next.formula);
          work.pop_back();
        } catch (const TooDeep& deeper) {
          work.push_back(deeper);
        } catch (const NoResult&) {
          // Compute has already recorded the missing result in the formula and its slots, so the
          // entry is finished too.
          work.pop_back();
        }
      }
    }
  }

  // Writes the model's results into its document, touching it only where they differ.
  void Store(Model& model, bool& changed) {
    const CalcSheet& s = book_.sheets[model.sheet];
    bool mutated = false;
    bool complete = true;
    char buf[32];
    for (Model::Slot& slot : model.slots) {
      // Constants are not written back. The other cells of an array formula are, as Build gave
      // them its number.
      if (slot.formula < 0 || !slot.node) continue;
      pugi::xml_node c = slot.node;
      const char* type = "";
      std::string text;
      bool has = !slot.noResult;
      complete = complete && has;
      if (has) {
        const CellValue& v = slot.value;
        switch (v.type) {
          case CellValue::Type::Number: {
            // The shortest text that reads back as the same number: 0.1 is written as 0.1, not
            // with a tail of digits. The longest such text is 24 characters, so the buffer is
            // large enough.
            auto r = std::to_chars(buf, buf + sizeof buf, v.number);
            text.assign(buf, r.ptr);
            break;
          }
          case CellValue::Type::Text:
            type = "str";
            text = v.text;
            break;
          case CellValue::Type::Boolean:
            type = "b";
            text = v.number != 0 ? "1" : "0";
            break;
          case CellValue::Type::Error:
            type = "e";
            text = v.text;
            break;
          case CellValue::Type::Empty:
            // A formula whose result is a blank cell shows 0.
            text = "0";
            break;
        }
      }
      pugi::xml_node v = c.child("v");
      // A missing attribute reads as an empty string, which matches the type of a number. A cell
      // marked t="n" therefore differs and is written without the mark.
      bool same =
          has ? (v && std::strcmp(c.attribute("t").value(), type) == 0 && text == v.text().get())
              : (!v && !c.attribute("t"));
      if (same) continue;
      // The document is asked for writing at the first difference, so a sheet whose results all
      // agree is not touched.
      if (!mutated) {
        calc_.store_.MutableXml(*s.part);
        mutated = true;
      }
      // The old value goes, type included, so no reader takes it for current. Build later sees the
      // formula without <v> and marks the slot as having no result.
      if (!has) {
        if (v) c.remove_child(v);
        c.remove_attribute("t");
        continue;
      }
      if (*type) {
        pugi::xml_attribute t = c.attribute("t");
        if (!t) t = c.append_attribute("t");
        t.set_value(type);
      } else {
        c.remove_attribute("t");
      }
      if (!v) {
        // The file format wants <v> after <f>. An array formula's other cells have no <f>, so
        // there it goes first.
        pugi::xml_node f = c.child("f");
        v = f ? c.insert_child_after("v", f) : c.prepend_child("v");
      }
      // An empty <v/> has no text node to set.
      if (!v.first_child()) v.append_child(pugi::node_pcdata);
      v.first_child().set_value(EscapeControls(text).c_str());
    }
    changed = changed || mutated;
    SheetCalcState& state = *s.state;
    // Read after the writing, so that storing results does not make the sheet look edited to
    // Dirty.
    state.version = s.part->version;
    state.stored = true;
    state.complete = complete && model.problems.empty();
    state.problems = std::move(model.problems);
    state.dependsOn.assign(model.dependsOn.begin(), model.dependsOn.end());
    state.usesNames = model.usesNames;
    state.unresolvedSheet = model.unresolvedSheet;
    // The serials these results were made under; Dirty compares them with the current ones.
    state.namesSerial = calc_.namesSerial_;
    state.sheetsSerial = calc_.sheetsSerial_;
    if (s.cells) s.cells->KeepResults();
  }

  Calculator& calc_;
  const CalcWorkbook& book_;
  std::vector<bool> dirty_;
  // Held by pointer, so a Model& stays good while sheets pulled in during a computation add
  // entries.
  std::unordered_map<int, std::unique_ptr<Model>> models_;
  std::vector<int> pending_;
  // The sheet whose formula is being evaluated, or -1 outside Compute.
  int current_ = -1;
  int depth_ = 0;
};

Calculator::Calculator(PartStore& store) : store_(store) {}
Calculator::~Calculator() = default;

// Cells with the same text share one tree, as the position comes from EvalPlace and not from the
// tree. The pointer stays good until asts_ is cleared, which Calculate does after its steps, when
// no computing model is left.
const FormulaAst* Calculator::Parse(const std::string& text) {
  auto found = asts_.find(text);
  if (found != asts_.end()) return found->second.get();
  auto ast = ParseFormula(text);
  const FormulaAst* result = ast.get();
  asts_.emplace(text, std::move(ast));
  return result;
}

void Calculator::Refresh(const CalcWorkbook& book) {
  if (book.sharedStrings != stringsPart_ ||
      (book.sharedStrings && book.sharedStrings->version != stringsVersion_)) {
    strings_.clear();
    stringsPart_ = book.sharedStrings;
    if (book.sharedStrings) {
      stringsVersion_ = book.sharedStrings->version;
      for (pugi::xml_node si : store_.Xml(*book.sharedStrings).document_element().children("si"))
        strings_.push_back(RichText(si));
    }
    // The cached models took their texts from the old strings, and their sheets' versions would
    // not show the change.
    readOnly_.clear();
  }
  // Names and sheets are read again only when the workbook part's version or the number of sheets
  // has changed.
  if (book.workbook->version == workbookVersion_ && book.sheets.size() == sheetCount_) return;
  workbookVersion_ = book.workbook->version;
  sheetCount_ = book.sheets.size();
  sheetIndex_.clear();
  partIndex_.clear();
  std::string sheets;
  for (size_t i = 0; i < book.sheets.size(); ++i) {
    std::string folded = FoldCase(*book.sheets[i].name);
    sheets += folded;
    // The separator keeps lists apart that would join to the same text, such as "ab", "c" and "a",
    // "bc".
    sheets += '\0';
    sheetIndex_.emplace(std::move(folded), static_cast<int>(i));
    partIndex_[book.sheets[i].part] = static_cast<int>(i);
  }
  // The serial moves only when the list itself differs, so other edits to the workbook part do not
  // make sheets dirty.
  if (sheets != sheetsSignature_) {
    sheetsSignature_ = std::move(sheets);
    ++sheetsSerial_;
  }
  pugi::xml_node root = store_.Xml(*book.workbook).document_element();
  date1904_ = root.child("workbookPr").attribute("date1904").as_bool();
  names_.clear();
  std::string signature = date1904_ ? "1904\n" : "1900\n";
  for (pugi::xml_node node : root.child("definedNames").children("definedName")) {
    Name name;
    // A scope of -1 stands for the whole workbook; otherwise it is the sheet's place, counted from
    // 0.
    name.scope = node.attribute("localSheetId") ? node.attribute("localSheetId").as_int(-2) : -1;
    name.text = node.text().get();
    std::string folded = FoldCase(node.attribute("name").value());
    signature += folded + '\0' + std::to_string(name.scope) + '\0' + name.text + '\n';
    names_.emplace(std::move(folded), std::move(name));
  }
  // As with the sheets: names that read the same as before leave the sheets using them alone.
  if (signature != namesSignature_) {
    namesSignature_ = std::move(signature);
    ++namesSerial_;
  }
}

// Tells which sheets need computing: first those with a cause of their own, then those reading
// them, directly or through others. Sheets without cells stay false.
std::vector<bool> Calculator::Dirty(const CalcWorkbook& book) {
  Refresh(book);
  size_t n = book.sheets.size();
  std::vector<bool> dirty(n, false);
  bool anyDeps = false;
  for (size_t i = 0; i < n; ++i) {
    const CalcSheet& s = book.sheets[i];
    if (!s.cells) continue;
    const SheetCalcState& state = *s.state;
    // An edit since the last results, changed names where names are used, or a changed sheet list
    // where a sheet was not found.
    dirty[i] = state.version != s.part->version ||
               (state.usesNames && state.namesSerial != namesSerial_) ||
               (state.unresolvedSheet && state.sheetsSerial != sheetsSerial_);
    anyDeps = anyDeps || !state.dependsOn.empty();
  }
  // Whatever reads a sheet being computed again is computed again too.
  for (bool again = anyDeps; again;) {
    // Passes go on until one adds nothing. If sheet 0 reads 1, 1 reads 2 and 2 is dirty, the first
    // pass marks 1, the second marks 0 and the third ends it. A part no longer in the workbook
    // counts as changed.
    again = false;
    for (size_t i = 0; i < n; ++i) {
      if (dirty[i] || !book.sheets[i].cells) continue;
      for (const Part* part : book.sheets[i].state->dependsOn) {
        auto it = partIndex_.find(part);
        if (it == partIndex_.end() || dirty[it->second]) {
          dirty[i] = again = true;
          break;
        }
      }
    }
  }
  return dirty;
}

// A sheet is current when it has cells, its results have been stored and nothing has made it dirty
// since.
std::vector<bool> Calculator::Current(const CalcWorkbook& book) {
  std::vector<bool> current = Dirty(book);
  for (size_t i = 0; i < current.size(); ++i)
    current[i] = !current[i] && book.sheets[i].cells && book.sheets[i].state->stored;
  return current;
}

CalculationReport Calculator::Calculate(const CalcWorkbook& book,
                                        const std::function<void()>& relieve, bool& changed) {
  changed = false;
  Run run(*this, book, Dirty(book));
  for (size_t i = 0; i < book.sheets.size(); ++i) {
    // Earlier steps may already have computed this sheet for another one's formulas.
    if (!run.Dirty(static_cast<int>(i))) continue;
    run.Step(static_cast<int>(i), changed);
    // Called between steps, when the computing models, which hold nodes of the documents, are
    // gone.
    relieve();
  }
  // Parsed formulas are few (copies share their texts); a workbook of endless distinct
  // ones is not kept whole.
  if (asts_.size() > 200000) asts_.clear();
  CalculationReport report;
  // Covers the sheets left alone as well, from the states of their last computing, so the report
  // describes the whole workbook. The same problem on several sheets is listed once.
  for (const CalcSheet& s : book.sheets) {
    if (!s.cells) continue;
    report.complete = report.complete && s.state->complete;
    for (const std::string& p : s.state->problems)
      if (std::find(report.unsupported.begin(), report.unsupported.end(), p) ==
          report.unsupported.end())
        report.unsupported.push_back(p);
  }
  return report;
}

CellValue Calculator::Evaluate(const CalcWorkbook& book, int sheet, const std::string& formula,
                               const CellRef& anchor, const CellRef& cell) {
  Refresh(book);
  const FormulaAst* ast = Parse(formula);
  // Text that can't be read or uses something unsupported gives an error value, not an exception
  // or a reported problem.
  if (ast->unreadable || !ast->unsupported.empty()) return CellValue::Error(errors::kName);
  // No sheet is marked dirty, so the formula sees the values as last stored, even on sheets edited
  // since.
  Run run(*this, book, std::vector<bool>(book.sheets.size(), false));
  run.computeAllowed_ = false;
  return run.EvaluateAt(*ast, sheet, anchor, cell);
}

}  // namespace rimbalo::xlsx
