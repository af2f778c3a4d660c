/*
 * These tests drive the Qt host window over a Maildir store, with a recording add-in attached to
 * the application's events. The fixture fills the Inbox and a Projects folder, creates the mail
 * client from a registry, opens a window on it and advises the recording sink. Together, the tests
 * show that the window's shown folder and selected rows are the explorer's folder and selection.
 * They also cover sending: it raises ItemSend and files the item into the Sent folder of the
 * item's own store, while a cancel, a throw or a stale item leaves the store alone. Finally, they
 * cover changes made on disk, the quit request that waits for a running handler, and the options
 * dialog.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <stdexcept>

#include "platform/com/ComRuntime.h"
#include "platform/host/FolderTree.h"
#include "platform/host/HostWindow.h"
#include "platform/host/ItemList.h"
#include "platform/host/OptionsDialog.h"
#include "platform/host/QuitRequest.h"
#include "platform/host/SendCommand.h"
#include "platform/office/CommandBarsImpl.h"
#include "platform/runtime/Registry.h"
#include "tests/platform/qelutils/ServerFixture.h"
#include "tests/support/ui/ScriptedUserInterface.h"

namespace host {
namespace {

using outlook::IOutlookItem;

/// An add-in's view of the application's events, as a test sets them.
class RecordingEvents final : public ComObject<outlook::IApplicationEvents> {
public:
    // An empty function leaves its event without effect. A test sets these to record, change,
    // cancel or throw.
    std::function<void(const ComPtr<IOutlookItem>&, bool&)> onSend;
    std::function<void(const ComPtr<outlook::IPropertyPages>&)> onPages;
    void ItemSend(const ComPtr<IOutlookItem>& item, bool& cancel) override
    {
        if (onSend) onSend(item, cancel);
    }
    void OptionsPagesAdd(const ComPtr<outlook::IPropertyPages>& pages) override
    {
        if (onPages) onPages(pages);
    }
};

class HostWindowTest : public test::ServerFixture {
protected:
    HostWindowTest() : ServerFixture(false)
    {
        store_.Add("Inbox", test::SimpleMessage("First"));
        // Only Second is added with the extra empty argument, and the tests expect it to be the
        // one row shown as unread.
        store_.Add("Inbox", test::SimpleMessage("Second"), "");
        store_.Add("Inbox", test::SimpleMessage("Third"));
        store_.Add("Inbox/Projects", test::SimpleMessage("Plan"));
        client_ = std::make_unique<MailClient>(registry_);
        // The window keeps a reference to the client, which is why the destructor resets the
        // window before the client.
        window_ = std::make_unique<HostWindow>(*client_, office::CreateCommandBars());
        events_ = MakeCom<RecordingEvents>();
        cookie_ = client_->Application()->AdviseEvents(events_);
    }
    ~HostWindowTest() override
    {
        // The sink was advised on this client's application, so it is unadvised before the window
        // and the client go away.
        client_->Application()->UnadviseEvents(cookie_);
        window_.reset();
        client_.reset();
    }

    ComPtr<outlook::IExplorer> Explorer() const { return client_->Application()->ActiveExplorer(); }
    std::vector<std::string> SubjectsIn(const std::string& relPath) const
    {
        std::vector<std::string> subjects;
        for (const auto& file : store_.Files(relPath)) {
            const std::string text = test::ReadFile(file);
            const auto at = text.find("Subject: ");
            // The subject is cut from after "Subject: " (9 characters) up to the end of that line.
            // For example, "Subject: First\n" gives "First".
            subjects.push_back(text.substr(at + 9, text.find('\n', at) - at - 9));
        }
        return subjects;
    }

    TRegistry registry_;
    std::unique_ptr<MailClient> client_;
    std::unique_ptr<HostWindow> window_;
    ComPtr<RecordingEvents> events_;
    std::uint32_t cookie_ = 0;
};

TEST_F(HostWindowTest, PublishesItsApplicationAsTheRunningMailClient)
{
    // An empty problem text means publishing succeeded. The running object found by ProgID is the
    // client's own application.
    EXPECT_EQ(client_->PublishProblem(), "");
    const auto running = GetActiveOleObject<outlook::IOutlookApplication>(kApplicationProgID);
    EXPECT_EQ(running.As<IUnknown>(), client_->OfficeApplication().As<IUnknown>());
    EXPECT_EQ(running->ActiveExplorer()->CurrentFolder()->Name(), "Inbox") << "the same object model";
}

TEST_F(HostWindowTest, TheShownFolderAndTheSelectedRowsAreTheExplorersFolderAndSelection)
{
    ASSERT_TRUE(Explorer());
    EXPECT_EQ(Explorer()->CurrentFolder()->Name(), "Inbox");
    EXPECT_EQ(window_->Items().topLevelItemCount(), 3);
    EXPECT_EQ(Explorer()->Selection()->Count(), 0);
    EXPECT_TRUE(window_->Items().topLevelItem(1)->font(0).bold()) << "the unread item";

    // Rows are numbered from 0 and selection items from 1, so rows 1 and 2 become items 1 and 2,
    // which are Second and Third.
    window_->Items().SelectRows(1, 2);
    const auto selection = Explorer()->Selection();
    ASSERT_EQ(selection->Count(), 2);
    EXPECT_EQ(selection->Item(1)->Subject(), "Second");
    EXPECT_EQ(selection->Item(2)->Subject(), "Third");

    const auto projects = client_->Session().GetDefaultFolder(outlook::olFolderInbox)->Folders()->Item(1);
    // Selecting another folder in the tree changes the explorer's folder, clears its selection and
    // renames the window.
    ASSERT_TRUE(window_->Folders().SelectFolder(projects->EntryID(), projects->StoreID()));
    EXPECT_EQ(Explorer()->CurrentFolder()->Name(), "Projects");
    EXPECT_EQ(Explorer()->Selection()->Count(), 0) << "a new folder starts without selection";
    EXPECT_EQ(window_->windowTitle(), "Projects - Mail");

    window_.reset();
    // Destroying the window leaves the application with no active explorer.
    EXPECT_FALSE(Explorer()) << "the explorer closes with the window";
}

TEST_F(HostWindowTest, SendRaisesTheEventAndFilesTheItemWithTheHandlersChangesInSentItems)
{
    std::vector<std::string> seen;
    // The handler sees the original subject, and the change it makes is what gets filed in Sent
    // Items.
    events_->onSend = [&](const ComPtr<IOutlookItem>& item, bool&) {
        seen.push_back(item->Subject());
        item->SetSubject("Changed on send");
    };
    window_->Items().SelectRows(0, 0);
    EXPECT_EQ(window_->SendSelected(), 1);
    EXPECT_EQ(seen, std::vector<std::string>{"First"});
    EXPECT_EQ(SubjectsIn("Inbox"), (std::vector<std::string>{"Second", "Third"}));
    EXPECT_EQ(SubjectsIn("Sent Items"), std::vector<std::string>{"Changed on send"});
    EXPECT_EQ(window_->Items().topLevelItemCount(), 2) << "the list shows what is left";
}

TEST_F(HostWindowTest, AnItemSentFromAnotherStoreIsFiledInThatStoresSentItems)
{
    test::TempDir work;
    test::MaildirBuilder workStore(work.Path());
    workStore.Add("Inbox", test::SimpleMessage("From work"));
    workStore.Folder("Sent");
    ASSERT_TRUE(registry_.OpenKey("\\Software\\VONT-Software\\Trovanta\\Stores\\Work", true));
    registry_.WriteString("Path", work.Path().string());
    registry_.CloseKey();
    // A new client is needed so that the added store is read from the registry. The sink moves to
    // the new application, and the old window is dropped because it belongs to the replaced
    // client.
    client_->Application()->UnadviseEvents(cookie_);
    window_.reset();
    client_ = std::make_unique<MailClient>(registry_);
    cookie_ = client_->Application()->AdviseEvents(events_);

    const auto workRoot = client_->Session().Folders()->Item(2);
    ASSERT_EQ(workRoot->Name(), "Work");
    const auto workInbox = workRoot->Folders()->Item(1);
    ASSERT_EQ(workInbox->Name(), "Inbox");
    // An item from the Work store is filed in that store's own Sent folder, and the main store
    // gets no Sent Items folder.
    EXPECT_EQ(SendItem(*client_, workInbox->Items()->Item(1)), SendResult::Sent);
    EXPECT_EQ(workStore.Files("Sent").size(), 1u);
    EXPECT_TRUE(workStore.Files("Inbox").empty());
    EXPECT_FALSE(std::filesystem::exists(mail_ / "Sent Items"));
}

TEST_F(HostWindowTest, ACancelledOrFailedSendLeavesTheItemWhereItIs)
{
    const ui::ScopedScriptedUi scripted;
    // A handler that cancels makes the send return 0 and shows no message. The list is then read
    // again, which clears its selection.
    events_->onSend = [](const ComPtr<IOutlookItem>&, bool& cancel) { cancel = true; };
    window_->Items().SelectRows(0, 0);
    EXPECT_EQ(window_->SendSelected(), 0);
    EXPECT_TRUE(scripted->Messages.empty()) << "a cancel is silent";
    EXPECT_TRUE(window_->Items().SelectedItems().empty()) << "the list is read again after the handlers";

    window_->Items().SelectRows(0, 0);
    // A handler that throws has its text shown in a single message box, and every message stays in
    // the Inbox.
    events_->onSend = [](const ComPtr<IOutlookItem>&, bool&) { throw ComError(E_FAIL, "Handler broke."); };
    EXPECT_EQ(window_->SendSelected(), 0);
    ASSERT_EQ(scripted->Messages.size(), 1u);
    EXPECT_EQ(scripted->Messages[0].Text, "The item was not sent: Handler broke.");
    EXPECT_EQ(SubjectsIn("Inbox"), (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_FALSE(std::filesystem::exists(mail_ / "Sent Items"));
}

// Another program changes the shown folder (a mail arrives, one is moved away, one is read): the
// rows follow, the rows that stay keep their selection; a row taken before that change and sent
// now reaches no handler and leaves the store alone.
TEST_F(HostWindowTest, AChangeOfTheShownFolderOnDiskKeepsTheSelectionAndStaleRowsAreNotSent)
{
    int handled = 0;
    events_->onSend = [&handled](const ComPtr<IOutlookItem>&, bool&) { ++handled; };
    window_->Items().SelectRows(0, 1);
    const QTreeWidgetItem* secondRow = window_->Items().topLevelItem(1);
    const auto stale = window_->Items().SelectedItems();
    // The row taken earlier is moved away. The rename plays the other program marking the next
    // message read, and a new message arrives.
    stale.front()->Move(client_->Session().GetDefaultFolder(outlook::olFolderSentMail));
    const auto second = store_.Files("Inbox").front();
    std::filesystem::rename(second, second.string() + "S");
    store_.Add("Inbox", test::SimpleMessage("Fourth"));
    // Changes on disk reach the window asynchronously, so events are processed for up to ten
    // seconds until the rows read Second, Third and Fourth.
    const QDeadlineTimer deadline(10000);
    const auto shown = [this] {
        QStringList subjects;
        for (int i = 0; i < window_->Items().topLevelItemCount(); ++i)
            subjects << window_->Items().topLevelItem(i)->text(1);
        return subjects.join(',');
    };
    while (shown() != "Second,Third,Fourth" && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(shown(), "Second,Third,Fourth");
    const auto selected = window_->Items().SelectedItems();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front()->Subject(), "Second");
    ASSERT_EQ(Explorer()->Selection()->Count(), 1);
    EXPECT_EQ(Explorer()->Selection()->Item(1)->Subject(), "Second");
    EXPECT_EQ(window_->Items().topLevelItem(0), secondRow) << "the row that stays is kept, not made again";
    EXPECT_EQ(window_->Items().currentItem(), secondRow);
    EXPECT_FALSE(window_->Items().topLevelItem(0)->font(0).bold()) << "read by the other program";

    const ui::ScopedScriptedUi scripted;
    // Sending the stale item throws before any handler runs, so Sent Items still holds only First.
    EXPECT_THROW(SendItem(*client_, stale.front()), ComError);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(SubjectsIn("Sent Items"), std::vector<std::string>{"First"});
}

// A signal while an add-in's handler runs (a job in progress): the client does not end under
// it; the box that comes up on top is closed, and the client ends once the handler returned.
TEST(QuitRequestTest, WaitsForTheRunningHandlerAndClosesTheBoxesOnTop)
{
    // Both zero-delay timers run in order after exec starts. The first asks to quit and opens a
    // result box. The second notes whether the loop was still running, waits until the request has
    // closed the box, then ends the handler. HandlerReturned is what lets the loop end with 0.
    bool handlerRunning = true;
    QuitRequest request([&handlerRunning] { return handlerRunning; });
    QEventLoop loop;
    bool endedTooEarly = true;
    QMessageBox result(QMessageBox::Information, "Trovanta", "E-mails processed: 2");
    QTimer::singleShot(0, [&] {
        request.Request();
        result.open();  // the run's result comes up while the end waits
    });
    QTimer::singleShot(0, [&] {
        endedTooEarly = !loop.isRunning();
        const QDeadlineTimer deadline(10000);
        while (result.isVisible() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        handlerRunning = false;
        request.HandlerReturned();
    });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_FALSE(endedTooEarly);
    EXPECT_FALSE(result.isVisible()) << "the result box was closed";
    EXPECT_TRUE(request.Pending());
}

TEST_F(HostWindowTest, OptionsDialogListsTheStoresAndReportsPagesThatCannotBeMade)
{
    int raised = 0;
    // Each dialog raises OptionsPagesAdd once. The add-in offers a page by a ProgID that has no
    // class behind it, so only the built-in Mail tab appears and the failure is listed as a
    // problem.
    events_->onPages = [&](const ComPtr<outlook::IPropertyPages>& pages) {
        ++raised;
        pages->Add("Nobody.NoSuchPage", "Missing");
    };
    OptionsDialog dialog(*client_->Application(), client_->Host());
    EXPECT_EQ(raised, 1);
    auto* tabs = dialog.findChild<QTabWidget*>("Pages");
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "Mail");
    EXPECT_EQ(dialog.findChild<QListWidget*>("StoreList")->item(0)->text(), "Mailbox");
    ASSERT_EQ(dialog.Problems().size(), 1u);
    EXPECT_NE(dialog.Problems()[0].find("An add-in failed to offer its options page: "), std::string::npos);
    EXPECT_FALSE(dialog.findChild<QLabel*>("ProblemLabel")->isHidden());
    // With no added page, applying the pages succeeds even though a problem was reported.
    EXPECT_TRUE(dialog.ApplyPages()) << "nothing to apply";

    // A second dialog raises the event again rather than reusing the first answer.
    OptionsDialog again(*client_->Application(), client_->Host());
    EXPECT_EQ(raised, 2) << "every dialog asks the add-ins again";
}

}  // namespace
}  // namespace host
