#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/DisplayList.h"
#include "render/FontCatalogue.h"
#include "xlsx/CellValue.h"
#include "xlsx/Workbook.h"

// A worksheet as its parts describe it for printing: cells with their values and formats,
// column and row sizes in points, merges, conditional formats and the page setup.

namespace rimbalo::render {

enum class BorderStyle {
  None,
  Thin,
  Medium,
  Dashed,
  Dotted,
  Thick,
  Double,
  Hair,
  MediumDashed,
  DashDot,
  MediumDashDot,
  DashDotDot,
  MediumDashDotDot,
  SlantDashDot
};

struct BorderEdge {
  BorderStyle style = BorderStyle::None;
  Rgb colour = 0;
  bool operator==(const BorderEdge&) const = default;
};

enum class HAlign { General, Left, Center, Right, Fill, Justify, CenterContinuous, Distributed };
enum class VAlign { Top, Center, Bottom, Justify, Distributed };

struct CellFormat {
  FontSpec font;
  Rgb fontColour = 0;
  bool underline = false;
  bool strike = false;
  bool filled = false;
  Rgb fill = 0xFFFFFF;
  std::string fillPattern;  // "" or "solid" when drawn; others are named for refusal
  BorderEdge left, right, top, bottom;
  bool diagonal = false;
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool wrap = false;
  bool shrink = false;
  int indent = 0;
  int rotation = 0;  // textRotation; 255 is vertical text
  std::string numberFormat = "General";
};

// A conditional format's differential format: what a rule that holds changes.
struct DiffFormat {
  std::optional<std::string> numberFormat;
  std::optional<Rgb> fontColour;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<Rgb> fill;
};

struct CellRange {
  int row1 = 0, col1 = 0, row2 = 0, col2 = 0;  // 1-based, inclusive
  bool Contains(int row, int col) const {
    return row >= row1 && row <= row2 && col >= col1 && col <= col2;
  }
};

struct ConditionalRule {
  std::string type;       // "expression", "cellIs", "dataBar", …
  std::string operation;  // cellIs: "lessThan", "between", …
  std::vector<std::string> formulas;
  int dxf = -1;
  int priority = 0;
  bool stopIfTrue = false;
};

struct ConditionalFormat {
  std::vector<CellRange> ranges;
  std::vector<ConditionalRule> rules;
};

struct Cell {
  int row = 0;
  int col = 0;
  int xf = 0;
  xlsx::CellValue value;
  bool formula = false;   // holds a formula (its result counts as content even when "")
  bool richText = false;  // its string has runs of their own formats
};

struct PageSetup {
  double paperWidth = 595.28;  // points, portrait
  double paperHeight = 841.89;
  bool landscape = false;
  int scale = 100;
  bool fitToPage = false;
  int fitWidth = 1;  // 0: as many as needed
  int fitHeight = 1;
  double left = 0.7 * 72, right = 0.7 * 72, top = 0.75 * 72, bottom = 0.75 * 72;
  double header = 0.3 * 72, footer = 0.3 * 72;
  bool centreHorizontally = false;
  bool centreVertically = false;
  bool gridLines = false;
  bool downThenOver = true;
  std::string oddHeader, oddFooter;
  bool differentFirst = false;
  bool differentOddEven = false;
  bool headerScalesWithDocument = true;
  std::string cellComments;  // "", "asDisplayed", "atEnd"
  bool knownPaper = true;
};

struct SheetModel {
  std::string sheetName;
  bool date1904 = false;
  std::vector<CellFormat> formats;  // by cellXfs index
  std::vector<DiffFormat> diffFormats;
  std::vector<Cell> cells;         // in row, then column order
  std::vector<uint32_t> rowStart;  // index into cells of each row's first cell, by row
  int maxRow = 0;
  int maxCol = 0;
  std::vector<double> colWidth;  // points, by column (index 0 unused), up to maxCol + 1
  std::vector<bool> colHidden;
  std::vector<double> rowHeight;  // points, by row
  std::vector<bool> rowHidden;
  double defaultColWidth = 48;
  double defaultRowHeight = 15;
  std::vector<CellRange> merges;
  std::vector<ConditionalFormat> conditionalFormats;
  std::vector<CellRange> printAreas;  // empty: the used range
  std::vector<int> rowBreaks;         // a page ends after each of these rows
  std::vector<int> colBreaks;
  PageSetup page;
  FontSpec defaultFont;
  Rgb defaultFontColour = 0;
  double maxDigitWidth = 7;  // pixels at 96 dpi, of the default font

  const Cell* Find(int row, int col) const;
  double ColumnWidth(int col) const;
  double RowHeight(int row) const;
  bool ColumnHidden(int col) const;
  bool RowHidden(int row) const;
};

// A theme colour as cells number them: 0 lt1, 1 dk1, 2 lt2, 3 dk2, 4-9 accent1-6, 10 hlink,
// 11 folHlink (the first two pairs swapped from the theme's own order).
Rgb ThemeColourByIndex(pugi::xml_node theme, int index);
// A theme colour by its scheme name ("accent1", "tx1", "bg1", …); black when missing.
Rgb ThemeColourByName(pugi::xml_node theme, std::string_view name);
// `colour` lightened (tint > 0) or darkened (tint < 0) as the spreadsheet applies tints.
Rgb ApplyTint(Rgb colour, double tint);

// Parses "A1:B2" or "$A$1" (without a sheet name); false when it is not a range.
bool ParseRange(std::string_view text, CellRange& range);

// Reads the model from the parts; `fonts` measures the default font's digits.
SheetModel ReadSheetModel(const xlsx::PrintDocuments& docs, const FontCatalogue& fonts);

}  // namespace rimbalo::render
