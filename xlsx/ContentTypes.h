#pragma once
#include <pugixml.hpp>
#include <string>
#include <unordered_map>

#include "xlsx/PartStore.h"

// [Content_Types].xml: the media type of every part, by override or by extension.

namespace rimbalo::xlsx {

class ContentTypes {
 public:
  // Reads the package's content types; throws Error when the part is missing or malformed.
  explicit ContentTypes(PartStore& store);

  // The media type of part `name` (no leading '/'), or empty.
  std::string TypeOf(const std::string& name) const;
  // Whether part `name` has an override of its own.
  bool HasOverride(const std::string& name) const;
  // Gives part `name` an override of `type`.
  void AddOverride(const std::string& name, const std::string& type);
  // Removes the override of part `name`, if any.
  void RemoveOverride(const std::string& name);

 private:
  PartStore& store_;
  Part& part_;
  std::unordered_map<std::string, pugi::xml_node> overrides_;  // lower-case part name
  std::unordered_map<std::string, std::string> defaults_;      // lower-case extension
};

}  // namespace rimbalo::xlsx
