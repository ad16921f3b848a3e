/*
 * Indexes the content types part once, then answers lookups from two maps and keeps the override
 * map and the XML in step on every change. The override map holds node handles into the part's
 * document, so these stay usable only while that document is not reloaded. Keys are lower-cased
 * and have no leading '/', which makes lookups ignore ASCII case.
 */
#include "xlsx/ContentTypes.h"

#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

namespace {

// Only A to Z change; bytes of non-ASCII characters pass through untouched.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// The override key of a part name given with or without its leading '/'.
std::string Key(const std::string& name) {
  return Lower(name[0] == '/' ? name.substr(1) : name);
}

}  // namespace

ContentTypes::ContentTypes(PartStore& store)
    : store_(store), part_(store.Get("[Content_Types].xml")) {
  pugi::xml_node types = store_.Xml(part_).document_element();
  for (pugi::xml_node node : types.children()) {
    std::string tag = node.name();
    if (tag == "Override") {
      std::string name = node.attribute("PartName").value();
      if (!name.empty()) overrides_[Key(name)] = node;
    } else if (tag == "Default") {
      defaults_[Lower(node.attribute("Extension").value())] = node.attribute("ContentType").value();
    }
  }
}

std::string ContentTypes::TypeOf(const std::string& name) const {
  auto it = overrides_.find(Key(name));
  // An override wins over the default for the extension.
  if (it != overrides_.end()) return it->second.attribute("ContentType").value();
  size_t dot = name.rfind('.');
  // The dot must lie in the last path segment: in "a.b/c" a '/' follows it, so there is no
  // extension.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return {};
  auto def = defaults_.find(Lower(name.substr(dot + 1)));
  return def == defaults_.end() ? std::string() : def->second;
}

bool ContentTypes::HasOverride(const std::string& name) const {
  return overrides_.count(Key(name)) > 0;
}

void ContentTypes::AddOverride(const std::string& name, const std::string& type) {
  pugi::xml_node types = store_.MutableXml(part_).document_element();
  auto it = overrides_.find(Key(name));
  // An existing entry is changed in place, so a part never gets a second Override element here.
  if (it != overrides_.end()) {
    it->second.attribute("ContentType").set_value(type.c_str());
    return;
  }
  pugi::xml_node node = types.append_child("Override");
  node.append_attribute("PartName").set_value(("/" + name).c_str());
  node.append_attribute("ContentType").set_value(type.c_str());
  overrides_[Key(name)] = node;
}

void ContentTypes::RemoveOverride(const std::string& name) {
  auto it = overrides_.find(Key(name));
  if (it == overrides_.end()) return;
  pugi::xml_node types = store_.MutableXml(part_).document_element();
  // The node is removed before the map entry, because erasing the entry would invalidate `it`.
  types.remove_child(it->second);
  overrides_.erase(it);
}

}  // namespace rimbalo::xlsx
