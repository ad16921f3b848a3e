#pragma once
#include <filesystem>
#include <initializer_list>
#include <optional>

namespace rimbalo {

// Whether `file` is a regular file the program may run.
bool IsExecutableFile(const std::filesystem::path& file);

// The first of `names` found as an executable file in a folder of PATH, searched in
// PATH's order and each folder for every name; relative entries are skipped so that the
// current folder never decides what runs.
std::optional<std::filesystem::path> FindOnPath(std::initializer_list<const char*> names);

}  // namespace rimbalo
