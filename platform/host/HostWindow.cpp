/*
 * Builds the main window: a folder tree and an item list side by side, with menus and the add-ins'
 * toolbars. Choosing a folder shows its items, tells the host which folder and items the explorer
 * has, and watches that folder's Maildir cur and new directories. A change on disk restarts a 300
 * ms single-shot timer, so a burst of changes gives one reread once the folder is quiet. The
 * reread is skipped while an add-in's handler runs, and the refresh queued on HandlerReturned
 * catches up afterwards. The constructor opens the explorer over the command bars, and the
 * destructor clears and closes it.
 */
#include "platform/host/HostWindow.h"

#include <QAction>
#include <QFileSystemWatcher>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>

#include "platform/host/CommandBarView.h"
#include "platform/host/FolderTree.h"
#include "platform/host/ItemList.h"
#include "platform/host/OptionsDialog.h"
#include "platform/host/SendCommand.h"
#include "platform/office/OutlookHost.h"
#include "platform/ui/UserInterface.h"

namespace host {

namespace {
constexpr const char* kCaption = "Mail";
/// How long the shown folder must be left alone on disk before its list is read again.
constexpr int kStoreSettleMilliseconds = 300;
}

HostWindow::HostWindow(MailClient& client, ComPtr<office::_CommandBars> commandBars, QWidget* parent)
    : QMainWindow(parent),
      client_(client),
      folders_(new FolderTree),
      items_(new ItemList),
      commandBarView_(new CommandBarView(*this, commandBars)),
      storeWatch_(new QFileSystemWatcher(this))
{
    setObjectName("HostWindow");
    setWindowTitle(kCaption);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(folders_);
    splitter->addWidget(items_);
    // The item list has stretch 3 against the tree's 0, so extra width goes to the list.
    splitter->setStretchFactor(1, 3);
    setCentralWidget(splitter);
    BuildMenus();
    // statusBar() creates the bar, so it exists before any message is shown.
    statusBar();
    connect(folders_, &QTreeWidget::currentItemChanged, this, &HostWindow::FolderChanged);
    connect(items_, &QTreeWidget::itemSelectionChanged, this, &HostWindow::SelectionChanged);
    // Queued: read once the events that the closing of the handler's windows posted have run;
    // read at once, the list is not drawn again on an X display.
    connect(commandBarView_, &CommandBarView::HandlerReturned, this, &HostWindow::Refresh,
            Qt::QueuedConnection);
    storeSettles_.setSingleShot(true);
    storeSettles_.setInterval(kStoreSettleMilliseconds);
    connect(&storeSettles_, &QTimer::timeout, this, &HostWindow::ShownFolderChanged);
    // Every change restarts the single-shot timer: with changes at 0, 100 and 250 ms, the list is
    // read once, at 550 ms.
    connect(storeWatch_, &QFileSystemWatcher::directoryChanged, &storeSettles_, qOverload<>(&QTimer::start));
    // The tree is filled first, because ShowInbox selects within it.
    folders_->Fill(client_.Session());
    ShowInbox();
    explorerWindow_ =
        client_.OfficeApplication().As<office::IOutlookHostWindows>()->OpenExplorer(commandBars);
    // Drawn now, so the toolbars are there before the window is shown instead of waiting for a
    // queued redraw.
    commandBarView_->Render();
    resize(900, 560);
}

HostWindow::~HostWindow()
{
    // The explorer closes with its window.
    client_.Host().SetExplorer(nullptr, {});
    client_.OfficeApplication().As<office::IOutlookHostWindows>()->Close(explorerWindow_);
}

void HostWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    QAction* send = file->addAction("&Send", this, [this] { SendSelected(); });
    send->setObjectName("ActionSend");
    send->setShortcut(QKeySequence("Ctrl+Return"));
    file->addSeparator();
    file->addAction("E&xit", this, &QWidget::close)->setObjectName("ActionExit");
    QMenu* view = menuBar()->addMenu("&View");
    QAction* refresh = view->addAction("&Refresh", this, &HostWindow::Refresh);
    refresh->setObjectName("ActionRefresh");
    refresh->setShortcut(QKeySequence::Refresh);
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->addAction("&Options...", this, &HostWindow::OpenOptions)->setObjectName("ActionOptions");
}

void HostWindow::ShowInbox()
{
    try {
        // This runs in the constructor, before the window is shown, so a failure goes to the
        // status bar rather than a dialog and leaves no folder selected.
        const auto inbox = client_.Session().GetDefaultFolder(outlook::olFolderInbox);
        folders_->SelectFolder(inbox->EntryID(), inbox->StoreID());
    } catch (const std::exception& e) {
        statusBar()->showMessage(QString::fromStdString(e.what()));
    }
}

void HostWindow::FolderChanged()
{
    try {
        shown_ = folders_->CurrentFolder();
        items_->ShowFolder(shown_);
        // A newly shown folder reaches the host with an empty selection.
        client_.Host().SetExplorer(shown_, {});
        WatchShownFolder();
        // A folder named "Inbox" gives the title "Inbox - Mail"; no folder gives "Mail".
        setWindowTitle(shown_ ? QString::fromStdString(shown_->Name()) + " - " + kCaption : kCaption);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void HostWindow::SelectionChanged()
{
    try {
        client_.Host().SetExplorer(shown_, items_->SelectedItems());
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void HostWindow::WatchShownFolder()
{
    // The previous folder stops being watched. The empty check matters because QFileSystemWatcher
    // warns when removePaths gets an empty list.
    if (const QStringList watched = storeWatch_->directories(); !watched.isEmpty())
        storeWatch_->removePaths(watched);
    if (!shown_) return;
    const std::filesystem::path dir = client_.Host().FolderDirectory(shown_);
    // A folder without a directory on disk is not watched.
    if (dir.empty()) return;
    // Only cur and new are watched, so a message still being written to tmp starts no reread.
    for (const char* sub : {"cur", "new"}) {
        const QString path = QString::fromStdString((dir / sub).string());
        // Only existing directories are added, since the watcher cannot watch a missing path.
        if (std::filesystem::is_directory(dir / sub)) storeWatch_->addPath(path);
    }
}

void HostWindow::ShownFolderChanged()
{
    // While a handler runs, the store is not read; the refresh queued on HandlerReturned reads it
    // afterwards.
    if (commandBarView_->HandlerRunning()) return;
    try {
        items_->Update(shown_);
        client_.Host().SetExplorer(shown_, items_->SelectedItems());
    } catch (const std::exception& e) {
        statusBar()->showMessage(QString::fromStdString(e.what()));
    }
}

void HostWindow::Refresh()
{
    storeSettles_.stop();  // what it would read is read now
    try {
        folders_->Fill(client_.Session());
        FolderChanged();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

int HostWindow::SendSelected()
{
    int sent = 0;
    int cancelled = 0;
    for (const auto& item : items_->SelectedItems()) {
        try {
            // Any result other than Sent counts as not sent, and so does an item whose send threw.
            if (SendItem(client_, item) == SendResult::Sent)
                ++sent;
            else
                ++cancelled;
        } catch (const std::exception& e) {
            ++cancelled;
            ShowError(std::string("The item was not sent: ") + e.what());
        }
    }
    statusBar()->showMessage(QString("%1 sent, %2 not sent").arg(sent).arg(cancelled));
    Refresh();  // the add-ins' send handlers may have changed the store too
    return sent;
}

void HostWindow::OpenOptions()
{
    try {
        // The dialog runs modally, and a failure to build it is shown as an error message.
        OptionsDialog dialog(*client_.Application(), client_.Host(), this);
        dialog.exec();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void HostWindow::ShowError(const std::string& text)
{
    ui::ShowMessage(this, text, kCaption, ui::MsgIcon::Error);
}

}  // namespace host
