#include "generate/com/ComErrorText.h"

#include <cstdio>

#include "base/WideText.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo::com {

std::string SystemErrorText(HRESULT code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in the variable,
  // hence the cast and the LocalFree.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (length > 0 && buffer) text.assign(buffer, length);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  char number[32];
  std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(code));
  if (text.empty()) return FormatString(msg::kErrorNumber, {number});
  return Utf8FromWide(text);
}

std::string DescribeFailure(HRESULT code, EXCEPINFO& info) {
  std::string description;
  if (code == DISP_E_EXCEPTION) {
    // The deferred fill-in must run before the fields are read, since until then they may be
    // empty.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    if (info.bstrDescription && SysStringLen(info.bstrDescription) > 0) {
      description = Utf8FromWide({info.bstrDescription, SysStringLen(info.bstrDescription)});
    } else if (FAILED(info.scode)) {
      description = SystemErrorText(info.scode);
    } else if (info.wCode != 0) {
      description = FormatString(msg::kErrorNumber, {std::to_string(info.wCode)});
    }
  }
  if (description.empty()) description = SystemErrorText(code);
  // The description is already copied; nulling the pointers keeps a caller from freeing them
  // twice.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  info.bstrSource = info.bstrDescription = info.bstrHelpFile = nullptr;
  return description;
}

}  // namespace rimbalo::com
