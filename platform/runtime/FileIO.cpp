#include "platform/runtime/FileIO.h"

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/TempFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) Reset(other.Release());
    return *this;
}

int UniqueFd::Release() noexcept
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset(int fd) noexcept
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

UniqueFd OpenRegularFile(const fs::path& path, struct stat* info)
{
    struct stat own {};
    struct stat& st = info != nullptr ? *info : own;
    // A device is not even opened: opening one can have effects of its own.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd && (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))) fd.Reset();
    return fd;
}

UniqueFd OpenExistingRegularFile(const fs::path& path, struct stat* info)
{
    struct stat own {};
    struct stat& st = info != nullptr ? *info : own;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        RaiseLastOSError(path.string());
    }
    if (!S_ISREG(st.st_mode)) throw Exception("it is not a regular file");
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return {};  // removed since the look at it
        RaiseLastOSError(path.string());
    }
    if (::fstat(fd.Get(), &st) != 0) RaiseLastOSError(path.string());
    if (!S_ISREG(st.st_mode)) throw Exception("it is not a regular file");
    return fd;
}

std::string ReadAll(int fd, const fs::path& nameForErrors)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseLastOSError(nameForErrors.string());
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

void WriteAllOrThrow(int fd, std::string_view bytes, const fs::path& nameForErrors)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseLastOSError(nameForErrors.string());
        }
        done += static_cast<std::size_t>(n);
    }
}

bool PWriteAll(int fd, std::string_view bytes, std::uint64_t at)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;  // a write that takes nothing sets no errno of its own
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

void PWriteAllOrThrow(int fd, std::string_view bytes, std::uint64_t at, const fs::path& nameForErrors)
{
    if (!PWriteAll(fd, bytes, at)) RaiseLastOSError(nameForErrors.string());
}

namespace {

/// Removes the temporary file unless it was renamed.
struct TempFileGuard {
    std::string name;
    bool keep = false;
    ~TempFileGuard()
    {
        if (!keep) ::unlink(name.c_str());
    }
};

/// The process's umask. Linux shows it in /proc/self/status (from 4.7 on); reading it there
/// leaves the process-wide setting alone while other threads create files. Older kernels only
/// tell it by setting it, done once on the first call.
mode_t ReadUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

mode_t NewFileMode()
{
    static const mode_t mode = 0666 & ~ReadUmask();
    return mode;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncFolder(const fs::path& folder)
{
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir && ::fsync(dir.Get()) == 0;
}

mode_t ModeOfFile(const fs::path& path, mode_t otherwise)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : otherwise;
}

namespace {

/// The file that `path` names once symbolic links are followed: a link is replaced by nothing,
/// the file it points to is written (a settings file kept in a repository of dotfiles).
fs::path FileBehindLinks(fs::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) return path;  // no link (or nothing there)
        path = target.is_absolute() ? target : DirectoryOf(path) / target;
    }
    throw EOSError(ELOOP, path.string());
}

/// Raises EOSError when the existing file `path` may not be written by this process: a
/// rename would replace it without asking its own write permission.
void RequireWritableIfPresent(const fs::path& path)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        RaiseLastOSError(path.string());
}

}  // namespace

void WriteFileAtomically(const fs::path& link, const std::string& bytes, mode_t newFileMode, bool durable)
{
    const fs::path path = FileBehindLinks(link);
    RequireWritableIfPresent(path);
    const fs::path folder = DirectoryOf(path);
    const std::string pattern = OwnTempFileName(folder).string();
    const UniqueFd fd(::open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) RaiseLastOSError(path.string());
    TempFileGuard guard{pattern};

    if (::fchmod(fd.Get(), ModeOfFile(path, newFileMode)) != 0) RaiseLastOSError(path.string());
    WriteAllOrThrow(fd.Get(), bytes, path);
    if (durable && ::fsync(fd.Get()) != 0) RaiseLastOSError(path.string());
    if (::rename(pattern.c_str(), path.c_str()) != 0) RaiseLastOSError(path.string());
    guard.keep = true;
    if (durable) SyncFolder(folder);  // a folder that cannot be flushed is no error
}

FileLock::FileLock(const fs::path& lockFile, Mode mode)
    : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    if (!fd_) RaiseLastOSError(lockFile.string());
    const int operation = mode == Mode::Exclusive ? LOCK_EX : LOCK_SH;
    while (::flock(fd_.Get(), operation) != 0) {
        if (errno != EINTR) RaiseLastOSError(lockFile.string());
    }
}

std::optional<std::string> FileStamp::Load(const fs::path& path)
{
    Invalidate();
    fd_ = OpenExistingRegularFile(path, &stat_);
    missing_ = !fd_;
    if (missing_) {
        valid_ = true;
        return std::nullopt;
    }
    std::string bytes = ReadAll(fd_.Get(), path);
    valid_ = true;
    return bytes;
}

bool SameContent(int a, int b)
{
    struct stat infoA {
    }, infoB{};
    if (::fstat(a, &infoA) != 0 || ::fstat(b, &infoB) != 0 || infoA.st_size != infoB.st_size) return false;
    std::string bytesA(1 << 16, '\0'), bytesB(1 << 16, '\0');
    for (off_t at = 0; at < infoA.st_size;) {
        const ssize_t n = ::pread(a, bytesA.data(), bytesA.size(), at);
        if (n <= 0 || ::pread(b, bytesB.data(), static_cast<std::size_t>(n), at) != n) return false;
        if (std::memcmp(bytesA.data(), bytesB.data(), static_cast<std::size_t>(n)) != 0) return false;
        at += n;
    }
    return true;
}

bool SameFileVersion(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool FileStamp::Current(const fs::path& path) const
{
    if (!valid_) return false;
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) return missing_ && (errno == ENOENT || errno == ENOTDIR);
    if (!S_ISREG(now.st_mode)) return false;  // read again: that says what is wrong with it
    if (missing_) return false;
    return SameFileVersion(now, stat_);
}

void FileStamp::Invalidate() noexcept
{
    valid_ = false;
    fd_.Reset();
}
