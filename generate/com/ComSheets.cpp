/*
 * Fetches a sheet by its position, counted from 1, through the collection's item property and
 * wraps it as a worksheet.
 */
#include "generate/com/ComSheets.h"

#include "generate/com/ComWorksheet.h"
#include "generate/com/DispatchCall.h"

namespace rimbalo::com {

std::unique_ptr<Worksheet> ComSheets::Item(int16_t index) {
  std::vector<Variant> args;
  args.push_back(Variant::Int16(index));
  return std::make_unique<ComWorksheet>(
      InvokeForObject(sheets_, kItem, CallKind::Get, std::move(args)));
}

}  // namespace rimbalo::com
