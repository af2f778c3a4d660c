// The copy/move editor on a real Maildir store: the stored target folder checked against the
// store when the window opens, picking a folder, and the copy and move validation.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

#include "engine/OutlookTools.h"
#include "platform/com/ComError.h"
#include "platform/outlook/Application.h"
#include "tests/support/Maildir.h"
#include "tests/windows/EditorTestSupport.h"
#include "windows/FrmEditJob_CopyMove.h"
#include "windows/OutlookFolderPicker.h"

namespace {

using namespace editor_test;
using outlook::IMAPIFolder;
namespace fs = std::filesystem;

/// "Mailbox" with Inbox, Inbox/Projects and Archive; the record targets Projects, its path
/// stored in other letter case.
class CopyMoveEditor : public EditorTest {
protected:
    // A Maildir store is built with Inbox/Projects and Archive under the fake home, then opened as
    // the nested store "Mailbox". The two folders are fetched as COM objects so that tests can
    // compare ids.
    void SetUp() override
    {
        EditorTest::SetUp();
        test::MaildirBuilder builder(mailRoot);
        builder.Folder("Inbox/Projects");
        builder.Folder("Archive");
        outlook::ApplicationConfig config;
        config.stores.push_back({"Mailbox", mailRoot.string(), outlook::StoreLayout::Nested});
        app = outlook::CreateApplication(config);
        const ComPtr<IMAPIFolder> inbox = app->GetNamespace("MAPI")->GetDefaultFolder(outlook::olFolderInbox);
        projects = ForceFolderPath(inbox, "Projects");
        archive = ForceFolderPath(inbox->Parent().As<IMAPIFolder>(), "Archive");
        // The fields are Active, the folder's entry id, its store id, a full name in different
        // case and spacing from what the store reports, and the mask "[Y]".
        record = {true, projects->EntryID(), projects->StoreID(), "mailbox \\ INBOX \\ projects", "[Y]"};
    }
    // This works like the filter editor's Edit, but also hands over the application and chooses
    // between copy and move wording.
    bool Edit(bool moveMode, std::function<void(TFormEditJob_CopyMove&)> script)
    {
        TFormEditJob_CopyMove form(nullptr);
        form.OptionsCopy.Assign(record);
        // The form gets a raw pointer, so app must outlive the form; the fixture keeps it.
        form.OutlookApp = app.Get();
        form.MoveMode = moveMode;
        WhenModal<TFormEditJob_CopyMove>(std::move(script));
        const bool ok = form.Execute();
        if (ok) record.Assign(form.OptionsCopy);
        return ok;
    }

    fs::path mailRoot = home_.Path() / "Mail";
    ComPtr<outlook::IOutlookApplication> app;
    ComPtr<IMAPIFolder> projects;
    ComPtr<IMAPIFolder> archive;
    TOptions_CopyMove record;
};

TEST_F(CopyMoveEditor, StoredFolderShowsAsTheStoreNowWritesIt)
{
    ASSERT_TRUE(Edit(false, [&](TFormEditJob_CopyMove& w) {
        auto* name = Child<QLineEdit>(w, "EditFoldername");
        // The stored name is replaced by the name the store reports when the form opens.
        EXPECT_EQ(name->text(), "Mailbox \\ Inbox \\ Projects");
        EXPECT_EQ(name->toolTip(), "Mailbox \\ Inbox \\ Projects");
        EXPECT_TRUE(name->isReadOnly());
        EXPECT_EQ(Child<QGroupBox>(w, "GroupFolder")->title(), " Copy e-mails to folder ");
        EXPECT_EQ(Child<QLabel>(w, "Label1")->text(), "Copy e-mails into the Outlook-folder:");
        EXPECT_EQ(GetText(w, "EditMask"), "[Y]");
        // Surrounding spaces are trimmed before the mask is stored.
        SetText(w, "EditMask", " [Y]\\[M] ");
        Click(w, "ButtonOK");
    }));
    EXPECT_EQ(record.FullName, "Mailbox \\ Inbox \\ Projects");
    EXPECT_EQ(record.Entry, projects->EntryID());
    EXPECT_EQ(record.Mask, "[Y]\\[M]");
    EXPECT_TRUE(record.Active);
}

TEST_F(CopyMoveEditor, RenamedFolderShowsAsNotChosenAndOKFailsUntilOneIsPicked)
{
    // After the rename the stored folder no longer resolves. The chooser is replaced so that
    // picking returns Archive without opening a dialog.
    fs::rename(mailRoot / "Inbox" / "Projects", mailRoot / "Inbox" / "Plans");
    const ScopedChooser chooser([&](QWidget*, outlook::INameSpace&) { return archive; });
    ASSERT_TRUE(Edit(true, [&](TFormEditJob_CopyMove& w) {
        EXPECT_EQ(GetText(w, "EditFoldername"), "");
        EXPECT_EQ(Child<QGroupBox>(w, "GroupFolder")->title(), " Move e-mails to folder ");
        EXPECT_EQ(Child<QLabel>(w, "Label1")->text(), "Move e-mails into the Outlook-folder:");
        // OK with no folder shows the "specify a folder" message and keeps the form open.
        Click(w, "ButtonOK");
        EXPECT_TRUE(w.isVisible());
        Click(w, "ButtonPickFolder");
        EXPECT_EQ(GetText(w, "EditFoldername"), "Mailbox \\ Archive");
        Click(w, "ButtonOK");
    }));
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Trovanta|Move e-mails to folder:\r\n\r\nYou must specify an Outlook folder."});
    // Picking Archive fills in its entry, store and name, so the second OK succeeds.
    EXPECT_EQ(record.Entry, archive->EntryID());
    EXPECT_EQ(record.Store, archive->StoreID());
    EXPECT_EQ(record.FullName, "Mailbox \\ Archive");
}

TEST_F(CopyMoveEditor, DeletedFolderOrNoMailClientEmptiesTheStoredFolder)
{
    // With the folder gone, its entry, store and name are emptied in the form's copy when the form
    // opens. OK is then refused and Cancel closes, leaving the caller's record as it was.
    fs::remove_all(mailRoot / "Inbox" / "Projects");
    EXPECT_FALSE(Edit(false, [&](TFormEditJob_CopyMove& w) {
        auto& form = static_cast<TFormEditJob_CopyMove&>(w);
        EXPECT_EQ(form.OptionsCopy.Entry, "");
        EXPECT_EQ(form.OptionsCopy.Store, "");
        EXPECT_EQ(form.OptionsCopy.FullName, "");
        Click(w, "ButtonOK");
        Click(w, "ButtonCancel");
    }));
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Trovanta|Copy e-mails to folder:\r\n\r\nYou must specify an Outlook folder."});
    EXPECT_EQ(record.Entry, projects->EntryID());  // the caller's record is untouched
}

TEST_F(CopyMoveEditor, CancelledOrFailingPickChangesNothing)
{
    bool fail = false;
    // A null result counts as a cancelled pick. A ComError shows only its text, and the form stays
    // open with the folder unchanged.
    const ScopedChooser chooser([&](QWidget*, outlook::INameSpace&) -> ComPtr<IMAPIFolder> {
        if (fail) throw ComError(E_FAIL, "The folder list cannot be read.");
        return nullptr;
    });
    ASSERT_TRUE(Edit(false, [&](TFormEditJob_CopyMove& w) {
        Click(w, "ButtonPickFolder");
        EXPECT_EQ(GetText(w, "EditFoldername"), "Mailbox \\ Inbox \\ Projects");
        fail = true;
        Click(w, "ButtonPickFolder");
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(GetText(w, "EditFoldername"), "Mailbox \\ Inbox \\ Projects");
        Click(w, "ButtonOK");
    }));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Trovanta|The folder list cannot be read."});
    EXPECT_EQ(record.Entry, projects->EntryID());
}

TEST_F(CopyMoveEditor, MaskWithUnknownOrAttachmentPlaceholdersIsRefused)
{
    EXPECT_FALSE(Edit(false, [&](TFormEditJob_CopyMove& w) {
        // The mask's placeholder is refused and reported with the mask text.
        SetText(w, "EditMask", "[F]");
        Click(w, "ButtonOK");
        EXPECT_TRUE(w.isVisible());
        Click(w, "ButtonCancel");
    }));
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Trovanta|Copy e-mails to folder:\r\n\r\nInvalid subfolder/file mask: [F]."});
}

TEST_F(CopyMoveEditor, FolderDialogListsTheStoresFoldersAndReturnsTheChosenOne)
{
    // The dialog script is registered before PickOutlookFolder opens the dialog. It selects the
    // one item with the exact name anywhere in the tree and presses the given button.
    const auto choose = [&](const char* name, const char* button) {
        WhenModal<QDialog>([=](QDialog& d) {
            EXPECT_EQ(d.objectName(), "OutlookFolderPicker");
            auto* tree = Child<QTreeWidget>(d, "TreeFolders");
            const QList<QTreeWidgetItem*> found =
                tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            tree->setCurrentItem(found[0]);
            Click(d, button);
        });
        return PickOutlookFolder(nullptr, *app);
    };
    const ComPtr<IMAPIFolder> chosen = choose("Projects", "ButtonOK");
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(IsSameFolder(chosen, projects));
    // Cancel returns no folder.
    EXPECT_FALSE(choose("Archive", "ButtonCancel"));

    // The Inbox is selected first; a store's top-level folder cannot be chosen.
    WhenModal<QDialog>([](QDialog& d) {
        auto* tree = Child<QTreeWidget>(d, "TreeFolders");
        EXPECT_EQ(tree->currentItem()->text(0), "Inbox");
        EXPECT_TRUE(Child<QPushButton>(d, "ButtonOK")->isEnabled());
        // Selecting the store's top-level item disables OK, and a double-click on it leaves the
        // dialog open. Cancel then returns no folder.
        tree->setCurrentItem(tree->topLevelItem(0));
        EXPECT_FALSE(Child<QPushButton>(d, "ButtonOK")->isEnabled());
        Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(0), 0);
        EXPECT_TRUE(d.isVisible());
        Click(d, "ButtonCancel");
    });
    EXPECT_FALSE(PickOutlookFolder(nullptr, *app));
}

}  // namespace
