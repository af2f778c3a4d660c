#pragma once
// The record of the shortcuts this system made. When the save-attachments action replaces an
// attachment by a shortcut, it notes a digest of the shortcut file's bytes together with the
// file the shortcut points to (its real path, device and inode). A shortcut found in an e-mail
// later is the system's own only when its bytes are recorded and its target is still that
// file: a stranger's hand-made shortcut is not, wherever it points.
//
// The record is one text file per user in TrovantaHome(), private to the user. Its first line
// holds the time the record was started; each further line is one shortcut:
//   <digest> <device> <inode> <kind> <real path, with "%", CR and LF escaped as %XX>
// Lines are appended (under a lock, flushed to disk), never rewritten, so processes that add
// shortcuts at the same time lose none; a line cut short by a crash is passed over.

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

/// A digest of the bytes of the shortcut file at Path: the first 128 bits of their SHA-256, in
/// hex. Raises EOSError when the file cannot be read.
std::string ShortcutFileDigest(const std::string& Path);

/// What a shortcut's target was when the shortcut was made.
struct TShortcutTarget {
    std::string RealPath;
    dev_t Device = 0;
    ino_t Inode = 0;
    /// The file is an attached e-mail saved as a message file: it goes back as an e-mail.
    bool AttachedEmail = false;
};

/// The real path, device and inode of Path when it is an existing regular file.
std::optional<TShortcutTarget> IdentifyTarget(const std::string& Path);

/// True when Path is still the file Target describes: a regular file with that real path,
/// device and inode.
bool IsSameTarget(const std::string& Path, const TShortcutTarget& Target);

/// Entries to append: digest and target.
using TShortcutEntries = std::vector<std::pair<std::string, TShortcutTarget>>;

class TShortcutRecord {
public:
    /// "Shortcuts.txt" in TrovantaHome().
    static std::filesystem::path DefaultPath();

    /// Reads the record at Path. A missing record is started now (its file is made); one that
    /// is not the user's own or that others may write is refused with an Exception.
    static TShortcutRecord Load(const std::filesystem::path& Path);
    static TShortcutRecord Load() { return Load(DefaultPath()); }

    /// Appends Entries (digest and target) to the record at Path, started when missing, and
    /// flushes them to disk. Raises EOSError when they cannot be written.
    static void Append(const std::filesystem::path& Path, const TShortcutEntries& Entries);

    /// When the record was started: files older than this may come from shortcuts that an
    /// earlier version made without recording them.
    const timespec& Started() const { return FStarted; }
    /// True when the file at Path came into being no later than the record: its birth time
    /// where the file system keeps one, else its change time (which a second name given to
    /// the file moves on).
    bool Predates(const std::string& Path) const;
    /// The target recorded with Digest; null when the digest is not recorded.
    const TShortcutTarget* Find(const std::string& Digest) const;
    /// Records a shortcut both in the file and in this copy.
    void Add(const std::string& Digest, const TShortcutTarget& Target);
    /// Knows a shortcut that was appended to the file already (by Append).
    void Know(const std::string& Digest, const TShortcutTarget& Target);
    std::size_t Count() const { return FEntries.size(); }

private:
    std::filesystem::path FPath;
    timespec FStarted{};
    std::unordered_map<std::string, TShortcutTarget> FEntries;
};
