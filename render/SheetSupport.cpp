/*
 * Answers whether a worksheet can be drawn, stopping at the first obstacle and handing back its
 * message. The checks run from the outside in: the kind of sheet, its attached parts, drawing
 * objects and charts, then page setup, cell formats and conditional rules taken from the parsed
 * model. Formulas without results come last, because settling them means calculating the workbook
 * and reading the model a second time. Anything new that the renderer cannot draw needs its own
 * refusal here.
 */
#include <set>
#include <string>

#include "render/ChartLayout.h"
#include "render/NumberFormat.h"
#include "render/PageRenderer.h"
#include "render/SheetModel.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/CellRef.h"

// What a sheet holds that the renderer does not draw, found before anything is drawn.

namespace rimbalo::render {

namespace {

// The size test comes first because the unsigned subtraction would wrap if the tail were longer
// than the text.
bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// An empty result means the part is no obstacle. A type that matches no test is refused by name,
// so an unfamiliar part is reported instead of being left out of the print unnoticed.
std::string PartReason(const std::string& type, bool commentsPrinted) {
  // Covers both spellings of a picture: a content type such as "image/png" by its start, and a
  // relationship type by its last word.
  if (type.find("image/") == 0 || EndsWith(type, "image")) return FormatString(msg::kDrawImage, {});
  if (EndsWith(type, "spreadsheetml.comments+xml") || EndsWith(type, "threadedComments+xml"))
    return commentsPrinted ? FormatString(msg::kDrawPrintedComments, {}) : "";
  if (EndsWith(type, "vmlDrawing")) return "";  // judged with the comments below
  if (EndsWith(type, "spreadsheetml.table+xml")) return FormatString(msg::kDrawTable, {});
  if (EndsWith(type, "ms-excel.controlproperties+xml"))
    return FormatString(msg::kDrawFormControl, {});
  if (EndsWith(type, "spreadsheetml.pivotTable+xml")) return FormatString(msg::kDrawPivotTable, {});
  if (EndsWith(type, "drawingml.chartshapes+xml")) return FormatString(msg::kDrawShapesOnChart, {});
  if (EndsWith(type, "chartex+xml")) return FormatString(msg::kDrawNewerChart, {});
  if (EndsWith(type, "hyperlink")) return "";
  return FormatString(msg::kDrawPartOfType, {type});
}

// Returns false in every case, so a caller can set the reason and leave in one statement. `why`
// may be null when only the answer matters.
bool Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

}  // namespace

// `book` is not const because the formula check at the end may calculate it. On success `why` is
// cleared, so no text from an earlier call survives.
bool CanDrawSheet(xlsx::Workbook& book, int sheet, std::string* why) {
  if (!book.IsWorksheet(sheet)) return Refuse(why, FormatString(msg::kDrawChartSheet, {}));
  const xlsx::PrintDocuments docs = book.Documents(sheet);
  const pugi::xml_node ws = docs.worksheet;
  const std::string comments = ws.child("pageSetup").attribute("cellComments").value();
  const bool commentsPrinted = !comments.empty() && comments != "none";
  bool hasComments = false, hasVml = false;
  for (const std::string& type : docs.otherParts) {
    if (EndsWith(type, "spreadsheetml.comments+xml")) hasComments = true;
    if (EndsWith(type, "vmlDrawing")) hasVml = true;
    std::string reason = PartReason(type, commentsPrinted);
    if (!reason.empty()) return Refuse(why, reason);
  }
  // Comments keep their boxes in a VML part, so VML beside a comments part is accepted. Without
  // one it must hold something else. The test waits for the loop to end because the two parts may
  // come in either order.
  if (hasVml && !hasComments) return Refuse(why, FormatString(msg::kDrawLegacyDrawing, {}));
  if (ws.child("legacyDrawingHF"))
    return Refuse(why, FormatString(msg::kDrawHeaderFooterPicture, {}));
  if (ws.child("picture")) return Refuse(why, FormatString(msg::kDrawBackgroundPicture, {}));
  for (pugi::xml_node anchor : docs.drawing.children()) {
    for (pugi::xml_node child : anchor.children()) {
      // Names not listed here, such as the anchor's position elements, pass without objection.
      const std::string_view name = child.name();
      if (name == "xdr:pic") return Refuse(why, FormatString(msg::kDrawImage, {}));
      if (name == "xdr:sp") {
        return Refuse(why, child.child("xdr:txBody") ? FormatString(msg::kDrawTextBox, {})
                                                     : FormatString(msg::kDrawShape, {}));
      }
      if (name == "xdr:grpSp") return Refuse(why, FormatString(msg::kDrawShapeGroup, {}));
      if (name == "xdr:cxnSp") return Refuse(why, FormatString(msg::kDrawConnector, {}));
      if (name == "mc:AlternateContent")
        return Refuse(why, FormatString(msg::kDrawNewerObject, {}));
      if (name == "xdr:graphicFrame") {
        pugi::xml_node data = child.child("a:graphic").child("a:graphicData");
        // A frame is accepted only if it holds a chart; the chart's own content is judged in the
        // next loop.
        if (!data.child("c:chart")) return Refuse(why, FormatString(msg::kDrawEmbeddedObject, {}));
      }
    }
  }
  for (const auto& [id, chart] : docs.charts) {
    std::string reason;
    if (!CanDrawChart(chart, &reason))
      return Refuse(why, reason.empty() ? FormatString(msg::kDrawChart, {}) : reason);
  }
  SheetModel model = ReadSheetModel(docs, *SystemFontCatalogue());
  if (!model.page.knownPaper) return Refuse(why, FormatString(msg::kDrawUnknownPaper, {}));
  if (model.page.differentFirst || model.page.differentOddEven)
    return Refuse(why, FormatString(msg::kDrawFirstOrEvenHeaders, {}));
  for (const std::string* spec : {&model.page.oddHeader, &model.page.oddFooter}) {
    for (const char* code : {"&F", "&Z", "&G"}) {
      if (spec->find(code) != std::string::npos) {
        return Refuse(why, FormatString(msg::kDrawHeaderFooterField, {code}));
      }
    }
  }
  // Only formats that some cell refers to are judged, each once, so an undrawable style that no
  // cell uses does not block the sheet.
  std::set<int> used;
  bool uncomputed = false;
  for (const Cell& cell : model.cells) {
    used.insert(cell.xf);
    if (cell.richText && !cell.value.IsEmpty())
      return Refuse(why, FormatString(msg::kDrawRichText, {}));
    // Not a refusal yet, since calculation may still supply the value.
    if (cell.formula && cell.value.IsEmpty()) uncomputed = true;
  }
  for (int xf : used) {
    const CellFormat& format = model.formats[xf];
    std::string reason;
    if (!IsSupportedFormat(format.numberFormat, &reason))
      return Refuse(
          why, reason.empty()
                   ? FormatString(msg::kDrawNumberFormat, {format.numberFormat})
                   : FormatString(msg::kDrawNumberFormatBecause, {format.numberFormat, reason}));
    // Any turn is refused, including 255 for vertical text.
    if (format.rotation != 0) return Refuse(why, FormatString(msg::kDrawRotatedText, {}));
    if (!format.fillPattern.empty() && format.fillPattern != "solid")
      return Refuse(why, FormatString(msg::kDrawPatternFill, {format.fillPattern}));
    if (format.diagonal) return Refuse(why, FormatString(msg::kDrawDiagonalBorder, {}));
    if (format.horizontal == HAlign::Distributed)
      return Refuse(why, FormatString(msg::kDrawDistributed, {}));
  }
  for (const ConditionalFormat& format : model.conditionalFormats) {
    for (const ConditionalRule& rule : format.rules) {
      if (rule.type != "expression" && rule.type != "cellIs")
        return Refuse(why, FormatString(msg::kDrawConditionalKind, {rule.type}));
      // A rule may have no differential format (-1). With three formats loaded, only 0 to 2 are
      // looked up and other indexes are skipped.
      if (rule.dxf >= 0 && rule.dxf < static_cast<int>(model.diffFormats.size())) {
        const auto& code = model.diffFormats[rule.dxf].numberFormat;
        std::string reason;
        if (code && !IsSupportedFormat(*code, &reason))
          return Refuse(why, FormatString(msg::kDrawNumberFormat, {*code}));
      }
    }
  }
  if (uncomputed) {
    // Values are computed before layout; what is still missing names what cannot be.
    const xlsx::CalculationReport report = book.Calculate();
    // The first model holds the values from before the calculation, so the sheet is read afresh.
    SheetModel again = ReadSheetModel(book.Documents(sheet), *SystemFontCatalogue());
    for (const Cell& cell : again.cells) {
      // Only formulas that are still empty count; one such cell is enough to refuse.
      if (!cell.formula || !cell.value.IsEmpty()) continue;
      std::string reason =
          FormatString(msg::kDrawUncomputedFormula, {xlsx::CellName({cell.row, cell.col})});
      if (!report.unsupported.empty()) {
        reason = report.unsupported.front();
        // Folds the list into one message: for A, B and C, A is joined with B, and that result
        // with C. These reasons replace the one naming the cell.
        for (size_t i = 1; i < report.unsupported.size(); ++i)
          reason = FormatString(msg::kDrawReasonsJoined, {reason, report.unsupported[i]});
      }
      return Refuse(why, reason);
    }
  }
  if (why) why->clear();
  return true;
}

}  // namespace rimbalo::render
