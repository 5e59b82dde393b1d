// Whole-file reads and crash-safe writes for files that hold player data.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tumblix {

// Writes bytes to a temporary file in the same folder, flushes it to the disk and renames it over path, so
// path holds either the old or the new content. False, with *error set, when any step failed. The new file
// has `mode` (less the umask) from its first byte: 0600 for a secret, which is never readable by others.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr,
                     unsigned mode = 0644);

// Removes the temporary files WriteFileAtomic left in dir when its process died between creating and
// renaming them: those of processes that no longer run. Returns how many went.
size_t RemoveStaleTemporaries(const std::filesystem::path& dir);

// The whole content of a regular file; none when it is missing or cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* error = nullptr);

// Renames path to "<name>.corrupt-<timestamp>" next to it (with "-2", "-3"... when that name is taken; an
// earlier file is never overwritten) and returns the new path; none, with *error set, on failure.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path,
                                               std::string* error = nullptr);

// Copies path, byte for byte, to the name KeepAside would give it, and leaves path where it is.
std::optional<std::filesystem::path> CopyAside(const std::filesystem::path& path, std::string* error = nullptr);

} // namespace tumblix
