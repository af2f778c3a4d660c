#pragma once
// The mail client's window: the folder tree, the item list of the current folder, the
// toolbars (the add-ins put theirs there), the "Send" command and the options dialog. The
// shown folder and the selected items are the explorer's current folder and selection.
// The list never shows items that are gone: it is read again, and the selection cleared,
// whenever an add-in's handler returns; when the shown folder changes on disk, the rows of
// items that are gone leave and new items come in, and the other rows stay selected.

#include <QMainWindow>
#include <QTimer>

#include "platform/host/MailClient.h"
#include "platform/office/CommandBars.h"

class QFileSystemWatcher;

namespace host {

class CommandBarView;
class FolderTree;
class ItemList;

class HostWindow final : public QMainWindow {
    Q_OBJECT
public:
    /// Opens the explorer of the mail client: this window, carrying `commandBars`, showing
    /// the default store's Inbox.
    HostWindow(MailClient& client, ComPtr<office::_CommandBars> commandBars, QWidget* parent = nullptr);
    /// Closes the explorer.
    ~HostWindow() override;

    FolderTree& Folders() const { return *folders_; }
    ItemList& Items() const { return *items_; }
    CommandBarView& CommandBars() const { return *commandBarView_; }

    /// Reads the folders and the shown folder's items again; nothing stays selected.
    void Refresh();
    /// Sends the selected items, one send event each; returns how many were sent.
    int SendSelected();
    /// Opens the options dialog (modal).
    void OpenOptions();

private:
    void BuildMenus();
    void ShowInbox();
    void FolderChanged();
    void SelectionChanged();
    /// Watches the directories of the shown folder's messages.
    void WatchShownFolder();
    /// The shown folder changed on disk: its list is brought up to date, unless an add-in's
    /// handler runs (the list is read again when it returns).
    void ShownFolderChanged();
    void ShowError(const std::string& text);

    MailClient& client_;
    FolderTree* folders_;
    ItemList* items_;
    CommandBarView* commandBarView_;
    ComPtr<office::IHostWindow> explorerWindow_;
    ComPtr<outlook::IMAPIFolder> shown_;
    QFileSystemWatcher* storeWatch_;
    QTimer storeSettles_;  // a burst of changes on disk is read once
};

}  // namespace host
