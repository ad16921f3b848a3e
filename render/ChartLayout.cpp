#include "render/ChartLayout.h"

namespace rimbalo::render {

bool CanDrawChart(pugi::xml_node, std::string* why) {
  if (why) *why = "charts are not drawn yet";
  return false;
}

void LayoutChart(pugi::xml_node, const ChartSource&, const FontCatalogue&, const Rect&, double,
                 std::vector<Item>&) {}

}  // namespace rimbalo::render
