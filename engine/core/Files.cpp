// Whole-file reads and crash-safe writes.
#include "engine/core/Files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tumblix {
namespace {

// Takes the error number as an argument because cleanup between the failure and this call may
// change errno. Returning false lets a caller report and return in one statement.
bool Fail(std::string* error, const std::string& message, int err) {
    if (error) *error = message + ": " + std::strerror(err);
    return false;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take fewer bytes than asked, so the loop goes on with the rest. One
        // interrupted by a signal before writing anything is tried again.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Rename that refuses to replace an existing target.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // On failure errno is left for the caller: KeepAside reads EEXIST as a taken name and tries
    // the next.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without the flag: a hard link fails on an existing target just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

// ".<name>.tmp-<pid>-<n>": the temporary name WriteFileAtomic gives; the pid, or 0 for other names.
pid_t TemporaryOwner(const std::string& name) {
    // ".save.json.tmp-4321-7" gives 4321. Searching from the end keeps a file whose own name
    // contains ".tmp-" readable, and at least one character must stand between the leading dot and
    // the tag.
    const size_t tag = name.rfind(".tmp-");
    if (name.size() < 2 || name[0] != '.' || tag == std::string::npos || tag < 2) return 0;
    const char* p = name.c_str() + tag + 5;
    char* end = nullptr;
    const long pid = std::strtol(p, &end, 10);
    // Zero and negative values are refused, as kill would take them for process groups.
    if (end == p || *end != '-' || pid <= 0) return 0;
    const char* n = end + 1;
    if (!*n) return 0;
    for (; *n; ++n)
        if (*n < '0' || *n > '9') return 0;
    return static_cast<pid_t>(pid);
}

bool Running(pid_t pid) {
    // Signal 0 delivers nothing and just checks that the process exists. EPERM means it does,
    // under another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::filesystem::path TemporaryPath(const std::filesystem::path& dir, const std::filesystem::path& path,
                                    unsigned n) {
    return dir /
           ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
}

} // namespace

size_t RemoveStaleTemporaries(const std::filesystem::path& dir) {
    // Ends the walk when the folder cannot be read; a missing folder returns 0.
    std::error_code ec;
    size_t removed = 0;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = TemporaryOwner(it->path().filename().string());
        // This process has written nothing there yet: a temporary with its own pid is a dead one's too.
        if (owner == 0 || (owner != ::getpid() && Running(owner))) continue;
        // Kept apart from ec, so a file that cannot be removed is passed over and the walk goes
        // on.
        std::error_code gone;
        if (it->is_regular_file(gone) && std::filesystem::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                     unsigned mode) {
    // Tells apart the temporaries of one process, including those of threads writing the same path
    // at once.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    if (path.filename().empty()) return Fail(error, "cannot write " + path.string(), EISDIR);
    // In the target's own folder, because rename cannot cross file systems.
    const std::filesystem::path temp = TemporaryPath(dir, path, counter++);
    // O_EXCL refuses a name that already exists, so the mode is applied to a newly created file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return Fail(error, "cannot write " + path.string() + " (temporary file)", errno);
    // The bytes must be on the disk before the rename; otherwise a crash could leave the new name
    // with missing content.
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    // A failed close counts as a failed write, but an earlier error is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(error, "cannot write " + path.string(), err);
    }
    // The rename itself reaches the disk with the folder.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place, so a folder that cannot be opened does not change the
    // result.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(error, "cannot read " + path.string(), errno);
        return std::nullopt;
    }
    struct stat st {};
    // Checks the open descriptor and not the path, so the file examined is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // The zeroed st is not a directory, so a failed fstat reports its own errno. EINVAL is
        // used when errno is 0.
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno ? errno : EINVAL;
        ::close(fd);
        Fail(error, "cannot read " + path.string(), err);
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    // Reads until the end instead of relying on the size from fstat, so a file that grows
    // meanwhile is still read to its end.
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            Fail(error, "cannot read " + path.string(), err);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
}

namespace {

// The stamp counts whole seconds, so two calls within one second give the same name; the callers'
// numbered suffixes separate them.
std::string AsideBase(const std::filesystem::path& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path.filename().string() + ".corrupt-" + stamp;
}

} // namespace

std::optional<std::filesystem::path> CopyAside(const std::filesystem::path& path, std::string* error) {
    // The content is read in full before the copy is created, so a failed read leaves no file
    // behind.
    std::optional<std::string> bytes = ReadFile(path, error);
    if (!bytes) return std::nullopt;
    const std::string base = AsideBase(path);
    // Tries the plain name, then "-2" up to "-999". O_EXCL checks and claims a name in one step,
    // so two processes cannot take the same one.
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path aside = path.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            Fail(error, "cannot copy " + path.string() + " aside", errno);
            return std::nullopt;
        }
        bool ok = WriteAll(fd, *bytes) && ::fsync(fd) == 0;
        int err = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        // Removes a partial copy, which could otherwise pass for a full one.
        if (!ok) {
            ::unlink(aside.c_str());
            Fail(error, "cannot copy " + path.string() + " aside", err);
            return std::nullopt;
        }
        return aside;
    }
    Fail(error, "cannot copy " + path.string() + " aside", EEXIST);
    return std::nullopt;
}

std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path, std::string* error) {
    const std::string base = AsideBase(path);
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path aside = path.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        // Moves the file without reading it, so a file whose content cannot be read can still be
        // kept. Errors other than a taken name end the search.
        if (RenameNoReplace(path, aside) == 0) return aside;
        if (errno != EEXIST) {
            Fail(error, "cannot keep " + path.string() + " aside", errno);
            return std::nullopt;
        }
    }
    Fail(error, "cannot keep " + path.string() + " aside", EEXIST);
    return std::nullopt;
}

} // namespace tumblix
