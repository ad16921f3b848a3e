#pragma once
#include <string>

// A cell's value as formulas compute it and pages show it.

namespace rimbalo::xlsx {

struct CellValue {
  enum class Type { Empty, Number, Text, Boolean, Error };
  Type type = Type::Empty;
  double number = 0;  // Number; Boolean as 0 or 1
  std::string text;   // Text (UTF-8); Error as the spreadsheet shows it: "#N/A", "#DIV/0!", …

  static CellValue Empty() { return {}; }
  static CellValue Number(double value) { return {Type::Number, value, {}}; }
  static CellValue Text(std::string utf8) { return {Type::Text, 0, std::move(utf8)}; }
  static CellValue Boolean(bool value) { return {Type::Boolean, value ? 1.0 : 0.0, {}}; }
  static CellValue Error(std::string code) { return {Type::Error, 0, std::move(code)}; }

  bool IsEmpty() const { return type == Type::Empty; }
  bool IsNumber() const { return type == Type::Number; }
  bool IsText() const { return type == Type::Text; }
  bool IsBoolean() const { return type == Type::Boolean; }
  bool IsError() const { return type == Type::Error; }
  bool operator==(const CellValue&) const = default;
};

}  // namespace rimbalo::xlsx
