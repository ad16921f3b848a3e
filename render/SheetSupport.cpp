#include <set>
#include <string>

#include "render/ChartLayout.h"
#include "render/NumberFormat.h"
#include "render/PageRenderer.h"
#include "render/SheetModel.h"
#include "xlsx/CellRef.h"

// What a sheet holds that the renderer does not draw, found before anything is drawn.

namespace rimbalo::render {

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string PartReason(const std::string& type, bool commentsPrinted) {
  if (type.find("image/") == 0 || EndsWith(type, "image")) return "an image";
  if (EndsWith(type, "spreadsheetml.comments+xml") || EndsWith(type, "threadedComments+xml"))
    return commentsPrinted ? "printed comments" : "";
  if (EndsWith(type, "vmlDrawing")) return "";  // judged with the comments below
  if (EndsWith(type, "spreadsheetml.table+xml")) return "a table";
  if (EndsWith(type, "ms-excel.controlproperties+xml")) return "a form control";
  if (EndsWith(type, "spreadsheetml.pivotTable+xml")) return "a pivot table";
  if (EndsWith(type, "drawingml.chartshapes+xml")) return "shapes drawn on a chart";
  if (EndsWith(type, "chartex+xml")) return "a chart of a newer kind";
  if (EndsWith(type, "hyperlink")) return "";
  return "a part of type " + type;
}

bool Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

}  // namespace

bool CanDrawSheet(xlsx::Workbook& book, int sheet, std::string* why) {
  if (!book.IsWorksheet(sheet)) return Refuse(why, "a chart sheet");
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
  if (hasVml && !hasComments) return Refuse(why, "a legacy drawing (shapes or controls)");
  if (ws.child("legacyDrawingHF")) return Refuse(why, "a picture in the header or footer");
  if (ws.child("picture")) return Refuse(why, "a background picture");
  for (pugi::xml_node anchor : docs.drawing.children()) {
    for (pugi::xml_node child : anchor.children()) {
      const std::string_view name = child.name();
      if (name == "xdr:pic") return Refuse(why, "an image");
      if (name == "xdr:sp") {
        return Refuse(why, child.child("xdr:txBody") ? "a text box" : "a shape");
      }
      if (name == "xdr:grpSp") return Refuse(why, "a group of shapes");
      if (name == "xdr:cxnSp") return Refuse(why, "a connector line");
      if (name == "mc:AlternateContent") return Refuse(why, "a drawing object of a newer kind");
      if (name == "xdr:graphicFrame") {
        pugi::xml_node data = child.child("a:graphic").child("a:graphicData");
        if (!data.child("c:chart")) return Refuse(why, "an embedded object");
      }
    }
  }
  for (const auto& [id, chart] : docs.charts) {
    std::string reason;
    if (!CanDrawChart(chart, &reason)) return Refuse(why, reason.empty() ? "a chart" : reason);
  }
  SheetModel model = ReadSheetModel(docs, *SystemFontCatalogue());
  if (!model.page.knownPaper) return Refuse(why, "a paper size it does not know");
  if (model.page.differentFirst || model.page.differentOddEven)
    return Refuse(why, "different headers on first or even pages");
  for (const std::string* spec : {&model.page.oddHeader, &model.page.oddFooter}) {
    for (const char* code : {"&F", "&Z", "&G"}) {
      if (spec->find(code) != std::string::npos) {
        return Refuse(why, std::string("the header or footer field ") + code);
      }
    }
  }
  std::set<int> used;
  bool uncomputed = false;
  for (const Cell& cell : model.cells) {
    used.insert(cell.xf);
    if (cell.richText && !cell.value.IsEmpty()) return Refuse(why, "rich text in a cell");
    if (cell.formula && cell.value.IsEmpty()) uncomputed = true;
  }
  for (int xf : used) {
    const CellFormat& format = model.formats[xf];
    std::string reason;
    if (!IsSupportedFormat(format.numberFormat, &reason))
      return Refuse(why, "the number format " + format.numberFormat +
                             (reason.empty() ? "" : " (" + reason + ")"));
    if (format.rotation != 0) return Refuse(why, "rotated or vertical text");
    if (!format.fillPattern.empty() && format.fillPattern != "solid")
      return Refuse(why, "a " + format.fillPattern + " fill");
    if (format.diagonal) return Refuse(why, "a diagonal border");
    if (format.horizontal == HAlign::Distributed) return Refuse(why, "distributed alignment");
  }
  for (const ConditionalFormat& format : model.conditionalFormats) {
    for (const ConditionalRule& rule : format.rules) {
      if (rule.type != "expression" && rule.type != "cellIs")
        return Refuse(why, "a conditional format of kind " + rule.type);
      if (rule.dxf >= 0 && rule.dxf < static_cast<int>(model.diffFormats.size())) {
        const auto& code = model.diffFormats[rule.dxf].numberFormat;
        std::string reason;
        if (code && !IsSupportedFormat(*code, &reason))
          return Refuse(why, "the number format " + *code);
      }
    }
  }
  if (uncomputed) {
    // Values are computed before layout; what is still missing names what cannot be.
    const xlsx::CalculationReport report = book.Calculate();
    SheetModel again = ReadSheetModel(book.Documents(sheet), *SystemFontCatalogue());
    for (const Cell& cell : again.cells) {
      if (!cell.formula || !cell.value.IsEmpty()) continue;
      std::string reason =
          "a formula that is not computed (" + xlsx::CellName({cell.row, cell.col}) + ")";
      if (!report.unsupported.empty()) {
        reason = report.unsupported.front();
        for (size_t i = 1; i < report.unsupported.size(); ++i)
          reason += ", " + report.unsupported[i];
      }
      return Refuse(why, reason);
    }
  }
  if (why) why->clear();
  return true;
}

}  // namespace rimbalo::render
