/*
 * Gives callers a workbook while Package does the work: the operations pass their arguments on to
 * the one Package that the object owns. Open builds that Package from the file, and moving a
 * Workbook hands it over. Only the cell alignment is translated on the way, from an enum to a
 * text.
 */
#include "xlsx/Workbook.h"

#include "xlsx/Package.h"

namespace rimbalo::xlsx {

Workbook Workbook::Open(const std::filesystem::path& file) {
  return Workbook(std::make_unique<Package>(file));
}

// Takes over the package, which must not be null because the methods below use it unchecked.
Workbook::Workbook(std::unique_ptr<Package> package) : package_(std::move(package)) {}
// A moved-from Workbook has no Package left, so it may only be assigned to or destroyed.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
// Destroying the owned Package needs its full type, which the include above brings in.
Workbook::~Workbook() = default;

int Workbook::SheetCount() const {
  return package_->SheetCount();
}

std::string Workbook::SheetName(int sheet) const {
  return package_->SheetName(sheet);
}

bool Workbook::IsWorksheet(int sheet) const {
  return package_->IsWorksheet(sheet);
}

void Workbook::ReadSheet(int sheet) {
  package_->ReadSheet(sheet);
}

int Workbook::CopySheet(int sheet, int after) {
  return package_->CopySheet(sheet, after);
}

void Workbook::RenameSheet(int sheet, const std::string& name) {
  package_->RenameSheet(sheet, name);
}

void Workbook::SetResidentPartLimit(size_t parts) {
  package_->SetResidentPartLimit(parts);
}

void Workbook::SetTabColor(int sheet, uint32_t bgr) {
  package_->SetTabColor(sheet, bgr);
}

void Workbook::SetCellNumber(int sheet, const std::string& cell, double value) {
  package_->SetCellNumber(sheet, cell, value);
}

void Workbook::SetCellText(int sheet, const std::string& cell, const std::string& utf8) {
  package_->SetCellText(sheet, cell, utf8);
}

void Workbook::SetCellAlignment(int sheet, const std::string& cell, HorizontalAlignment alignment) {
  // Any value other than Left and Center becomes "right", so a new enumerator would need its own
  // branch here.
  const char* horizontal = alignment == HorizontalAlignment::Left     ? "left"
                           : alignment == HorizontalAlignment::Center ? "center"
                                                                      : "right";
  package_->SetCellAlignment(sheet, cell, horizontal);
}

void Workbook::SaveAs(const std::filesystem::path& file) {
  package_->Save(file, true);
}

void Workbook::SaveSnapshot(const std::filesystem::path& file) const {
  // const covers only the pointer to the Package, so the compiler does not keep this call from
  // changing what it points to.
  package_->Save(file, false);
}

void Workbook::SaveSnapshot(const std::filesystem::path& file, int firstSheet,
                            int sheetCount) const {
  package_->SaveRange(file, firstSheet, sheetCount);
}

}  // namespace rimbalo::xlsx
