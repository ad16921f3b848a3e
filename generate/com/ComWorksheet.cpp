/*
 * Turns worksheet operations into dispatch calls on the one sheet reference held here. Arguments
 * are packed in the member's own order, and a result that is an object is wrapped in an adapter
 * owning its reference. A failed call surfaces as the AutomationError thrown by the call layer.
 */
#include "generate/com/ComWorksheet.h"

#include "generate/AutomationError.h"
#include "generate/com/ComRange.h"
#include "generate/com/ComTab.h"
#include "generate/com/DispatchCall.h"

namespace rimbalo::com {

std::unique_ptr<Range> ComWorksheet::GetRange(const std::string& cell1, const std::string& cell2) {
  std::vector<Variant> args;
  args.push_back(Variant::Text(cell1));
  args.push_back(Variant::Text(cell2));
  return std::make_unique<ComRange>(
      InvokeForObject(sheet_, kRange, CallKind::Get, std::move(args)));
}

void ComWorksheet::Copy(Worksheet& after) {
  // The target's own dispatch reference is needed as an argument, so a Worksheet of another
  // implementation is refused before the application is called.
  auto* target = dynamic_cast<ComWorksheet*>(&after);
  if (!target) throw AutomationError("コピー先のシートが同じアプリケーションのものではありません");
  std::vector<Variant> args;
  // Position decides the meaning: without this placeholder the target would arrive as Before and
  // the copy would land in front of it.
  args.push_back(Variant::Omitted());  // Before
  args.push_back(Variant::Dispatch(target->sheet_));
  Invoke(sheet_, kCopy, CallKind::Method, std::move(args));
}

void ComWorksheet::PutName(const std::string& name) {
  std::vector<Variant> args;
  args.push_back(Variant::Text(name));
  Invoke(sheet_, kName, CallKind::Put, std::move(args));
}

std::unique_ptr<Tab> ComWorksheet::GetTab() {
  return std::make_unique<ComTab>(InvokeForObject(sheet_, kTab, CallKind::Get));
}

}  // namespace rimbalo::com
