/*
 * Lets the user pick a mail folder from the "MAPI" namespace of an Outlook application object.
 * PickOutlookFolder gets the namespace and passes it to the installed chooser when one is set, or
 * else to a modal dialog that lists each store with all its subfolders, read recursively when the
 * dialog is built. SetOutlookFolderChooser swaps the installed chooser and returns the one it
 * replaced, so a caller can put it back later. The dialog keeps every folder in a vector and
 * stores only its index in the tree item, and a store's top-level entry can never be the result.
 */
#include "windows/OutlookFolderPicker.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <vector>

#include "engine/OutlookTools.h"

namespace {

using outlook::IMAPIFolder;

/// The folder tree of a namespace, one top-level entry per store; an item's data is the index
/// of its folder in `folders`.
class FolderTreeDialog : public QDialog {
public:
    FolderTreeDialog(QWidget* parent, outlook::INameSpace& ns) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Select Folder"));
        setObjectName(QStringLiteral("OutlookFolderPicker"));
        auto* layout = new QVBoxLayout(this);
        tree_ = new QTreeWidget(this);
        tree_->setObjectName(QStringLiteral("TreeFolders"));
        tree_->setHeaderHidden(true);
        layout->addWidget(tree_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ButtonOK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("ButtonCancel"));
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        ok_ = buttons->button(QDialogButtonBox::Ok);
        // A double click accepts only where OK would, so double-clicking a store's top entry does
        // nothing.
        connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
            if (ok_->isEnabled()) accept();
        });
        // A store's top-level folder holds no e-mails of its own and no job takes it.
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this](const QTreeWidgetItem* item) {
            ok_->setEnabled(item != nullptr && item->parent() != nullptr);
        });
        // Stores are the top-level items; expanding to depth 0 opens each store so that its direct
        // folders are visible.
        AddFolders(nullptr, ns.Folders());
        tree_->expandToDepth(0);
        // OK starts disabled and stays so when no folder exists below any store; SelectInbox's
        // setCurrentItem fires currentItemChanged, which enables it.
        ok_->setEnabled(false);
        SelectInbox(ns);
        resize(360, 420);
    }

    ComPtr<IMAPIFolder> Chosen() const
    {
        const QTreeWidgetItem* item = tree_->currentItem();
        // Repeats the OK rule: null when nothing is selected or the selection is a store's top
        // entry.
        if (!item || !item->parent()) return nullptr;
        return FolderOf(item);
    }

private:
    /// Selects the Inbox of the default store, else the first folder below a store's top.
    void SelectInbox(outlook::INameSpace& ns)
    {
        ComPtr<IMAPIFolder> inbox;
        try {
            inbox = ns.GetDefaultFolder(outlook::olFolderInbox);
        } catch (const std::exception&) {
            inbox = nullptr;  // a store without an Inbox: the first folder is selected
        }
        QTreeWidgetItem* first = nullptr;
        // The iterator walks the tree in display order, so the fallback is the first folder of the
        // first store that has one.
        for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
            if ((*it)->parent() == nullptr) continue;
            const ComPtr<IMAPIFolder>& folder = FolderOf(*it);
            if (inbox && IsSameFolder(folder, inbox)) {
                tree_->setCurrentItem(*it);
                return;
            }
            if (first == nullptr) first = *it;
        }
        if (first != nullptr) tree_->setCurrentItem(first);
    }

    const ComPtr<IMAPIFolder>& FolderOf(const QTreeWidgetItem* item) const
    {
        // Turns the index stored by AddFolders back into a position in folders_.
        return folders_[static_cast<std::size_t>(item->data(0, Qt::UserRole).toULongLong())];
    }

    void AddFolders(QTreeWidgetItem* parent, const ComPtr<outlook::IFolders>& folders)
    {
        if (!folders) return;
        const int count = folders->Count();
        // The folder collection is indexed from 1 to Count inclusive; a count of 0 adds nothing.
        for (int i = 1; i <= count; ++i) {
            ComPtr<IMAPIFolder> folder = folders->Item(i);
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
            item->setText(0, QString::fromStdString(folder->Name()));
            // The index is taken before push_back, so it is the folder's own position: with 3
            // folders already stored, the item holds 3 and the folder lands in folders_[3].
            item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(folders_.size()));
            folders_.push_back(folder);
            AddFolders(item, folder->Folders());
        }
    }

    QTreeWidget* tree_;
    QPushButton* ok_;
    std::vector<ComPtr<IMAPIFolder>> folders_;
};

ComPtr<IMAPIFolder> ChooseInDialog(QWidget* parent, outlook::INameSpace& ns)
{
    FolderTreeDialog dialog(parent, ns);
    // A cancelled dialog yields null, like a chooser with no selection.
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return dialog.Chosen();
}

TOutlookFolderChooser& InstalledChooser()
{
    // Created on first use and empty until a chooser is set; an empty function tests false in
    // PickOutlookFolder.
    static TOutlookFolderChooser chooser;
    return chooser;
}

}  // namespace

TOutlookFolderChooser SetOutlookFolderChooser(TOutlookFolderChooser chooser)
{
    // The old chooser is moved out before the new one is assigned, so the caller gets exactly what
    // was installed.
    TOutlookFolderChooser previous = std::move(InstalledChooser());
    InstalledChooser() = std::move(chooser);
    return previous;
}

ComPtr<IMAPIFolder> PickOutlookFolder(QWidget* parent, outlook::IOutlookApplication& app)
{
    const ComPtr<outlook::INameSpace> ns = app.GetNamespace("MAPI");
    // When a chooser is installed the dialog is never shown.
    if (const TOutlookFolderChooser& chooser = InstalledChooser()) return chooser(parent, *ns);
    return ChooseInDialog(parent, *ns);
}
