/*
 * Turns IDispatch calls on a fake spreadsheet object into log lines and small changes of the
 * shared FakeExcel. Invoke puts the arguments in order, finds the member's name from its id and
 * records the line; then it either raises the failure due for that call or hands over to Answer.
 * Objects keep no workbook data, just a kind, a sheet id and a cell, and look their sheet up again
 * in the FakeExcel at each use. Two objects for one sheet therefore see the same state, and the
 * FakeExcel must outlive every object made for it.
 */
#include "tests/windows/FakeObject.h"

#include <algorithm>
#include <cstdio>

#include "base/WideText.h"

namespace rimbalo::test {
namespace {

// A member's fixed dispatch id on one kind of object. Lookups compare the kind first, so an id has
// to be unique within its kind alone.
struct MemberId {
  FakeObject::Kind kind;
  DISPID id;
  const char* name;
};

// Read in both directions: GetIDsOfNames goes from name to id, MemberName from id to name. An id
// that neither this table nor `renumbered` knows for a kind is logged in hexadecimal and refused.
constexpr MemberId kMembers[] = {
    {FakeObject::Kind::Application, 0x188, "Version"},
    {FakeObject::Kind::Application, 0x23C, "Workbooks"},
    {FakeObject::Kind::Application, 0x22E, "Visible"},
    {FakeObject::Kind::Application, 0x12E, "Quit"},
    {FakeObject::Kind::Application, 0x157, "DisplayAlerts"},
    {FakeObject::Kind::Application, 0x7F01, "Hwnd"},
    {FakeObject::Kind::Workbooks, 0x783, "Open"},
    {FakeObject::Kind::Workbook, 0x1E5, "Sheets"},
    {FakeObject::Kind::Workbook, 0x785, "SaveAs"},
    {FakeObject::Kind::Workbook, 0x9BD, "ExportAsFixedFormat"},
    {FakeObject::Kind::Workbook, 0x12A, "Saved"},
    {FakeObject::Kind::Sheets, 0xAA, "Item"},
    {FakeObject::Kind::Worksheet, 0x227, "Copy"},
    {FakeObject::Kind::Worksheet, 0x6E, "Name"},
    {FakeObject::Kind::Worksheet, 0x411, "Tab"},
    {FakeObject::Kind::Worksheet, 0xC5, "Range"},
    {FakeObject::Kind::Tab, 0x63, "Color"},
    {FakeObject::Kind::Range, 0x56C, "Value2"},
    {FakeObject::Kind::Range, 0x88, "HorizontalAlignment"},
};

// The description a deferred exception hands over when it is filled in.
std::wstring deferredDescription;

// Runs when the caller asks for the deferred details, after Invoke has returned. The text
// therefore waits in a file-wide variable, which the next deferred failure overwrites. Clearing
// the pointer marks the details as filled in, and the new string belongs to the caller.
HRESULT __stdcall FillDeferred(EXCEPINFO* info) {
  info->bstrDescription = SysAllocString(deferredDescription.c_str());
  info->pfnDeferredFillIn = nullptr;
  return S_OK;
}

std::string Number(double value) {
  char text[40];
  // Seventeen significant digits tell any two doubles apart: 255 prints as "255", but 0.1 as
  // "0.10000000000000001".
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// One argument as the log shows it; `omitted` for an omitted one.
std::string ArgText(const VARIANT& arg) {
  switch (V_VT(&arg)) {
    case VT_BSTR:
      // The length comes from the BSTR itself, so embedded nulls do not cut the text short, and a
      // null BSTR counts as length 0.
      return "'" + Utf8FromWide({V_BSTR(&arg), SysStringLen(V_BSTR(&arg))}) + "'";
    case VT_I2:
      return "i2 " + std::to_string(V_I2(&arg));
    case VT_I4:
      return "i4 " + std::to_string(V_I4(&arg));
    case VT_R8:
      return "r8 " + Number(V_R8(&arg));
    case VT_BOOL:
      // VARIANT_TRUE is -1, so a C++ true stored as 1 shows up as "bool 1" and not as "bool true".
      return V_BOOL(&arg) == VARIANT_TRUE    ? "bool true"
             : V_BOOL(&arg) == VARIANT_FALSE ? "bool false"
                                             : "bool " + std::to_string(V_BOOL(&arg));
    case VT_ERROR:
      // An omitted optional argument travels as this error code. Invoke compares with the exact
      // word "omitted" to gather runs.
      return V_ERROR(&arg) == DISP_E_PARAMNOTFOUND ? "omitted" : "error";
    case VT_DISPATCH:
      return V_DISPATCH(&arg) ? "dispatch" : "null dispatch";
    default:
      return "vt " + std::to_string(V_VT(&arg));
  }
}

// Whether `text` is all digits, at least one.
bool Digits(const std::wstring& text) {
  // all_of holds for an empty range, so the first test is what rejects the empty part in front of
  // "/11" or behind "2022/".
  return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'０' && c <= L'９');
  });
}

// Whether the application would take `text`, typed into a cell, for a date: "2022/11",
// "11/30", "1-2", "2022/11/30", "2022年11月", "11月30日".
bool ReadsAsDate(const std::wstring& text) {
  // Each separator is tried alone, so a mixed "2022/11-30" is no date: one split leaves "11-30",
  // the other "2022/11", and neither is all digits.
  for (const wchar_t* separators : {L"/", L"-"}) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
      const size_t at = text.find(separators[0], start);
      parts.push_back(
          text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
      if (at == std::wstring::npos) break;
      start = at + 1;
    }
    if ((parts.size() == 2 || parts.size() == 3) && std::all_of(parts.begin(), parts.end(), Digits))
      return true;
  }
  for (const auto& [first, second] : {std::pair{L'年', L'月'}, std::pair{L'月', L'日'}}) {
    const size_t a = text.find(first);
    if (a == std::wstring::npos || text.empty() || text.back() != second) continue;
    // Since the two marks differ and the second one ends the text, `a` is at most size - 2 and the
    // length cannot wrap below 0. In "2022年11月", a is 4 and size 8, so the second part is 2
    // characters from index 5: "11".
    if (Digits(text.substr(0, a)) && Digits(text.substr(a + 1, text.size() - a - 2))) return true;
  }
  return false;
}

// What the application keeps of a put value, read as a typed entry would be.
std::string AsTyped(const VARIANT& arg) {
  if (V_VT(&arg) != VT_BSTR) return ArgText(arg);
  const std::wstring text(V_BSTR(&arg), SysStringLen(V_BSTR(&arg)));
  const std::string utf8 = Utf8FromWide(text);
  // The apostrophe is one byte in UTF-8, so substr(1) drops exactly that: "'2022/11" is kept as
  // the text '2022/11', while a bare "2022/11" becomes a date.
  if (!text.empty() && text[0] == L'\'') return "'" + utf8.substr(1) + "'";
  if (!text.empty() && text[0] == L'=') return "formula " + utf8;
  if (ReadsAsDate(text)) return "date " + utf8;
  // "-5" gets this far because splitting it at the minus leaves an empty first part, which is no
  // date; "1-2" has already returned as one.
  if (Digits(text) ||
      (text.size() > 1 && (text[0] == L'-' || text[0] == L'+') && Digits(text.substr(1))))
    return "number " + utf8;
  return "'" + utf8 + "'";
}

std::string FlagsText(WORD flags) {
  // The whole word is compared, not single bits: a method call combined with a property get (1 |
  // 2) is logged as "flags3".
  switch (flags) {
    case DISPATCH_PROPERTYGET:
      return "get";
    case DISPATCH_PROPERTYPUT:
      return "put";
    case DISPATCH_METHOD:
      return "call";
    default:
      return "flags" + std::to_string(flags);
  }
}

// Passes the reference held by a new object on to the result. Without a result nobody could
// release it, so it is dropped here, which deletes the object.
void PutDispatch(VARIANT* result, IDispatch* object) {
  if (!result) {
    object->Release();
    return;
  }
  V_VT(result) = VT_DISPATCH;
  V_DISPATCH(result) = object;
}

}  // namespace

FakeObject::FakeObject(FakeExcel& excel, Kind kind, int sheetId, std::string cell)
    : excel_(excel), kind_(kind), sheetId_(sheetId), cell_(std::move(cell)) {
  ++excel_.liveObjects;
}

FakeObject::~FakeObject() {
  --excel_.liveObjects;
}

HRESULT FakeObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // Both interfaces are answered with the same pointer, as COM's identity rule asks, and the
  // caller gets a reference of its own.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeObject::AddRef() {
  return ++references_;
}

ULONG FakeObject::Release() {
  const ULONG left = --references_;
  // The count is copied to `left` beforehand because the members are gone once the object has
  // deleted itself.
  if (left == 0) delete this;
  return left;
}

HRESULT FakeObject::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT FakeObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  *info = nullptr;
  return E_NOTIMPL;
}

HRESULT FakeObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // Names are resolved one at a time; a request that also names arguments is refused.
  if (count != 1) return E_INVALIDARG;
  const std::string name = Utf8FromWide(names[0]);
  // The test's own numbering is looked up first, so it wins over the fixed id in the table.
  const auto renumbered = excel_.renumbered.find(KindName() + "." + name);
  if (renumbered != excel_.renumbered.end()) {
    ids[0] = renumbered->second;
    return S_OK;
  }
  for (const MemberId& member : kMembers) {
    if (member.kind == kind_ && name == member.name) {
      ids[0] = member.id;
      return S_OK;
    }
  }
  ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

std::string FakeObject::KindName() const {
  // Indexed by the value of Kind, so the order must match the enumerators in the header.
  static const char* const kNames[] = {"Application", "Workbooks", "Workbook", "Sheets",
                                       "Worksheet",   "Tab",       "Range"};
  return kNames[static_cast<int>(kind_)];
}

std::string FakeObject::Label() const {
  switch (kind_) {
    case Kind::Worksheet:
      return "Sheet" + std::to_string(sheetId_);
    case Kind::Tab:
      return "Tab" + std::to_string(sheetId_);
    case Kind::Range:
      return "Sheet" + std::to_string(sheetId_) + "!" + cell_;
    default:
      return KindName();
  }
}

std::string FakeObject::MemberName(DISPID id) const {
  for (const auto& [member, renumberedId] : excel_.renumbered) {
    // The dot matters: without it the kind "Workbook" would also match an entry for
    // "Workbooks.Open".
    if (renumberedId == id && member.rfind(KindName() + ".", 0) == 0) {
      return member.substr(KindName().size() + 1);
    }
  }
  for (const MemberId& member : kMembers) {
    if (member.kind == kind_ && member.id == id) {
      // A renumbered member stops answering to its fixed id; the empty name makes Invoke return
      // DISP_E_MEMBERNOTFOUND.
      if (excel_.renumbered.count(KindName() + "." + member.name)) return {};
      return member.name;
    }
  }
  return {};
}

// Searches by id because positions shift when a copy is inserted. Answer indexes the list with the
// result, so the sheet must still be in it.
size_t FakeObject::SheetPosition() const {
  for (size_t i = 0; i < excel_.sheets.size(); ++i) {
    if (excel_.sheets[i].id == sheetId_) return i;
  }
  return excel_.sheets.size();
}

HRESULT FakeObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* info, UINT*) {
  // The arguments in the member's own order: Invoke gets them last first.
  std::vector<VARIANT> args;
  // These are shallow copies: strings and objects still belong to the caller and are good for this
  // call alone. Copy(before, after) arrives as [after, before] and is turned round here.
  for (UINT i = params ? params->cArgs : 0; i > 0; --i) args.push_back(params->rgvarg[i - 1]);
  std::string text;
  for (size_t i = 0; i < args.size();) {
    std::string arg = ArgText(args[i]);
    if (V_VT(&args[i]) == VT_DISPATCH && V_DISPATCH(&args[i])) {
      // The cast requires that an object passed as an argument is one of the fake's own.
      arg = static_cast<FakeObject*>(V_DISPATCH(&args[i]))->Label();
    }
    size_t run = 1;
    if (arg == "omitted") {
      while (i + run < args.size() && ArgText(args[i + run]) == "omitted") ++run;
      arg += "×" + std::to_string(run);
    }
    text += (text.empty() ? "" : ", ") + arg;
    i += run;
  }
  const std::string member = MemberName(id);
  char hexId[16];
  std::snprintf(hexId, sizeof hexId, "#%lX", static_cast<long>(id));
  std::string line =
      Label() + "." + (member.empty() ? hexId : member) + " " + FlagsText(flags) + "(" + text + ")";
  if (flags == DISPATCH_PROPERTYPUT &&
      !(params && params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT)) {
    line += " unnamed";
  }
  // Recorded before anything can fail, so unknown, rejected and hanging calls are in the log too.
  excel_.Record(line);
  if (member.empty()) return DISP_E_MEMBERNOTFOUND;

  if (const FakeExcel::Failure* failure = excel_.FailureFor(KindName() + "." + member)) {
    if (failure->hangs) Sleep(INFINITE);
    if (failure->code != DISP_E_EXCEPTION) return failure->code;
    // The details are optional for the caller; without a place for them it gets just the code.
    if (info) {
      *info = EXCEPINFO{};
      info->bstrSource = SysAllocString(L"FakeExcel");
      info->scode = E_FAIL;
      if (failure->deferred) {
        deferredDescription = failure->description;
        info->pfnDeferredFillIn = FillDeferred;
      } else {
        info->bstrDescription = SysAllocString(failure->description.c_str());
      }
    }
    return DISP_E_EXCEPTION;
  }
  return Answer(member, args, result);
}

HRESULT FakeObject::Answer(const std::string& member, const std::vector<VARIANT>& args,
                           VARIANT* result) {
  // Initialised without clearing, so the result must hold nothing that needs freeing. Members that
  // set no result leave it empty.
  if (result) VariantInit(result);
  if (member == "Version") {
    if (!result) return E_POINTER;
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = SysAllocString(excel_.version.c_str());
  } else if (member == "Workbooks") {
    PutDispatch(result, new FakeObject(excel_, Kind::Workbooks));
  } else if (member == "Open") {
    PutDispatch(result, new FakeObject(excel_, Kind::Workbook));
  } else if (member == "Sheets") {
    PutDispatch(result, new FakeObject(excel_, Kind::Sheets));
  } else if (member == "Item") {
    // The index must come as a 16-bit integer; a 32-bit one is a type mismatch even when its value
    // fits. Tabs count from 1.
    if (args.size() != 1 || V_VT(&args[0]) != VT_I2) return DISP_E_TYPEMISMATCH;
    const int index = V_I2(&args[0]);
    if (index < 1 || index > static_cast<int>(excel_.sheets.size())) return DISP_E_BADINDEX;
    PutDispatch(result, new FakeObject(excel_, Kind::Worksheet, excel_.sheets[index - 1].id));
  } else if (member == "Copy") {
    if (args.size() != 2 || V_VT(&args[1]) != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    const auto* after = static_cast<FakeObject*>(V_DISPATCH(&args[1]));
    // Taken by value before the insert, which may move the vector's elements. Copying sheet 1
    // behind sheet 2 in a new workbook gives the ids 1, 2, 3.
    FakeExcel::Sheet copy = excel_.sheets[SheetPosition()];
    copy.id = excel_.nextSheetId++;
    copy.name += " (2)";
    excel_.sheets.insert(excel_.sheets.begin() + after->SheetPosition() + 1, copy);
  } else if (member == "Name") {
    excel_.sheets[SheetPosition()].name = Utf8FromWide(V_BSTR(&args.at(0)));
  } else if (member == "Tab") {
    PutDispatch(result, new FakeObject(excel_, Kind::Tab, sheetId_));
  } else if (member == "Range") {
    if (args.size() != 2 || V_VT(&args[0]) != VT_BSTR) return DISP_E_TYPEMISMATCH;
    PutDispatch(result,
                new FakeObject(excel_, Kind::Range, sheetId_, Utf8FromWide(V_BSTR(&args[0]))));
  } else if (member == "Color") {
    excel_.sheets[SheetPosition()].tabColor = ArgText(args.at(0));
  } else if (member == "Value2") {
    excel_.sheets[SheetPosition()].cells[cell_] = AsTyped(args.at(0));
  } else if (member == "Hwnd") {
    if (!result) return E_POINTER;
    V_VT(result) = VT_I4;
    // Window handles carry 32 significant bits even in 64-bit processes, so the narrowing loses
    // nothing.
    V_I4(result) = static_cast<LONG>(reinterpret_cast<LONG_PTR>(excel_.window));
  } else if (member == "SaveAs" || member == "ExportAsFixedFormat") {
    // An empty file where the document would be, so a test sees what was made.
    const VARIANT& name = args.at(member == "SaveAs" ? 0 : 1);
    if (V_VT(&name) == VT_BSTR) {
      if (std::FILE* file = _wfopen(V_BSTR(&name), L"wb")) std::fclose(file);
    }
  } else if (member == "Quit") {
    // Posts WM_QUIT to this thread, so the message loop ends after the call has been answered.
    // Tests that run the fake in their own thread leave the flag off.
    if (excel_.quitEndsLoop) PostQuitMessage(0);
  } else if (member == "HorizontalAlignment") {
    excel_.sheets[SheetPosition()].alignment = ArgText(args.at(0));
  }
  // Visible, DisplayAlerts and Saved have no branch above: they succeed and change nothing but the
  // log.
  return S_OK;
}

}  // namespace rimbalo::test
