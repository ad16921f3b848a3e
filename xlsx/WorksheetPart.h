#pragma once
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "xlsx/CellRef.h"
#include "xlsx/PartStore.h"

// A worksheet part: its cells, found through an index of rows and cells built once.

namespace rimbalo::xlsx {

class WorksheetPart {
 public:
  // Wraps the worksheet `part`; nothing is parsed until a cell is needed.
  WorksheetPart(PartStore& store, Part& part);

  // Stores a number, replacing whatever the cell held and keeping its style.
  void SetNumber(const CellRef& ref, double value);
  // Stores a text as an inline string, never as a formula, keeping the cell's style.
  void SetText(const CellRef& ref, const std::string& utf8);
  // The cell's format index (0 when the cell or its style is missing).
  int Style(const CellRef& ref);
  // Sets the cell's format index, creating the cell when missing.
  void SetStyle(const CellRef& ref, int xf);
  // Drops the cached results of every formula, so that readers compute them again.
  void DropFormulaResults();
  // Forgets the index into the document, which the store has unloaded.
  void ForgetIndex();
  // Whether the cached results were dropped already.
  bool ResultsDropped() const { return resultsDropped_; }
  // Records that the cached results were computed anew: the next change drops them again.
  void KeepResults() { resultsDropped_ = false; }

  // Sets the tab colour (ARGB) of a worksheet or chart sheet document.
  static void SetTabColor(pugi::xml_node root, uint32_t argb);
  // Clears the "selected tab" flag of the sheet's views.
  static void ClearTabSelected(pugi::xml_node root);

 private:
  // The cell's node, created in row and column order when `create` is set.
  pugi::xml_node Cell(const CellRef& ref, bool create);
  // Builds the row and cell index from the document.
  void BuildIndex();
  // Makes the cell ready for a new value: formula, value and type gone.
  void ClearValue(pugi::xml_node cell, const CellRef& ref);
  // Widens the <dimension> to cover `ref`.
  void ExtendDimension(const CellRef& ref);

  PartStore& store_;
  Part& part_;
  bool indexed_ = false;
  bool resultsDropped_ = false;
  pugi::xml_node sheetData_;
  std::map<int, pugi::xml_node> rows_;
  std::unordered_map<uint64_t, pugi::xml_node> cells_;
  std::vector<std::pair<CellRef, CellRef>> arrays_;  // ranges of multi-cell array formulas
};

}  // namespace rimbalo::xlsx
