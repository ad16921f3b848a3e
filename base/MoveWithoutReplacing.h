#pragma once
#include <filesystem>
#include <system_error>

namespace rimbalo {

// Moves the file `from` to `to` without ever replacing a file at `to`: renamed when both
// are on one file system, else copied to a temporary file beside `to` that is renamed
// into place, so no half-written file ever carries the final name. Returns the failure,
// std::errc::file_exists when `to` is taken; `from` stays where it was on failure.
std::error_code MoveWithoutReplacing(const std::filesystem::path& from,
                                     const std::filesystem::path& to);

}  // namespace rimbalo
