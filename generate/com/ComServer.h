#pragma once
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// The ProgID the spreadsheet application registers.
inline constexpr wchar_t kProgId[] = L"Excel.Application";

// Whether the spreadsheet application is registered on this machine.
bool IsApplicationRegistered();

// Starts a new instance of the registered application as a local server, makes sure it
// runs and returns its dispatch interface; empty when any of that fails. The calling
// thread must have COM initialised.
DispatchRef CreateRegisteredApplication();

}  // namespace rimbalo::com
