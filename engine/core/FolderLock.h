// A folder held by one process at a time: an exclusive flock on a lock file in it, kept open for the
// process's life, so the kernel lets it go however the process ends (a kill included).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tumblix {

class FolderLock {
public:
    static constexpr const char* kFileName = "tumblix.lock";

    // The folder's lock, or none with *error naming the folder and the process that holds it.
    static std::optional<FolderLock> Acquire(const std::filesystem::path& folder, std::string* error);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace tumblix
