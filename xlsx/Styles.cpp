/*
 * Hands out indexes of cell formats that differ from a given one in their horizontal alignment,
 * adding to the styles XML when no equal format is there. WithAlignment asks its memo first, then
 * loads the format list, builds the changed format in a scratch document and looks up its
 * serialised text. An index is a position in the list, so xfs_ and the xf children of cellXfs_
 * must stay in step.
 */
#include "xlsx/Styles.h"

#include "res/StringTable.h"
#include "res/Ids.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

namespace {

// The serialised form of an xf, which is what makes two formats equal.
std::string KeyOf(pugi::xml_node xf) {
  pugi::xml_document doc;
  doc.append_copy(xf);
  return SerializeXml(doc);
}

}  // namespace

Styles::Styles(PartStore& store, Part& part) : store_(store), part_(part) {}

void Styles::Load() {
  if (loaded_) return;
  pugi::xml_node root = store_.Xml(part_).document_element();
  cellXfs_ = root.child("cellXfs");
  if (!cellXfs_) throw Error(FormatString(msg::kNoCellFormats, {part_.name}));
  for (pugi::xml_node xf : cellXfs_.children("xf")) {
    // emplace keeps the first index when two formats serialise alike, so duplicates resolve to the
    // earlier one.
    byKey_.emplace(KeyOf(xf), static_cast<int>(xfs_.size()));
    xfs_.push_back(xf);
  }
  loaded_ = true;
}

int Styles::WithAlignment(int xf, const std::string& horizontal) {
  auto memo = memo_.find({xf, horizontal});
  if (memo != memo_.end()) return memo->second;
  Load();
  if (xf < 0 || xf >= static_cast<int>(xfs_.size()))
    throw Error(FormatString(msg::kNoSuchCellFormat, {std::to_string(xf), part_.name}));
  pugi::xml_document scratch;
  pugi::xml_node clone = scratch.append_copy(xfs_[xf]);
  if (!clone.attribute("applyAlignment")) clone.append_attribute("applyAlignment");
  clone.attribute("applyAlignment").set_value("1");
  pugi::xml_node alignment = clone.child("alignment");
  // Goes in front because the schema wants alignment before protection.
  if (!alignment) alignment = clone.prepend_child("alignment");
  if (!alignment.attribute("horizontal")) alignment.prepend_attribute("horizontal");
  alignment.attribute("horizontal").set_value(horizontal.c_str());
  std::string key = KeyOf(clone);
  int index;
  auto found = byKey_.find(key);
  if (found != byKey_.end()) {
    index = found->second;
  } else {
    // Asked for only when a format is really added. cellXfs_ and the nodes in xfs_ must stay valid
    // across this call.
    store_.MutableXml(part_);
    pugi::xml_node added = cellXfs_.append_copy(clone);
    index = static_cast<int>(xfs_.size());
    xfs_.push_back(added);
    byKey_.emplace(key, index);
    // set_value does nothing on a missing attribute, which the next line then creates: with 5
    // formats before, index is 5 and count becomes 6.
    cellXfs_.attribute("count").set_value(static_cast<int>(xfs_.size()));
    if (!cellXfs_.attribute("count")) cellXfs_.append_attribute("count").set_value(index + 1);
  }
  memo_[{xf, horizontal}] = index;
  return index;
}

}  // namespace rimbalo::xlsx
