#pragma once
// Runs a piece of a test in a forked child process and reports its exit code.

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test {

/// The exit code of `body` run in a child (125 when it threw, -1 when the child did not exit).
inline int RunInChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 125;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

/// In a child: files may grow to `bytes` at most, so a larger write fails (EFBIG) even for root.
inline void LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit {
        bytes, bytes
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

/// The ordinary user that root becomes in a child, so that file modes count.
inline constexpr uid_t kOrdinaryUser = 65534;

/// In a child: root becomes the ordinary user (file modes then hold for it); another user
/// stays itself. False when the change fails.
inline bool DropToOrdinaryUser()
{
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) == 0 &&
           ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) == 0;
}

/// A new folder in /tmp that the user of DropToOrdinaryUser owns and may write, removed with
/// all it holds when the object ends.
class UserFolder {
public:
    UserFolder()
    {
        std::string pattern = "/tmp/trovanta-user-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        if (::geteuid() == 0 && ::chown(path_.c_str(), kOrdinaryUser, kOrdinaryUser) != 0)
            throw std::runtime_error("chown failed");
    }
    ~UserFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    UserFolder(const UserFolder&) = delete;
    UserFolder& operator=(const UserFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace test
