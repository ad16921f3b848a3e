#pragma once
#include <pugixml.hpp>
#include <string>
#include <unordered_set>

#include "xlsx/PartStore.h"

// Chart parts: the cached values of series whose cells a run wrote.

namespace rimbalo::xlsx {

// Drops the value caches of the series and labels in chart `part` that refer to a sheet in
// `written` (case-folded names), so that readers draw them from the cells.
void DropChartCaches(PartStore& store, Part& part, const std::unordered_set<std::string>& written);

}  // namespace rimbalo::xlsx
