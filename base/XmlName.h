#pragma once
#include <cstring>

namespace rimbalo {

// An XML name without its namespace prefix: "x:sheet" gives "sheet".
inline const char* LocalName(const char* qualified) {
  const char* colon = std::strrchr(qualified, ':');
  return colon ? colon + 1 : qualified;
}

// Whether the XML name `qualified` has the local name `local`, whatever its prefix.
inline bool HasLocalName(const char* qualified, const char* local) {
  return std::strcmp(LocalName(qualified), local) == 0;
}

}  // namespace rimbalo
