#pragma once
// File operations on message files: reading the header block or the whole file, and
// writing a file so that it appears whole or not at all (an unnamed file or a temporary name,
// then put in place under its name).

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/FileIO.h"

namespace outlook {

/// Where a file written for the user goes: `path`, replacing a file of that name; or the first
/// free name that a FreeName gives, never replacing a file.
class UserFileTarget {
public:
    UserFileTarget(std::string path) : path_(std::move(path)) {}  // NOLINT: a path is a target
    explicit UserFileTarget(const FreeName& names) : names_(&names) {}
    /// The folder the file is written in.
    std::filesystem::path Folder() const;
    /// A new AtomicFile for this target, written in Folder().
    std::unique_ptr<AtomicFile> Open(WriteFailure fail) const;
    /// Takes over an unnamed file written in Folder().
    std::unique_ptr<AtomicFile> Adopt(UniqueFd unnamed, WriteFailure fail) const;
    /// Puts the complete file in place; the name it took.
    std::string Commit(AtomicFile& file) const;

private:
    std::string path_;
    const FreeName* names_ = nullptr;
};

/// The header block of a message file up to and including the blank line that ends it.
/// Raises ComError when the file cannot be opened.
std::string ReadHeaderBlock(const std::string& path);

/// The message file opened for reading from its start, without touching its access time where
/// the reader owns it; raises ComError when it cannot be opened. The file whose header block was
/// read last is still open and is handed out again instead of being looked up anew.
UniqueFd OpenMessageFile(const std::string& path);

/// Closes the file that this thread's last read left open for the next one.
void CloseMessageFileLeftOpen();

/// The whole file; raises ComError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

/// Hands `take` the file's bytes from its start, a piece at a time, until `take` returns false
/// or the file ends; a file whose header block was read just before is not opened again.
/// Raises ComError when the file cannot be read.
void ReadFilePieces(const std::string& path, const std::function<bool(std::string_view)>& take);

struct HeaderAndSearch {
    std::string header;  ///< as ReadHeaderBlock gives it
    bool found = false;  ///< whether the search was made and found the needle
};
/// The header block, and, when `searchIf` says so for that block, whether a header block of
/// the message file contains `needle` (ASCII, any case): the message's own, or that of a MIME
/// part (the lines after a line that starts with "--", up to the next blank line). Bodies are
/// passed over, so that a search in a message with large attachments costs little more than
/// reading it; the file is opened once for both.
HeaderAndSearch ReadHeaderBlockAndSearch(const std::string& path, const std::string& needle,
                                         const std::function<bool(const std::string&)>& searchIf);
/// The search alone, made in every case.
bool MimeHeadersContainNoCase(const std::string& path, const std::string& needle);

/// Writes `bytes` to `tmpDir`, flushes them to disk and renames the file to `target`, which
/// gets `mode`. Raises ComError on failure and leaves no partial file behind.
void WriteFileAtomically(const std::filesystem::path& tmpDir, const std::filesystem::path& target,
                         const std::string& bytes, mode_t mode);

/// Writes `bytes` to `target` as an ordinary file (for SaveAs and SaveAsFile); the file
/// appears whole or not at all, with the mode that `cp` would give it (ModeForWriting).
/// Returns the name the file took.
std::string WriteUserFile(const UserFileTarget& target, const std::string& bytes);

/// Writes into a file through its descriptor; false (errno set) when a write failed.
using FileWriter = std::function<bool(int fd)>;
/// As WriteFileAtomically and WriteUserFile, the content written by `write` as it comes, so
/// that a large message or attachment is never held in memory whole.
void WriteFileAtomicallyWith(const std::filesystem::path& tmpDir, const std::filesystem::path& target,
                             const FileWriter& write, mode_t mode);
std::string WriteUserFileWith(const UserFileTarget& target, const FileWriter& write);

/// Raises ComError, naming `path`, when the header block of the message file `fd` does not
/// end within the bound that a header is read up to: a header line of any length is refused
/// before a parser would take it into memory whole. Leaves the file's position alone.
void CheckHeaderLength(int fd, const std::string& path);

/// A writer that copies the message file `from` as it is, a piece at a time.
FileWriter CopyOfMessage(const std::string& from);

/// Writes the message file at `path` to `out` with its header `name` replaced as ReplaceHeader
/// replaces it, holding only the header block in memory. False (errno set) when writing
/// failed; raises ComError when the file cannot be read or its header is too long to read.
bool WriteWithHeaderReplaced(int out, const std::string& path, const std::string& name, const std::string& value);

/// A message rewritten in its folder: written whole in the folder's tmp/ under a name of its
/// own, then swapped onto the message's name by an exchange that fails when that name is gone.
/// So another program's rename or expunge in between never leaves the message twice nor
/// brings it back. The file left in tmp/ (the old message after the swap, else the new one) is
/// removed when the object ends; a run killed before leaves it to the cleaning of tmp/.
class MessageRewrite {
public:
    MessageRewrite(const std::filesystem::path& tmpDir, const FileWriter& write, mode_t mode);
    ~MessageRewrite();
    MessageRewrite(const MessageRewrite&) = delete;
    MessageRewrite& operator=(const MessageRewrite&) = delete;

    /// The rewritten file's inode.
    ino_t Inode() const { return inode_; }
    /// Puts the rewritten message under `path` and removes the file that had that name; false,
    /// with nothing changed, when no file has that name any more. Raises ComError otherwise.
    bool SwapOnto(const std::string& path);

private:
    std::filesystem::path staged_;
    ino_t inode_ = 0;
};

/// Puts the complete unnamed file `unnamed` in place as WriteUserFileWith puts what it wrote.
/// Raises ComError on failure and leaves no name behind.
std::string PlaceUnnamedUserFile(UniqueFd unnamed, const UserFileTarget& target);

/// The inode of the file of this name; 0 when there is none.
ino_t InodeOf(const std::string& path);

/// Whether a file (of any kind) has this name.
bool NameExists(const std::string& path);

/// How a move ended that did not raise.
enum class MoveResult {
    moved,
    targetTaken,  ///< a file has the target's name: nothing was moved
    missing,      ///< the file, or the target's folder, is not there: nothing was moved
};
/// Moves a file, never over a file of the target's name; copies across file systems (the copy
/// keeps the file's mode and is on disk before the original goes). A target of the same name
/// and the same bytes across file systems is the copy of a move cut short: only the original
/// is removed. Raises ComError on any
/// other failure, the file then where it was.
MoveResult MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& tmpDir,
                             const std::filesystem::path& to);

/// The message with the header `name` (any case, with its continuation lines) replaced by
/// "name: value", or added at the end of the header block; the rest stays byte for byte.
/// `value` must already be encoded for a header; the message's line ends are kept.
std::string ReplaceHeader(const std::string& message, const std::string& name, const std::string& value);

/// Copies the message file `from` to `path` byte for byte (in the kernel where the file systems
/// allow); the file appears whole or not at all.
std::string CopyUserFile(const std::string& from, const UserFileTarget& target);

/// LF line ends turned into CR LF (CR LF pairs stay as they are).
std::string ToCrLf(const std::string& text);

}  // namespace outlook
