/*
 * Sets a sheet tab's colour through a property put on the tab's dispatch object.
 */
#include "generate/com/ComTab.h"

#include "generate/com/DispatchCall.h"

namespace rimbalo::com {

void ComTab::PutColor(double bgr) {
  std::vector<Variant> args;
  args.push_back(Variant::Double(bgr));
  Invoke(tab_, kColor, CallKind::Put, std::move(args));
}

}  // namespace rimbalo::com
