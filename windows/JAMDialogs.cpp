/*
 * Models shell item-id lists as byte strings of length-prefixed items ended by a zero size, and
 * converts them to and from file-system paths, special folders and display names. A file-system
 * list starts with a root item "/" followed by one item per path name, a virtual folder is one
 * item holding its special-folder number, and the empty list stands for the desktop.
 * TJamBrowseForFolder::Execute picks a root list and runs a TJamBrowseDialog, whose first show
 * calls back DialogInitialized to place the window and select FPath. The chosen list is turned
 * back into FPath, as a path or, failing that, a display name. FWindow is set by DialogInitialized
 * and cleared when Execute ends, and the position accessors move the window only while it is set.
 */
#include "windows/JAMDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <array>
#include <filesystem>
#include <vector>

#include "jobs/FileTools.h"
#include "platform/runtime/Text.h"
#include "platform/shell/KnownFolders.h"
#include "platform/shell/ShellFolders.h"
#include "windows/JamBrowseDialog.h"

namespace fs = std::filesystem;

namespace {

// Indexed by TJamShellFolder: entry N is the special-folder number of enum value N, so the order
// must follow the enum exactly.
constexpr std::array<int, ShellFolderCount> kCsidls = {
    shell::csidl::Drives,  // SF_FILESYSTEMFOLDER falls back to the computer
    shell::csidl::BitBucket,       shell::csidl::Controls,
    shell::csidl::Desktop,         shell::csidl::DesktopDirectory,
    shell::csidl::Drives,          shell::csidl::Fonts,
    shell::csidl::NetHood,         shell::csidl::Network,
    shell::csidl::Personal,        shell::csidl::Printers,
    shell::csidl::Programs,        shell::csidl::Recent,
    shell::csidl::SendTo,          shell::csidl::StartMenu,
    shell::csidl::Startup,         shell::csidl::Templates,
    shell::csidl::Favorites,       shell::csidl::CommonStartMenu,
    shell::csidl::CommonStartup,   shell::csidl::CommonDesktopDirectory,
    shell::csidl::AppData,         shell::csidl::PrintHood,
    shell::csidl::CommonFavorites, shell::csidl::InternetCache,
    shell::csidl::Cookies,         shell::csidl::History,
    shell::csidl::CommonPrograms,
};
// Pins three table entries to fixed values, so reordering the table or the enum fails to compile.
static_assert(kCsidls[SF_DESKTOP] == 0x00 && kCsidls[SF_PERSONAL] == 0x05 &&
              kCsidls[SF_COMMON_PROGRAMS] == 0x17);
// Pins the combined bit value of these browse flags in the same way.
static_assert(BrowseFlagBits({bfNewDialogStyle, bfFileSystemOnly, bfBrowseIncludeFiles, bfEditBox}) ==
              0x4051);

// ---- The items of a list ------------------------------------------------------------------

constexpr char kFileSystemItem = 'F';  // data: one name of a path, or "/" for the root
constexpr char kVirtualItem = 'V';     // data: the special-folder number of a virtual folder

// One decoded item: Kind is the byte after the two size bytes, and Data is the rest of the item.
struct Item {
    char Kind;
    std::string Data;
};

/// Splits a list into its items; nothing when a size runs past the bytes or no terminator
/// follows.
std::optional<std::vector<Item>> ItemsOf(const TItemIdList& List)
{
    const std::string& bytes = List.Bytes;
    std::vector<Item> items;
    std::size_t offset = 0;
    // Each item starts with a two-byte little-endian size that counts its own three header bytes.
    // For example, "\x04\x00F/" followed by "\x00\x00" decodes as one item 'F' with data "/" and
    // then stops at the zero size. A size of 1 or 2 cannot hold the header, so it fails the whole
    // list.
    while (offset + 2 <= bytes.size()) {
        const std::size_t size =
            static_cast<unsigned char>(bytes[offset]) |
            (static_cast<std::size_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8);
        if (size == 0) return items;
        if (size < 3 || offset + size > bytes.size()) return std::nullopt;
        items.push_back({bytes[offset + 2], bytes.substr(offset + 3, size - 3)});
        offset += size;
    }
    return std::nullopt;
}

std::optional<std::vector<Item>> ItemsOf(const PItemIDList& List)
{
    // An absent list fails just as a malformed one does.
    if (!List) return std::nullopt;
    return ItemsOf(*List);
}

void AppendItem(std::string& bytes, char kind, const std::string& data)
{
    // The size counts the two size bytes and the kind byte, and it is written low byte first to
    // match ItemsOf.
    const std::size_t size = data.size() + 3;
    bytes += static_cast<char>(size & 0xFF);
    bytes += static_cast<char>((size >> 8) & 0xFF);
    bytes += kind;
    bytes += data;
}

TItemIdList ListOf(const std::vector<Item>& items)
{
    TItemIdList list;
    for (const Item& item : items) AppendItem(list.Bytes, item.Kind, item.Data);
    // The two zero bytes end the list, so with no items the result is exactly the desktop's empty
    // list.
    list.Bytes.append(2, '\0');
    return list;
}

bool IsFileSystem(const std::vector<Item>& items)
{
    // Only the first item is checked: any list rooted at "/" counts, whatever its later items
    // hold.
    return !items.empty() && items.front().Kind == kFileSystemItem && items.front().Data == "/";
}

bool IsVirtual(const std::vector<Item>& items)
{
    return items.size() == 1 && items.front().Kind == kVirtualItem && items.front().Data.size() == 1;
}

std::string JoinedPath(const std::vector<Item>& items)
{
    std::string path;
    // Item 0 is the root marker and is skipped. For example, the items "/", "usr", "lib" give
    // "/usr/lib", and the root alone gives "/".
    for (std::size_t i = 1; i < items.size(); ++i) path += "/" + items[i].Data;
    return path.empty() ? "/" : path;
}

/// The path the shell parses: absolute, without "." and "..", without a trailing "/".
std::string NormalPath(const std::string& path)
{
    // For example, "/usr/./lib/../share/" normalizes to "/usr/share/" and then loses the trailing
    // slash, while "/" stays as it is.
    std::string normal = fs::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

/// The shell's "find data" of a one-item list: only a real file-system item has it.
bool HasFindData(const std::vector<Item>& items)
{
    std::error_code ec;
    // The path is checked on disk, so a list for a removed entry has no find data, and an error
    // counts as absent.
    return IsFileSystem(items) && fs::exists(JoinedPath(items), ec);
}

/// The longest path the shell's conversion buffer takes: 260 UTF-16 units and the terminator.
constexpr std::size_t kMaxPathUnits = 260;

}  // namespace

int ShellFolderCsidl(TJamShellFolder Folder) noexcept
{
    const int index = static_cast<int>(Folder);
    // Values outside the table fall back to the computer folder, as index 0 does.
    return index >= 0 && index < ShellFolderCount ? kCsidls[static_cast<std::size_t>(index)]
                                                  : shell::csidl::Drives;
}

PItemIDList GetSpecialFolderPidl(TJamShellFolder Folder)
{
    const int csidl = ShellFolderCsidl(Folder);
    const shell::SpecialFolder folder = shell::SpecialFolderOf(csidl);
    // A file-system folder gets a list only if PathToPidl finds it on disk. A missing folder and
    // the Missing kind give no list.
    switch (folder.Kind) {
        case shell::SpecialFolderKind::Root:
            return ListOf({});
        case shell::SpecialFolderKind::Virtual:
            return ListOf({{kVirtualItem, std::string(1, static_cast<char>(csidl))}});
        case shell::SpecialFolderKind::FileSystem:
            return PathToPidl(std::nullopt, folder.Path);
        case shell::SpecialFolderKind::Missing:
            break;
    }
    return std::nullopt;
}

TJamShellFolder GetSpecialFolderIndex(const PItemIDList& List)
{
    const std::optional<std::vector<Item>> items = ItemsOf(List);
    if (!items) return SF_FILESYSTEMFOLDER;
    // The loop starts after index 0, whose entry repeats the computer's, and the first match in
    // enum order wins. Both sides are re-encoded, so bytes after a terminator do not spoil the
    // comparison. Each step builds a special folder's list and may touch the disk.
    for (int index = SF_BITBUCKET; index < ShellFolderCount; ++index) {
        const auto folder = static_cast<TJamShellFolder>(index);
        const std::optional<std::vector<Item>> special = ItemsOf(GetSpecialFolderPidl(folder));
        if (special && ListOf(*special) == ListOf(*items)) return folder;
    }
    return SF_FILESYSTEMFOLDER;
}

std::string GetPidlPath(const PItemIDList& List)
{
    const std::optional<std::vector<Item>> items = ItemsOf(List);
    if (!items) return {};
    // Empty and one-item lists (the desktop, a virtual folder, the root alone) get a path only
    // when they match SF_DESKTOP or SF_PERSONAL or exist on disk. Longer lists are joined with no
    // disk check.
    if (items->size() < 2) {
        const TJamShellFolder special = GetSpecialFolderIndex(List);
        // Virtual items (the computer, the control panel, the trash) have no find data.
        if (special != SF_DESKTOP && special != SF_PERSONAL && !HasFindData(*items)) return {};
    }
    // The empty list reaches this line only when it matched SF_DESKTOP or SF_PERSONAL above.
    if (items->empty()) return shell::SpecialFolderOf(shell::csidl::Desktop).Path;
    return IsFileSystem(*items) ? JoinedPath(*items) : std::string();
}

PItemIDList PathToPidl(const PItemIDList& Folder, const std::string& Path)
{
    // An empty path means the desktop, not a failure.
    if (Path.empty()) return ListOf({});
    // Length is measured in UTF-16 units, as the shell's buffer counts them, and a longer path
    // fails before any disk access.
    if (Utf8ToUtf16LE(Path).size() / 2 > kMaxPathUnits) return std::nullopt;
    std::string full = Path;
    // A relative path is resolved against Folder's path, or against the desktop's path when Folder
    // is absent. A Folder without a path, such as a virtual one, makes it fail.
    if (!Path.starts_with('/')) {
        const std::string base = GetPidlPath(Folder ? Folder : ListOf({}));
        if (base.empty()) return std::nullopt;
        full = base + "/" + Path;
    }
    full = NormalPath(full);
    std::error_code ec;
    // Only existing entries get a list, and an error counts as missing.
    if (!fs::exists(full, ec)) return std::nullopt;
    std::vector<Item> items{{kFileSystemItem, "/"}};
    // For example, "/usr/share" gives the items "/", "usr", "share".
    for (const fs::path& name : fs::path(full).relative_path())
        items.push_back({kFileSystemItem, name.string()});
    return ListOf(items);
}

std::string GetPidlDisplayName(const PItemIDList& List)
{
    const std::optional<std::vector<Item>> items = ItemsOf(List);
    if (!items) return {};
    // The empty list shows the desktop's name, a virtual one its special folder's name, and a
    // file-system one its last name ("/" for the root alone). Anything else gets "".
    if (items->empty()) return shell::SpecialFolderOf(shell::csidl::Desktop).DisplayName;
    if (IsVirtual(*items))
        return shell::SpecialFolderOf(static_cast<unsigned char>(items->front().Data[0])).DisplayName;
    return IsFileSystem(*items) ? items->back().Data : std::string();
}

PItemIDList PidlAlloc(std::size_t Size)
{
    // The result is Size zero bytes. Any Size of 2 or more already parses as the empty desktop
    // list, while 0 or 1 parses as nothing.
    return TItemIdList{std::string(Size, '\0')};
}

std::size_t PidlSize(const PItemIDList& List)
{
    const std::optional<std::vector<Item>> items = ItemsOf(List);
    if (!items) return 0;
    // The terminator plus each item's data and three header bytes equals the offset just past the
    // terminator. A valid list is at least 2 bytes, so 0 can only mean it did not parse.
    std::size_t size = 2;
    for (const Item& item : *items) size += item.Data.size() + 3;
    return size;
}

PItemIDList PidlCopy(const PItemIDList& List)
{
    const std::size_t size = PidlSize(List);
    if (size == 0) return std::nullopt;
    // Drops any bytes after the terminator.
    return TItemIdList{List->Bytes.substr(0, size)};
}

std::size_t PidlCount(const PItemIDList& List)
{
    const std::optional<std::vector<Item>> items = ItemsOf(List);
    // Gives 0 for both the desktop's empty list and an unparsable one.
    return items ? items->size() : 0;
}

bool HasFileSystemPath(const std::string& Path)
{
    // Only the presence of a "/" anywhere in the text decides this, with no disk check.
    return Path.find('/') != std::string::npos;
}

// ---- Windows -----------------------------------------------------------------------------

QWidget* GetOwnerWindowHandle(const QObject* Component)
{
    // Starts from the component's parent and climbs the widget chain to its first window. A parent
    // that is not a widget ends the walk, and the main window is used instead.
    const QObject* owner = Component != nullptr ? Component->parent() : nullptr;
    while (const auto* widget = qobject_cast<const QWidget*>(owner)) {
        if (widget->isWindow()) return const_cast<QWidget*>(widget);
        owner = widget->parentWidget();
    }
    return GetMainWindowHandle();
}

QWidget* GetMainWindowHandle()
{
    // Without a widget application there are no windows to offer.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window) != nullptr && window->isVisible()) return window;
    return QApplication::activeWindow();
}

void CenterDialogWindow(QWidget* Window)
{
    if (Window == nullptr) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    const QSize size = Window->frameGeometry().size();
    // Centers the frame on the primary screen's full geometry. For example, a 400x300 frame on a
    // 1920x1080 screen at (0,0) moves to (760, 390).
    Window->move(area.x() + area.width() / 2 - size.width() / 2,
                 area.y() + area.height() / 2 - size.height() / 2);
}

// ---- The component -----------------------------------------------------------------------

TJamBrowseForFolder::TJamBrowseForFolder(QObject* Owner) : QObject(Owner) {}

TJamBrowseForFolder::~TJamBrowseForFolder() = default;

QDialog* TJamBrowseForFolder::DialogWindow() const noexcept
{
    return FWindow;
}

void TJamBrowseForFolder::SetOptions(TJamBrowseFlags Value) noexcept
{
    // Both flags at once keeps bfNewDialogStyle: the first test drops bfFileSystemOnly, so the
    // second no longer fires.
    if (Value.Contains(bfNewDialogStyle)) Value.Exclude(bfFileSystemOnly);
    if (Value.Contains(bfFileSystemOnly)) Value.Exclude(bfNewDialogStyle);
    FOptions = Value;
}

void TJamBrowseForFolder::SetRootedAtFileSystemFolder(std::string Value)
{
    FRootedAtFileSystemFolder = std::move(Value);
    // If the folder cannot be used, Execute then falls back to the entry for SF_FILESYSTEMFOLDER,
    // which is the computer.
    FRootedAt = SF_FILESYSTEMFOLDER;
}

int TJamBrowseForFolder::DialogLeft() const
{
    // While the dialog is open the live position is read, and otherwise the stored value.
    return FWindow ? FWindow->pos().x() : FDialogLeft;
}

void TJamBrowseForFolder::SetDialogLeft(int Value)
{
    // Moving an open window leaves FDialogLeft unchanged, so the stored value still applies to the
    // next Execute.
    if (FWindow)
        FWindow->move(Value, FWindow->pos().y());
    else
        FDialogLeft = Value;
}

int TJamBrowseForFolder::DialogTop() const
{
    return FWindow ? FWindow->pos().y() : FDialogTop;
}

void TJamBrowseForFolder::SetDialogTop(int Value)
{
    if (FWindow)
        FWindow->move(FWindow->pos().x(), Value);
    else
        FDialogTop = Value;
}

void TJamBrowseForFolder::PositionDialog()
{
    if (!FWindow) return;
    // A zero or negative coordinate on either axis centers the dialog. For example, (0, 120)
    // centers it, while (50, 120) moves it to that point.
    if (FDialogLeft <= 0 || FDialogTop <= 0)
        CenterDialogWindow(FWindow);
    else
        FWindow->move(FDialogLeft, FDialogTop);
}

void TJamBrowseForFolder::DialogInitialized(QDialog* Window)
{
    // FWindow must be set before PositionDialog, which does nothing without it.
    FWindow = Window;
    PositionDialog();
    // A path that cannot be parsed leaves the dialog's own first selection; "~/" starts at home.
    auto* dialog = qobject_cast<TJamBrowseDialog*>(Window);
    if (dialog == nullptr) return;
    const PItemIDList initial = PathToPidl(std::nullopt, ExpandHomeFolder(FPath));
    const bool selected = initial && dialog->SelectItem(*initial);
    // Many Linux desktops have no desktop folder: the home folder stands in for it as the
    // first selection.
    std::error_code ec;
    // True when nothing was selected or FPath gave the desktop (an empty FPath maps to the empty
    // list). In that case home is selected if the desktop's path is not a directory.
    const bool atDesktop = !selected || PidlCount(initial) == 0;
    if (atDesktop && !fs::is_directory(GetPidlPath(ListOf({})), ec))
        if (const PItemIDList home = PathToPidl(std::nullopt, shell::HomeDir())) dialog->SelectItem(*home);
}

bool TJamBrowseForFolder::Execute()
{
    std::error_code ec;
    PItemIDList root;
    // The rooted folder is used only if it is an existing directory. Otherwise FRootedAt's special
    // folder is used, then the desktop's empty list.
    if (!FRootedAtFileSystemFolder.empty() && fs::is_directory(FRootedAtFileSystemFolder, ec))
        root = PathToPidl(std::nullopt, FRootedAtFileSystemFolder);
    if (!root) root = GetSpecialFolderPidl(FRootedAt);
    if (!root) root = TItemIdList{std::string(2, '\0')};  // browse from the desktop

    // Clears FWindow, which points at the dialog on this stack frame, and fires OnClose. It runs
    // on both the normal and the exceptional exit.
    const auto finish = [this] {
        FWindow = nullptr;
        if (OnClose) OnClose(*this);
    };
    try {
        // OnShow runs before the dialog is built or shown.
        if (OnShow) OnShow(*this);
        TJamBrowseDialog dialog(GetOwnerWindowHandle(this), *root, FTitle, FOptions);
        // DialogInitialized runs on the dialog's first show, once its window exists.
        dialog.OnInitialized = [this](QDialog* window) { DialogInitialized(window); };
        const PItemIDList chosen = dialog.Run();
        if (chosen) {
            // A chosen virtual folder has no path, so its display name is stored instead. The
            // result is true for any choice, whatever FPath becomes.
            FPath = GetPidlPath(chosen);
            if (FPath.empty()) FPath = GetPidlDisplayName(chosen);
        }
        finish();
        return chosen.has_value();
    } catch (...) {
        finish();
        throw;
    }
}
