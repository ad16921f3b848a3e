#pragma once
#include <filesystem>

namespace rimbalo {

// Throws AutomationError when the last part of `file` is longer than a file system
// allows (255 UTF-16 units on Windows, 255 bytes elsewhere), before any write is tried.
void CheckFileNameLength(const std::filesystem::path& file);

// Throws AutomationError with message `messageId` naming `file` when something already
// stands at `file`: existing files are never replaced.
void CheckNotTaken(const std::filesystem::path& file, int messageId);

}  // namespace rimbalo
