/*
 * Keeps a per-user text file that maps digests of file contents to the files or emails they came
 * from, so that a shortcut can later be traced back to its target. A digest is the first 32 hex
 * characters of a SHA-256 sum. The first line is a header holding a time read from the file's own
 * clock when it was made; each later line holds a digest, a device, an inode, a kind letter and
 * the escaped real path. Load opens the record, starting it when missing, checks its owner and
 * keeps every undamaged line, a later line for the same digest replacing an earlier one. Append
 * writes new lines under an exclusive lock, Add appends and then updates the in-memory map, and
 * Predates compares a file's birth time with the header time.
 */
#include "jobs/ShortcutRecord.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <fmt/format.h>

#include "platform/runtime/Exception.h"
#include "platform/runtime/FileIO.h"
#include "platform/runtime/Paths.h"

namespace fs = std::filesystem;

namespace {

// The fixed text at the start of the header; the start time's seconds and nanoseconds follow on
// the same line.
constexpr std::string_view kHeader = "Trovanta shortcut record 1";
// Entries keep the first 32 of SHA-256's 64 hex characters, and ParseEntry refuses a digest of any
// other length.
constexpr std::size_t kDigestChars = 32;
constexpr char kKindFile = 'F';
constexpr char kKindEmail = 'M';

// Only '%', LF and CR are escaped, as '%' plus two upper-case hex digits. A path "a\nb" is written
// "a%0Ab", so every entry stays on one line.
std::string EscapePath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        if (c == '%' || c == '\n' || c == '\r')
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

std::string UnescapePath(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' with fewer than two characters after it is kept as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            // Two hex digits give one byte: "%25" becomes '%'.
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Fields are separated by single blanks and the line ends in LF. The path comes last, so blanks
// inside it need no escaping.
std::string EntryLine(const std::string& digest, const TShortcutTarget& target)
{
    return fmt::format("{} {} {} {} {}\n", digest, static_cast<unsigned long long>(target.Device),
                       static_cast<unsigned long long>(target.Inode),
                       target.AttachedEmail ? kKindEmail : kKindFile, EscapePath(target.RealPath));
}

/// One entry line; false when the line is damaged (a crash cut it short).
bool ParseEntry(const std::string& line, std::string& digest, TShortcutTarget& target)
{
    std::istringstream in(line);
    unsigned long long device = 0, inode = 0;
    char kind = 0;
    // A line cut short either misses a field or holds a shorter digest, and is skipped.
    if (!(in >> digest >> device >> inode >> kind) || digest.size() != kDigestChars) return false;
    if (kind != kKindFile && kind != kKindEmail) return false;
    std::string path;
    // Drops only the one separating blank, so the path's own characters are kept; getline then
    // takes the rest of the line.
    in.get();  // the blank before the path
    std::getline(in, path);
    // Only absolute paths count, and a line cut before its path yields an empty path and is
    // refused.
    if (path.empty() || path.front() != '/') return false;
    target = {UnescapePath(path), static_cast<dev_t>(device), static_cast<ino_t>(inode), kind == kKindEmail};
    return true;
}

// A header without the fixed text, or without both numbers, gives a zero time.
timespec ParseHeader(const std::string& line)
{
    timespec started{};
    if (!line.starts_with(kHeader)) return started;
    std::istringstream in(line.substr(kHeader.size()));
    long long sec = 0, nsec = 0;
    if (in >> sec >> nsec) started = {static_cast<time_t>(sec), static_cast<long>(nsec)};
    return started;
}

/// Refuses a record that another user could have written into.
void CheckOwnFile(int fd, const fs::path& path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) RaiseLastOSError(path.string());
    if (!S_ISREG(st.st_mode)) throw Exception("The shortcut record \"" + path.string() + "\" is no file.");
    // Refused when another effective user owns the file or when group or others may write to it.
    // The check is made on the opened descriptor, so it covers the same file that is read
    // afterwards.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw Exception("The shortcut record \"" + path.string() +
                        "\" is refused: it must be the user's own and writable by nobody else.");
}

/// Makes the record with its first line, unless another process made it first: the file is
/// written whole under a temporary name and linked to its name, which never replaces.
void StartRecord(const fs::path& path)
{
    // mkostemp replaces the six X with a unique suffix and creates the file readable and writable
    // by its owner only.
    std::string temp = path.string() + ".XXXXXX";
    const UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) RaiseLastOSError(path.parent_path().string());
    struct stat st {};
    ::fstat(fd.Get(), &st);
    // The file's own clock: the change times compared with it come from the same one.
    const std::string header = fmt::format("{} {} {}\n", kHeader, static_cast<long long>(st.st_mtim.tv_sec),
                                           static_cast<long long>(st.st_mtim.tv_nsec));
    try {
        WriteAllOrThrow(fd.Get(), header, path);
        if (::fsync(fd.Get()) != 0) RaiseLastOSError(path.string());
        // link fails with EEXIST when another process made the record first. That record is kept
        // and this one is discarded, which counts as no error.
        if (::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) RaiseLastOSError(path.string());
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    ::unlink(temp.c_str());
    SyncFolder(path.parent_path());
}

/// The record opened with `flags`, started first when it is missing, and checked.
UniqueFd OpenRecord(const fs::path& path, int flags)
{
    // O_NOFOLLOW refuses a symbolic link at the record's name. O_NONBLOCK keeps the open from
    // waiting on a FIFO placed there, which CheckOwnFile then refuses as no file.
    flags |= O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    UniqueFd fd(::open(path.c_str(), flags));
    // Only a missing file is started; any other failure raises below.
    if (!fd && errno == ENOENT) {
        StartRecord(path);
        fd.Reset(::open(path.c_str(), flags));
    }
    if (!fd) RaiseLastOSError(path.string());
    CheckOwnFile(fd.Get(), path);
    return fd;
}

}  // namespace

std::string ShortcutFileDigest(const std::string& Path)
{
    const UniqueFd fd = OpenRegularFile(Path);
    if (!fd) RaiseLastOSError(Path);
    const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                     &g_checksum_free);
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        // Interrupted reads are retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseLastOSError(Path);
        if (n == 0) break;
        g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(chunk), n);
    }
    // Keeps the first 32 of the 64 hex characters.
    return std::string(g_checksum_get_string(sum.get()), kDigestChars);
}

std::optional<TShortcutTarget> IdentifyTarget(const std::string& Path)
{
    // realpath resolves links and relative parts. A path that cannot be resolved, or is not a
    // regular file, gives no target.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(Path.c_str(), nullptr), &std::free);
    struct stat st {};
    if (!real || ::stat(real.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // AttachedEmail is false, so a target identified here is always a file.
    return TShortcutTarget{real.get(), st.st_dev, st.st_ino, false};
}

// The resolved path, the device and the inode must all match, so a different file now at the same
// path fails when its inode or device differs.
bool IsSameTarget(const std::string& Path, const TShortcutTarget& Target)
{
    const auto now = IdentifyTarget(Path);
    return now && now->RealPath == Target.RealPath && now->Device == Target.Device &&
           now->Inode == Target.Inode;
}

fs::path TShortcutRecord::DefaultPath()
{
    return TrovantaHome() / "Shortcuts.txt";
}

TShortcutRecord TShortcutRecord::Load(const fs::path& Path)
{
    TShortcutRecord record;
    record.FPath = Path;
    // Opening may create the record, so loading a missing record starts one.
    const UniqueFd fd = OpenRecord(Path, O_RDONLY);
    std::istringstream in(ReadAll(fd.Get(), Path));
    std::string line;
    std::getline(in, line);
    record.FStarted = ParseHeader(line);
    std::string digest;
    TShortcutTarget target;
    while (std::getline(in, line))
        if (ParseEntry(line, digest, target)) record.FEntries.insert_or_assign(digest, target);
    return record;
}

namespace {

// A record whose last line a crash cut short: the next line must not be joined to it.
bool EndsInCutLine(int Fd)
{
    struct stat st {};
    // An empty file, or one that cannot be examined, counts as having no cut line.
    if (::fstat(Fd, &st) != 0 || st.st_size == 0) return false;
    char last = '\n';
    return ::pread(Fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

}  // namespace

void TShortcutRecord::Append(const fs::path& Path, const TShortcutEntries& Entries)
{
    // With nothing to write, the record is not even opened or created.
    if (Entries.empty()) return;
    std::string lines;
    for (const auto& [digest, target] : Entries) lines += EntryLine(digest, target);
    const UniqueFd fd = OpenRecord(Path, O_RDWR | O_APPEND);
    // One write under the lock: lines of processes appending at once never mix.
    if (::flock(fd.Get(), LOCK_EX) != 0) RaiseLastOSError(Path.string());
    // Checked under the lock, so no other append can land between this check and the write.
    if (EndsInCutLine(fd.Get())) lines.insert(0, "\n");
    WriteAllOrThrow(fd.Get(), lines, Path);
    if (::fdatasync(fd.Get()) != 0) RaiseLastOSError(Path.string());
}

bool TShortcutRecord::Predates(const std::string& Path) const
{
    struct statx st {};
    // A path that cannot be examined is not taken as older.
    if (::statx(AT_FDCWD, Path.c_str(), 0, STATX_BTIME | STATX_CTIME, &st) != 0) return false;
    // Uses the birth time when the file system reports one, and the change time otherwise.
    const statx_timestamp born = (st.stx_mask & STATX_BTIME) != 0 ? st.stx_btime : st.stx_ctime;
    // Both times come from the file system's clock; one tick may hold both.
    return born.tv_sec < FStarted.tv_sec ||
           (born.tv_sec == FStarted.tv_sec && born.tv_nsec <= static_cast<std::uint32_t>(FStarted.tv_nsec));
}

const TShortcutTarget* TShortcutRecord::Find(const std::string& Digest) const
{
    const auto it = FEntries.find(Digest);
    return it == FEntries.end() ? nullptr : &it->second;
}

void TShortcutRecord::Add(const std::string& Digest, const TShortcutTarget& Target)
{
    // Written to the file first; the map learns the entry only when the append did not raise.
    Append(FPath, {{Digest, Target}});
    Know(Digest, Target);
}

void TShortcutRecord::Know(const std::string& Digest, const TShortcutTarget& Target)
{
    // A digest already known gets the new target, as in Load.
    FEntries.insert_or_assign(Digest, Target);
}
