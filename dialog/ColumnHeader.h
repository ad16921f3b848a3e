#pragma once
#include <string>

namespace rimbalo {

// The company list's header text of `column` (UTF-8), the same in every front-end.
std::string ColumnHeader(int column);

enum class ColumnAlign { kLeft, kCentre, kRight };

// Where `column`'s header text stands: the code centred, the name left, figures right.
ColumnAlign HeaderAlignment(int column);
// Where `column`'s cell texts stand. A list control lays out its first column's cells from
// the left whatever that column's alignment, so the code is left here in both windows.
ColumnAlign CellAlignment(int column);

}  // namespace rimbalo
