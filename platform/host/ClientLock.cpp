/*
 * Keeps one holder of a lock file per home directory at a time. The file is opened, and created
 * when absent, under the home, and an fcntl write lock covers the whole file. Take holds that lock
 * through the descriptor kept in the returned object. Holder only asks who holds the lock and
 * never takes it.
 */
#include "platform/host/ClientLock.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/runtime/Exception.h"

namespace host {

namespace {

constexpr const char* kLockFileName = "mail-client.lock";

UniqueFd OpenLockFile(const std::filesystem::path& home)
{
    const std::filesystem::path path = home / kLockFileName;
    // O_NOFOLLOW makes the open fail when the file is a symbolic link; 0600 applies only when the
    // file is created, and O_CLOEXEC keeps the descriptor out of programs this process execs.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) throw EOSError(errno, path.string());
    return fd;
}

/// A lock on the whole file, to write (one holder at a time).
struct flock WholeFile()
{
    // Zeroing leaves l_start and l_len at 0, and an l_len of 0 reaches to the end of the file
    // whatever its size, so the lock covers the whole file.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return lock;
}

}  // namespace

std::optional<ClientLock> ClientLock::Take(const std::filesystem::path& home)
{
    UniqueFd fd = OpenLockFile(home);
    struct flock lock = WholeFile();
    // F_SETLK does not wait: when another process holds the lock it fails at once with EACCES or
    // EAGAIN, which means the lock is taken, not that something went wrong.
    if (::fcntl(fd.Get(), F_SETLK, &lock) != 0) {
        if (errno == EACCES || errno == EAGAIN) return std::nullopt;
        throw EOSError(errno, (home / kLockFileName).string());
    }
    return ClientLock(std::move(fd));
}

std::optional<pid_t> ClientLock::Holder(const std::filesystem::path& home)
{
    const UniqueFd fd = OpenLockFile(home);
    struct flock lock = WholeFile();
    // F_GETLK sets l_type to F_UNLCK when nothing would block the lock; otherwise it fills l_pid
    // with the process that holds it.
    if (::fcntl(fd.Get(), F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK || lock.l_pid <= 0)
        return std::nullopt;
    return lock.l_pid;
}

}  // namespace host
