#include "platform/outlook/MessageList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/outlook/Errors.h"

namespace fs = std::filesystem;

namespace outlook {

namespace {

/// Records handed out are looked at again, and let go when idle, once there are this many
/// (or twice as many as were still held the last time).
constexpr std::size_t kFirstRelease = 64;

/// How often a folder's subdirectory is listed at most while another program changes it.
constexpr int kListingPasses = 3;

const char* SubdirName(bool inNew)
{
    return inNew ? "new" : "cur";
}

/// Whether a directory entry is a regular file (a link counts by what it points to). The
/// entry's type answers without a look at the file, except where the file system does not
/// tell it or for a link.
bool IsRegularFile(DIR* dir, const dirent& entry)
{
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
    struct stat st {};
    return ::fstatat(::dirfd(dir), entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

/// Raises the failure to read the folder `subdir` (errno tells why).
[[noreturn]] void FailToRead(const fs::path& subdir)
{
    const int error = errno;
    Fail("Cannot read the folder \"" + subdir.string() + "\": " + std::strerror(error));
}

/// Calls `visit` with the name and inode of every message file in `subdir`: a regular file
/// whose name does not start with "."; nothing when `subdir` is missing (a Maildir without new/
/// or cur/ yet). A folder that is there but cannot be read raises: its messages are not "none".
/// The inode is the one the listing gives (d_ino), which needs no look at the file.
template <typename Visit>
void ForEachFileName(const fs::path& subdir, const Visit& visit)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(subdir.c_str()), &::closedir);
    if (!dir) {
        if (errno == ENOENT) return;
        FailToRead(subdir);
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) break;
        const std::string_view fileName(entry->d_name);
        if (!fileName.empty() && fileName[0] != '.' && IsRegularFile(dir.get(), *entry)) {
            visit(fileName, static_cast<ino_t>(entry->d_ino));
        }
    }
    if (errno != 0) FailToRead(subdir);
}

/// When a directory last changed (an entry added, removed or renamed); nothing when unknown.
std::optional<std::pair<time_t, long>> ChangeTime(const fs::path& dir)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
    return std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

/// ForEachFileName, repeated while the directory changed during the listing, at most
/// kListingPasses times: a listing made while another program renames a file may miss it (its
/// old name already gone, its new one in a place already passed); the listings together hold
/// it, maybe twice.
template <typename Visit>
void ForEachFileNameOfAllListings(const fs::path& subdir, const Visit& visit)
{
    for (int pass = 0; pass < kListingPasses; ++pass) {
        const auto before = ChangeTime(subdir);
        ForEachFileName(subdir, visit);
        if (!before || before == ChangeTime(subdir)) return;
    }
}

}  // namespace

MessageList MessageList::Scan(const fs::path& dir, const MessagePlaces& last)
{
    MessageList list;
    if (dir.empty()) return list;
    for (const bool inNew : {false, true}) {
        ForEachFileNameOfAllListings(dir / SubdirName(inNew), [&](std::string_view fileName, ino_t inode) {
            list.entries_.push_back(list.EntryOfFile(fileName, inNew, inode));
        });
    }
    list.DropRepeatedFiles(dir);
    if (last.empty()) return list;
    const auto firstLast =
        std::stable_partition(list.entries_.begin(), list.entries_.end(),
                              [&](const Entry& entry) { return !last.count(list.UniqueOf(entry)); });
    std::sort(firstLast, list.entries_.end(), [&](const Entry& a, const Entry& b) {
        return last.at(list.UniqueOf(a)) < last.at(list.UniqueOf(b));
    });
    return list;
}

namespace {

/// A unique part up to its first ",": what renames of other programs leave as it was.
std::string_view UniqueBase(std::string_view unique)
{
    return unique.substr(0, unique.find(','));
}

/// The first message file in cur/, then new/, of `dir` that `wanted` takes (name, inode); its
/// path, and in `inNew` where it is. Empty when there is none.
template <typename Wanted>
std::string FirstFile(const fs::path& dir, const Wanted& wanted, bool& inNew)
{
    for (const bool sub : {false, true}) {
        std::string found;
        const fs::path subdir = dir / SubdirName(sub);
        ForEachFileNameOfAllListings(subdir, [&](std::string_view fileName, ino_t inode) {
            if (found.empty() && wanted(fileName, inode)) found = (subdir / fileName).native();
        });
        inNew = sub;
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace

std::string MessageList::Find(const fs::path& dir, MessageRecord& record)
{
    if (dir.empty()) return {};
    bool inNew = false;
    // By its inode first: a rename keeps it, also one of the unique part (as mbsync makes, which
    // adds to it after a ","). The file system gives a freed inode to the next new file, so a file
    // of another message that took it has another unique part before its first ",".
    std::string found;
    if (record.inode != 0) {
        const std::string_view base = UniqueBase(record.name.unique);
        found = FirstFile(
            dir,
            [&](std::string_view fileName, ino_t inode) {
                return inode == record.inode && UniqueBase(UniquePartOf(fileName)) == base;
            },
            inNew);
    }
    if (found.empty()) {
        found = FirstFile(
            dir, [&](std::string_view fileName, ino_t) { return UniquePartOf(fileName) == record.name.unique; },
            inNew);
    }
    if (found.empty()) return {};
    record.name = ParseMaildirName(std::string_view(found).substr(found.rfind('/') + 1));
    record.subdir = SubdirName(inNew);
    struct stat st {};
    record.inode = ::stat(found.c_str(), &st) == 0 ? st.st_ino : 0;  // as the listing gives it
    return found;
}

void MessageList::DropRepeatedFiles(const fs::path& dir)
{
    // One file under two names: a listing made while another program renamed it (changed its
    // flags or its unique part, moved it from new/ to cur/) can hold its old and its new name.
    // Of those, the name it still has stays; whichever stays is found again when used.
    const auto byFile = [this](const Entry& a, const Entry& b) {
        return a.inode != b.inode ? a.inode < b.inode : UniqueOf(a) < UniqueOf(b);
    };
    std::sort(entries_.begin(), entries_.end(), byFile);
    KeepStillNamed(dir, [](const Entry& a, const Entry& b) { return a.inode == b.inode; }, false);
    // Two files of one unique part are two messages while both are there (as a crashed reader
    // leaves them); one whose name is gone was replaced by the other meanwhile.
    const auto byUnique = [this](const Entry& a, const Entry& b) {
        const int order = UniqueOf(a).compare(UniqueOf(b));
        return order != 0 ? order < 0 : a.inode < b.inode;
    };
    std::sort(entries_.begin(), entries_.end(), byUnique);
    KeepStillNamed(dir, [this](const Entry& a, const Entry& b) { return UniqueOf(a) == UniqueOf(b); }, true);
}

template <typename Same>
void MessageList::KeepStillNamed(const fs::path& dir, const Same& same, bool several)
{
    std::vector<Entry> kept;
    kept.reserve(entries_.size());
    for (std::size_t first = 0; first < entries_.size();) {
        std::size_t end = first + 1;
        while (end < entries_.size() && same(entries_[first], entries_[end])) ++end;
        const std::size_t keptBefore = kept.size();
        for (std::size_t i = first; i < end && (several || kept.size() == keptBefore); ++i) {
            if (end - first == 1 || StillNamed(dir, entries_[i])) kept.push_back(entries_[i]);
        }
        if (kept.size() == keptBefore) kept.push_back(entries_[first]);
        for (std::size_t i = first + (kept.size() - keptBefore); i < end; ++i) {
            unusedBytes_ += entries_[i].uniqueLength;
        }
        first = end;
    }
    entries_ = std::move(kept);
}

bool MessageList::StillNamed(const fs::path& dir, const Entry& entry) const
{
    MaildirName name;
    name.unique = std::string(UniqueOf(entry));
    name.hasInfo = entry.hasInfo;
    name.flags = entry.flags;
    struct stat st {};
    const fs::path file = dir / SubdirName(entry.inNew) / name.FileName();
    return ::stat(file.c_str(), &st) == 0 && st.st_ino == entry.inode;
}

std::string_view MessageList::UniqueOf(const Entry& entry) const
{
    return std::string_view(uniques_).substr(entry.uniqueAt, entry.uniqueLength);
}

std::uint32_t MessageList::AddUnique(std::string_view unique)
{
    // A file name has at most 255 bytes; the names of a folder fit in 4 GB many times over.
    if (unique.size() > std::numeric_limits<std::uint8_t>::max() ||
        uniques_.size() + unique.size() > std::numeric_limits<std::uint32_t>::max()) {
        Fail("The message name \"" + std::string(unique) + "\" cannot be kept.");
    }
    const auto at = static_cast<std::uint32_t>(uniques_.size());
    uniques_.append(unique);
    return at;
}

MessageList::Entry MessageList::EntryOfFile(std::string_view fileName, bool inNew, ino_t inode)
{
    const std::string_view unique = UniquePartOf(fileName);
    Entry entry;
    entry.flags = FlagsOf(fileName);
    entry.uniqueAt = AddUnique(unique);
    entry.uniqueLength = static_cast<std::uint8_t>(unique.size());
    entry.hasInfo = unique.size() != fileName.size();
    entry.inNew = inNew;
    entry.inode = inode;
    return entry;
}

RecordPtr MessageList::At(std::size_t index)
{
    Entry& entry = entries_[index];
    if (!entry.record) {
        entry.record = std::make_shared<MessageRecord>();
        entry.record->name.unique = std::string(UniqueOf(entry));
        entry.record->name.hasInfo = entry.hasInfo;
        entry.record->name.flags = entry.flags;
        entry.record->subdir = SubdirName(entry.inNew);
        entry.record->inode = entry.inode;
        handedOut_.push_back(index);
    }
    RecordPtr record = entry.record;
    if (handedOut_.size() >= releaseAt_) ReleaseIdleRecords();
    return record;
}

void MessageList::Append(RecordPtr record)
{
    Entry entry;
    entry.uniqueAt = AddUnique(record->name.unique);
    entry.uniqueLength = static_cast<std::uint8_t>(record->name.unique.size());
    TakeNameOf(entry, *record);
    entry.record = std::move(record);
    handedOut_.push_back(entries_.size());
    entries_.push_back(std::move(entry));
    // A folder that items are moved into may never be read: its list lets go here too.
    if (handedOut_.size() >= releaseAt_) ReleaseIdleRecords();
}

void MessageList::Remove(const MessageRecord* record)
{
    // Walks go from the last item to the first, so the record is usually among the last handed out.
    const auto held = std::find_if(handedOut_.rbegin(), handedOut_.rend(),
                                   [&](std::size_t index) { return entries_[index].record.get() == record; });
    if (held == handedOut_.rend()) return;
    const std::size_t index = *held;
    handedOut_.erase(std::next(held).base());
    for (std::size_t& other : handedOut_) {
        if (other > index) --other;
    }
    unusedBytes_ += entries_[index].uniqueLength;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    if (unusedBytes_ > uniques_.size() / 2) CompactUniques();
}

std::vector<std::string> MessageList::Update(const MessageList& onDisk)
{
    std::unordered_multimap<std::string_view, std::size_t> diskPlaces;
    for (std::size_t i = 0; i < onDisk.entries_.size(); ++i) {
        diskPlaces.emplace(onDisk.UniqueOf(onDisk.entries_[i]), i);
    }
    std::vector<bool> taken(onDisk.entries_.size(), false);
    // Of two files with the entry's unique part, the one with its inode, else the first left.
    const auto match = [&](const Entry& entry) {
        std::optional<std::size_t> found;
        const auto [from, to] = diskPlaces.equal_range(UniqueOf(entry));
        for (auto it = from; it != to; ++it) {
            if (taken[it->second]) continue;
            if (!found || onDisk.entries_[it->second].inode == entry.inode) found = it->second;
            if (onDisk.entries_[*found].inode == entry.inode) break;
        }
        return found;
    };
    MessageList updated;
    const auto copyFromDisk = [&](const Entry& onDiskEntry) {
        Entry copy = onDiskEntry;
        copy.uniqueAt = updated.AddUnique(onDisk.UniqueOf(onDiskEntry));
        return copy;
    };
    for (Entry& entry : entries_) {
        const auto found = match(entry);
        if (!found) continue;
        taken[*found] = true;
        Entry kept = copyFromDisk(onDisk.entries_[*found]);
        if (entry.record) {
            entry.record->name.hasInfo = kept.hasInfo;
            entry.record->name.flags = kept.flags;
            entry.record->subdir = SubdirName(kept.inNew);
            entry.record->inode = kept.inode;
            kept.record = std::move(entry.record);
            updated.handedOut_.push_back(updated.entries_.size());
        }
        updated.entries_.push_back(std::move(kept));
    }
    std::vector<std::string> added;
    for (std::size_t i = 0; i < onDisk.entries_.size(); ++i) {
        if (taken[i]) continue;
        added.emplace_back(onDisk.UniqueOf(onDisk.entries_[i]));
        updated.entries_.push_back(copyFromDisk(onDisk.entries_[i]));
    }
    *this = std::move(updated);
    return added;
}

void MessageList::TakeNameOf(Entry& entry, const MessageRecord& record)
{
    if (UniqueOf(entry) != record.name.unique) {
        unusedBytes_ += entry.uniqueLength;
        entry.uniqueAt = AddUnique(record.name.unique);
        entry.uniqueLength = static_cast<std::uint8_t>(record.name.unique.size());
    }
    entry.flags = record.name.flags;
    entry.hasInfo = record.name.hasInfo;
    entry.inNew = record.subdir == SubdirName(true);
    entry.inode = record.inode;
}

void MessageList::ReleaseIdleRecords()
{
    std::vector<std::size_t> stillHeld;
    for (const std::size_t index : handedOut_) {
        Entry& entry = entries_[index];
        if (entry.record.use_count() > 1) {
            stillHeld.push_back(index);
            continue;
        }
        TakeNameOf(entry, *entry.record);
        entry.record.reset();
    }
    handedOut_ = std::move(stillHeld);
    releaseAt_ = std::max(kFirstRelease, 2 * handedOut_.size());
    if (unusedBytes_ > uniques_.size() / 2) CompactUniques();
}

void MessageList::CompactUniques()
{
    std::string uniques;
    uniques.reserve(uniques_.size() - unusedBytes_);
    for (Entry& entry : entries_) {
        const std::string_view unique = UniqueOf(entry);
        entry.uniqueAt = static_cast<std::uint32_t>(uniques.size());
        uniques.append(unique);
    }
    uniques_ = std::move(uniques);
    unusedBytes_ = 0;
}

}  // namespace outlook
