/*
 * Takes a non-blocking flock on a file in the folder and ties it to an object that can be moved
 * but not copied. The descriptor is the lock: closing it in the destructor or in a move assignment
 * gives the folder up. The lock file stays on the disk, and its text serves just to name the
 * holder to a process that is refused.
 */
#include "engine/core/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace tumblix {

std::optional<FolderLock> FolderLock::Acquire(const std::filesystem::path& folder, std::string* error) {
    const std::filesystem::path file = folder / kFileName;
    // Opened without O_TRUNC, since the text may be the present holder's id. O_CLOEXEC keeps the
    // descriptor out of programs this process executes, where it would hold the lock on.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because pread and close may change errno.
        const int why = errno;
        // The holder writes its process id once it has the lock; a moment before, there is none yet.
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        std::string holder = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' '))
            holder.pop_back();
        if (error) {
            if (why == EWOULDBLOCK)
                *error = "the data folder " + folder.string() + " is in use by another tumblix client" +
                         (holder.empty() ? std::string() : " (process " + holder + ")");
            else
                *error = "cannot lock " + file.string() + ": " + std::strerror(why);
        }
        return std::nullopt;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Written after the lock is taken, so a refused process leaves the holder's id alone.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds without the note; only the refusal's message is poorer.
    }
    return FolderLock(fd);
}

// The source is left with -1, so the descriptor is closed once.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace tumblix
