#pragma once
#include <string>

namespace rimbalo {

// The company list's header text of `column` (UTF-8), the same in every front-end.
std::string ColumnHeader(int column);

}  // namespace rimbalo
