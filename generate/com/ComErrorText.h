#pragma once
#include <windows.h>

#include <oaidl.h>

#include <string>

namespace rimbalo::com {

// The system's text for a failure code, in UTF-8, without the trailing line break; a
// code the system has no text for is shown as its number.
std::string SystemErrorText(HRESULT code);

// The description of a failed call: the application's own when it raised an exception
// (filling `info` in first when it defers that), else the system's text for the code.
// Frees the texts held by `info`.
std::string DescribeFailure(HRESULT code, EXCEPINFO& info);

}  // namespace rimbalo::com
