#pragma once
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

// Legacy (VML) drawings: comments, header and footer pictures, form controls. Their shape
// ids ("_x0000_s1025") come from blocks of 1024 that each drawing claims in <o:idmap>, and
// must be unique in the workbook; sheets and drawings refer to them by number.

namespace rimbalo::xlsx {

// Old shape number → new shape number of one copied sheet.
using ShapeIdMap = std::unordered_map<long, long>;

// The highest id block that the VML text `content` claims (0 for none).
long HighestIdBlock(std::string_view content);
// Moves the copied VML drawing `root` onto blocks from `nextBlock` on (advanced past the
// blocks used), renumbering its shapes; records each change in `ids`. Returns whether
// anything changed.
bool RenumberVmlShapes(pugi::xml_node root, long& nextBlock, ShapeIdMap& ids);
// Rewrites the references to renumbered shapes under `root`: "shapeId" numbers of a sheet's
// controls and OLE objects, "_x0000_sNNNN" texts of drawings. Returns whether any changed.
bool RemapShapeIds(pugi::xml_node root, const ShapeIdMap& ids);

}  // namespace rimbalo::xlsx
