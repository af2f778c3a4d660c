/*
 * Tests the shell folder helpers against real folders and environment variables. PrivateTempDir
 * picks a per-user folder named after the effective user id. It goes under XDG_RUNTIME_DIR when
 * that is set, and otherwise under TMPDIR. The folder is created or tightened to mode 0700, a
 * link, a file or a folder owned by someone else is refused, and a suffixed name is used when
 * another user holds the plain one. OwnName builds the name each test expects, ModeOf reads the
 * permission bits, and ScopedEnv restores each variable it changes.
 */
#include "platform/shell/KnownFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/runtime/Exception.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// For effective user id 1000 this gives "trovanta-1000", the last component of every path
// PrivateTempDir is expected to return.
std::string OwnName()
{
    return "trovanta-" + std::to_string(::geteuid());
}

mode_t ModeOf(const fs::path& path)
{
    // lstat does not follow links, so the mode read is that of the entry itself. The mask 07777
    // drops the file-type bits, so a private folder compares equal to 0700.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // getenv returns null for an unset variable, and then old_ stays empty.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Only an empty old_ leads to unsetenv, so a variable that was unset before and one that was
    // set to an empty string both end up unset.
    ~ScopedEnv() { old_.empty() ? ::unsetenv(name_) : ::setenv(name_, old_.c_str(), 1); }

private:
    // Holds the caller's pointer, here always a string literal, which the destructor uses again.
    const char* name_;
    std::string old_;
};

}  // namespace

TEST(PrivateTempDir, IsCreatedPrivateAndFoundAgain)
{
    test::TempDir tmp;
    test::ScopedEnvironment noRuntimeDir;
    // With no runtime folder in the environment, TMPDIR alone decides the parent.
    noRuntimeDir.Unset("XDG_RUNTIME_DIR");
    // The trailing slash means the expected path, with its single separator, only matches if the
    // function does not just append the name to the slash-ended value.
    const ScopedEnv env("TMPDIR", tmp.Path().string() + "/");
    const std::string dir = shell::PrivateTempDir();
    EXPECT_EQ(dir, (tmp / OwnName()).string());
    EXPECT_EQ(ModeOf(dir), 0700u);
    // A second call finds the folder it already made and returns the same path.
    EXPECT_EQ(shell::PrivateTempDir(), dir);
}

TEST(PrivateTempDir, OwnFolderWithLooseModeIsMadePrivate)
{
    test::TempDir tmp;
    fs::create_directory(tmp / OwnName());
    ::chmod((tmp / OwnName()).c_str(), 0777);
    EXPECT_EQ(shell::PrivateTempDirIn(tmp.Path().string()), (tmp / OwnName()).string());
    EXPECT_EQ(ModeOf(tmp / OwnName()), 0700u);
}

TEST(PrivateTempDir, SymbolicLinkOrFileIsRefused)
{
    test::TempDir tmp, elsewhere;
    // The link points at a real, usable directory, yet its presence in place of the folder must
    // still raise an Exception.
    fs::create_directory_symlink(elsewhere.Path(), tmp / OwnName());
    EXPECT_THROW(shell::PrivateTempDirIn(tmp.Path().string()), Exception);

    test::TempDir tmp2;
    test::WriteFile(tmp2 / OwnName(), "x");
    EXPECT_THROW(shell::PrivateTempDirIn(tmp2.Path().string()), Exception);
}

TEST(PrivateTempDir, FolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    test::TempDir tmp;
    fs::create_directory(tmp / OwnName());
    // Gives the folder to uid and gid 65534, which differ from root's own, so it belongs to
    // another user.
    ASSERT_EQ(::chown((tmp / OwnName()).c_str(), 65534, 65534), 0);
    try {
        shell::PrivateTempDirIn(tmp.Path().string());
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "The temporary folder " + (tmp / OwnName()).string() + " belongs to another user.");
    }
}

// The runtime-folder half needs no root and runs first; only the takeover half is skipped without
// root.
TEST(PrivateTempDir, LiesInTheRuntimeFolderElseBesideANameThatAnotherUserTook)
{
    test::TempDir runtime, tmp;
    test::ScopedEnvironment env;
    env.Set("XDG_RUNTIME_DIR", runtime.Path().string());
    EXPECT_EQ(shell::PrivateTempDir(), (runtime / OwnName()).string());
    env.Unset("XDG_RUNTIME_DIR");
    env.Set("TMPDIR", tmp.Path().string());
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    fs::create_directory(tmp / OwnName());
    ASSERT_EQ(::chown((tmp / OwnName()).c_str(), 65534, 65534), 0);
    const std::string dir = shell::PrivateTempDir();
    // When the plain name is taken, the folder still starts with "trovanta-<uid>-" and carries
    // some suffix after the dash.
    EXPECT_TRUE(dir.starts_with((tmp / OwnName()).string() + "-")) << dir;
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_EQ(shell::PrivateTempDir(), dir);
}

TEST(PrivateTempDir, UncreatableParentRaisesOSError)
{
    test::TempDir tmp;
    // Neither "missing" nor "deeper" exists, and the error is the more specific EOSError.
    EXPECT_THROW(shell::PrivateTempDirIn((tmp / "missing" / "deeper").string()), EOSError);
}

TEST(KnownFolders, WindowsDirIsTheHomeWithoutTrailingSlash)
{
    test::TempDir tmp;
    // The trailing slash must be stripped from the result, and the folder is created even though
    // it did not exist.
    const ScopedEnv env("TROVANTA_HOME", (tmp / "home").string() + "/");
    EXPECT_EQ(shell::WindowsDir(), (tmp / "home").string());
    EXPECT_TRUE(fs::is_directory(tmp / "home"));
}

TEST(KnownFolders, HomeDirFollowsHome)
{
    const ScopedEnv env("HOME", "/home/somebody");
    EXPECT_EQ(shell::HomeDir(), "/home/somebody");
}

TEST(KnownFolders, ModuleFileNameOfProgramAndOfLibrary)
{
    EXPECT_EQ(shell::ModuleFileName(), fs::canonical("/proc/self/exe").string());
    // getpid lives in the C library, so passing its address asks for the path of that library
    // rather than of the program.
    const std::string libc = shell::ModuleFileName(reinterpret_cast<const void*>(&::getpid));
    EXPECT_NE(libc.find("libc"), std::string::npos) << libc;
    EXPECT_TRUE(fs::path(libc).is_absolute());
}
