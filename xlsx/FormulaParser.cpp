/*
 * Turns the text of a spreadsheet formula into a flat array of nodes that refer to their children
 * by index. ParseFormula drops a leading '=' and runs a recursive-descent Parser, in which one
 * method per precedence level calls the next tighter one, from comparisons down to single
 * operands. The methods share the read position pos_ and append to the caller's FormulaAst,
 * children before their parents. Text that does not parse throws ParseFailure, which Run turns
 * into the unreadable flag. Constructs that parse but cannot be computed are noted in unsupported,
 * and reading goes on.
 */
#include <cctype>
#include <charconv>
#include <cstring>

#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/CaseFolding.h"
#include "xlsx/FormulaAst.h"

namespace rimbalo::xlsx {

namespace {

constexpr int kMaxDepth = 200;  // nesting the evaluator's recursion takes safely

struct ParseFailure {};

// Takes an unsigned char because isalnum is undefined for negative values. Bytes from 0x80 up
// count as name bytes, so a UTF-8 name passes through without being decoded.
bool IsNameByte(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || c == '\\' || c == '?' || c >= 0x80;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

// Reads "$AB" at `i` of `s`: the column (0 when none) and its '$'.
size_t ReadColumn(std::string_view s, size_t i, int& column, bool& absolute) {
  absolute = i < s.size() && s[i] == '$';
  size_t j = i + absolute;
  int value = 0, letters = 0;
  // Reading up to four letters lets a fourth one be seen and refused: "ABCD" is no column, rather
  // than column ABC followed by D.
  while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j])) && letters < 4) {
    // Letters are base-26 digits that run from 1 to 26, with no zero: "AB" gives 1 * 26 + 2 = 28.
    value = value * 26 + (Upper(s[j]) - 'A' + 1);
    ++j, ++letters;
  }
  if (letters == 0 || letters > 3 || value > kMaxColumns) {
    column = 0;
    return i;
  }
  column = value;
  return j;
}

// Reads "$12" at `i`: the row (0 when none) and its '$'.
size_t ReadRow(std::string_view s, size_t i, int& row, bool& absolute) {
  absolute = i < s.size() && s[i] == '$';
  size_t j = i + absolute;
  long value = 0;
  size_t digits = 0;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])) && digits < 8) {
    value = value * 10 + (s[j] - '0');
    ++j, ++digits;
  }
  if (digits == 0 || value < 1 || value > kMaxRows) {
    row = 0;
    return i;
  }
  row = static_cast<int>(value);
  return j;
}

class Parser {
 public:
  Parser(std::string_view text, FormulaAst& ast) : s_(text), ast_(ast) {}

  void Run() {
    try {
      SkipSpace();
      ast_.root = Comparison();
      SkipSpace();
      if (pos_ != s_.size()) throw ParseFailure{};
    } catch (const ParseFailure&) {
      ast_.unreadable = true;
    }
  }

 private:
  // Indexes, not references, link the nodes: push_back may move the array, so a reference into
  // ast_.nodes must not be held across a call that parses more.
  int Add(FormulaNode node) {
    ast_.nodes.push_back(std::move(node));
    return static_cast<int>(ast_.nodes.size()) - 1;
  }
  int Binary(FormulaOp op, int left, int right) {
    FormulaNode node;
    node.op = op;
    node.children = {left, right};
    return Add(std::move(node));
  }
  // The first reason stays and later ones are dropped. Parsing continues after it, so a syntax
  // error further on still makes the formula unreadable.
  void Unsupported(std::string what) {
    if (ast_.unsupported.empty()) ast_.unsupported = std::move(what);
  }

  void SkipSpace() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
      ++pos_;
  }
  bool Take(char c) {
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool TakeWord(std::string_view word) {
    SkipSpace();
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Counts nesting for as long as an operand is being read. Each way the parser can recurse,
  // through parentheses, function arguments or repeated signs, passes through Unary, which holds
  // one of these. A number inside 199 parentheses reaches depth 200 and parses; one more pair
  // throws.
  struct Depth {
    explicit Depth(int& d) : depth(d) {
      if (++depth > kMaxDepth) throw ParseFailure{};
    }
    ~Depth() { --depth; }
    int& depth;
  };

  // Two-character operators are tried first. Were '<' tried before "<=", "A1<=B1" would leave
  // "=B1" as the right operand, and that fails. The loop groups to the left: 1<2=TRUE compares the
  // result of 1<2 with TRUE.
  int Comparison() {
    int left = Concatenation();
    for (;;) {
      FormulaOp op;
      if (TakeWord("<>"))
        op = FormulaOp::NotEqual;
      else if (TakeWord("<="))
        op = FormulaOp::LessEqual;
      else if (TakeWord(">="))
        op = FormulaOp::GreaterEqual;
      else if (Take('<'))
        op = FormulaOp::Less;
      else if (Take('>'))
        op = FormulaOp::Greater;
      else if (Take('='))
        op = FormulaOp::Equal;
      else
        return left;
      left = Binary(op, left, Concatenation());
    }
  }
  int Concatenation() {
    int left = Additive();
    while (Take('&')) left = Binary(FormulaOp::Concat, left, Additive());
    return left;
  }
  int Additive() {
    int left = Multiplicative();
    for (;;) {
      if (Take('+'))
        left = Binary(FormulaOp::Add, left, Multiplicative());
      else if (Take('-'))
        left = Binary(FormulaOp::Subtract, left, Multiplicative());
      else
        return left;
    }
  }
  int Multiplicative() {
    int left = Power();
    for (;;) {
      if (Take('*'))
        left = Binary(FormulaOp::Multiply, left, Power());
      else if (Take('/'))
        left = Binary(FormulaOp::Divide, left, Power());
      else
        return left;
    }
  }
  // Groups to the left, so 2^3^2 is (2^3)^2 = 64. The right operand is a Unary too, which admits
  // 2^-1.
  int Power() {
    int left = Unary();
    while (Take('^')) left = Binary(FormulaOp::Power, left, Unary());
    return left;
  }
  // Unary minus binds tighter than '^' here: -2^2 is 4.
  int Unary() {
    Depth depth(depth_);
    if (Take('-')) {
      FormulaNode node;
      node.op = FormulaOp::Negate;
      node.children = {Unary()};
      return Add(std::move(node));
    }
    if (Take('+')) return Unary();
    int operand = RangeOperand();
    // A '%' applies before a sign in front: -5% is the negation of 5%, as the recursive call has
    // taken the '%' by the time Negate is added. Several may follow one another.
    while (Take('%')) {
      FormulaNode node;
      node.op = FormulaOp::Percent;
      node.children = {operand};
      operand = Add(std::move(node));
    }
    return operand;
  }
  int RangeOperand() {
    int left = Primary();
    while (Take(':')) {
      int right = Primary();
      FormulaNode& a = ast_.nodes[left];
      const FormulaNode& b = ast_.nodes[right];
      // "A1:B2" and "Sheet!A1:B2" are one rectangle.
      if (a.op == FormulaOp::Ref && b.op == FormulaOp::Ref && b.sheet.empty() &&
          a.first.row == a.last.row && a.first.column == a.last.column &&
          b.first.row == b.last.row && b.first.column == b.last.column && a.first.row > 0 &&
          a.first.column > 0 && b.first.row > 0 && b.first.column > 0) {
        // The left node becomes the rectangle and the right one is dropped, which is possible
        // because a Ref just returned by Primary is the last node added. The tests above 0 refuse
        // an operand without a row, such as A:A, whose equal ends would otherwise look like one
        // cell. A further ':', as in A1:B2:C3, finds a rectangle on the left and builds a Range
        // node instead.
        a.last = b.first;
        ast_.nodes.pop_back();
        continue;
      }
      left = Binary(FormulaOp::Range, left, right);
    }
    return left;
  }

  int Primary() {
    SkipSpace();
    if (pos_ >= s_.size()) throw ParseFailure{};
    char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      int inner = Comparison();
      if (!Take(')')) throw ParseFailure{};
      return inner;
    }
    if (c == '"') return StringLiteral();
    if (c == '#') return ErrorLiteral();
    if (c == '{') return ArrayLiteral();
    if (c == '[') {
      Unsupported(FormatString(msg::kCalcExternalReference, {}));
      SkipBracket();
      return ReferenceAfterWorkbook();
    }
    if (c == '\'') {
      std::string sheet = QuotedName();
      if (sheet.find(':') != std::string::npos) Unsupported(FormatString(msg::kCalcSheetSpan, {}));
      if (!Take('!')) throw ParseFailure{};
      return QualifiedOperand(FoldCase(sheet));
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '$') {
      // Rows come before numbers, or "1:3" would be read as the number 1 and a range. A '$' can
      // also begin "$A$1", so a failed attempt goes on to the reference reader instead of the
      // number reader.
      int rows = WholeRows("");
      if (rows >= 0) return rows;
      if (c != '$') return NumberLiteral();
    }
    return NameOrReference();
  }

  int StringLiteral() {
    std::string text;
    for (++pos_;; ++pos_) {
      if (pos_ >= s_.size()) throw ParseFailure{};
      if (s_[pos_] == '"') {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
          text += '"';
          ++pos_;
          continue;
        }
        ++pos_;
        break;
      }
      text += s_[pos_];
    }
    FormulaNode node;
    node.op = FormulaOp::Text;
    node.text = std::move(text);
    return Add(std::move(node));
  }

  int ErrorLiteral() {
    static const char* const kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                          "#NAME?", "#NUM!",   "#N/A",    "#GETTING_DATA"};
    for (const char* e : kErrors) {
      size_t n = std::strlen(e);
      if (UpperAscii(s_.substr(pos_, n)) == e) {
        pos_ += n;
        FormulaNode node;
        node.op = FormulaOp::Error;
        node.text = e;
        return Add(std::move(node));
      }
    }
    throw ParseFailure{};
  }

  int NumberLiteral() {
    size_t start = pos_;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    // The exponent is taken only when a digit follows it; in "2E+" the number ends after the 2 and
    // the rest is left to the caller.
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      size_t e = pos_ + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) {
        pos_ = e;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      }
    }
    double value = 0;
    // A lone "." or a position with no digits fails here, and so does a value beyond the range of
    // double, such as 1E999.
    auto result = std::from_chars(s_.data() + start, s_.data() + pos_, value);
    if (result.ec != std::errc() || result.ptr != s_.data() + pos_) throw ParseFailure{};
    FormulaNode node;
    node.op = FormulaOp::Number;
    node.number = value;
    return Add(std::move(node));
  }

  // Elements are constants, stored row by row as children. The first row sets the width: {1,2;3,4}
  // ends with rows 2, columns 2 and four children, while {1,2;3} fails when its second row closes
  // with one element. Empty braces fail too, as NumberLiteral finds no digits.
  int ArrayLiteral() {
    ++pos_;
    FormulaNode node;
    node.op = FormulaOp::Array;
    int columns = 0, rows = 0, inRow = 0;
    for (;;) {
      SkipSpace();
      int element;
      bool negative = Take('-');
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] == '"')
        element = StringLiteral();
      else if (pos_ < s_.size() && s_[pos_] == '#')
        element = ErrorLiteral();
      else if (TakeWordCaseless("TRUE"))
        element = BooleanNode(true);
      else if (TakeWordCaseless("FALSE"))
        element = BooleanNode(false);
      else
        element = NumberLiteral();
      // A sign is folded into the number instead of adding a Negate node, and it is refused before
      // anything but a number.
      if (negative) {
        if (ast_.nodes[element].op != FormulaOp::Number) throw ParseFailure{};
        ast_.nodes[element].number = -ast_.nodes[element].number;
      }
      node.children.push_back(element);
      ++inRow;
      if (Take(',')) continue;
      bool endRow = Take(';');
      bool end = !endRow && Take('}');
      if (!endRow && !end) throw ParseFailure{};
      if (rows == 0)
        columns = inRow;
      else if (inRow != columns)
        throw ParseFailure{};
      ++rows;
      inRow = 0;
      if (end) break;
    }
    node.rows = rows;
    node.columns = columns;
    return Add(std::move(node));
  }

  bool TakeWordCaseless(std::string_view word) {
    SkipSpace();
    if (UpperAscii(s_.substr(pos_, word.size())) != word) return false;
    size_t end = pos_ + word.size();
    if (end < s_.size() && IsNameByte(s_[end])) return false;
    pos_ = end;
    return true;
  }

  int BooleanNode(bool value) {
    FormulaNode node;
    node.op = FormulaOp::Boolean;
    node.number = value;
    return Add(std::move(node));
  }

  std::string QuotedName() {
    std::string name;
    for (++pos_;; ++pos_) {
      if (pos_ >= s_.size()) throw ParseFailure{};
      if (s_[pos_] == '\'') {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
          name += '\'';
          ++pos_;
          continue;
        }
        ++pos_;
        return name;
      }
      name += s_[pos_];
    }
  }

  // Counts brackets so that nested ones, as in [[#All],[Price]], are skipped as one group. Text
  // that ends before the group closes is a failure.
  void SkipBracket() {
    int depth = 0;
    for (; pos_ < s_.size(); ++pos_) {
      if (s_[pos_] == '[') ++depth;
      if (s_[pos_] == ']' && --depth == 0) {
        ++pos_;
        return;
      }
    }
    throw ParseFailure{};
  }

  // What follows "[1]": a sheet and a reference, or a name; parsed only to be skipped.
  int ReferenceAfterWorkbook() {
    if (pos_ < s_.size() && s_[pos_] == '\'') {
      QuotedName();
    } else {
      while (pos_ < s_.size() && IsNameByte(s_[pos_])) ++pos_;
    }
    // The caller has already set unsupported, so the reference is parsed with an empty sheet
    // merely to move past it, and a bare name is replaced by an error node to give the tree an
    // operand.
    if (Take('!')) return QualifiedOperand("");
    FormulaNode node;
    node.op = FormulaOp::Error;
    node.text = "#REF!";
    return Add(std::move(node));
  }

  // "1:3", "$2:$2" at pos_; -1 (position unchanged) when not rows.
  int WholeRows(std::string sheet) {
    RefEnd a, b;
    size_t j = ReadRow(s_, pos_, a.row, a.absoluteRow);
    if (a.row == 0 || j >= s_.size() || s_[j] != ':') return -1;
    size_t k = ReadRow(s_, j + 1, b.row, b.absoluteRow);
    if (b.row == 0 || (k < s_.size() && (IsNameByte(s_[k]) || s_[k] == '$'))) return -1;
    pos_ = k;
    FormulaNode node;
    node.op = FormulaOp::Ref;
    node.sheet = std::move(sheet);
    node.first = a;
    node.last = b;
    Order(node);
    return Add(std::move(node));
  }

  static void Order(FormulaNode& node) {
    if (node.first.row > node.last.row) std::swap(node.first.row, node.last.row);
    if (node.first.column > node.last.column) std::swap(node.first.column, node.last.column);
  }

  // A reference or name after "Sheet!".
  int QualifiedOperand(std::string sheet) {
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == '#') return ErrorLiteral();
    int rows = WholeRows(sheet);
    if (rows >= 0) return rows;
    int ref = CellOrColumns(sheet);
    if (ref >= 0) return ref;
    size_t start = pos_;
    while (pos_ < s_.size() && IsNameByte(s_[pos_])) ++pos_;
    if (pos_ == start) throw ParseFailure{};
    return NameNode(s_.substr(start, pos_ - start), std::move(sheet));
  }

  // "A1", "$A$1" or "A:C" at pos_, not followed by more name bytes; -1 when not one.
  int CellOrColumns(const std::string& sheet) {
    RefEnd a;
    size_t j = ReadColumn(s_, pos_, a.column, a.absoluteColumn);
    if (a.column == 0) return -1;
    size_t k = ReadRow(s_, j, a.row, a.absoluteRow);
    if (a.row != 0) {
      // Some names and functions begin like a cell: LOG10( would otherwise give column LOG, row
      // 10, and then a stray parenthesis. A '[' after it likewise makes it a table's name.
      if (k < s_.size() && (IsNameByte(s_[k]) || s_[k] == '(' || s_[k] == '[')) return -1;
      pos_ = k;
      FormulaNode node;
      node.op = FormulaOp::Ref;
      node.sheet = sheet;
      node.first = node.last = a;
      return Add(std::move(node));
    }
    // Whole columns: "A:C".
    if (j >= s_.size() || s_[j] != ':') return -1;
    RefEnd b;
    size_t m = ReadColumn(s_, j + 1, b.column, b.absoluteColumn);
    if (b.column == 0 || (m < s_.size() && (IsNameByte(s_[m]) || s_[m] == '$'))) return -1;
    pos_ = m;
    FormulaNode node;
    node.op = FormulaOp::Ref;
    node.sheet = sheet;
    node.first = a;
    node.last = b;
    Order(node);
    return Add(std::move(node));
  }

  int NameNode(std::string_view name, std::string sheet) {
    FormulaNode node;
    node.op = FormulaOp::Name;
    node.text = FoldCase(name);
    node.sheet = std::move(sheet);
    ast_.usesNames = true;
    return Add(std::move(node));
  }

  int NameOrReference() {
    // The order of the tests decides the meaning: a cell first, then a sheet prefix, a sheet span,
    // a function, a table, a boolean and last a name. So TRUE() is read as a function and a bare
    // TRUE as a constant.
    int ref = CellOrColumns("");
    if (ref >= 0) return ref;
    size_t start = pos_;
    while (pos_ < s_.size() && IsNameByte(s_[pos_])) ++pos_;
    if (pos_ == start) throw ParseFailure{};
    std::string_view word = s_.substr(start, pos_ - start);
    if (pos_ < s_.size() && s_[pos_] == '!') {
      ++pos_;
      return QualifiedOperand(FoldCase(word));
    }
    if (pos_ < s_.size() && s_[pos_] == ':' && !word.empty()) {
      // "Sheet1:Sheet3!A1" spans sheets.
      size_t k = pos_ + 1;
      while (k < s_.size() && IsNameByte(s_[k])) ++k;
      if (k < s_.size() && s_[k] == '!') {
        Unsupported(FormatString(msg::kCalcSheetSpan, {}));
        pos_ = k + 1;
        return QualifiedOperand(FoldCase(word));
      }
    }
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == '(') return FunctionCall(word);
    if (pos_ < s_.size() && s_[pos_] == '[') {
      Unsupported(FormatString(msg::kCalcTableReference, {}));
      SkipBracket();
      FormulaNode node;
      node.op = FormulaOp::Error;
      node.text = "#REF!";
      return Add(std::move(node));
    }
    std::string upper = UpperAscii(word);
    if (upper == "TRUE" || upper == "FALSE") return BooleanNode(upper == "TRUE");
    return NameNode(word, "");
  }

  int FunctionCall(std::string_view word) {
    std::string upper = UpperAscii(word);
    // Files store newer functions with these prefixes: _xlfn._xlws.SORT is looked up as SORT.
    for (std::string_view prefix : {"_XLFN._XLWS.", "_XLFN.", "_XLWS."}) {
      if (upper.compare(0, prefix.size(), prefix) == 0) upper.erase(0, prefix.size());
    }
    FormulaNode node;
    node.op = FormulaOp::Function;
    node.function = FindFunction(upper);
    if (node.function < 0) Unsupported(FormatString(msg::kCalcFunction, {upper}));
    ++pos_;  // '('
    if (!Take(')')) {
      for (;;) {
        SkipSpace();
        // An argument left out still takes its place: F(1,) has two children, the second Missing,
        // whereas F() has none because the ')' was taken before the loop.
        if (pos_ < s_.size() && (s_[pos_] == ',' || s_[pos_] == ')')) {
          FormulaNode missing;
          missing.op = FormulaOp::Missing;
          node.children.push_back(Add(std::move(missing)));
        } else {
          node.children.push_back(Comparison());
        }
        if (Take(',')) continue;
        if (Take(')')) break;
        throw ParseFailure{};
      }
    }
    return Add(std::move(node));
  }

  std::string_view s_;
  FormulaAst& ast_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

// Reports bad syntax through the result and not by an exception. On failure the half-built nodes
// are cleared and root is -1, so test unreadable before following root; unsupported may be set
// with or without it.
std::unique_ptr<FormulaAst> ParseFormula(std::string_view formula) {
  auto ast = std::make_unique<FormulaAst>();
  if (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
  Parser(formula, *ast).Run();
  if (ast->unreadable) {
    ast->nodes.clear();
    ast->root = -1;
  }
  return ast;
}

}  // namespace rimbalo::xlsx
