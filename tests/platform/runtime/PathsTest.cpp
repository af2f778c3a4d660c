/*
 * Checks how TrovantaHome picks and guards the settings folder. TROVANTA_HOME is tried first, then
 * XDG_CONFIG_HOME plus "trovanta", then HOME plus ".config/trovanta", and the folder is created
 * with mode 0700. A folder that others may write, or that belongs to another user, raises an
 * Exception naming it. EnvVar sets or clears one variable and puts back its former state when it
 * goes out of scope, so the nested blocks remove the fallbacks one at a time.
 */
#include "platform/runtime/Exception.h"
#include "platform/runtime/Paths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

/// Sets or clears an environment variable for one test.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a string before setenv, because the pointer getenv returns
        // may not stay valid once the environment changes.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that was unset before the test is unset again, not set to an empty string.
    ~EnvVar() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Returns only the permission bits. If stat fails, st stays zeroed and the result is 0, so a 0700
// expectation fails instead of reading garbage.
mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(Paths, TrovantaHomeFromTheEnvironmentCreatedPrivate)
{
    const test::TempDir dir;
    {
        const EnvVar home("TROVANTA_HOME", (dir / "a" / "home").c_str());
        EXPECT_EQ(TrovantaHome(), dir / "a" / "home");
        EXPECT_EQ(ModeOf(dir / "a" / "home"), 0700u);
    }
    // This lives to the end of the test, so the XDG and HOME fallbacks below are reached.
    // Destructors run in reverse order, which restores HOME first and TROVANTA_HOME last.
    const EnvVar home("TROVANTA_HOME", nullptr);
    {
        const EnvVar config("XDG_CONFIG_HOME", (dir / "cfg").c_str());
        EXPECT_EQ(TrovantaHome(), dir / "cfg" / "trovanta");
    }
    const EnvVar config("XDG_CONFIG_HOME", nullptr);
    // With both variables cleared, HOME is the last fallback left.
    const EnvVar user("HOME", dir.Path().c_str());
    EXPECT_EQ(TrovantaHome(), dir / ".config" / "trovanta");
    EXPECT_EQ(ModeOf(dir / ".config" / "trovanta"), 0700u);
}

TEST(Paths, ATrovantaHomeThatOthersMayChangeIsRefused)
{
    const test::TempDir dir;
    const std::filesystem::path home = dir / "home";
    const EnvVar env("TROVANTA_HOME", home.c_str());
    std::filesystem::create_directories(home);
    ::chmod(home.c_str(), 0777);
    const std::string quoted = "\"" + home.string() + "\"";
    try {
        TrovantaHome();
        ADD_FAILURE() << "a settings folder that anyone may write was used";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The settings folder " + quoted +
                                   " can be written by other users: make it yours alone (chmod go-w " +
                                   quoted + ").");
    }
    ::chmod(home.c_str(), 0755);
    // After chmod 0755 neither group nor others may write, and the same folder is accepted.
    EXPECT_EQ(TrovantaHome(), home);
    if (::geteuid() != 0) return;  // only root can give a folder away
    // The expected message quotes the uid the folder is given here, so both places use the same
    // number.
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    try {
        TrovantaHome();
        ADD_FAILURE() << "another user's settings folder was used";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "The settings folder " + quoted +
                      " belongs to another user (uid 65534): set TROVANTA_HOME to a folder of your own.");
    }
}

}  // namespace
