#include "windows/JamBrowseDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <cerrno>
#include <cstring>

#include "platform/runtime/Exception.h"
#include "platform/runtime/FileIO.h"
#include "platform/runtime/Text.h"
#include "platform/shell/KnownFolders.h"
#include "windows/PathBytes.h"
#include "windows/SlotGuard.h"

namespace fs = std::filesystem;

namespace {

constexpr int kListRole = Qt::UserRole;
constexpr int kPopulatedRole = Qt::UserRole + 1;
/// A folder or file on disk listed in its parent holds its path here (and no item-id list,
/// which is made only when it is needed: making one for each of many entries is slow).
constexpr int kPathRole = Qt::UserRole + 2;
constexpr int kMaxDepth = 4096;
constexpr int kMaxNewFolders = 1000;

/// The path of an entry listed from its folder on disk; "" for the other items.
std::string EntryPath(const QTreeWidgetItem* item)
{
    return PathFromBytes(item->data(0, kPathRole).toByteArray());
}

TItemIdList ListOf(const QTreeWidgetItem* item)
{
    const std::string path = EntryPath(item);
    if (!path.empty()) {
        const PItemIDList list = PathToPidl(std::nullopt, path);
        return list ? *list : TItemIdList{};
    }
    return TItemIdList{PathFromBytes(item->data(0, kListRole).toByteArray())};
}

/// The file-system path of any item; "" for virtual ones.
std::string ItemPath(const QTreeWidgetItem* item)
{
    const std::string path = EntryPath(item);
    return path.empty() ? GetPidlPath(ListOf(item)) : path;
}

bool IsDotName(const QTreeWidgetItem* item)
{
    return item->text(0).startsWith(u'.');
}

/// Makes a new folder "New Folder" (then "New Folder (2)" and on) in `folder`, never taking a
/// name that exists; its name. A failure names the folder and the system's reason.
std::string MakeFreeFolder(const std::string& folder)
{
    std::error_code error;
    for (int number = 1; number <= kMaxNewFolders; ++number) {
        std::string name = "New Folder";
        if (number > 1) name += " (" + std::to_string(number) + ")";
        if (fs::create_directory(fs::path(folder) / name, error)) return name;
        // A folder of that name gives no error; anything else there gives "file exists".
        if (!error) error = std::make_error_code(std::errc::file_exists);
        if (error != std::errc::file_exists) break;
    }
    throw Exception("Cannot create the directory " + ReplaceInvalidUtf8(folder) + "/New Folder (" +
                    error.message() + ").");
}

/// Renames the entry `path` to `name` in the same folder, never replacing another entry: 0, or
/// the reason it failed (errno).
int RenameEntry(const std::string& path, const std::string& name)
{
    // A plain name only: no path of its own, nothing that climbs out of the folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return EINVAL;
    return RenameNoReplace(path, fs::path(path).parent_path() / name) ? 0 : errno;
}

bool IsDesktop(const TItemIdList& list)
{
    return PidlCount(list) == 0;
}

/// True when `path` is `folder` or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder)
{
    if (folder == "/") return path.starts_with('/');
    return path == folder ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

struct Entry {
    std::string Name;
    bool Folder;
};

/// The entries of a folder: folders first, then (when asked for) files, each sorted by name
/// ignoring case. Names starting with "." are among them; the tree hides them unless asked.
std::vector<Entry> FolderEntries(const std::string& folder, bool withFiles)
{
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        if (isFolder || withFiles) entries.push_back({std::move(name), isFolder});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.Folder != b.Folder) return a.Folder;
        return CompareText(a.Name, b.Name) < 0;
    });
    return entries;
}

}  // namespace

TJamBrowseDialog::TJamBrowseDialog(QWidget* Owner, const TItemIdList& Root, const std::string& Title,
                                   TJamBrowseFlags Flags)
    : QDialog(Owner),
      FFlags(Flags),
      FFolderIcon(style()->standardIcon(QStyle::SP_DirIcon)),
      FFileIcon(style()->standardIcon(QStyle::SP_FileIcon))
{
    setObjectName(QStringLiteral("JamBrowseDialog"));
    setWindowTitle(QStringLiteral("Browse For Folder"));
    auto* layout = new QVBoxLayout(this);
    FLabelTitle = new QLabel(ShownPathText(Title), this);
    FLabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    FLabelTitle->setWordWrap(true);
    layout->addWidget(FLabelTitle);

    FTreeView = new QTreeWidget(this);
    FTreeView->setObjectName(QStringLiteral("TreeView"));
    FTreeView->setHeaderHidden(true);
    FTreeView->setColumnCount(1);
    FTreeView->setUniformRowHeights(true);
    layout->addWidget(FTreeView, 1);
    connect(FTreeView, &QTreeWidget::itemExpanded, this, &TJamBrowseDialog::Populate);
    connect(FTreeView, &QTreeWidget::currentItemChanged, this, &TJamBrowseDialog::SelectionChanged);
    connect(FTreeView, &QTreeWidget::itemChanged, this, &TJamBrowseDialog::ItemRenamed);

    if (Flags.Contains(bfEditBox)) {
        FEditName = new QLineEdit(this);
        FEditName->setObjectName(QStringLiteral("EditName"));
        layout->addWidget(FEditName);
    }
    CreateShowHidden(layout);
    layout->addLayout(CreateButtons());

    resize(360, 420);
    // The classic dialog has a fixed size; the new style can be resized.
    if (!Flags.Contains(bfNewDialogStyle)) setFixedSize(size().expandedTo(sizeHint()));

    QTreeWidgetItem* root = AddItem(nullptr, Root, GetPidlDisplayName(Root));
    Populate(root);
    root->setExpanded(true);
    Select(root);
}

void TJamBrowseDialog::CreateShowHidden(QVBoxLayout* layout)
{
    // Folders whose names start with "." are hidden as file managers hide them; the box (or
    // Ctrl+H, as in file managers) shows them.
    FCheckShowHidden = new QCheckBox(QStringLiteral("Show hidden folders"), this);
    FCheckShowHidden->setObjectName(QStringLiteral("CheckShowHidden"));
    layout->addWidget(FCheckShowHidden);
    connect(FCheckShowHidden, &QCheckBox::toggled, this, &TJamBrowseDialog::ShowHidden);
    auto* toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(toggle, &QShortcut::activated, FCheckShowHidden, &QCheckBox::toggle);
}

QHBoxLayout* TJamBrowseDialog::CreateButtons()
{
    auto* buttons = new QHBoxLayout;
    if (FFlags.Contains(bfNewDialogStyle)) {
        FButtonNewFolder = new QPushButton(QStringLiteral("Make New Folder"), this);
        FButtonNewFolder->setObjectName(QStringLiteral("ButtonNewFolder"));
        FButtonNewFolder->setAutoDefault(false);
        buttons->addWidget(FButtonNewFolder);
        connect(FButtonNewFolder, &QPushButton::clicked, this,
                [this] { Guarded(this, [this] { MakeNewFolder(); }); });
    }
    buttons->addStretch(1);
    FButtonOK = new QPushButton(QStringLiteral("OK"), this);
    FButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    FButtonOK->setDefault(true);
    auto* buttonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(FButtonOK);
    buttons->addWidget(buttonCancel);
    connect(FButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    return buttons;
}

QTreeWidgetItem* TJamBrowseDialog::AddItem(QTreeWidgetItem* parent, const TItemIdList& list,
                                           const std::string& name)
{
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTreeView);
    item->setText(0, ShownPathText(name));
    item->setData(0, kListRole, PathBytes(list.Bytes));
    const std::string path = GetPidlPath(list);
    std::error_code ec;
    const bool folder = IsDesktop(list) || path.empty() || fs::is_directory(path, ec);
    QIcon icon = folder ? FFolderIcon : FFileIcon;
    if (IsDesktop(list)) icon = style()->standardIcon(QStyle::SP_DesktopIcon);
    if (list == GetSpecialFolderPidl(SF_DRIVES)) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    item->setIcon(0, icon);
    item->setChildIndicatorPolicy(folder ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

QTreeWidgetItem* TJamBrowseDialog::NewEntryItem(const std::string& path, const std::string& name, bool folder)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, ShownPathText(name));
    item->setData(0, kPathRole, PathBytes(path));
    item->setIcon(0, folder ? FFolderIcon : FFileIcon);
    item->setChildIndicatorPolicy(folder ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void TJamBrowseDialog::Populate(QTreeWidgetItem* item)
{
    if (item == nullptr || item->data(0, kPopulatedRole).toBool()) return;
    item->setData(0, kPopulatedRole, true);
    const TItemIdList list = ListOf(item);
    if (IsDesktop(list)) {
        // The desktop holds the user's folders and the computer before its own entries.
        for (const PItemIDList& special :
             {PathToPidl(std::nullopt, shell::HomeDir()), GetSpecialFolderPidl(SF_PERSONAL),
              GetSpecialFolderPidl(SF_DRIVES)})
            if (special) AddItem(item, *special, GetPidlDisplayName(special));
        AddFolderEntries(item, GetPidlPath(list));
    } else if (list == GetSpecialFolderPidl(SF_DRIVES)) {
        if (const PItemIDList fileSystem = PathToPidl(std::nullopt, "/")) AddItem(item, *fileSystem, "/");
    } else {
        AddFolderEntries(item, ItemPath(item));
    }
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TJamBrowseDialog::AddFolderEntries(QTreeWidgetItem* item, const std::string& folder)
{
    if (folder.empty()) return;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    QList<QTreeWidgetItem*> children;
    for (const Entry& entry : FolderEntries(folder, FFlags.Contains(bfBrowseIncludeFiles)))
        children.append(NewEntryItem(prefix + entry.Name, entry.Name, entry.Folder));
    // All at once: the view takes many entries in one step much faster than one by one.
    item->addChildren(children);
    if (FCheckShowHidden->isChecked()) return;
    for (QTreeWidgetItem* child : children)
        if (IsDotName(child)) child->setHidden(true);
}

QTreeWidgetItem* TJamBrowseDialog::FindChild(QTreeWidgetItem* item, const TItemIdList& target)
{
    // Entries on disk are compared by path, the others by their item-id lists.
    const std::string targetPath = IsDesktop(target) ? std::string() : GetPidlPath(target);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        const std::string path = EntryPath(child);
        if (path.empty() ? ListOf(child) == target : !targetPath.empty() && path == targetPath) return child;
    }
    return nullptr;
}

QTreeWidgetItem* TJamBrowseDialog::NextStep(QTreeWidgetItem* item, const std::string& targetPath)
{
    const TItemIdList list = ListOf(item);
    const std::string path = IsDesktop(list) ? std::string() : GetPidlPath(list);
    if (!path.empty()) {
        // A folder on disk: the child named by the next part of the path, added when the
        // folder hides it (a name starting with ".").
        if (!IsAtOrBelow(targetPath, path) || targetPath == path) return nullptr;
        const std::size_t start = path == "/" ? 1 : path.size() + 1;
        const std::string name = targetPath.substr(start, targetPath.find('/', start) - start);
        const std::string childPath = (path == "/" ? path : path + "/") + name;
        for (int i = 0; i < item->childCount(); ++i)
            if (ItemPath(item->child(i)) == childPath) return item->child(i);
        const PItemIDList unlisted = PathToPidl(std::nullopt, childPath);
        return unlisted ? AddItem(item, *unlisted, name) : nullptr;
    }
    // The desktop or a virtual folder: the child that holds the deepest part of the path.
    const PItemIDList computer = GetSpecialFolderPidl(SF_DRIVES);
    QTreeWidgetItem* best = nullptr;
    std::size_t bestLength = 0;
    for (int i = 0; i < item->childCount(); ++i) {
        const TItemIdList childList = ListOf(item->child(i));
        const std::string cover = childList == computer ? std::string("/") : GetPidlPath(childList);
        if (!cover.empty() && IsAtOrBelow(targetPath, cover) && cover.size() > bestLength) {
            best = item->child(i);
            bestLength = cover.size();
        }
    }
    return best;
}

bool TJamBrowseDialog::SelectItem(const TItemIdList& Target)
{
    QTreeWidgetItem* item = FTreeView->topLevelItem(0);
    if (item == nullptr) return false;
    if (ListOf(item) == Target) {
        Select(item);
        return true;
    }
    const std::string targetPath = GetPidlPath(Target);
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Populate(item);
        if (QTreeWidgetItem* found = FindChild(item, Target)) {
            Select(found);
            return true;
        }
        if (targetPath.empty()) return false;
        item = NextStep(item, targetPath);
        if (item == nullptr) return false;
    }
    return false;
}

void TJamBrowseDialog::Select(QTreeWidgetItem* item)
{
    // A hidden folder asked for by its path is shown.
    for (QTreeWidgetItem* shown = item; shown != nullptr; shown = shown->parent()) shown->setHidden(false);
    for (QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent())
        parent->setExpanded(true);
    FTreeView->setCurrentItem(item);
    FTreeView->scrollToItem(item);
}

void TJamBrowseDialog::SelectionChanged()
{
    const QTreeWidgetItem* item = FTreeView->currentItem();
    const std::string path = item != nullptr ? ItemPath(item) : std::string();
    std::error_code ec;
    const bool onDisk = !path.empty() && fs::is_directory(path, ec);
    // The desktop whose folder does not exist cannot be chosen.
    const bool missingDesktop =
        item != nullptr && EntryPath(item).empty() && IsDesktop(ListOf(item)) && !onDisk;
    const bool choosable =
        item != nullptr && !missingDesktop && (!FFlags.Contains(bfFileSystemOnly) || !path.empty());
    FButtonOK->setEnabled(choosable);
    if (FButtonNewFolder != nullptr) FButtonNewFolder->setEnabled(onDisk);
    if (FEditName != nullptr) FEditName->setText(item != nullptr ? item->text(0) : QString());
}

PItemIDList TJamBrowseDialog::Chosen() const
{
    const QTreeWidgetItem* item = FTreeView->currentItem();
    if (item == nullptr) return std::nullopt;
    const TItemIdList selected = ListOf(item);
    if (FEditName != nullptr) {
        // A name typed into the edit box: a path of its own, or a name below the selection.
        const std::string typed = Trim(FEditName->text().toStdString());
        if (!typed.empty() && ShownPathText(typed) != item->text(0))
            if (const PItemIDList named = PathToPidl(selected, typed)) return named;
    }
    return selected;
}

void TJamBrowseDialog::ShowHidden(bool show)
{
    for (QTreeWidgetItemIterator it(FTreeView); *it != nullptr; ++it)
        if (IsDotName(*it) && !EntryPath(*it).empty()) (*it)->setHidden(!show);
    // A selection that went out of sight moves up to the nearest folder still shown.
    QTreeWidgetItem* current = FTreeView->currentItem();
    QTreeWidgetItem* shown = current;
    for (QTreeWidgetItem* up = current; up != nullptr; up = up->parent())
        if (up->isHidden()) shown = up->parent();
    if (shown != current && shown != nullptr) Select(shown);
}

void TJamBrowseDialog::MakeNewFolder()
{
    QTreeWidgetItem* parent = FTreeView->currentItem();
    if (parent == nullptr) return;
    const std::string folder = ItemPath(parent);
    Populate(parent);  // before the folder is made, so that it is not listed twice
    const std::string name = MakeFreeFolder(folder);
    QTreeWidgetItem* item = NewEntryItem((folder == "/" ? folder : folder + "/") + name, name, true);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    item->setData(0, kPopulatedRole, true);
    parent->addChild(item);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    Select(item);
    // The new folder's name is open for typing, as in the shell's dialog.
    FTreeView->editItem(item, 0);
}

void TJamBrowseDialog::ItemRenamed(QTreeWidgetItem* item)
{
    const std::string path = EntryPath(item);
    if (path.empty() || !(item->flags() & Qt::ItemIsEditable)) return;
    const std::string name = Trim(item->text(0).toStdString());
    const std::string oldName = fs::path(path).filename().string();
    if (name == oldName) return;
    const std::string renamed = (fs::path(path).parent_path() / name).string();
    if (const int error = RenameEntry(path, name); error != 0) {
        const QSignalBlocker quiet(FTreeView);
        item->setText(0, ShownPathText(oldName));
        const std::string message = "Cannot rename " + ReplaceInvalidUtf8(oldName) + " to " + name + " (" +
                                    std::strerror(error) + ").";
        Guarded(this, [&] { throw Exception(message); });
        return;
    }
    const QSignalBlocker quiet(FTreeView);
    item->setText(0, ShownPathText(name));
    item->setData(0, kPathRole, PathBytes(renamed));
    SelectionChanged();
}

PItemIDList TJamBrowseDialog::Run()
{
    if (exec() != QDialog::Accepted) return std::nullopt;
    return Chosen();
}

void TJamBrowseDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FInitialized) return;
    FInitialized = true;
    if (OnInitialized) OnInitialized(this);
}
