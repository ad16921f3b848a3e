#pragma once
#include <windows.h>

#include <oaidl.h>

#include <string>
#include <vector>

#include "tests/windows/FakeExcel.h"

namespace rimbalo::test {

// One object of the fake application (application, workbooks, workbook, sheets,
// worksheet, tab or range) behind a real IDispatch: it answers the members a run calls by
// their fixed ids, records each call in its FakeExcel and raises failures on request.
class FakeObject final : public IDispatch {
 public:
  enum class Kind { Application, Workbooks, Workbook, Sheets, Worksheet, Tab, Range };

  // Holds one reference for the caller.
  FakeObject(FakeExcel& excel, Kind kind, int sheetId = 0, std::string cell = {});
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* info, UINT* argError) override;

 private:
  ~FakeObject();
  // "Application", "Sheet3", "Tab3", "Sheet3!C33", ... as the log shows this object.
  std::string Label() const;
  // "Workbook.SaveAs" and the like, to match failures and renumbered members.
  std::string KindName() const;
  // The member name of `id` for this kind, or an empty text.
  std::string MemberName(DISPID id) const;
  // Answers a call that was recorded and not failed.
  HRESULT Answer(const std::string& member, const std::vector<VARIANT>& args, VARIANT* result);
  // The position of this worksheet's sheet in tab order.
  size_t SheetPosition() const;

  FakeExcel& excel_;
  Kind kind_;
  int sheetId_;
  std::string cell_;
  ULONG references_ = 1;
};

}  // namespace rimbalo::test
