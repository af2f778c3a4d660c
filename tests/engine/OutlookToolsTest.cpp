/*
 * Checks the folder helpers against an in-memory fake store: building a display path from a folder
 * up to its store, finding a path from a folder id, creating a path of subfolders on demand, and
 * comparing folders. SetUp builds a store with Inbox and Projects below it. The fake counts id
 * lookups and children added, so tests can see that empty input does no lookup and that existing
 * folders are reused.
 */
#include <gtest/gtest.h>

#include "engine/OutlookTools.h"
#include "tests/jobs/FakeOutlook.h"

namespace {

class OutlookTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = outlook->AddStore("Mailbox");
        inbox = store->AddChild("Inbox");
        projects = inbox->AddChild("Projects");
    }
    ComPtr<test::FakeOutlook> outlook = MakeCom<test::FakeOutlook>();
    ComPtr<test::FakeFolder> store, inbox, projects;
};

TEST_F(OutlookTools, DisplayPathRunsFromTheStore)
{
    EXPECT_EQ(GetFolderPath(projects), "Mailbox \\ Inbox \\ Projects");
    EXPECT_EQ(GetFolderPath(store), "Mailbox");
    EXPECT_EQ(GetFolderPathFromID(*outlook, "Inbox/Projects", "Mailbox"), "Mailbox \\ Inbox \\ Projects");
}

TEST_F(OutlookTools, PathFromIdSwallowsErrors)
{
    // An empty id returns "" before any lookup; an unknown id or store also gives "" instead of an
    // error.
    EXPECT_EQ(GetFolderPathFromID(*outlook, "", "Mailbox"), "");
    EXPECT_EQ(outlook->lookups, 0);
    EXPECT_EQ(GetFolderPathFromID(*outlook, "Gone", "Mailbox"), "");
    EXPECT_EQ(GetFolderPathFromID(*outlook, "Inbox", "Other store"), "");
}

TEST_F(OutlookTools, ForceFolderPathSkipsEmptyPartsAndCreatesMissingOnes)
{
    // Blanks are trimmed and empty parts skipped; adds counts only the store's direct children, so
    // Archive adds one to the Inbox from SetUp.
    const ComPtr<outlook::IMAPIFolder> folder = ForceFolderPath(store, " Archive\\\\ 2024\\");
    EXPECT_EQ(GetFolderPath(folder), "Mailbox \\ Archive \\ 2024");
    EXPECT_EQ(store->adds, 2);  // Inbox and Archive
    // Names match regardless of case, so the second call creates nothing.
    const ComPtr<outlook::IMAPIFolder> again = ForceFolderPath(store, "ARCHIVE\\2024");
    EXPECT_TRUE(IsSameFolder(folder, again));
    EXPECT_EQ(store->adds, 2);
    EXPECT_EQ(ForceFolderPath(store, "\\ \\").Get(), static_cast<outlook::IMAPIFolder*>(store.Get()));
    // A sender named with invisible characters alone makes no invisible folder.
    EXPECT_EQ(ForceFolderPath(store, "\u202E\\\u200B\uFEFF").Get(),
              static_cast<outlook::IMAPIFolder*>(store.Get()));
    // The invisible characters are dropped, and the existing Archive folder is matched regardless
    // of case, so it keeps its display name.
    EXPECT_EQ(GetFolderPath(ForceFolderPath(store, "\u202Earchive\u200B\\2024")),
              "Mailbox \\ Archive \\ 2024");
}

TEST_F(OutlookTools, SubFolderMatchIgnoresCaseAndTakesTheFirst)
{
    const ComPtr<test::FakeFolder> lower = store->AddChild("archive");
    store->AddChild("ARCHIVE");
    // Of two names equal apart from case, the one added first is returned.
    EXPECT_EQ(FindOrAddSubFolder(store, "Archive").Get(), static_cast<outlook::IMAPIFolder*>(lower.Get()));
}

TEST_F(OutlookTools, SameFolderAndWithin)
{
    // This fake has another display name, so a true result shows that identity comes from the ids,
    // not the name.
    const auto sameIds = MakeCom<test::FakeFolder>("Other name", "INBOX", "MAILBOX", nullptr);
    EXPECT_TRUE(IsSameFolder(inbox, sameIds));
    EXPECT_FALSE(IsSameFolder(inbox, projects));
    EXPECT_TRUE(IsFolderWithin(inbox, inbox));
    // IsFolderWithin takes the outer folder first and is true for the folder itself and its
    // descendants.
    EXPECT_TRUE(IsFolderWithin(inbox, projects));
    EXPECT_TRUE(IsFolderWithin(store, projects));
    EXPECT_FALSE(IsFolderWithin(projects, inbox));
}

}  // namespace
