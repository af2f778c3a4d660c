// Job validation and the folder tools on a real Maildir store.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/OutlookTools.h"
#include "jobs/DM_Global.h"
#include "platform/outlook/Application.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Text.h"
#include "tests/support/Maildir.h"
#include "tests/support/TempDir.h"

namespace {

using outlook::IMAPIFolder;

/// Two stores: "Mailbox" with Inbox (two messages), Inbox/Projects and Archive, and
/// "Backup" whose Inbox has the same path as Mailbox's. The explorer shows Mailbox's Inbox
/// with both messages selected; the job's only action is marking as unread.
class ValidationOnStore : public ::testing::Test {
protected:
    // SetUp builds the whole Mailbox tree on disk before the application is created, and Backup
    // gets only an Inbox. ForceFolderPath then reaches Projects from the Inbox and reaches Archive
    // from the Inbox's parent, which is the store root.
    void SetUp() override
    {
        test::MaildirBuilder builder(dir / "Mail");
        builder.Add("Inbox", test::SimpleMessage("one"));
        builder.Add("Inbox", test::SimpleMessage("two"));
        builder.Folder("Inbox/Projects");
        builder.Folder("Archive");
        // Backup's Inbox has the same relative path as Mailbox's Inbox.
        // DestinationMustDifferFromTheSource relies on this to show that an equal entry ID in
        // another store names another folder.
        test::MaildirBuilder(dir / "Backup").Folder("Inbox");
        outlook::ApplicationConfig config;
        config.stores.push_back({"Mailbox", (dir / "Mail").string(), outlook::StoreLayout::Nested});
        config.stores.push_back({"Backup", (dir / "Backup").string(), outlook::StoreLayout::Nested});
        app = outlook::CreateApplication(config);
        inbox = app->GetNamespace("MAPI")->GetDefaultFolder(outlook::olFolderInbox);
        projects = ForceFolderPath(inbox, "Projects");
        archive = ForceFolderPath(inbox->Parent().As<IMAPIFolder>(), "Archive");
        // Both Inbox messages start out selected, so a job with the default selection source
        // passes validation with a two-item selection.
        ShowInbox(2);
        // A non-zero Mode is the fixture job's only action. Tests that set it to 0 must turn on
        // another action, or else they expect the no-actions message.
        job.ReadUnread().Mode = 2;
    }
    /// The explorer shows the Inbox with its first `selected` items selected.
    void ShowInbox(int selected)
    {
        std::vector<ComPtr<outlook::IOutlookItem>> selection;
        // Items are numbered from 1, so `selected` = 2 takes items 1 and 2. A value of 0 installs
        // an explorer on the Inbox with an empty selection.
        for (int i = 1; i <= selected; ++i) selection.push_back(inbox->Items()->Item(i));
        app.As<outlook::IApplicationHost>()->SetExplorer(inbox, selection);
    }
    void UseFolderSource(bool inclSubFolders)
    {
        job.Source() = {1, inbox->EntryID(), inbox->StoreID(), "mailbox \\ INBOX", inclSubFolders};
    }
    static void Target(TOptions_CopyMove& options, const ComPtr<IMAPIFolder>& folder, const std::string& path)
    {
        // A target is active with an empty mask. The caller passes the shown path, so a test can
        // give a path that no longer matches the folder.
        options = {true, folder->EntryID(), folder->StoreID(), path, ""};
    }
    /// The message of the validation's exception; "" when the job passes.
    std::string Validate()
    {
        // Only Exception is turned into a message; any other exception escapes and fails the test.
        // `items` is a fixture member reused across calls, so a field that validation does not
        // overwrite keeps the value from an earlier call.
        try {
            TDMGlobal::ValidateManualOptions(job, *app, items);
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    }

    test::TempDir dir;
    ComPtr<outlook::IOutlookApplication> app;
    ComPtr<IMAPIFolder> inbox, projects, archive;
    TManualOptions job;
    TJobSourceItems items;
};

// With the fixture's defaults, the selection source yields the explorer's folder, its path in the
// store's spelling, and both selected items.
TEST_F(ValidationOnStore, SelectedItemsYieldFolderPathAndSelection)
{
    EXPECT_EQ(Validate(), "");
    ASSERT_TRUE(items.Folder);
    EXPECT_TRUE(IsSameFolder(items.Folder, inbox));
    EXPECT_EQ(items.Path, "Mailbox \\ Inbox");
    ASSERT_TRUE(items.Selection);
    EXPECT_EQ(items.Selection->Count(), 2);
}

TEST_F(ValidationOnStore, SelectionProblems)
{
    // An empty selection fails and leaves both Folder and Selection empty.
    ShowInbox(0);
    EXPECT_EQ(Validate(), "Source items:\r\n\r\nNo items selected.");
    EXPECT_FALSE(items.Folder);
    EXPECT_FALSE(items.Selection);
    // With no explorer at all, the message changes, and items.Path is not touched: it keeps "kept"
    // from before the call.
    app.As<outlook::IApplicationHost>()->SetExplorer(nullptr, {});
    items.Path = "kept";
    EXPECT_EQ(Validate(), "Source items:\r\n\r\nNo active Explorer available.");
    EXPECT_EQ(items.Path, "kept");
}

TEST_F(ValidationOnStore, FolderSourceMustStillHaveItsPath)
{
    UseFolderSource(false);
    EXPECT_EQ(Validate(), "");
    EXPECT_TRUE(IsSameFolder(items.Folder, inbox));
    EXPECT_EQ(items.Path, "Mailbox \\ Inbox");
    EXPECT_FALSE(items.Selection);

    // The IDs still resolve to the Inbox, but the stored path no longer matches it. Folder is
    // cleared, while Path keeps the value from the previous successful call.
    job.Source().FullName = "Mailbox \\ Old";
    EXPECT_EQ(Validate(), "Source items:\r\n\r\nOutlook folder has changed.");
    EXPECT_FALSE(items.Folder);
    EXPECT_EQ(items.Path, "Mailbox \\ Inbox");

    // An empty entry ID is refused with its own message before any lookup is made.
    job.Source().Entry.clear();
    EXPECT_EQ(Validate(), "Source items:\r\n\r\nYou must specify an Outlook folder.");
}

TEST_F(ValidationOnStore, StoreErrorWhileLookingUpPassesUnchanged)
{
    const std::string gone = "496E626F782F476F6E65";  // "Inbox/Gone", no such folder
    // The store's own error text is captured first, so the checks below compare against exactly
    // what the store throws and not against fixed wording.
    std::string storeMessage;
    try {
        app->GetNamespace("MAPI")->GetFolderFromID(gone, inbox->StoreID());
    } catch (const Exception& e) {
        storeMessage = e.Message();
    }
    ASSERT_FALSE(storeMessage.empty());

    // A source whose ID cannot be found gives the store's message with no "Source items:" heading,
    // and no folder is set.
    job.Source() = {1, gone, inbox->StoreID(), "Mailbox \\ Inbox \\ Projects", false};
    EXPECT_EQ(Validate(), storeMessage);
    EXPECT_FALSE(items.Folder);

    UseFolderSource(false);
    // The same pass-through holds for a copy destination whose ID cannot be found.
    job.CopyEmails2() = {true, gone, inbox->StoreID(), "Mailbox \\ Inbox \\ Gone", ""};
    EXPECT_EQ(Validate(), storeMessage);
}

TEST_F(ValidationOnStore, ActionsAloneOrNone)
{
    // Mode 1 counts as an action as well. Reimport and DeleteAttachments, each on its own, are
    // enough too.
    job.ReadUnread().Mode = 1;
    EXPECT_EQ(Validate(), "");
    job.ReadUnread().Mode = 0;
    EXPECT_EQ(Validate(), "No actions defined for processing the e-mails.");
    job.Reimport().Active = true;
    EXPECT_EQ(Validate(), "");
    job.Reimport().Active = false;
    job.DeleteAttachments().Active = true;
    EXPECT_EQ(Validate(), "");
    job.DeleteAttachments().Active = false;

    // An active filter is not an action, so it alone still fails. Once both attachment options are
    // off, the filter's own error comes first, so the filter is checked before the actions are
    // counted. When the filter is inactive, those options are ignored.
    job.Filter().Active = true;
    EXPECT_EQ(Validate(), "No actions defined for processing the e-mails.");
    job.Filter().HasAtt = job.Filter().HasNoAtt = false;
    EXPECT_EQ(Validate(), "Use filter:\r\n\r\nYou must check at least one attachment option.");
    job.Filter().Active = false;
    EXPECT_EQ(Validate(), "No actions defined for processing the e-mails.");
}

TEST_F(ValidationOnStore, RecordsAreCheckedInActionOrder)
{
    UseFolderSource(false);
    job.Filter().Active = true;
    // Dates are compared as numbers: 45001 is later than 45000, so the filter fails until DateTo
    // is set to 0.
    job.Filter().DateFrom = 45001;
    job.Filter().DateTo = 45000;
    job.CopyEmails1() = {true, "", "", "", ""};
    job.ExportEmails().Active = true;
    job.SaveAttachments().Active = true;
    // "[FE]" is refused as a mask, and "[Y]" is accepted by the repair step.
    job.CopyEmails2() = {true, projects->EntryID(), projects->StoreID(), "Mailbox \\ Inbox \\ Projects",
                         "[FE]"};
    Target(job.MoveEmails(), archive, "Mailbox \\ Elsewhere");
    // The two false flags make the delete record fail with the attachment-option message.
    job.DeleteEmails() = {true, false, false};

    const std::vector<std::string> failures = {
        "Use filter:\r\n\r\nDate <from> is later than date <to>.",
        "Copy e-mails to folder:\r\n\r\nYou must specify an Outlook folder.",
        "Export e-mails:\r\n\r\nDestination directory not specified.",
        "Save attachments:\r\n\r\nDestination directory not specified.",
        "Copy e-mails to folder:\r\n\r\nInvalid subfolder/file mask: [FE].",
        "Move e-mails to folder:\r\n\r\nOutlook folder has changed.",
        "Delete e-mails:\r\n\r\nYou must check at least one attachment option.",
        "",
    };
    const std::vector<std::function<void()>> repairs = {
        [&] { job.Filter().DateTo = 0; },
        [&] { Target(job.CopyEmails1(), archive, "Mailbox \\ Archive"); },
        [&] { job.ExportEmails().DestPath = "/out"; },
        [&] { job.SaveAttachments().DestPath = "/att"; },
        [&] { job.CopyEmails2().Mask = "[Y]"; },
        [&] { job.MoveEmails().FullName = "MAILBOX \\ archive"; },
        [&] { job.DeleteEmails().DeleteWithAtt = true; },
    };
    // There are eight expected results and seven repairs. Each step checks that exactly the next
    // listed failure is reported, then repairs it, and the last step expects success. This shows
    // the order: filter, first copy, export, save, second copy, move, delete.
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(Validate(), failures[i]) << "step " << i;
        if (i < repairs.size()) repairs[i]();
    }
}

TEST_F(ValidationOnStore, FolderSourceAndDestinationBelowIt)
{
    job.ReadUnread().Mode = 0;
    UseFolderSource(true);
    // The source includes subfolders, so a move into Projects below the Inbox is refused. Without
    // subfolders the same target passes.
    job.MoveEmails() = {true, projects->EntryID(), projects->StoreID(), "Mailbox \\ Inbox \\ Projects",
                        "[Y]"};
    EXPECT_EQ(
        Validate(),
        "Move e-mails to folder:\r\n\r\nDestination folder must not be a child folder of the source folder.");
    job.Source().InclSubFolders = false;
    EXPECT_EQ(Validate(), "");
    EXPECT_EQ(items.Path, "Mailbox \\ Inbox");
}

TEST_F(ValidationOnStore, DestinationMustDifferFromTheSource)
{
    UseFolderSource(true);
    // Copying into the source folder itself is refused whether or not subfolders are included.
    Target(job.CopyEmails2(), inbox, "Mailbox \\ Inbox");
    EXPECT_EQ(Validate(),
              "Copy e-mails to folder:\r\n\r\nDestination folder must be different from the source folder.");

    // The same folder path in another store is another folder.
    const ComPtr<IMAPIFolder> backupInbox =
        FindOrAddSubFolder(app->GetNamespace("MAPI")->Folders()->Item(2), "Inbox");
    // The two Inbox folders share an entry ID, so telling them apart depends on the store ID as
    // well.
    ASSERT_EQ(backupInbox->EntryID(), inbox->EntryID());
    Target(job.CopyEmails2(), backupInbox, "Backup \\ Inbox");
    EXPECT_EQ(Validate(), "");
}

TEST_F(ValidationOnStore, FoldersReachedThroughLinksAreTheFoldersTheyLinkTo)
{
    // The link targets are relative to the Mail directory: Mirror leads to Inbox and Work leads to
    // Inbox/Projects. Validation resolves them, so Mirror counts as the source itself and Work
    // counts as a child of it.
    std::filesystem::create_directory_symlink("Inbox", dir / "Mail/Mirror");
    std::filesystem::create_directory_symlink("Inbox/Projects", dir / "Mail/Work");
    const ComPtr<IMAPIFolder> root = inbox->Parent().As<IMAPIFolder>();
    const ComPtr<IMAPIFolder> mirror = FindOrAddSubFolder(root, "Mirror");
    const ComPtr<IMAPIFolder> work = FindOrAddSubFolder(root, "Work");
    UseFolderSource(true);
    Target(job.CopyEmails1(), mirror, "Mailbox \\ Mirror");
    EXPECT_EQ(Validate(),
              "Copy e-mails to folder:\r\n\r\nDestination folder must be different from the source folder.");
    Target(job.CopyEmails1(), work, "Mailbox \\ Work");
    EXPECT_EQ(
        Validate(),
        "Copy e-mails to folder:\r\n\r\nDestination folder must not be a child folder of the source folder.");
    job.Source().InclSubFolders = false;
    EXPECT_EQ(Validate(), "");
    // A source reached through a link holds the subfolders of the folder it links to.
    job.Source() = {1, mirror->EntryID(), mirror->StoreID(), "Mailbox \\ Mirror", true};
    Target(job.CopyEmails1(), projects, "Mailbox \\ Inbox \\ Projects");
    EXPECT_EQ(
        Validate(),
        "Copy e-mails to folder:\r\n\r\nDestination folder must not be a child folder of the source folder.");
    Target(job.CopyEmails1(), archive, "Mailbox \\ Archive");
    EXPECT_EQ(Validate(), "");
}

TEST_F(ValidationOnStore, AFolderWhoseDirectoryNameIsNoUtf8IsNamedByItsIdAndShownPath)
{
    // The folder is created on disk after the application exists. Its name is not valid UTF-8 and
    // is shown with "?", yet a target made from its IDs and shown path still validates.
    test::MaildirBuilder(dir / "Mail").Folder("Inbox/caf\xE9");
    const ComPtr<IMAPIFolder> cafe = inbox->Folders()->Item(2);  // after "Projects"
    Target(job.CopyEmails1(), cafe, GetFolderPath(cafe));
    EXPECT_EQ(job.CopyEmails1().FullName, "Mailbox \\ Inbox \\ caf?");
    EXPECT_EQ(Validate(), "");
}

TEST_F(ValidationOnStore, WithSelectedItemsOnlyTheCurrentFolderIsRefused)
{
    Target(job.CopyEmails1(), projects, "Mailbox \\ Inbox \\ Projects");
    EXPECT_EQ(Validate(), "");
    Target(job.CopyEmails1(), inbox, "Mailbox \\ Inbox");
    EXPECT_EQ(Validate(),
              "Copy e-mails to folder:\r\n\r\nDestination folder must be different from the source folder.");
}

TEST_F(ValidationOnStore, ForceFolderPathCreatesFoldersOnDisk)
{
    // Leading spaces, a doubled backslash and a trailing backslash are dropped, and each missing
    // level is created as a Maildir folder with its cur directory.
    const ComPtr<IMAPIFolder> folder = ForceFolderPath(inbox, " Archive\\\\ 2024\\");
    EXPECT_EQ(GetFolderPath(folder), "Mailbox \\ Inbox \\ Archive \\ 2024");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Mail/Inbox/Archive/2024/cur"));
    EXPECT_TRUE(IsFolderWithin(inbox, folder));
    EXPECT_FALSE(IsFolderWithin(folder, inbox));
    // Asking again with different case and spaces around the separator returns the existing
    // folder.
    EXPECT_TRUE(IsSameFolder(ForceFolderPath(inbox, "ARCHIVE \\ 2024"), folder));
}

TEST_F(ValidationOnStore, FolderPathFromIdOnTheStore)
{
    EXPECT_EQ(GetFolderPathFromID(*app, projects->EntryID(), projects->StoreID()),
              "Mailbox \\ Inbox \\ Projects");
    // A store ID other than the folder's, an entry ID that is not hex, and an empty entry ID each
    // give an empty path rather than an exception.
    EXPECT_EQ(GetFolderPathFromID(*app, projects->EntryID(), "4E6F7768657265"), "");
    EXPECT_EQ(GetFolderPathFromID(*app, "not hex", projects->StoreID()), "");
    EXPECT_EQ(GetFolderPathFromID(*app, "", projects->StoreID()), "");
}

TEST_F(ValidationOnStore, SubFolderMatchIgnoresCaseAndTakesTheFirstInOrder)
{
    test::MaildirBuilder builder(dir / "Mail");
    // The two names differ only in case. The loop finds whichever of them comes first in the
    // Folders order, and FindOrAddSubFolder must return that same folder without creating a third.
    builder.Folder("Inbox/archive");
    builder.Folder("Inbox/ARCHIVE");
    const ComPtr<outlook::IFolders> folders = inbox->Folders();
    const int count = folders->Count();
    ComPtr<IMAPIFolder> first;
    for (int i = 1; i <= count && !first; ++i) {
        if (SameTextAscii(folders->Item(i)->Name(), "archive")) first = folders->Item(i);
    }
    ASSERT_TRUE(first);
    EXPECT_TRUE(IsSameFolder(FindOrAddSubFolder(inbox, "Archive"), first));
    EXPECT_EQ(inbox->Folders()->Count(), count);  // nothing created
}

}  // namespace
