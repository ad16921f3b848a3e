/*
 * Opens a workbook by sending the path followed by fourteen omitted arguments in one dispatch
 * call, then wraps the returned object in a ComWorkbook that owns it.
 */
#include "generate/com/ComWorkbooks.h"

#include "generate/com/ComWorkbook.h"
#include "generate/com/DispatchCall.h"

namespace rimbalo::com {

std::unique_ptr<Workbook> ComWorkbooks::Open(const std::filesystem::path& file) {
  std::vector<Variant> args;
  args.push_back(Variant::Path(file));
  for (int i = 0; i < kOpenOmitted; ++i) args.push_back(Variant::Omitted());
  return std::make_unique<ComWorkbook>(
      InvokeForObject(workbooks_, kOpen, CallKind::Method, std::move(args)));
}

}  // namespace rimbalo::com
