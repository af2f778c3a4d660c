// Folders: both layouts, identifiers, odd names, the default folders.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "platform/outlook/MaildirNames.h"
#include "platform/outlook/ModifiedUtf7.h"
#include "tests/platform/outlook/StoreFixture.h"
#include "tests/platform/runtime/ChildProcess.h"
#include "tests/support/TempDir.h"

using namespace outlook;
using outlook_test::StoreTest;
namespace fs = std::filesystem;

namespace {

// Runs on the fixture's store in its default layout; PlusPlusTest below builds the store in the
// Maildir++ layout.
class FolderTest : public StoreTest {};

TEST_F(FolderTest, NestedTreeNamesParentsAndIds)
{
    // Makes Inbox/Projects with one message and an empty Sent folder, so the root has two
    // subfolders, as checked further down.
    store_.Add("Inbox/Projects", test::SimpleMessage("p"));
    store_.Folder("Sent");
    auto root = Ns()->Folders()->Item(1);
    EXPECT_EQ(root->Name(), "Mailbox");
    // The root folder has an empty EntryID; a subfolder's EntryID is the hex form of its
    // slash-separated path from the root, as the check on Projects shows.
    EXPECT_EQ(root->EntryID(), "");
    EXPECT_EQ(root->StoreID(), "4D61696C626F78");
    EXPECT_EQ(root->Parent()->Class(), olNamespace);
    auto projects = FolderAt("Inbox/Projects");
    ASSERT_TRUE(projects);
    EXPECT_EQ(projects->Class(), olFolder);
    EXPECT_EQ(projects->EntryID(), HexEncode("Inbox/Projects"));
    EXPECT_EQ(projects->Parent().As<IMAPIFolder>()->Name(), "Inbox");
    EXPECT_EQ(projects->Items()->Count(), 1);
    EXPECT_EQ(root->Folders()->Count(), 2);
    auto again = Ns()->GetFolderFromID(projects->EntryID(), projects->StoreID());
    EXPECT_EQ(again->Items()->Item(1)->Subject(), "p");
    // An ID spelled in another case still finds the folder and reports the ID of the spelling
    // used, so one folder keeps one ID.
    EXPECT_EQ(Ns()->GetFolderFromID(HexEncode("INBOX/Projects"), root->StoreID())->EntryID(), projects->EntryID());
    // After the directory is renamed to upper case, an ID made for the old spelling resolves to
    // INBOX/Projects: the case reported follows the directory that exists now.
    fs::rename(store_.Root() / "Inbox", store_.Root() / "INBOX");  // as mbsync names it
    EXPECT_EQ(Ns()->GetFolderFromID(HexEncode("Inbox/Projects"), root->StoreID())->EntryID(),
              HexEncode("INBOX/Projects"));
    // A well-formed ID for a folder that does not exist and a string that is not hex both throw
    // ComError.
    EXPECT_THROW(Ns()->GetFolderFromID(HexEncode("Nowhere"), root->StoreID()), ComError);
    EXPECT_THROW(Ns()->GetFolderFromID("XYZ", root->StoreID()), ComError);
}

TEST_F(FolderTest, LinksBackUpAreNoSubfoldersLinksElsewhereAre)
{
    store_.Add("Inbox/Projects", test::SimpleMessage("p"));
    store_.Add("Archive", test::SimpleMessage("a"));
    // Three links: one from the Inbox to itself, one from Projects two levels up to the root, and
    // one from the Inbox to the sibling Archive.
    fs::create_directory_symlink(".", store_.Folder("Inbox") / "self");
    fs::create_directory_symlink("../..", store_.Folder("Inbox/Projects") / "up");
    fs::create_directory_symlink("../Archive", store_.Folder("Inbox") / "Shared");
    const auto names = [](const ComPtr<IMAPIFolder>& folder) {
        std::vector<std::string> out;
        for (int i = 1; i <= folder->Folders()->Count(); ++i) out.push_back(folder->Folders()->Item(i)->Name());
        return out;
    };
    // Only Shared is listed beside Projects: links to the folder itself or to an ancestor are left
    // out so a walk cannot loop, while a link to another folder is a subfolder whose items can be
    // reached.
    EXPECT_EQ(names(FolderAt("Inbox")), (std::vector<std::string>{"Projects", "Shared"}));
    EXPECT_TRUE(names(FolderAt("Inbox/Projects")).empty());
    EXPECT_EQ(FolderAt("Inbox/Shared")->Items()->Item(1)->Subject(), "a");
}

TEST_F(FolderTest, ADirectoryNameThatIsNoUtf8KeepsItsBytesInTheIdAndShowsQuestionMarks)
{
    store_.Add("Inbox/caf\xE9", test::SimpleMessage("latin-1"));
    store_.Folder("Inbox/caf\xE8");
    auto inbox = FolderAt("Inbox");
    ASSERT_EQ(inbox->Folders()->Count(), 2);
    // Subfolders are ordered by their bytes, so the name ending in 0xE9 comes after the one ending
    // in 0xE8 and is Item(2).
    auto cafe = inbox->Folders()->Item(2);
    // The shown name puts a question mark for the byte that is not UTF-8, so both folders show as
    // caf?, yet the EntryID keeps the raw byte, tells them apart and leads back to the right
    // directory.
    EXPECT_EQ(cafe->Name(), "caf?");
    EXPECT_EQ(cafe->EntryID(), HexEncode("Inbox/caf\xE9"));
    auto again = Ns()->GetFolderFromID(cafe->EntryID(), cafe->StoreID());
    EXPECT_EQ(again->Items()->Item(1)->Subject(), "latin-1");
    EXPECT_EQ(again->Parent().As<IMAPIFolder>()->Name(), "Inbox");
}

/// The names of a folder's subfolders, through the collection as a walk reads it.
std::vector<std::string> SubfolderNames(const ComPtr<IMAPIFolder>& folder)
{
    std::vector<std::string> out;
    // Folders() is asked again for each index, so every Count and Item goes through a fresh
    // collection.
    for (int i = 1; i <= folder->Folders()->Count(); ++i) out.push_back(folder->Folders()->Item(i)->Name());
    return out;
}

/// Waits until the file system's clock has passed the last change of `dir`, so that a listing
/// of it made now is one the store keeps.
void WaitForTheTickAfterTheLastChangeOf(const fs::path& dir)
{
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // True once now is strictly later than the directory's ctime, comparing seconds and then
    // nanoseconds: with a ctime of 100.5 s, a reading of 100.5 s keeps waiting and one of 100.6 s
    // ends the wait.
    const auto after = [&st](const timespec& now) {
        return now.tv_sec > st.st_ctim.tv_sec ||
               (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec);
    };
    // Busy-waits on the coarse real-time clock; if clock_gettime fails the loop ends at once.
    for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !after(now);) {
    }
}

/// A folder listing is kept while its directory stays the same; another program's change is
/// seen at the next look, even one that puts the directory's modification time back, and the
/// loop protection still holds.
void ChangesOfAnotherProgramAreSeen(const ComPtr<IMAPIFolder>& inbox, const fs::path& listed,
                                    const std::string& renamedFrom, const std::string& renamedTo,
                                    const std::string& loop)
{
    // The first listing is made after the wait, so it is one the store keeps for later looks.
    WaitForTheTickAfterTheLastChangeOf(listed);
    EXPECT_EQ(SubfolderNames(inbox), (std::vector<std::string>{"A", "B"}));
    // The modification time is saved and put back after the rename and the new link, so an
    // unchanged mtime alone must not keep the old listing alive.
    const auto modified = fs::last_write_time(listed);
    fs::rename(listed / renamedFrom, listed / renamedTo);
    fs::create_directory_symlink(".", listed / loop);
    fs::last_write_time(listed, modified);
    // The renamed folder shows under its new name, and the new link to the directory itself is not
    // listed.
    EXPECT_EQ(SubfolderNames(inbox), (std::vector<std::string>{"A", "C"}));
}

TEST_F(FolderTest, ListingsAreKeptUntilAnotherProgramChangesTheFolder)
{
    store_.Add("Inbox/A", test::SimpleMessage("a"));
    store_.Add("Inbox/B", test::SimpleMessage("b"));
    // In this layout subfolders are directories inside their folder, so the Inbox directory is the
    // one another program changes.
    ChangesOfAnotherProgramAreSeen(Inbox(), store_.Folder("Inbox"), "B", "C", "Loop");
}

TEST_F(FolderTest, AFolderRemovedByAnotherProgramIsNotFoundAgain)
{
    store_.Add("Inbox/Old", test::SimpleMessage("o"));
    const auto old = FolderAt("Inbox/Old");
    const std::string entry = old->EntryID();
    const std::string storeId = old->StoreID();
    // The directory is removed behind the store after the folder object was obtained, so the ID
    // must now fail rather than lead to the earlier folder.
    fs::remove_all(store_.Root() / "Inbox" / "Old");
    EXPECT_THROW(Ns()->GetFolderFromID(entry, storeId), ComError);
}

TEST_F(FolderTest, IdsNeverLeadOutOfTheStore)
{
    store_.Add("Inbox", test::SimpleMessage("in"));
    // One Maildir outside the store root that no ID may reach, and one reached only through a link
    // placed inside the root.
    test::MaildirBuilder(dir_.Path() / "outside").Add("", test::SimpleMessage("out"));
    test::MaildirBuilder(dir_.Path() / "linked").Add("", test::SimpleMessage("linked"));
    fs::create_directory_symlink(dir_.Path() / "linked", store_.Root() / "Linked");
    const std::string storeId = HexEncode("Mailbox");
    // Each spelling here must be refused: a path out of the root, dot segments, empty segments
    // from leading, trailing or doubled slashes, Maildir's own cur, new and tmp directories, an
    // embedded NUL kept by the explicit length, a percent-escaped spelling and a hidden dot name.
    const std::vector<std::string> hostile = {"../outside",
                                              "Inbox/../Inbox",
                                              "Inbox/.",
                                              "./Inbox",
                                              "Inbox/",
                                              "/Inbox",
                                              "Inbox//Inbox",
                                              "Inbox/cur",
                                              "new",
                                              "Inbox/tmp",
                                              std::string("Inbox\0/x", 8),
                                              "%49nbox",
                                              ".hidden"};
    for (const auto& path : hostile) {
        try {
            // Each lookup must throw ComError whose message quotes the path as given and names the
            // store.
            Ns()->GetFolderFromID(HexEncode(path), storeId);
            ADD_FAILURE() << path << " names a folder";
        } catch (const ComError& e) {
            EXPECT_EQ(e.Message(), "The folder \"" + path + "\" does not exist in \"Mailbox\".");
        }
    }
    // A link inside the root is followed even though its target lies outside, because the link
    // itself is a folder of the store.
    EXPECT_EQ(Ns()->GetFolderFromID(HexEncode("Linked"), storeId)->Items()->Item(1)->Subject(), "linked");
    // Only Inbox and Linked count as top-level folders.
    EXPECT_EQ(Ns()->Folders()->Item(1)->Folders()->Count(), 2);
    // None of the refused lookups created a cur directory in the directory that holds the store.
    EXPECT_FALSE(fs::exists(dir_.Path() / "cur"));
}

TEST_F(FolderTest, AMissingStoreIsAnErrorAndIsNotCreated)
{
    ApplicationConfig config;
    // Neither the store directory nor its parent exists.
    const fs::path missing = dir_ / "typo" / "Maildir";
    config.stores.push_back({"Mailbox", missing.string(), StoreLayout::Detect});
    auto app = CreateApplication(config);
    try {
        // Asking for the default Inbox must fail with a message naming the store and the path it
        // was expected at.
        app->GetNamespace("MAPI")->GetDefaultFolder(olFolderInbox);
        FAIL() << "the Inbox of a missing store was found";
    } catch (const ComError& e) {
        EXPECT_EQ(e.Message(), "The mail store \"Mailbox\" was not found at \"" + missing.string() + "\".");
    }
    try {
        // A lookup by ID gives the same error instead of searching a store that is not there.
        app->GetNamespace("MAPI")->GetFolderFromID(HexEncode("Inbox"), "");
        FAIL() << "a folder of a missing store was looked for in it";
    } catch (const ComError& e) {
        EXPECT_EQ(e.Message(), "The mail store \"Mailbox\" was not found at \"" + missing.string() + "\".");
    }
    // Looking for folders must not create the store or any of its parents.
    EXPECT_FALSE(fs::exists(dir_ / "typo"));
}

/// In a child as an ordinary user, on a store of its own: a subfolder that cannot be entered
/// is an error when its subfolders or items are asked for. 0 when so, else the step that failed.
int UnreadableSubfolderInChild(const fs::path& where)
{
    // 9 means the child could not switch to an ordinary user.
    if (!test::DropToOrdinaryUser()) return 9;
    test::MaildirBuilder store(where / "Mail", test::MaildirLayout::Nested);
    store.Add("Inbox/Projects", test::SimpleMessage("p"));
    const fs::path projectsDir = store.Folder("Inbox/Projects");
    ::chmod(projectsDir.c_str(), 0);
    ApplicationConfig config;
    config.stores.push_back({"Mailbox", store.Root().string(), StoreLayout::Detect});
    // The lookup by ID succeeds; only listing the folder's contents must fail.
    const auto projects = CreateApplication(config)->GetNamespace("MAPI")->GetFolderFromID(HexEncode("Inbox/Projects"), "");
    const std::string expected = "Cannot read the folder \"" + projectsDir.string();
    // Step 1 asks for subfolders and step 2 for items. A step number returned means that step did
    // not throw, 11 or 12 means it threw with another message, and 0 means both failed as
    // expected.
    for (int step = 1; step <= 2; ++step) {
        try {
            step == 1 ? projects->Folders()->Count() : projects->Items()->Count();
            return step;
        } catch (const ComError& e) {
            if (!e.Message().starts_with(expected)) return 10 + step;
        }
    }
    return 0;
}

TEST_F(FolderTest, AFolderThatCannotBeReadIsAnErrorNotAnEmptyOne)
{
    // Add returns the message file, and its grandparent is the folder's directory.
    const fs::path inbox = store_.Add("Inbox", test::SimpleMessage("i")).parent_path().parent_path();
    // A folder without new/ still reads, counting only the message in cur.
    fs::remove_all(inbox / "new");
    EXPECT_EQ(Inbox()->Items()->Count(), 1) << "a missing new/ holds no messages";
    fs::remove_all(inbox / "cur");
    // A plain file in place of cur/ must be reported with the system's reason, not read as an
    // empty folder.
    test::WriteFile(inbox / "cur", "no folder");
    try {
        FolderAt("Inbox")->Items()->Count();
        FAIL() << "a cur/ that cannot be listed read as empty";
    } catch (const ComError& e) {
        EXPECT_EQ(e.Message(), "Cannot read the folder \"" + (inbox / "cur").string() +
                                   "\": Not a directory");
    }
    const test::UserFolder user;
    // The permission case runs in a child process so that dropping the user does not affect this
    // process; the child must return 0.
    EXPECT_EQ(test::RunInChild([&] { return UnreadableSubfolderInChild(user.Path()); }), 0);
}

TEST_F(FolderTest, IdsSurviveMovingTheStore)
{
    store_.Add("Inbox/A", test::SimpleMessage("a"));
    const std::string entry = FolderAt("Inbox/A")->EntryID();
    const std::string storeId = FolderAt("Inbox/A")->StoreID();
    // The fixture's application is released before the store directory is renamed.
    app_.Reset();
    const fs::path moved = dir_ / "Elsewhere";
    fs::rename(store_.Root(), moved);
    ApplicationConfig config;
    config.stores.push_back({"Mailbox", moved.string(), StoreLayout::Detect});
    auto app = CreateApplication(config);
    // Neither ID depends on where the store lies: a fresh application configured with the new path
    // still resolves them.
    auto folder = app->GetNamespace("MAPI")->GetFolderFromID(entry, storeId);
    EXPECT_EQ(folder->Items()->Item(1)->Subject(), "a");
}

TEST_F(FolderTest, InboxDeletedAndSentItemsAreCreatedWhenMissing)
{
    // Asking for the Inbox creates its directory with cur/.
    auto inbox = Inbox();
    EXPECT_EQ(inbox->Name(), "Inbox");
    EXPECT_TRUE(fs::is_directory(store_.Root() / "Inbox" / "cur"));
    store_.Add("Inbox", test::SimpleMessage("x"));
    // The first delete creates Deleted Items as a full Maildir, tmp/ included, and moves the
    // message there.
    inbox->Items()->Item(1)->Delete();
    EXPECT_TRUE(fs::is_directory(store_.Root() / "Deleted Items" / "tmp"));
    // Sent Items is created when it is asked for.
    EXPECT_EQ(Ns()->GetDefaultFolder(olFolderSentMail)->Name(), "Sent Items");
    EXPECT_TRUE(fs::is_directory(store_.Root() / "Sent Items" / "cur"));
}

TEST_F(FolderTest, TheStoresOwnTrashAndSentFolderAreUsed)
{
    for (const char* subject : {"a", "b", "c"}) store_.Add("Inbox", test::SimpleMessage(subject));
    // With several trash-like folders present, deleting goes to trash and Deleted Items is not
    // created.
    store_.Folder("Deleted Messages");
    store_.Folder("trash");
    store_.Folder("Sent");
    InboxItem(1)->Delete();
    ASSERT_EQ(store_.Files("trash").size(), 1u);
    // Deleting inside the folder that serves for deleted items removes the message file for good.
    FolderAt("trash")->Items()->Item(1)->Delete();
    EXPECT_TRUE(store_.Files("trash").empty());
    EXPECT_FALSE(fs::exists(store_.Root() / "Deleted Items"));
    EXPECT_EQ(Ns()->GetDefaultFolder(olFolderSentMail)->Name(), "Sent");

    // Once Deleted Items exists, it takes over from trash.
    store_.Folder("Deleted Items");
    InboxItem(1)->Delete();
    EXPECT_EQ(store_.Files("Deleted Items").size(), 1u);
    InboxItem(1)->Move(FolderAt("trash"));
    // trash is now an ordinary folder, so deleting there moves the message to Deleted Items, which
    // then holds two.
    FolderAt("trash")->Items()->Item(1)->Delete();  // no longer the deleted items: moved on
    EXPECT_EQ(store_.Files("Deleted Items").size(), 2u);
}

TEST_F(FolderTest, ImpossibleNamesAreEncodedAndShownAsGiven)
{
    auto inbox = Inbox();
    // Names that cannot be directory names as they stand: a slash, the dot entries, a Maildir
    // subdirectory, a hidden name and a percent sign. Each is shown back unchanged.
    for (const std::string name : {"a/b", ".", "..", "cur", ".hidden", "50%"}) {
        auto folder = inbox->Folders()->Add(name);
        EXPECT_EQ(folder->Name(), name);
    }
    // On disk none of them starts with a dot, so none looks like a hidden entry.
    for (const auto& entry : fs::directory_iterator(store_.Root() / "Inbox")) {
        const std::string dirName = entry.path().filename().string();
        EXPECT_NE(dirName[0], '.') << dirName;
    }
    EXPECT_EQ(inbox->Folders()->Count(), 6);
    // A second cur duplicates the folder just made and throws.
    EXPECT_THROW(inbox->Folders()->Add("cur"), ComError);
    // What other programs keep is no folder, and a name like it does not hide a folder.
    fs::create_directories(store_.Root() / "Inbox" / "courierimapkeywords");
    // A directory with a name other programs use for their own data is not counted as a folder.
    EXPECT_EQ(inbox->Folders()->Count(), 6);
    // A folder of that same shown name can still be made, and it is counted.
    EXPECT_EQ(inbox->Folders()->Add("courierimapkeywords")->Name(), "courierimapkeywords");
    EXPECT_EQ(inbox->Folders()->Count(), 7);
    // A directory that another program named in its own way is reached under the name shown.
    store_.Add("Inbox/x%41", test::SimpleMessage("other"));
    auto other = Ns()->GetFolderFromID(HexEncode("Inbox/xA"), inbox->StoreID());
    EXPECT_EQ(other->Items()->Item(1)->Subject(), "other");
    // A shown name with a slash is one folder, not two, and its child is found again through the
    // folder's ID.
    auto slash = inbox->Folders()->Add("x/y");
    slash->Folders()->Add("z");
    EXPECT_EQ(Ns()->GetFolderFromID(slash->EntryID(), slash->StoreID())->Folders()->Item(1)->Name(), "z");
}

class PlusPlusTest : public StoreTest {
protected:
    // Same fixture with the store in the Maildir++ layout, where subfolders are dot-named
    // directories in the root.
    PlusPlusTest() : StoreTest(test::MaildirLayout::MaildirPlusPlus) {}
};

TEST_F(PlusPlusTest, RootIsTheInboxAndDotFoldersAreSubfolders)
{
    store_.Add("Inbox", test::SimpleMessage("in inbox"));
    store_.Add("Inbox/Projects", test::SimpleMessage("in projects"));
    store_.Add("Lists/Kernel", test::SimpleMessage("in kernel"));
    // The root's own messages belong to the Inbox.
    EXPECT_EQ(Inbox()->Items()->Item(1)->Subject(), "in inbox");
    EXPECT_EQ(FolderAt("Inbox/Projects")->Items()->Item(1)->Subject(), "in projects");
    EXPECT_EQ(FolderAt("Lists/Kernel")->Items()->Item(1)->Subject(), "in kernel");
    // Lists exists only as the parent of Kernel and holds no messages.
    EXPECT_EQ(FolderAt("Lists")->Items()->Count(), 0);
    auto added = Inbox()->Folders()->Add("v1.2");
    EXPECT_EQ(added->Name(), "v1.2");
    // A dot in a shown name is escaped as backslash 2e, since dots separate levels in the
    // directory name, and children of the Inbox are stored under the INBOX prefix.
    EXPECT_TRUE(fs::is_directory(store_.Root() / ".INBOX.v1\\2e2" / "cur"));
    InboxItem(1)->Delete();
    // Deleting creates Deleted Items and moves the message there.
    EXPECT_EQ(store_.Files("Deleted Items").size(), 1u);
    EXPECT_EQ(FolderAt("Deleted Items")->Items()->Count(), 1);
}

TEST_F(PlusPlusTest, ListingsAreKeptUntilAnotherProgramChangesTheRoot)
{
    store_.Add("Inbox/A", test::SimpleMessage("a"));
    store_.Add("Inbox/B", test::SimpleMessage("b"));
    // Here every subfolder is a dot directory in the root, so the root is what another program
    // changes.
    ChangesOfAnotherProgramAreSeen(Inbox(), store_.Root(), ".Inbox.B", ".Inbox.C", ".Inbox.Loop");
}

TEST_F(PlusPlusTest, AStoreThatDovecotKeeps)
{
    store_.Add("Inbox", test::SimpleMessage("in inbox"));
    // Directory names in modified UTF-7, mixed with spellings that are not: raw UTF-8, a bare
    // ampersand, and one the decoder rejects.
    for (const char* dirName : {"&AGE-", "Grüße", "Kunden Z&APw-rich", "a&b"}) {
        store_.Add(dirName, test::SimpleMessage(dirName));
    }
    store_.Add("Kunden Z&APw-rich/Archiv", test::SimpleMessage("archived"));
    store_.Folder("Trash");
    // Control files of Dovecot and Courier in the root; none may be listed as a folder or changed.
    const std::vector<std::string> kept = {"dovecot-uidlist",  "dovecot.index", "dovecot.index.cache",
                                           "dovecot-keywords", "subscriptions", "dovecot.list.index.log",
                                           "courierimapuiddb", "maildirfolder", "dovecot-uidvalidity"};
    for (const auto& name : kept) test::WriteFile(store_.Root() / name, "kept\n");
    test::WriteFile(store_.Root() / ".Kunden Z&APw-rich" / "maildirfolder", "");
    fs::create_directories(store_.Root() / "courierimapkeywords");
    fs::create_directories(store_.Root() / ".Kunden Z&APw-rich" / "courierimaphieracl");

    std::vector<std::string> shown;
    auto top = Ns()->Folders()->Item(1)->Folders();
    for (int i = 1; i <= top->Count(); ++i) shown.push_back(top->Item(i)->Name());
    // Only the valid modified UTF-7 name is shown decoded, and the others keep their stored form.
    // The order is by bytes, so every upper-case name comes before a&b.
    EXPECT_EQ(shown, (std::vector<std::string>{"&AGE-", "Grüße", "Inbox", "Kunden Zürich", "Trash", "a&b"}));
    const std::string storeId = HexEncode("Mailbox");
    for (const char* dirName : {"&AGE-", "Grüße", "Kunden Z&APw-rich", "a&b"}) {
        // The shown name is the decoded one where decoding succeeds, else the directory name
        // itself, and each resolves to its own message.
        const auto shownName = DecodeModifiedUtf7(dirName).value_or(dirName);
        EXPECT_EQ(Ns()->GetFolderFromID(HexEncode(shownName), storeId)->Items()->Item(1)->Subject(), dirName);
    }
    // One folder, one ID: other spellings of the names name no folder.
    for (const char* other : {"%49nbox", "Kunden Z%C3%BCrich", "Kunden Z&APw-rich", "Inbox/.."}) {
        EXPECT_THROW(Ns()->GetFolderFromID(HexEncode(other), storeId), ComError) << other;
    }
    auto zurich = FolderAt("Kunden Zürich");
    EXPECT_EQ(zurich->EntryID(), HexEncode("Kunden Zürich"));
    // Archive, a further dot level under the encoded name, is the one subfolder of the decoded
    // folder.
    EXPECT_EQ(zurich->Folders()->Count(), 1);
    EXPECT_EQ(FolderAt("Kunden Zürich/Archiv")->Items()->Item(1)->Subject(), "archived");

    FolderAt("Grüße")->Items()->Item(1)->Move(zurich);
    // The moved message lands in the directory with the encoded name, which then holds two files.
    EXPECT_EQ(store_.Files("Kunden Z&APw-rich").size(), 2u);
    zurich->Folders()->Add("Büro & Co");
    // A new name is stored in modified UTF-7 under its parent's stored name, with a literal
    // ampersand written as &-.
    EXPECT_TRUE(fs::is_directory(store_.Root() / ".Kunden Z&APw-rich.B&APw-ro &- Co" / "cur"));
    // a&b already exists under that shown name, so adding it again throws.
    EXPECT_THROW(Ns()->Folders()->Item(1)->Folders()->Add("a&b"), ComError);
    InboxItem(1)->Delete();
    // The existing Trash takes deleted messages, and no .Deleted Items is made.
    EXPECT_EQ(store_.Files("Trash").size(), 1u);
    EXPECT_FALSE(fs::exists(store_.Root() / ".Deleted Items"));
    EXPECT_EQ(Inbox()->Items()->Count(), 0);
    // The control files are left exactly as they were written.
    for (const auto& name : kept) EXPECT_EQ(test::ReadFile(store_.Root() / name), "kept\n") << name;
}

TEST_F(PlusPlusTest, InboxChildrenAsDovecotAndCourierWriteThemInAnyCase)
{
    store_.Add("Inbox", test::SimpleMessage("in inbox"));
    for (const char* dirName : {".INBOX.child", ".inbox.lower", ".Inbox.mixed", ".INBOX.child.grand"}) {
        // Children of the Inbox under three spellings of INBOX plus one grandchild, each with one
        // message whose subject is its directory name.
        test::WriteFile(store_.Root() / dirName / "cur" / "1.x:2,S",
                        "Subject: " + std::string(dirName) + "\n\nb\n");
        fs::create_directories(store_.Root() / dirName / "new");
    }
    std::vector<std::string> top;
    auto topFolders = Ns()->Folders()->Item(1)->Folders();
    for (int i = 1; i <= topFolders->Count(); ++i) top.push_back(topFolders->Item(i)->Name());
    // None of these is a top-level folder: every case of the prefix means the Inbox.
    EXPECT_EQ(top, std::vector<std::string>{"Inbox"});
    auto inbox = FolderAt("Inbox");
    // child, lower and mixed are the three children, and grand belongs to child.
    ASSERT_EQ(inbox->Folders()->Count(), 3);
    EXPECT_EQ(inbox->Folders()->Item(1)->Name(), "child");
    EXPECT_EQ(FolderAt("Inbox/child/grand")->Items()->Item(1)->Subject(), ".INBOX.child.grand");
    EXPECT_EQ(FolderAt("Inbox/lower")->Items()->Item(1)->Subject(), ".inbox.lower");
    // "INBOX" in any case names the Inbox, one folder with one ID.
    const std::string storeId = HexEncode("Mailbox");
    // Any case of INBOX in an ID resolves to the one Inbox and reports its ID spelled Inbox.
    EXPECT_EQ(Ns()->GetFolderFromID(HexEncode("INBOX"), storeId)->EntryID(), HexEncode("Inbox"));
    EXPECT_EQ(Ns()->GetFolderFromID(HexEncode("inbox/child"), storeId)->EntryID(), HexEncode("Inbox/child"));
    EXPECT_EQ(Ns()->GetFolderFromID(HexEncode("INBOX"), storeId)->Items()->Item(1)->Subject(), "in inbox");
    // New subfolders of the Inbox go where Dovecot looks for them; names with "." as it escapes them.
    inbox->Folders()->Add("a.b\\c");
    // Under the INBOX prefix, the dot becomes \2e and the backslash is doubled.
    EXPECT_TRUE(fs::is_directory(store_.Root() / ".INBOX.a\\2eb\\\\c" / "cur"));
    // Folders that earlier versions wrote with "%2E" keep their names.
    store_.Folder("Lists");
    fs::create_directories(store_.Root() / ".Lists.x%2Ey" / "cur");
    // A stored name with the older %2E escape still decodes to a dot.
    EXPECT_EQ(FolderAt("Lists")->Folders()->Item(1)->Name(), "x.y");
}

// ---- codecs ---------------------------------------------------------------------------

TEST(PlusPlusNames, EscapedAsDovecotListescapeAndReadInEverySpelling)
{
    // Each pair must encode one way and decode back, and the non-ASCII name passes through
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {{"v1.2", "v1\\2e2"},
                                                         {"a\\b", "a\\\\b"},
                                                         {"100%", "100\\25"},
                                                         {"x/y", "x\\2fy"},
                                                         {"..", "\\2e\\2e"},
                                                         {"Grüße", "Grüße"},
                                                         {"", ""}};
    for (const auto& [shown, stored] : cases) {
        EXPECT_EQ(EncodePlusPlusName(shown), stored) << shown;
        EXPECT_EQ(DecodePlusPlusName(stored), shown) << stored;
    }
    // The decoder also reads the %2E spelling and upper-case hex digits.
    EXPECT_EQ(DecodePlusPlusName("v1%2E2"), "v1.2");
    EXPECT_EQ(DecodePlusPlusName("v1\\2E2"), "v1.2");
    // A backslash not followed by two hex digits, one at the very end included, is kept as it is.
    EXPECT_EQ(DecodePlusPlusName("a\\zz\\"), "a\\zz\\");
}

// One Maildir file name with the parts expected after parsing: the unique part, whether an info
// section follows, and the flag letters.
struct NameCase {
    const char* fileName;
    const char* unique;
    bool hasInfo;
    const char* flags;
};

class MaildirNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(MaildirNameTest, ParsesAndRebuilds)
{
    const auto& c = GetParam();
    const MaildirName name = ParseMaildirName(c.fileName);
    EXPECT_EQ(name.unique, c.unique);
    EXPECT_EQ(name.hasInfo, c.hasInfo);
    EXPECT_EQ(name.flags.Letters(), c.flags);
}

// The unique part ends at the last :2, so a:b:2,S keeps a:b. Flags lose duplicates and commas and
// are sorted by byte, so bSaF gives FSab with upper case first.
INSTANTIATE_TEST_SUITE_P(Names, MaildirNameTest,
                         ::testing::Values(NameCase{"123.M1P2.host", "123.M1P2.host", false, ""},
                                           NameCase{"123.M1P2.host:2,", "123.M1P2.host", true, ""},
                                           NameCase{"123.M1P2.host:2,SRF", "123.M1P2.host", true, "FRS"},
                                           NameCase{"a:b:2,S", "a:b", true, "S"},
                                           NameCase{"x:2,SS,", "x", true, "S"},
                                           NameCase{"k:2,bSaF", "k", true, "FSab"}));

TEST(MaildirNameFlags, SetAndClear)
{
    MaildirName name = ParseMaildirName("1.x");
    // Setting a flag on a name without info adds the :2, section.
    name.SetFlag('S', true);
    EXPECT_EQ(name.FileName(), "1.x:2,S");
    name.SetFlag('F', true);
    // Flags are written in sorted order, F before S.
    EXPECT_EQ(name.FileName(), "1.x:2,FS");
    name.SetFlag('S', false);
    EXPECT_EQ(name.FileName(), "1.x:2,F");
    name.SetFlag('a', true);
    // A comma is not stored as a flag, so the name keeps only F and a.
    name.SetFlag(',', true);
    EXPECT_EQ(name.FileName(), "1.x:2,Fa");
    EXPECT_TRUE(name.HasFlag('a'));
    // Flag lookups are case-sensitive.
    EXPECT_FALSE(name.HasFlag('A'));
    // The delivery time is read from the leading digits before the first dot, and a name that does
    // not start with them gives none.
    EXPECT_EQ(DeliveryTimeOf("1717423500.M1P2.h"), std::optional<std::time_t>(1717423500));
    EXPECT_EQ(DeliveryTimeOf("abc.h"), std::nullopt);
    const std::string first = NewUniqueName();
    const std::string second = NewUniqueName();
    // Unique names made one after another sort in the order they were made.
    EXPECT_LT(first, second);
}

struct FolderNameCase {
    const char* shown;
    bool dotSeparated;
    const char* stored;
};

class FolderNameTest : public ::testing::TestWithParam<FolderNameCase> {};

TEST_P(FolderNameTest, EncodesReversibly)
{
    const auto& c = GetParam();
    // dotSeparated decides whether a dot is escaped: v1.2 stays as it is when false and becomes
    // v1%2E2 when true.
    EXPECT_EQ(EncodeFolderName(c.shown, c.dotSeparated), c.stored);
    EXPECT_EQ(DecodeFolderName(c.stored), c.shown);
}

// Names that clash with Maildir's subdirectories, the dot entries or files other programs keep are
// stored in the escaped form the table gives, while names that only begin like them, such as
// current, stay unchanged.
INSTANTIATE_TEST_SUITE_P(Names, FolderNameTest,
                         ::testing::Values(FolderNameCase{"Inbox", false, "Inbox"},
                                           FolderNameCase{"a/b", false, "a%2Fb"},
                                           FolderNameCase{".", false, "%2E"},
                                           FolderNameCase{"..", false, "%2E."},
                                           FolderNameCase{".hidden", false, "%2Ehidden"},
                                           FolderNameCase{"cur", false, "%63ur"},
                                           FolderNameCase{"current", false, "current"},
                                           FolderNameCase{"100%", false, "100%25"},
                                           FolderNameCase{"v1.2", false, "v1.2"},
                                           FolderNameCase{"v1.2", true, "v1%2E2"},
                                           FolderNameCase{"Grüße", false, "Grüße"},
                                           FolderNameCase{"subscriptions", false, "%73ubscriptions"},
                                           FolderNameCase{"dovecot.index", false, "%64ovecot.index"}));

struct Utf7Case {
    const char* shown;
    const char* encoded;
};

class ModifiedUtf7Test : public ::testing::TestWithParam<Utf7Case> {};

TEST_P(ModifiedUtf7Test, EncodesAndDecodes)
{
    const auto& c = GetParam();
    EXPECT_EQ(EncodeModifiedUtf7(c.shown), c.encoded);
    // Decoding must give back exactly the shown text, so every name has one encoded form.
    EXPECT_EQ(DecodeModifiedUtf7(c.encoded), std::optional<std::string>(c.shown));
}

// The cases cover a literal ampersand, neighbouring non-ASCII characters sharing one run while
// separated ones get a run each, a character outside the basic plane, and a control character,
// which is encoded too.
INSTANTIATE_TEST_SUITE_P(
    Names, ModifiedUtf7Test,
    ::testing::Values(Utf7Case{"", ""}, Utf7Case{"Sent", "Sent"}, Utf7Case{"&", "&-"},
                      Utf7Case{"A&B", "A&-B"}, Utf7Case{"Kunden Zürich", "Kunden Z&APw-rich"},
                      Utf7Case{"ä ö", "&AOQ- &APY-"}, Utf7Case{"äö", "&AOQA9g-"},
                      Utf7Case{"~peter/mail/台北/日本語", "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
                      Utf7Case{"😀", "&2D3eAA-"}, Utf7Case{"a\tb", "a&AAk-b"}));

TEST(ModifiedUtf7, WhatTheEncoderWouldNotWriteIsNoName)
{
    // Each input is something the encoder would not write, such as an unterminated run, raw
    // non-ASCII or a raw tab; all must give nullopt, so a directory name has at most one decoded
    // form.
    for (const char* text : {"a&APw", "&", "&AGE-", "&ACY-", "&AOQ-&APY-", "&APx-", "&A-", "&2D0-", "&3gA-",
                             "&2D3eAA-&2D3eAA", "Grüße", "&A/w-", "&AAA-", "a\tb", "&AOQ=-"}) {
        EXPECT_EQ(DecodeModifiedUtf7(text), std::nullopt) << text;
    }
    // The encoder returns text that is not valid UTF-8 unchanged.
    EXPECT_EQ(EncodeModifiedUtf7("\xFF&"), "\xFF&");
}

TEST(HexIds, RoundTrip)
{
    EXPECT_EQ(HexEncode("Inbox/Ä"), "496E626F782FC384");
    // Decoding accepts lower-case hex digits as well as upper-case ones.
    EXPECT_EQ(HexDecode("496e626f782FC384"), std::optional<std::string>("Inbox/Ä"));
    // An odd number of digits or a character that is not a hex digit gives nullopt.
    EXPECT_EQ(HexDecode("4"), std::nullopt);
    EXPECT_EQ(HexDecode("ZZ"), std::nullopt);
    EXPECT_EQ(HexEncode(""), "");
}

}  // namespace
