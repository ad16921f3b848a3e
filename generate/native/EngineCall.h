#pragma once
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "base/SystemErrorText.h"
#include "res/StringTable.h"
#include "generate/AutomationError.h"
#include "res/Ids.h"
#include "xlsx/Workbook.h"

namespace rimbalo {

// Runs an engine call and turns whatever it throws into the AutomationError the object
// model promises, so no other exception reaches the arrangements.
template <class Call>
decltype(auto) EngineCall(Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (const AutomationError&) {
    throw;
  } catch (const xlsx::Error& e) {
    throw AutomationError(e.what());
  } catch (const std::bad_alloc&) {
    throw AutomationError(FormatString(msg::kOutOfMemory, {}));
  } catch (const std::exception& e) {
    throw AutomationError(ExceptionText(e));
  }
}

}  // namespace rimbalo
