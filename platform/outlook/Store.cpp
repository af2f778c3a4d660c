#include "platform/outlook/Store.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/outlook/Errors.h"
#include "platform/outlook/ModifiedUtf7.h"
#include "platform/runtime/TempFiles.h"

namespace fs = std::filesystem;

namespace outlook {

namespace {

bool IsDir(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    return g_ascii_strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool IsMaildirSubdir(const std::string& name) { return name == "cur" || name == "new" || name == "tmp"; }

/// A directory inside a folder of the nested layout that is a subfolder.
bool IsNestedFolderDir(const std::string& name)
{
    return !name.empty() && name[0] != '.' && !IsMaildirSubdir(name) && !IsKeptByOtherPrograms(name);
}

/// What DirectoryNames does with a directory that is there but cannot be read.
enum class Unreadable { Raise, Skip };

/// The directory names of `dir`; none when it is missing. One that is there but cannot be read
/// raises (its subfolders are not "none"), unless `unreadable` says to skip it.
std::vector<std::string> DirectoryNames(const fs::path& dir, Unreadable unreadable = Unreadable::Raise)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc)) names.push_back(it->path().filename().string());
    }
    const bool missing = ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    if (ec && !missing && unreadable == Unreadable::Raise)
        Fail("Cannot read the folder \"" + dir.string() + "\": " + ec.message());
    return names;
}

/// One component of a Maildir++ directory name as shown: modified UTF-7 decoded (a component
/// that is not modified UTF-7 stands as it is), then the escapes of "." and the like undone.
std::string PlusPlusShownName(std::string_view component)
{
    return DecodePlusPlusName(DecodeModifiedUtf7(component).value_or(std::string(component)));
}

std::string PlusPlusComponent(const std::string& shown)
{
    return EncodeModifiedUtf7(EncodePlusPlusName(shown));
}

/// The name that Dovecot and Courier give the Inbox as the first component of its
/// subfolders' directories (".INBOX.Projects").
constexpr std::string_view kPlusPlusInbox = "INBOX";

/// The shown names of the components of a Maildir++ directory name ".A.B"; none for a name
/// that is no folder (one without the leading dot, "..", one with an empty component). A first
/// component "INBOX" in any letter case is the Inbox, so ".INBOX.x" is a subfolder of it.
std::vector<std::string> PlusPlusParts(const std::string& dirName)
{
    if (dirName.size() < 2 || dirName[0] != '.') return {};
    std::vector<std::string> parts;
    for (std::size_t start = 1;;) {
        const auto dot = dirName.find('.', start);
        const auto end = dot == std::string::npos ? dirName.size() : dot;
        if (end == start) return {};
        parts.push_back(PlusPlusShownName(std::string_view(dirName).substr(start, end - start)));
        if (parts.size() == 1 && SameNameIgnoringCase(parts[0], kInbox)) parts[0] = kInbox;
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

/// The child of the folder `want` that a Maildir++ folder with the shown parts `have` lies in
/// (the folder itself or one below it); none when it lies elsewhere. At the top, a folder named
/// like the Inbox is none: the Inbox is the store's root.
const std::string* ChildUnder(const std::vector<std::string>& want, const std::vector<std::string>& have)
{
    if (have.size() <= want.size() || !std::equal(want.begin(), want.end(), have.begin())) return nullptr;
    const std::string& child = have[want.size()];
    if (want.empty() && SameNameIgnoringCase(child, kInbox)) return nullptr;
    return &child;
}

/// The shown names of the parts of a folder's path.
std::vector<std::string> Decoded(const std::vector<std::string>& encodedParts)
{
    std::vector<std::string> parts;
    for (const auto& part : encodedParts) parts.push_back(DecodeFolderName(part));
    return parts;
}

/// The subfolder of `dir` in the nested layout whose name shows as `shown`, for a directory
/// named otherwise than EncodeFolderName would name it (written by another program).
std::optional<fs::path> NestedChildDir(const fs::path& dir, const std::string& shown)
{
    for (const auto& name : DirectoryNames(dir)) {
        if (IsNestedFolderDir(name) && DecodeFolderName(name) == shown) return dir / name;
    }
    return std::nullopt;
}

/// The version of a directory (nothing when it is none), when it may be kept: a directory whose
/// time stamps fall in the clock tick that `listedAt` began is changing now, and a later change
/// in that same tick would not show in them.
std::optional<DirVersion> StableVersionOf(const fs::path& dir, const timespec& listedAt)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    const auto before = [&listedAt](const timespec& t) {
        return t.tv_sec < listedAt.tv_sec || (t.tv_sec == listedAt.tv_sec && t.tv_nsec < listedAt.tv_nsec);
    };
    if (!before(st.st_mtim) || !before(st.st_ctim)) return std::nullopt;
    return DirVersion{static_cast<std::uint64_t>(st.st_dev),   static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_nlink), static_cast<std::int64_t>(st.st_size),
                      {st.st_mtim.tv_sec, st.st_mtim.tv_nsec}, {st.st_ctim.tv_sec, st.st_ctim.tv_nsec}};
}

/// The version of a directory now, to compare with a kept one.
std::optional<DirVersion> VersionOf(const fs::path& dir)
{
    return StableVersionOf(dir, timespec{std::numeric_limits<std::time_t>::max(), 0});
}

/// The coarse clock that the file system stamps changes with, read before a directory is listed.
timespec ListingTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

StoreLayout DetectLayout(const fs::path& root)
{
    bool otherDirs = false;
    // The layout is only guessed here; reading the folders says what is wrong with them.
    for (const auto& name : DirectoryNames(root, Unreadable::Skip)) {
        if (name.size() > 1 && name[0] == '.' && name != ".." && IsDir(root / name / "cur")) {
            return StoreLayout::MaildirPlusPlus;
        }
        if (IsNestedFolderDir(name)) otherDirs = true;
    }
    // A lone Maildir is the Inbox of its owner's mail program.
    if (IsDir(root / "cur") && !otherDirs) return StoreLayout::MaildirPlusPlus;
    return StoreLayout::Nested;
}

/// The place of each name in a list of names each followed by '/'; a name that stands
/// twice has the place of its last.
MessagePlaces ArrivalOrder(std::string_view arrivals)
{
    MessagePlaces order;
    std::size_t place = 0;
    for (std::size_t start = 0; start < arrivals.size();) {
        const std::size_t end = arrivals.find('/', start);
        order[arrivals.substr(start, end - start)] = place++;
        start = end + 1;
    }
    return order;
}

/// A directory as the file system knows it (device and inode), whatever name leads to it.
struct DirIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const DirIdentity&) const = default;
};

std::optional<DirIdentity> IdentityOf(const fs::path& dir)
{
    struct stat st {};
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0) return std::nullopt;
    return DirIdentity{st.st_dev, st.st_ino};
}

void SortUnique(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace

// ---- FolderState ----------------------------------------------------------------------

FolderState::FolderState(Store& store, std::string path, fs::path dir)
    : store_(store), path_(std::move(path)), dir_(std::move(dir))
{
}

/// Holds a folder's list in memory; the last lease to end drops it.
class FolderState::ListLease {
public:
    explicit ListLease(std::shared_ptr<FolderState> folder) : folder_(std::move(folder)) {}
    ListLease(const ListLease&) = delete;
    ListLease& operator=(const ListLease&) = delete;
    ~ListLease() { folder_->DropList(); }

private:
    std::shared_ptr<FolderState> folder_;
};

FolderStatePtr FolderState::Lease()
{
    if (auto lease = lease_.lock()) return lease;
    FolderStatePtr lease(std::make_shared<ListLease>(shared_from_this()), this);
    lease_ = lease;
    return lease;
}

void FolderState::DropList()
{
    list_ = {};
    loaded_ = false;
}

MessageList& FolderState::Records()
{
    if (!loaded_) {
        // The messages that arrived during the session follow the others as they came.
        list_ = MessageList::Scan(dir_, ArrivalOrder(arrivals_));
        if (!dir_.empty()) RemoveLeftOverTempFiles(dir_ / "tmp");
        loaded_ = true;
    }
    return list_;
}

void FolderState::NoteArrival(std::string_view unique)
{
    arrivals_ += unique;
    arrivals_ += '/';
}

void FolderState::Sync()
{
    if (!loaded_) {
        Records();
        return;
    }
    for (const auto& unique : list_.Update(MessageList::Scan(dir_))) NoteArrival(unique);
}

void FolderState::Append(RecordPtr record)
{
    NoteArrival(record->name.unique);
    if (loaded_) list_.Append(std::move(record));
    store_.KeepArrivalList(Lease());
}

void FolderState::Remove(const MessageRecord* record)
{
    if (loaded_) list_.Remove(record);
}

fs::path FolderState::PathOf(const MessageRecord& record) const
{
    return FileOf(record);
}

std::string FolderState::FileOf(const MessageRecord& record) const
{
    const std::string& dir = dir_.native();
    const std::string name = record.name.FileName();
    std::string file;
    file.reserve(dir.size() + record.subdir.size() + name.size() + 2);
    file.append(dir);
    if (!dir.empty() && dir.back() != '/') file += '/';
    file.append(record.subdir).append(1, '/').append(name);
    return file;
}

std::string FolderState::Refind(MessageRecord& record) const
{
    return MessageList::Find(dir_, record);
}

void FolderState::EnsureMaildir() const
{
    if (!maildirMade_) RemakeMaildir();
}

void FolderState::RemakeMaildir() const
{
    maildirMade_ = false;
    if (dir_.empty()) return;
    for (const char* sub : {"cur", "new", "tmp"}) {
        std::error_code ec;
        fs::create_directories(dir_ / sub, ec);
        if (ec) Fail("Cannot create the folder \"" + (dir_ / sub).string() + "\": " + ec.message());
    }
    maildirMade_ = true;
}

// ---- Store ----------------------------------------------------------------------------

Store::Store(StoreConfig config) : config_(std::move(config)), root_(config_.root)
{
    layout_ = config_.layout == StoreLayout::Detect ? DetectLayout(root_) : config_.layout;
}

fs::path Store::NewDirOf(const std::vector<std::string>& shown) const
{
    if (layout_ == StoreLayout::Nested) {
        fs::path dir = root_;
        for (const auto& name : shown) dir /= EncodeFolderName(name);
        return dir;
    }
    if (shown.empty()) return {};
    if (shown.size() == 1 && shown[0] == kInbox) return root_;
    std::string name;
    for (const auto& part : shown) {
        const bool inbox = name.empty() && part == kInbox;
        name += "." + (inbox ? std::string(kPlusPlusInbox) : PlusPlusComponent(part));
    }
    return root_ / name;
}

std::optional<fs::path> Store::Locate(const std::vector<std::string>& shown) const
{
    return layout_ == StoreLayout::Nested ? LocateNested(shown) : LocatePlusPlus(shown);
}

std::optional<fs::path> Store::LocateNested(const std::vector<std::string>& shown) const
{
    if (const fs::path usual = NewDirOf(shown); shown.empty() || IsDir(usual)) return usual;
    fs::path dir = root_;
    for (const auto& name : shown) {
        const fs::path usual = dir / EncodeFolderName(name);
        const auto found = IsDir(usual) ? usual : NestedChildDir(dir, name);
        if (!found) return std::nullopt;
        dir = *found;
    }
    return dir;
}

std::optional<fs::path> Store::LocatePlusPlus(const std::vector<std::string>& shown) const
{
    if (shown.empty()) return fs::path();
    if (!IsPlusPlusChild({shown.begin(), shown.end() - 1}, shown.back())) return std::nullopt;
    const fs::path usual = NewDirOf(shown);
    if (usual == root_ || IsDir(usual)) return usual;
    for (const auto& [dirName, parts] : RootEntries()) {
        if (parts == shown) return root_ / dirName;
    }
    return usual;  // a folder that has subfolders but no directory of its own yet
}

std::vector<std::string> Store::NestedChildren(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& name : DirectoryNames(dir)) {
        if (IsNestedFolderDir(name)) names.push_back(DecodeFolderName(name));
    }
    return names;
}

const std::vector<Store::RootEntry>& Store::RootEntries() const
{
    const auto now = VersionOf(root_);
    if (now && now == rootVersion_) return rootEntries_;
    const timespec listedAt = ListingTime();
    rootVersion_ = StableVersionOf(root_, listedAt);
    rootEntries_.clear();
    for (auto& dirName : DirectoryNames(root_)) {
        auto parts = PlusPlusParts(dirName);
        if (!parts.empty()) rootEntries_.push_back({std::move(dirName), std::move(parts)});
    }
    return rootEntries_;
}

std::vector<std::string> Store::PlusPlusChildren(const std::vector<std::string>& want) const
{
    std::vector<std::string> names;
    if (want.empty()) names.push_back(kInbox);
    for (const auto& [dirName, have] : RootEntries()) {
        if (const std::string* child = ChildUnder(want, have)) names.push_back(*child);
    }
    return names;
}

bool Store::IsPlusPlusChild(const std::vector<std::string>& want, const std::string& name) const
{
    if (want.empty() && name == kInbox) return true;
    const auto& entries = RootEntries();
    return std::any_of(entries.begin(), entries.end(), [&](const RootEntry& entry) {
        const std::string* child = ChildUnder(want, entry.parts);
        return child != nullptr && *child == name;
    });
}

// The names are kept with the version of the directory they come from (a nested folder's own,
// the root for Maildir++), so that a walk asking for them again and again lists each once.
std::vector<std::string> Store::ChildNames(const std::string& path) const
{
    const auto parts = FolderIdParts(WithInboxAsShown(path));
    if (!parts) return {};
    const auto shown = Decoded(*parts);
    const auto listed = layout_ == StoreLayout::Nested ? LocateNested(shown) : std::optional<fs::path>(root_);
    if (!listed) return {};
    const auto kept = childNames_.find(path);
    if (kept != childNames_.end() && kept->second.version == VersionOf(*listed)) return kept->second.names;
    const timespec listedAt = ListingTime();
    auto names = ListChildNames(shown);
    if (const auto version = StableVersionOf(*listed, listedAt))
        childNames_.insert_or_assign(path, KeptNames{*version, names});
    else
        childNames_.erase(path);
    return names;
}

std::vector<std::string> Store::ListChildNames(const std::vector<std::string>& shown) const
{
    std::vector<std::string> names;
    if (layout_ == StoreLayout::Nested) {
        if (const auto dir = LocateNested(shown)) names = NestedChildren(*dir);
    } else {
        names = PlusPlusChildren(shown);
    }
    SortUnique(names);
    DropLoops(shown, names);
    return names;
}

void Store::DropLoops(const std::vector<std::string>& shown, std::vector<std::string>& names) const
{
    // A subfolder that is the folder itself or one above it (a symbolic link back up) would
    // walk the same messages again, without end; a link to any other folder stays a folder.
    std::vector<DirIdentity> above;
    for (std::size_t depth = 0; depth <= shown.size(); ++depth) {
        const auto dir = DirOfFolder({shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(depth)});
        const auto identity = dir ? IdentityOf(*dir) : std::nullopt;
        if (identity) above.push_back(*identity);
    }
    std::erase_if(names, [&](const std::string& name) {
        std::vector<std::string> child = shown;
        child.push_back(name);
        const auto dir = DirOfFolder(child);
        const auto identity = dir ? IdentityOf(*dir) : std::nullopt;
        return identity && std::find(above.begin(), above.end(), *identity) != above.end();
    });
}

std::optional<fs::path> Store::DirOfFolder(const std::vector<std::string>& shown) const
{
    // A Maildir++ store's root is the Inbox's directory, not a folder of its own.
    const auto dir = Locate(shown);
    if (dir && dir->empty()) return std::nullopt;
    return dir;
}

std::string Store::WithInboxAsShown(const std::string& path) const
{
    const std::string first = path.substr(0, path.find('/'));
    if (!SameNameIgnoringCase(first, kInbox)) return path;
    // The nested layout keeps the Inbox in a directory of any spelling ("INBOX" from mbsync).
    if (layout_ == StoreLayout::Nested ? IsDir(root_ / first) : first == kInbox) return path;
    const auto inbox = ExistingTopLevel(std::span(&kInboxName, 1));
    return inbox ? *inbox + path.substr(first.size()) : path;
}

void Store::RequireRoot() const
{
    // A store whose folder is missing (a mistyped MAILDIR) is named as such, not as a missing folder in it.
    if (!fs::is_directory(root_))
        Fail("The mail store \"" + DisplayName() + "\" was not found at \"" + root_.string() + "\".");
}

FolderStatePtr Store::Folder(const std::string& shownPath)
{
    RequireRoot();
    const std::string path = WithInboxAsShown(shownPath);
    const auto parts = FolderIdParts(path);
    // Another program may have removed the folder since we first met it.
    const auto dir = parts ? Locate(Decoded(*parts)) : std::nullopt;
    if (!dir) {
        folders_.erase(path);
        return nullptr;
    }
    if (const auto it = folders_.find(path); it != folders_.end()) return it->second->Lease();
    auto folder = std::make_shared<FolderState>(*this, path, *dir);
    folders_.emplace(path, folder);
    return folder->Lease();
}

FolderStatePtr Store::CreateFolder(const std::string& parentPath, const std::string& name)
{
    if (name.empty()) Fail("A folder name cannot be empty.");
    RequireRoot();  // never created on the way
    auto parts = FolderIdParts(WithInboxAsShown(parentPath));
    const auto parentDir = parts ? Locate(Decoded(*parts)) : std::nullopt;
    if (!parentDir) Fail("Cannot create the folder \"" + name + "\": the folder above it does not exist.");
    parts->push_back(EncodeFolderName(name));
    const auto shown = Decoded(*parts);
    if (Locate(shown)) Fail("Cannot create the folder \"" + name + "\": it exists.");
    // In the nested layout the new folder goes into the parent's directory, whatever its name.
    const fs::path dir = layout_ == StoreLayout::Nested ? *parentDir / parts->back() : NewDirOf(shown);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) Fail("Cannot create the folder \"" + name + "\": " + ec.message());
    auto folder = Folder(JoinPath(*parts));
    if (!folder) Fail("Cannot create the folder \"" + name + "\".");
    folder->EnsureMaildir();
    return folder;
}

std::optional<std::string> Store::ExistingTopLevel(std::span<const std::string_view> names) const
{
    const auto children = ChildNames("");
    for (const auto name : names) {
        for (const auto& child : children) {
            if (SameNameIgnoringCase(child, std::string(name))) return EncodeFolderName(child);
        }
    }
    return std::nullopt;
}

FolderStatePtr Store::TopLevelFolder(std::span<const std::string_view> names)
{
    if (const auto path = ExistingTopLevel(names)) {
        auto folder = Folder(*path);
        if (folder) folder->EnsureMaildir();
        return folder;
    }
    return CreateFolder("", std::string(names.front()));
}

FolderStatePtr Store::DeletedItems()
{
    return TopLevelFolder(kDeletedItemsNames);
}

bool Store::IsDeletedItems(const FolderState& folder) const
{
    return ExistingTopLevel(kDeletedItemsNames) == folder.Path();
}

void Store::KeepArrivalList(FolderStatePtr folder)
{
    const auto kept = std::find(arrivalLists_.begin(), arrivalLists_.end(), folder);
    if (kept != arrivalLists_.end()) {
        std::rotate(arrivalLists_.begin(), kept, std::next(kept));
        return;
    }
    if (arrivalLists_.size() == kKeptArrivalLists) arrivalLists_.pop_back();
    arrivalLists_.insert(arrivalLists_.begin(), std::move(folder));
}

bool SameDirectory(const FolderState& a, const FolderState& b)
{
    const auto identity = IdentityOf(a.Dir());
    return identity && identity == IdentityOf(b.Dir());
}

// ---- Session --------------------------------------------------------------------------

Session::Session(const ApplicationConfig& config, std::shared_ptr<void> keepAlive) : keepAlive_(std::move(keepAlive))
{
    for (const auto& store : config.stores) stores_.push_back(std::make_unique<Store>(store));
    if (stores_.empty()) stores_.push_back(std::make_unique<Store>(DefaultStoreConfig()));
}

Store* Session::FindStore(const std::string& displayName) const
{
    for (const auto& store : stores_) {
        if (store->DisplayName() == displayName) return store.get();
    }
    return nullptr;
}

}  // namespace outlook
