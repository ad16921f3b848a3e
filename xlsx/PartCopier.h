#pragma once
#include <functional>
#include <string>
#include <unordered_map>

#include "xlsx/ContentTypes.h"
#include "xlsx/PartStore.h"

// Deep copies of a part and everything that hangs off it through its relationships.

namespace rimbalo::xlsx {

class PartCopier {
 public:
  // Called for every part copied, with the copy and its media type.
  using OnCopy = std::function<void(Part& copy, const std::string& type)>;

  PartCopier(PartStore& store, ContentTypes& types);

  // Copies `part` and the parts its relationships reach (images, pivot caches and
  // external targets are shared, not copied). Returns the copy's name.
  std::string Copy(const std::string& part, const OnCopy& onCopy);
  // A free part name like `like` with another number: "xl/charts/chart7.xml".
  std::string FreeName(const std::string& like);

 private:
  // Copies `part` unless `done` has it already.
  std::string CopyOne(const std::string& part, std::unordered_map<std::string, std::string>& done,
                      const OnCopy& onCopy);

  PartStore& store_;
  ContentTypes& types_;
  std::unordered_map<std::string, long> next_;  // "prefix|ext" → next free number
};

// `target` with its last path segment replaced by the file name of part `part`.
std::string RetargetTo(const std::string& target, const std::string& part);

}  // namespace rimbalo::xlsx
