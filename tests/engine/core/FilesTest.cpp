// Atomic writes, whole-file reads, keeping corrupt files aside, and where the data folder is.
#include "engine/core/Files.h"
#include "engine/core/DataFolder.h"
#include "tests/engine/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tumblix;
using tumblix::test::TempFolder;

namespace {

// Directory iteration includes dot files, so a leftover temporary would show up in these sets.
std::set<std::string> Names(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before the variable changes, since the pointer from getenv may not survive
        // setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable, which differs from setting it to an empty string.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Puts back the old value, or removes the variable if it was not set before.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Not copied: the name must outlive this object, as the string literals used here do.
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(Files, WriteAtomicRoundTripsAndLeavesNoTemporaryFile) {
    TempFolder dir;
    // The length 13 counts the zero byte in the middle; without it the string would end after
    // "first".
    std::string bytes("first\0second\n", 13);
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / "a.data", bytes, &error)) << error;
    EXPECT_EQ(ReadFile(dir / "a.data"), bytes);
    ASSERT_TRUE(WriteFileAtomic(dir / "a.data", "replaced", &error)) << error;
    EXPECT_EQ(ReadFile(dir / "a.data"), "replaced");
    // A secret replacing a readable file is owner-only.
    ASSERT_TRUE(WriteFileAtomic(dir / "a.data", "secret", &error, 0600)) << error;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a.data").c_str(), &st), 0);
    // The mode comes from the call, not from the file being replaced.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(WriteFileAtomic(dir / "empty", "", &error)) << error;
    EXPECT_EQ(ReadFile(dir / "empty"), "");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.data", "empty"}));
}

TEST(Files, OpeningTheDataFolderRemovesTemporariesOfDeadWritersOnly) {
    TempFolder dir;
    const pid_t child = ::fork();
    // Leaves without running exit handlers or flushing output buffers copied from the test
    // process.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0); // its pid names a writer killed mid-write
    // The parent process is still running, so its pid stands for a writer at work.
    const std::string dead = std::to_string(child), live = std::to_string(::getppid());
    // Just the first two fit fully: a leading dot, a dead pid and a numeric ending. The others
    // differ by a live pid, an ending of x, no temporary suffix, or no leading dot.
    for (const std::string& name : {".profile.data.tmp-" + dead + "-0", ".prefs.json.tmp-" + dead + "-17",
                                    ".profile.data.tmp-" + live + "-3", ".profile.data.tmp-" + dead + "-x",
                                    std::string("profile.data"), "notes.tmp-" + dead + "-1"})
        ASSERT_TRUE(WriteFileAtomic(dir / name, "x"));
    DataFolder::Override(dir.Path());
    EXPECT_EQ(DataFolder::Path(), dir.Path());
    // An empty path lifts the override, which would otherwise carry over into other tests.
    DataFolder::Override({});
    EXPECT_EQ(Names(dir.Path()),
              (std::set<std::string>{".profile.data.tmp-" + live + "-3", ".profile.data.tmp-" + dead + "-x",
                                     std::string("profile.data"), "notes.tmp-" + dead + "-1"}));
}

TEST(Files, FailedWriteReportsFailureAndLeavesNoTrace) {
    TempFolder dir;
    std::string error;
    // The missing parent folder is reported, not created.
    EXPECT_FALSE(WriteFileAtomic(dir / "missing" / "a.data", "x", &error));
    EXPECT_NE(error.find("missing/a.data"), std::string::npos) << error;

    std::filesystem::create_directory(dir / "target");
    // Something inside keeps the folder from being replaced by a rename, so the write fails late,
    // when a temporary may already exist.
    std::filesystem::create_directory(dir / "target" / "inside");
    error.clear();
    EXPECT_FALSE(WriteFileAtomic(dir / "target", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "target" / "inside"));
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"target"}));
}

TEST(Files, ReadMissingOrFolderIsNone) {
    TempFolder dir;
    std::string error;
    EXPECT_EQ(ReadFile(dir / "nothing", &error), std::nullopt);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(dir.Path()), std::nullopt);
}

TEST(Files, KeepAsideNeverOverwritesAnEarlierCopy) {
    TempFolder dir;
    std::filesystem::path file = dir / "prefs.json";
    std::set<std::filesystem::path> asides;
    // The same name is set aside three times in quick succession, so a name built from a coarse
    // time alone would collide.
    for (std::string content : {"one", "two", "three"}) {
        ASSERT_TRUE(WriteFileAtomic(file, content));
        std::optional<std::filesystem::path> aside = KeepAside(file);
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside->parent_path(), dir.Path());
        // rfind with position 0 tests for a prefix.
        EXPECT_EQ(aside->filename().string().rfind("prefs.json.corrupt-", 0), 0u) << *aside;
        EXPECT_EQ(ReadFile(*aside), content);
        EXPECT_FALSE(std::filesystem::exists(file));
        asides.insert(*aside);
    }
    EXPECT_EQ(asides.size(), 3u);
    std::string error;
    EXPECT_EQ(KeepAside(dir / "nothing", &error), std::nullopt);
    EXPECT_FALSE(error.empty());
}

TEST(DataFolder, ResolvesFromOverrideThenEnvironment) {
    TempFolder dir;
    // Pinned so that the expected paths do not depend on who runs the test.
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv data("TUMBLIX_DATA_DIR", nullptr);
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(DataFolder::Resolve(), "/home/someone/.local/share/tumblix");
    }
    {
        // An empty override and a relative XDG path both count as unset, so the home folder is
        // used.
        ScopedEnv data("TUMBLIX_DATA_DIR", "");
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(DataFolder::Resolve(), "/home/someone/.local/share/tumblix");
    }
    {
        ScopedEnv data("TUMBLIX_DATA_DIR", nullptr);
        ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(DataFolder::Resolve(), "/xdg/tumblix");
    }
    // Outranks the XDG variable and is taken as it stands, with no application name appended.
    ScopedEnv data("TUMBLIX_DATA_DIR", "/from/env");
    EXPECT_EQ(DataFolder::Resolve(), "/from/env");

    // Neither folder level exists yet; both are created.
    DataFolder::Override(dir / "nested" / "data");
    EXPECT_EQ(DataFolder::Path(), dir / "nested" / "data");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "nested" / "data"));
    DataFolder::Override({});
    EXPECT_EQ(DataFolder::Resolve(), "/from/env");
}
