// Changing items: Save, flags, attachments, Copy, Move, Delete, SaveAs, live counts.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "platform/outlook/msg/MsgFile.h"
#include "platform/runtime/FileIO.h"
#include "tests/platform/outlook/StoreFixture.h"

using namespace outlook;
using outlook_test::StoreTest;
namespace fs = std::filesystem;

namespace {

/// What another program does to the target of the next exchange of two names, right before it.
std::function<void(const fs::path&)> g_beforeExchange;

}  // namespace

// The exchange of the store, with the other program's act put at the worst moment: after the
// rewrite looked for the message, before it is swapped onto the message's name.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    // Only an exchange calls the hook, and std::exchange empties g_beforeExchange before the call,
    // so it runs at most once and a test can check afterwards that it was used.
    if ((flags & RENAME_EXCHANGE) != 0 && g_beforeExchange) std::exchange(g_beforeExchange, nullptr)(to);
    // The kernel call is made directly through syscall rather than through this same function, and
    // it acts on whatever the hook left at the target.
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

namespace {

/// Runs Debian's msgconvert in the file's folder, where it writes "<stem>.eml"; false when it fails.
bool MsgConvert(const fs::path& file)
{
    // Folder and file name are put between single quotes for the shell; output is discarded, only
    // the exit status counts.
    const std::string command =
        "cd '" + file.parent_path().string() + "' && msgconvert '" + file.filename().string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

/// A message with two attachments, "keep.txt" and then "drop.pdf".
test::TestMessage KeepAndDrop()
{
    // Attachment 1 is keep.txt and attachment 2 is drop.pdf; the tests delete Item(2) to drop the
    // PDF.
    test::TestMessage m;
    m.attachments = {{"keep.txt", "keep me\n", "text/plain"},
                     {"drop.pdf", "%PDF-1.4 drop", "application/pdf"}};
    return m;
}

/// Lowers how many files the process may open, for as long as it lives.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t files)
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        struct rlimit lowered = old_;
        // Only the soft limit is changed, and never raised: with a current limit of 1024,
        // OpenFileLimit(68) sets 68, while a request of 2048 leaves 1024.
        lowered.rlim_cur = std::min(files, old_.rlim_cur);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    // Puts back the limits read at construction, so later tests run as before.
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    // Not copyable, so only one object restores the saved limits.
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

private:
    struct rlimit old_ {};
};

class StorageTest : public StoreTest {
protected:
    // Path of the single file of a folder; any other count is flagged, and an empty string lets
    // the test go on when there is none.
    std::string OnlyFile(const std::string& folder)
    {
        const auto files = store_.Files(folder);
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::string() : files.front().string();
    }
    // The Inbox file whose bytes contain text, when the order of the folder's files is unknown;
    // exactly one must match.
    std::string OnlyFileHolding(const std::string& text)
    {
        std::vector<std::string> found;
        for (const fs::path& file : store_.Files("Inbox"))
            if (test::ReadFile(file).find(text) != std::string::npos) found.push_back(file.string());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? std::string() : found.front();
    }
};

TEST_F(StorageTest, SubjectChangeKeepsEveryOtherByteAndTheFlags)
{
    test::TestMessage m;
    // The attachment holds NUL and other control bytes, which must come through the rewrite
    // unchanged.
    m.attachments = {{"a.bin", std::string("\x00\x01\x02", 3)}};
    const std::string original = test::MessageText(m);
    store_.Add("Inbox", original, "FS");
    auto item = InboxItem(1);
    item->SetSubject("Neu: Grüße");
    item->Save();
    const std::string path = OnlyFile("Inbox");
    // The rewrite keeps the flags F and S after ":2," in the new file name.
    EXPECT_NE(path.find(":2,FS"), std::string::npos);
    const std::string saved = test::ReadFile(path);
    std::string expected = original;
    // Only the subject line may differ: 22 is the length of "Subject: Test message\n", replaced by
    // the plain "Neu: " followed by an encoded word.
    const auto at = expected.find("Subject: Test message\n");
    expected.replace(at, 22, "Subject: Neu: =?UTF-8?b?R3LDvMOfZQ==?=\n");
    EXPECT_EQ(saved, expected);
    // Reset drops the loaded items, so the subject is read back from the file.
    app_.Reset();
    EXPECT_EQ(InboxItem(1)->Subject(), "Neu: Grüße");
}

TEST_F(StorageTest, RewriteFollowsARenameAndNeverBringsBackAnExpungeAtTheMomentOfTheSwap)
{
    struct Case {
        bool attachments;  // the attachment removed, else the subject alone changed
        bool expunge;      // the other program removes the message, else adds the flag F
    };
    // All four combinations: subject only or attachment removed as well, and the file expunged or
    // renamed by another program.
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.attachments ? "attachments" : "subject") + (c.expunge ? ", expunge" : ", rename"));
        test::TestMessage m;
        m.attachments = {{"a.bin", "payload"}};
        const fs::path path = store_.Add("Inbox", test::MessageText(m), "S");
        auto item = InboxItem(1);
        item->SetSubject("changed");
        if (c.attachments) item->Attachments()->Item(1)->Delete();
        // Right before the save's exchange the hook deletes the target, or renames it with F
        // appended, as another program setting the flag would.
        g_beforeExchange = [&c](const fs::path& target) {
            if (c.expunge) fs::remove(target);
            else fs::rename(target, target.string() + "F");
        };
        if (c.expunge) {
            // Removed at that moment, the message makes Save throw and must not be brought back by
            // the exchange.
            EXPECT_THROW(item->Save(), ComError);
            EXPECT_TRUE(store_.Files("Inbox").empty()) << "the expunged message stays gone";
        } else {
            item->Save();
            // After a rename the rewrite lands on the new name, which now holds the changed
            // subject; the old name stays absent.
            EXPECT_EQ(OnlyFile("Inbox"), path.string() + "F");
            EXPECT_NE(test::ReadFile(path.string() + "F").find("Subject: changed"), std::string::npos);
            fs::remove(path.string() + "F");
        }
        // The hook was used up, which shows the save went through renameat2 with RENAME_EXCHANGE.
        EXPECT_FALSE(g_beforeExchange) << "the message was put in place by an exchange";
        // Cleared in any case, so a failed pass cannot leave the hook for the next one.
        g_beforeExchange = nullptr;
        // Neither outcome leaves a temporary file in the folder's tmp.
        EXPECT_TRUE(fs::is_empty(store_.Root() / "Inbox" / "tmp"));
        app_.Reset();
    }
}

TEST_F(StorageTest, SubjectWrittenBackUnchangedLeavesTheFileAlone)
{
    // Two spaces after the colon and three inside; writing the same subject back must not
    // normalise them.
    const auto path = store_.Add("Inbox", "Subject:  odd   spacing\nFrom: a@b.c\n\nbody\n");
    auto item = InboxItem(1);
    item->SetSubject(item->Subject());
    item->Save();
    // Unchanged byte for byte: a subject equal to the one read is no change, and Save leaves the
    // file as it is.
    EXPECT_EQ(test::ReadFile(path), "Subject:  odd   spacing\nFrom: a@b.c\n\nbody\n");
}

TEST_F(StorageTest, UnreadRoundTripRenamesOnly)
{
    const std::string text = test::SimpleMessage("flags");
    store_.Add("Inbox", text, "", true);
    auto item = InboxItem(1);
    // Stored without flags, the message must be reported unread.
    EXPECT_TRUE(item->Unread());
    item->SetUnread(false);
    item->Save();
    const std::string path = OnlyFile("Inbox");
    // Marking it read moves the file into cur and adds S.
    EXPECT_NE(path.find("/cur/"), std::string::npos);
    EXPECT_EQ(path.substr(path.size() - 4), ":2,S");
    // Only the name changed; the content stays identical.
    EXPECT_EQ(test::ReadFile(path), text);
    item->SetUnread(true);
    item->Save();
    // The unread name is one character shorter, so its last three characters start at path.size()
    // - 4 and must be ":2,".
    EXPECT_EQ(OnlyFile("Inbox").substr(path.size() - 4), ":2,");
    app_.Reset();
    EXPECT_TRUE(InboxItem(1)->Unread());
}

TEST_F(StorageTest, AttachmentDeleteReachesTheFileAtSave)
{
    test::TestMessage m = KeepAndDrop();
    store_.Add("Inbox", test::MessageText(m));
    auto item = InboxItem(1);
    auto atts = item->Attachments();
    ASSERT_EQ(atts->Count(), 2);
    // The count drops at once in the attachment collection.
    atts->Item(2)->Delete();
    EXPECT_EQ(atts->Count(), 1);
    // The file itself still holds drop.pdf until Save.
    EXPECT_NE(test::ReadFile(OnlyFile("Inbox")).find("drop.pdf"), std::string::npos);
    item->Save();
    const std::string saved = test::ReadFile(OnlyFile("Inbox"));
    EXPECT_EQ(saved.find("drop.pdf"), std::string::npos);
    // The kept attachment is written with a quoted filename and base64 content.
    EXPECT_NE(saved.find("Content-Disposition: attachment; filename=\"keep.txt\"\nContent-Transfer-Encoding: base64\n\na2VlcCBtZQo=\n"),
              std::string::npos);
    app_.Reset();
    auto reread = InboxItem(1)->Attachments();
    ASSERT_EQ(reread->Count(), 1);
    EXPECT_EQ(reread->Item(1)->Filename(), "keep.txt");
}

TEST_F(StorageTest, AttachmentDeleteKeepsEveryOtherPartByteForByte)
{
    // Folded To and Content-Type lines, a double space, a tab-folded filename and base64 split
    // over two lines: all of it must survive the deletion byte for byte.
    const std::string head =
        "From: a@b.c\nTo: x@y.z,\n   w@v.u\nSubject: s\nMIME-Version: 1.0\nContent-Type: multipart/mixed;\n boundary=\"BB\"\n\npreamble\n"
        "--BB\nContent-Type: text/plain;  charset=us-ascii\n\nbody text\n"
        "--BB\nContent-Type: application/octet-stream; name=keep.bin\nContent-Disposition: attachment;\n\tfilename=keep.bin\n"
        "Content-Transfer-Encoding: base64\n\nAAECAwQF\nBgcI\n";
    const std::string dropped = "--BB\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=drop.bin\n\nxx\n";
    const std::string tail = "--BB--\nepilogue\n";
    store_.Add("Inbox", head + dropped + tail, "FS");
    auto item = InboxItem(1);
    item->Attachments()->Item(2)->Delete();
    item->Save();
    const std::string path = OnlyFile("Inbox");
    // Deleting the part removes exactly its delimiter line and bytes, leaving head + tail.
    EXPECT_EQ(test::ReadFile(path), head + tail);
    // The flags stay in the name.
    EXPECT_EQ(path.substr(path.size() - 5), ":2,FS");
}

TEST_F(StorageTest, LargeMessageIsReadFromItsFileAcrossItsOwnReplacement)
{
    // Large enough to be parsed from the file rather than from a copy in memory.
    std::string big(6 << 20, '\0');
    // Bytes derived from each position, so a shifted, cut or repeated copy compares unequal.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
    test::TestMessage m;
    m.attachments = {{"big.bin", big}, {"drop.txt", "drop me\n", "text/plain"}};
    store_.Add("Inbox", test::MessageText(m), "S");
    auto item = InboxItem(1);
    auto atts = item->Attachments();
    atts->Item(2)->Delete();
    item->Save();  // a new file replaces the one the parts are read from
    const auto out = dir_ / "big.bin";
    // The collection taken before Save still reads big.bin in full after the file it was listed
    // from was replaced.
    atts->Item(1)->SaveAsFile(out.string());
    EXPECT_EQ(test::ReadFile(out), big);
    app_.Reset();
    auto reread = InboxItem(1)->Attachments();
    ASSERT_EQ(reread->Count(), 1);
    // The saved file holds the same bytes once read afresh.
    reread->Item(1)->SaveAsFile(out.string());
    EXPECT_EQ(test::ReadFile(out), big);
}

TEST_F(StorageTest, AttachmentsListedAreThoseChangedAndReadWhateverAnotherProgramDoesToTheFile)
{
    // Listed from the file as first read; another program then puts a message with the same
    // parts in another order in its place: the part deleted is still the one chosen.
    test::TestMessage m = KeepAndDrop();
    store_.Add("Inbox", test::MessageText(m));
    auto item = InboxItem(1);
    auto atts = item->Attachments();
    ASSERT_EQ(atts->Item(2)->Filename(), "drop.pdf");
    // The other program's message holds the same attachments with drop.pdf first.
    std::swap(m.attachments[0], m.attachments[1]);
    const fs::path path = OnlyFile("Inbox"), other = dir_ / "other";
    test::WriteFile(other, test::MessageText(m));
    // The rename replaces the stored file under the same name with the reordered message.
    fs::rename(other, path);
    // Item(2) still means drop.pdf as listed, not the second part of the file now in place.
    atts->Item(2)->Delete();
    item->Save();
    const std::string saved = test::ReadFile(OnlyFile("Inbox"));
    EXPECT_EQ(saved.find("drop.pdf"), std::string::npos);
    EXPECT_NE(saved.find("keep.txt"), std::string::npos);

    // A large attachment of a file cut short in place is an error, never fewer bytes.
    m.attachments = {{"big.bin", std::string(1 << 20, 'b')}};
    store_.Add("Inbox", test::MessageText(m));
    app_.Reset();
    // Which of the two items is the new message is not known, so both are tried, and only the one
    // whose first attachment is big.bin is cut and read.
    for (int i = 1; i <= 2; ++i) {
        auto bigAtts = InboxItem(i)->Attachments();
        if (bigAtts->Item(1)->Filename() != "big.bin") continue;
        const std::string file = OnlyFileHolding("big.bin");
        // Halves the file in place, keeping its name.
        fs::resize_file(file, fs::file_size(file) / 2);
        try {
            bigAtts->Item(1)->SaveAsFile((dir_ / "big.bin").string());
            ADD_FAILURE() << "a file cut short was read as if whole";
        } catch (const ComError& e) {
            // The error must say the file has changed rather than return the bytes that are left.
            EXPECT_NE(std::string(e.what()).find("has changed"), std::string::npos) << e.what();
        }
    }
}

TEST_F(StorageTest, ItemsKeptAliveHoldNoFileOpenEach)
{
    // A selection keeps its items alive: more of them, their attachments listed, then changed
    // and saved, than the process may open files.
    constexpr int kItems = 120;
    test::TestMessage m = KeepAndDrop();
    for (int i = 0; i < kItems; ++i) store_.Add("Inbox", test::MessageText(m));
    auto items = Inbox()->Items();
    // Counts the descriptors open now by listing /proc/self/fd.
    const auto open = std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    const OpenFileLimit limit(static_cast<rlim_t>(open) + 48);
    std::vector<ComPtr<IOutlookItem>> alive;
    // The first one's subject is saved while its attachments are read from the file replaced.
    auto first = alive.emplace_back(items->Item(1))->Attachments();
    ASSERT_EQ(first->Item(1)->Filename(), "keep.txt");
    alive.back()->SetSubject("Saved");
    alive.back()->Save();
    // Items 2 to 120 each list their attachments and stay alive.
    for (int i = 2; i <= kItems; ++i)
        EXPECT_EQ(alive.emplace_back(items->Item(i))->Attachments()->Item(2)->Filename(), "drop.pdf");
    // The collection from before the first Save still reads keep.txt from the file that replaced
    // the one it was listed from.
    first->Item(1)->SaveAsFile((dir_ / "keep.txt").string());
    EXPECT_EQ(test::ReadFile(dir_ / "keep.txt"), "keep me\n");
    // Every item, the first among them, deletes drop.pdf and saves again.
    for (const auto& item : alive) {
        item->Attachments()->Item(2)->Delete();
        item->Save();
    }
    int saved = 0;
    for (const fs::path& file : store_.Files("Inbox")) {
        EXPECT_EQ(test::ReadFile(file).find("drop.pdf"), std::string::npos);
        // The bool adds 1 for each file holding the saved subject.
        saved += test::ReadFile(file).find("Subject: Saved") != std::string::npos;
    }
    EXPECT_EQ(saved, 1) << "the later save keeps the subject saved before";
}

// A move to another file system copies the message: an item whose attachments were listed, and
// whose file was closed meanwhile (more items read after it), still reads them from the copy.
TEST_F(StorageTest, AnItemMovedToAnotherFileSystemStillReadsItsListedAttachments)
{
    // A folder name made unique to this test from the name of its temp dir.
    const fs::path far = fs::path("/dev/shm") / ("trovanta-" + dir_.Path().filename().string());
    struct stat here {
    }, there{};
    // Skipped when /dev/shm is missing or on the same device as the store, as then the move would
    // not copy.
    if (::stat("/dev/shm", &there) != 0 || ::stat(dir_.Path().c_str(), &here) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // Removes the far folder at the end of the test even when an assertion returns early; errors
    // are ignored.
    struct RemovedAtEnd {
        fs::path path;
        ~RemovedAtEnd()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } const removed{far};
    for (int i = 0; i < 20; ++i) store_.Add("Inbox", test::MessageText(KeepAndDrop()));
    // The far folder gets the cur, new and tmp directories of a mail folder.
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(far / sub);
    // Inbox/Far is a symbolic link into /dev/shm, so a move into it crosses file systems.
    fs::create_directory_symlink(far, store_.Root() / "Inbox" / "Far");
    auto items = Inbox()->Items();
    std::vector<ComPtr<IOutlookItem>> alive;
    // Every item lists its two attachments and is kept alive.
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(alive.emplace_back(items->Item(i))->Attachments()->Count(), 2);
    // The first item, whose attachments were listed first, is the one moved.
    const auto moved = alive.front()->Move(FolderAt("Inbox/Far"));
    moved->Attachments()->Item(1)->SaveAsFile((dir_ / "keep.txt").string());
    EXPECT_EQ(test::ReadFile(dir_ / "keep.txt"), "keep me\n");
}

TEST_F(StorageTest, SubjectWithLineBreaksStaysInItsHeader)
{
    store_.Add("Inbox", test::SimpleMessage("x"));
    auto item = InboxItem(1);
    // A subject holding CR LF, a blank line and a field-like line must neither end the header
    // early nor add a recipient.
    item->SetSubject("one\r\n\r\nBcc: intruder@example.com\ntwo");
    item->Save();
    app_.Reset();
    auto reread = InboxItem(1);
    // The body is unchanged, so the blank line in the subject did not start it.
    EXPECT_EQ(reread->Body(), "Hello.\r\n");
    // Still one recipient: no field was added from the subject.
    EXPECT_EQ(reread->Recipients()->Count(), 1);
    // Only the start is checked; how the line breaks are written is left open.
    EXPECT_EQ(reread->Subject().substr(0, 3), "one");
}

TEST_F(StorageTest, AttachmentAddCopiesTheBytesWithSniffedType)
{
    store_.Add("Inbox", test::SimpleMessage("plain"));
    const auto file = dir_ / "report.pdf";
    // The given display name has no extension, so the application/pdf checked at the end must come
    // from these bytes.
    test::WriteFile(file, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
    auto item = InboxItem(1);
    auto added = item->Attachments()->Add(file.string(), olByValue, 0, std::string("Shown name"));
    fs::remove(file);  // the bytes were taken during the call
    // The name passed to Add is both display name and filename.
    EXPECT_EQ(added->DisplayName(), "Shown name");
    EXPECT_EQ(added->Filename(), "Shown name") << "a message holds one name per attachment: the one given";
    item->Save();
    app_.Reset();
    auto reread = InboxItem(1);
    EXPECT_EQ(reread->Body(), "Hello.\r\n");
    ASSERT_EQ(reread->Attachments()->Count(), 1);
    const auto out = dir_ / "out.pdf";
    reread->Attachments()->Item(1)->SaveAsFile(out.string());
    EXPECT_EQ(test::ReadFile(out), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
    // The stored message declares the type found from the bytes.
    EXPECT_NE(test::ReadFile(OnlyFile("Inbox")).find("Content-Type: application/pdf"), std::string::npos);
}

TEST_F(StorageTest, AttachedFilesAreTypedByNameAndBytesAndUtf8TextSaysSo)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
    };
    // A character across the end of the first 64 KiB read.
    const std::string bigUtf8 = std::string(65535, 'a') + "\xC3\xA9" + std::string(100, 'b');
    // Valid UTF-8 text gets charset=utf-8, also across the 64 KiB mark; text that is not UTF-8 or
    // holds NUL gets no charset, its type followed at once by the name; the PNG and docx types are
    // expected from name and bytes; a name without extension and binary bytes give octet-stream.
    const Case cases[] = {
        {"notes.txt",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x9D\xB1\xE4\xBA\xAC\n",
         "text/plain; charset=utf-8"},
        {"long.txt", bigUtf8, "text/plain; charset=utf-8"},
        {"latin.txt", "caf\xE9\n", "text/plain; name="},
        {"nul.txt", std::string("a\0b", 3), "text/plain; name="},
        {"photo.png", "\x89PNG damaged", "image/png"},
        {"report.docx", std::string("PK\x03\x04", 4) + std::string(40, '\0'),
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"noname", std::string("\x01\x02\xFF\xFE", 4), "application/octet-stream"},
    };
    store_.Add("Inbox", test::SimpleMessage("plain"));
    auto item = InboxItem(1);
    for (const Case& c : cases) {
        test::WriteFile(dir_ / c.name, c.bytes);
        // Added by path alone, so each attachment is named after its file.
        item->Attachments()->Add((dir_ / c.name).string(), olByValue);
    }
    item->Save();
    const std::string stored = test::ReadFile(OnlyFile("Inbox"));
    for (const Case& c : cases) {
        // Finds each attachment by its unquoted filename at the end of a line, then the closest
        // Content-Type line before it.
        const std::size_t at = stored.find(std::string("filename=") + c.name + "\n");
        ASSERT_NE(at, std::string::npos) << c.name;
        const std::size_t type = stored.rfind("Content-Type: ", at);
        // 14 is the length of "Content-Type: "; only as many characters as the expected value are
        // compared.
        EXPECT_EQ(stored.substr(type + 14, std::strlen(c.type)), c.type) << c.name;
    }
}

TEST_F(StorageTest, SaveAsFileTakesANameOfTheFullLength)
{
    test::TestMessage m;
    m.attachments = {{"a.bin", "bytes"}};
    store_.Add("Inbox", test::MessageText(m));
    const auto folder = dir_ / "out";
    fs::create_directory(folder);
    const auto out = folder / (std::string(251, 'n') + ".bin");  // 255 bytes: the longest legal name
    InboxItem(1)->Attachments()->Item(1)->SaveAsFile(out.string());
    EXPECT_EQ(test::ReadFile(out), "bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file is left beside it";
}

TEST_F(StorageTest, AttachmentNamesAndAttachedMail)
{
    test::TestMessage m;
    m.attachments = {{"Übersicht 2024.xlsx", "x"}};
    m.attachedMessages = {test::SimpleMessage("Inner subject", "inner body\n")};
    std::string text = test::MessageText(m);
    // Inserts a third part before the closing delimiter, its name and filename written only as
    // encoded words; the expected Résumé.txt must come from decoding them.
    text.insert(text.find("--mixed-boundary--"),
                "--mixed-boundary\nContent-Type: text/plain; name=\"=?UTF-8?Q?R=C3=A9sum=C3=A9.txt?=\"\n"
                "Content-Disposition: attachment; filename=\"=?UTF-8?Q?R=C3=A9sum=C3=A9.txt?=\"\n\nCV\n");
    store_.Add("Inbox", text);
    auto atts = InboxItem(1)->Attachments();
    // Order: the file, the attached e-mail, then the inserted part.
    ASSERT_EQ(atts->Count(), 3);
    EXPECT_EQ(atts->Item(1)->Filename(), "Übersicht 2024.xlsx");
    EXPECT_EQ(atts->Item(1)->Type(), olByValue);
    EXPECT_EQ(atts->Item(2)->Type(), olEmbeddedItem);
    // An attached e-mail shows its subject as its display name.
    EXPECT_EQ(atts->Item(2)->DisplayName(), "Inner subject");
    EXPECT_EQ(atts->Item(3)->Filename(), "Résumé.txt");
    const auto saved = dir_ / "inner.eml";
    // The attached e-mail, saved as a file, is opened again as an item on its own.
    atts->Item(2)->SaveAsFile(saved.string());
    auto opened = App()->CreateItemFromTemplate(saved.string());
    EXPECT_EQ(opened->Class(), olMail);
    EXPECT_EQ(opened->Subject(), "Inner subject");
    EXPECT_EQ(opened->Body(), "inner body\r\n");
    // An item opened from a file belongs to no folder.
    EXPECT_EQ(opened->Parent(), nullptr);
    // Deleted, so it does not remain as an item.
    opened->Delete();

    // A message file attached as an item is an attached e-mail again, for every mail reader.
    const auto msg = dir_ / "inner.msg";
    atts->Item(2)->SaveAsFile(msg.string());
    // The .msg added as an embedded item is an attached e-mail again, named by its subject.
    EXPECT_EQ(atts->Add(msg.string(), olEmbeddedItem)->DisplayName(), "Inner subject");
    // An attachment type value other than those accepted makes Add throw.
    EXPECT_THROW(atts->Add(msg.string(), 4), ComError);
    InboxItem(1)->Save();
    const auto reread = InboxItem(1)->Attachments();
    ASSERT_EQ(reread->Count(), 4);
    EXPECT_EQ(reread->Item(4)->Type(), olEmbeddedItem);
    EXPECT_EQ(reread->Item(4)->DisplayName(), "Inner subject");
    // The first and last message/rfc822 lie at different offsets, so the file holds at least two
    // attached e-mails.
    EXPECT_NE(test::ReadFile(OnlyFile("Inbox")).rfind("Content-Type: message/rfc822"),
              test::ReadFile(OnlyFile("Inbox")).find("Content-Type: message/rfc822"));
}

TEST_F(StorageTest, WalkFromLastToFirstWithMovesCopiesAndDeletes)
{
    for (int i = 1; i <= 6; ++i) store_.Add("Inbox", test::SimpleMessage("m" + std::to_string(i)));
    auto archive = Inbox()->Folders()->Add("Archive");
    auto items = Inbox()->Items();
    std::vector<std::string> seen;
    // Walks from last to first, so an item moved or deleted does not shift those still to visit.
    for (int n = items->Count(); n >= 1; --n) {
        // Skips an index the shrunken collection no longer has.
        if (n > items->Count()) continue;
        auto item = items->Item(n);
        seen.push_back(item->Subject());
        // n % 3: 0 moves m6 and m3, 1 deletes m4 and m1, 2 moves a copy of m5 and m2 and keeps the
        // originals.
        if (n % 3 == 0) item->Move(archive);
        else if (n % 3 == 1) item->Delete();
        else item->Copy()->Move(archive);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"m6", "m5", "m4", "m3", "m2", "m1"}));
    EXPECT_EQ(items->Count(), 2);  // m2 and m5 stayed, their copies moved
    EXPECT_EQ(archive->Items()->Count(), 4);
    // Deleted items go to Deleted Items, not away.
    EXPECT_EQ(FolderAt("Deleted Items")->Items()->Count(), 2);
    // Items moved in are appended in the order they came.
    EXPECT_EQ(archive->Items()->Item(1)->Subject(), "m6");
    // The archive holds m6, the copy of m5, m3 and the copy of m2, in that order.
    EXPECT_EQ(archive->Items()->Item(4)->Subject(), "m2");
}

TEST_F(StorageTest, MovedOrDeletedItemsAreDeadAndDeleteInDeletedItemsIsForGood)
{
    store_.Add("Inbox", test::SimpleMessage("bye"), "RS");
    auto item = InboxItem(1);
    item->SetSubject("bye, changed");
    // Move gives a new object for the moved message.
    auto moved = item->Move(FolderAt("Inbox")->Folders()->Add("Old"));
    EXPECT_NE(moved.Get(), item.Get());
    EXPECT_EQ(moved->Parent().As<IMAPIFolder>()->Name(), "Old");
    EXPECT_EQ(moved->Subject(), "bye, changed") << "the unsaved change goes with the message";
    // The moved file keeps the flags R and S in its name.
    EXPECT_NE(store_.Files("Inbox/Old").front().string().find(":2,RS"), std::string::npos);
    // Every use of the old object throws, each with the same message.
    for (const auto& use : std::vector<std::function<void()>>{
             [&] { item->Subject(); }, [&] { item->Class(); }, [&] { item->Parent(); }, [&] { item->Save(); },
             [&] { item->Delete(); }, [&] { item->Move(FolderAt("Inbox")); }}) {
        try {
            use();
            ADD_FAILURE() << "a moved item object was used";
        } catch (const ComError& e) {
            EXPECT_STREQ(e.what(), "The item has been moved or deleted.");
        }
    }
    // A move into its own folder returns the same object.
    EXPECT_EQ(moved->Move(FolderAt("Inbox/Old")).Get(), moved.Get()) << "a move into its own folder";
    // Deleting moves it into Deleted Items.
    moved->Delete();
    EXPECT_EQ(store_.Files("Deleted Items").size(), 1u);
    EXPECT_THROW(moved->Delete(), ComError) << "dead once in the deleted items";
    // Deleting there removes the file.
    FolderAt("Deleted Items")->Items()->Item(1)->Delete();
    EXPECT_TRUE(store_.Files("Deleted Items").empty());
}

TEST_F(StorageTest, MoveNeverReplacesAFileAndMakesRemovedFolderDirectoriesAgain)
{
    const fs::path first = store_.Add("Inbox", test::SimpleMessage("first"));
    store_.Add("Inbox", test::SimpleMessage("second"));
    const fs::path old = store_.Folder("Old");
    // Another program holds a file of the first message's name in the destination.
    test::WriteFile(old / "cur" / first.filename(), test::SimpleMessage("theirs"));
    auto items = Inbox()->Items();
    auto dest = FolderAt("Old");
    // The move picks another name rather than write over the file already there.
    items->Item(1)->Move(dest);
    // Two files in Old: the other program's and the one moved.
    ASSERT_EQ(store_.Files("Old").size(), 2u);
    EXPECT_NE(test::ReadFile(old / "cur" / first.filename()).find("Subject: theirs"), std::string::npos);
    // The folder's directories go away after the first move; the next one makes them again.
    fs::remove_all(old);
    // After the first move Item(1) is the second message; its move makes the removed directories
    // of Old again.
    EXPECT_EQ(items->Item(1)->Move(dest)->Subject(), "second");
    EXPECT_EQ(store_.Files("Old").size(), 1u);
    EXPECT_TRUE(fs::is_directory(old / "tmp"));
}

/// The permission bits of a file or folder.
unsigned ModeOf(const fs::path& path)
{
    // 07777 keeps the permission bits with setuid, setgid and sticky, dropping the file type.
    return static_cast<unsigned>(fs::status(path).permissions()) & 07777;
}

TEST_F(StorageTest, FilesKeepTheModesOfWhatTheyReplaceOrCopy)
{
    const fs::path rewritten = store_.Add("Inbox", test::SimpleMessage("rewritten"));
    const fs::path copied = store_.Add("Inbox", test::SimpleMessage("copied"));
    // Two different modes, so a rewrite and a copy can be told apart.
    fs::permissions(rewritten, fs::perms(0640));
    fs::permissions(copied, fs::perms(0604));
    auto archive = Inbox()->Folders()->Add("Archive");
    // A folder of 0750 without its execute bits gives 0640 for a new message.
    fs::permissions(store_.Dir("Inbox/Archive"), fs::perms(0750));

    auto first = InboxItem(1);
    first->SetSubject("Re: rewritten");
    first->Save();
    EXPECT_EQ(ModeOf(store_.Files("Inbox").front()), 0640u) << "a rewritten message keeps its mode";
    InboxItem(2)->Copy()->Move(archive);
    EXPECT_EQ(ModeOf(store_.Files("Inbox/Archive").front()), 0604u) << "a copy keeps the message's mode";

    first->SaveAs((dir_ / "new.eml").string(), olRFC822);
    EXPECT_EQ(ModeOf(dir_ / "new.eml"), static_cast<unsigned>(NewFileMode())) << "0666 less the umask";
    test::WriteFile(dir_ / "kept.txt", "old");
    fs::permissions(dir_ / "kept.txt", fs::perms(0600));
    first->SaveAs((dir_ / "kept.txt").string(), olTXT);
    EXPECT_EQ(ModeOf(dir_ / "kept.txt"), 0600u) << "a replaced file keeps its mode, as with cp";

    // A message new in a folder takes the folder's mode without the execute bits.
    App()->CreateItemFromTemplate((dir_ / "new.eml").string())->Move(archive);
    // The copy kept 0604, and the message new in the folder got 0640 from 0750.
    std::multiset<unsigned> modes;
    for (const fs::path& file : store_.Files("Inbox/Archive")) modes.insert(ModeOf(file));
    EXPECT_EQ(modes, (std::multiset<unsigned>{0604u, 0640u}));
}

TEST_F(StorageTest, SaveAsTextHtmlAndRfc822)
{
    test::TestMessage m;
    m.cc = "Cy <cy@example.com>";
    m.html = "<html><head><meta charset=\"iso-8859-1\"></head><body>Grüße</body></html>";
    m.body = "Grüße\n";
    const auto stored = store_.Add("Inbox", test::MessageText(m));
    auto item = InboxItem(1);
    item->SaveAs((dir_ / "a.txt").string(), olTXT);
    const std::string text = test::ReadFile(dir_ / "a.txt");
    // The text form starts with From and tab-separated fields with CR LF line ends.
    EXPECT_EQ(text.find("From:\tAnn Sender\r\nSent:\t"), 0u);
    EXPECT_NE(text.find("\r\nTo:\tBob Receiver\r\nCC:\tCy\r\nSubject:\tTest message\r\n\r\nGrüße\r\n"), std::string::npos);
    item->SaveAs((dir_ / "a.htm").string(), olHTML);
    // The meta charset is rewritten to utf-8, as the bytes written are UTF-8.
    EXPECT_EQ(test::ReadFile(dir_ / "a.htm"), "<html><head><meta charset=\"utf-8\"></head><body>Grüße</body></html>");
    item->SaveAs((dir_ / "a.eml").string(), olRFC822);
    // An unchanged message saved as RFC 822 is the stored file.
    EXPECT_EQ(test::ReadFile(dir_ / "a.eml"), test::ReadFile(stored));
    // An unknown format value makes SaveAs throw.
    EXPECT_THROW(item->SaveAs((dir_ / "a.x").string(), 42), ComError);
}

TEST_F(StorageTest, SaveAsRfc822KeepsLineFeedsThatAreData)
{
    // PNG bytes holding CR LF, a lone LF, NUL and a lone CR; as binary transfer encoding none may
    // be converted.
    const std::string binary("\x89PNG\r\n\x1a\n\0\n\r", 11);
    const std::string text = "From: a@b.c\nSubject: Binary\nMIME-Version: 1.0\n"
                             "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nSee it.\n"
                             "--b\nContent-Type: image/png; name=\"i.png\"\nContent-Transfer-Encoding: binary\n\n" +
                             binary + "\n--b--\n";
    store_.Add("Inbox", text);
    InboxItem(1)->SaveAs((dir_ / "b.eml").string(), olRFC822);
    // The saved RFC 822 file equals the stored message byte for byte.
    EXPECT_EQ(test::ReadFile(dir_ / "b.eml"), text);
    auto opened = App()->CreateItemFromTemplate((dir_ / "b.eml").string());
    opened->Attachments()->Item(1)->SaveAsFile((dir_ / "i.png").string());
    // The attachment read from that file is the exact bytes again.
    EXPECT_EQ(test::ReadFile(dir_ / "i.png"), binary);
}

TEST_F(StorageTest, SaveAsRfc822HoldsTheSavedChangesOnly)
{
    test::TestMessage m;
    m.attachments = {{"first.txt", "first\n", "text/plain"}};
    store_.Add("Inbox", test::MessageText(m));
    const auto file = dir_ / "second.txt";
    test::WriteFile(file, "second\n");
    auto item = InboxItem(1);
    item->SetSubject("Saved");
    auto added = item->Attachments()->Add(file.string(), olByValue, 0, std::string("Second"));
    item->Save();
    // Changed after Save and not saved.
    item->SetSubject("Not saved");
    // SaveAs writes the message as last saved: the Saved subject and both attachments.
    item->SaveAs((dir_ / "out.eml").string(), olRFC822);
    const std::string eml = test::ReadFile(dir_ / "out.eml");
    EXPECT_NE(eml.find("\nSubject: Saved\n"), std::string::npos);
    EXPECT_EQ(eml.find("Not saved"), std::string::npos);
    // The added file comes after the one that was there.
    const auto first = eml.find("filename=\"first.txt\"");
    // The added attachment's filename is written unquoted.
    const auto second = eml.find("filename=Second");
    ASSERT_NE(first, std::string::npos) << eml;
    ASSERT_NE(second, std::string::npos) << eml;
    EXPECT_LT(first, second);
    // The object in memory still lists the added attachment second.
    EXPECT_EQ(item->Attachments()->Item(2)->DisplayName(), "Second");
}

TEST_F(StorageTest, SaveAsHtmlDeclaresTheCharsetOfItsBytes)
{
    test::TestMessage m;
    m.html = "<html><head><title>t</title></head><body>Grüße</body></html>";
    store_.Add("Inbox", test::MessageText(m));
    std::string latin = test::SimpleMessage("latin");
    // 25 is the length of "text/plain; charset=utf-8", turned into ISO-8859-1 HTML.
    latin.replace(latin.find("text/plain; charset=utf-8"), 25, "text/html; charset=iso-8859-1");
    // 7 is the length of "Hello.\n", replaced by Latin-1 bytes.
    latin.replace(latin.find("Hello.\n"), 7, "<p>Gr\xFC\xDF" "e</p>\n");
    store_.Add("Inbox", latin);
    InboxItem(1)->SaveAs((dir_ / "a.htm").string(), olHTML);
    // A head without a charset gets a meta element with utf-8 at its start.
    EXPECT_EQ(test::ReadFile(dir_ / "a.htm"),
              "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
              "<title>t</title></head><body>Grüße</body></html>");
    InboxItem(2)->SaveAs((dir_ / "b.htm").string(), olHTML);
    // With no head the meta goes before the content, and the Latin-1 text is converted to UTF-8.
    EXPECT_EQ(test::ReadFile(dir_ / "b.htm"),
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><p>Grüße</p>\n");
}

TEST_F(StorageTest, MessageFilesSavedInAWalkHoldTheMessagesAsTheyAreWhenSaved)
{
    std::vector<fs::path> stored;
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "message-" + std::to_string(n);
        stored.push_back(store_.Add("Inbox", test::SimpleMessage(name, "text of " + name + "\n")));
    }
    const auto saved = [this](int n, const char* extension) { return dir_ / (std::to_string(n) + extension); };
    auto items = Inbox()->Items();
    // The walk goes from 9 down to 1; at n == 6, messages 9, 8 and 7 were already saved.
    for (int n = items->Count(); n >= 1; --n) {
        auto item = items->Item(n);
        if (n == 6) {
            // The messages after this one in the walk have been read and converted by now; one
            // of them is rewritten in place by another program, its size the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::string text = test::ReadFile(stored[3]);
            for (auto at = text.find("message-4"); at != std::string::npos; at = text.find("message-4")) {
                // The replacement has the same length as the text it replaces, so the file size
                // stays the same.
                text.replace(at, 9, "changed-4");
            }
            // Truncates and writes the same file in place instead of replacing it.
            std::ofstream(stored[3], std::ios::binary | std::ios::trunc) << text;
        }
        EXPECT_EQ(item->Class(), olMail);  // what a job asks first
        if (n == 3) {
            // The job itself rewrites this one after reading its class, before saving it.
            item->SetSubject("saved-3");
            item->Save();
        }
        // Both forms are written for each message after its class was read.
        item->SaveAs(saved(n, ".txt").string(), olTXT);
        item->SaveAs(saved(n, ".msg").string(), olMSG);
    }
    for (int n = 1; n <= 9; ++n) {
        // Message 4 is visited after the change, so both forms must hold the changed text; message
        // 3 must hold its saved subject.
        const std::string name = (n == 4 ? "changed-" : "message-") + std::to_string(n);
        const std::string subject = n == 3 ? "saved-3" : name;
        // The .msg is read back with the same library, its subject compared.
        EXPECT_EQ(g_mime_message_get_subject(ReadMsgFile(saved(n, ".msg").string()).get()), subject);
        const std::string text = test::ReadFile(saved(n, ".txt"));
        EXPECT_NE(text.find("Subject:\t" + subject + "\r\n\r\ntext of " + name + "\r\n"), std::string::npos)
            << text;
    }
}

TEST_F(StorageTest, SaveAsMessageFileIsReadByAnotherProgramAndByUs)
{
    // Skipped when msgconvert is not on the path.
    if (std::system("command -v msgconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "msgconvert is not installed";
    test::TestMessage m;
    m.cc = "Cy <cy@example.com>";
    m.body = "Erste Zeile\nGrüße\n";
    // data.bin is 9 bytes with NUL and high bytes.
    m.attachments = {{"data.bin", std::string("\x00\x01\xFF\xFE tail", 9)}, {"notes.txt", "plain notes\n"}};
    m.attachedMessages = {test::SimpleMessage("Inner one", "inner body\n")};
    store_.Add("Inbox", test::MessageText(m), "");
    auto item = InboxItem(1);
    item->SetSubject("Saved: Grüße");
    item->Save();
    const fs::path file = dir_ / "item.msg";
    item->SaveAs(file.string(), olMSG);
    // msgconvert writes item.eml beside item.msg.
    ASSERT_TRUE(MsgConvert(file));

    auto converted = App()->CreateItemFromTemplate((dir_ / "item.eml").string());
    EXPECT_EQ(converted->Subject(), "Saved: Grüße");
    EXPECT_NE(converted->Body().find("Erste Zeile\r\nGrüße"), std::string::npos) << converted->Body();
    auto recipients = converted->Recipients();
    std::vector<std::string> addresses;
    for (int i = 1; i <= recipients->Count(); ++i) {
        // Each recipient as its type and address, in order.
        addresses.push_back(std::to_string(recipients->Item(i)->Type()) + ":" + recipients->Item(i)->Address());
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"1:bob@example.com", "2:cy@example.com"}));
    auto atts = converted->Attachments();
    std::vector<std::string> files;
    for (int i = 1; i <= atts->Count(); ++i) {
        auto att = atts->Item(i);
        // Only files with a name are compared; attached e-mails and nameless parts are skipped.
        if (att->Type() != olByValue || att->Filename().empty()) continue;
        const fs::path out = dir_ / ("att-" + std::to_string(i));
        att->SaveAsFile(out.string());
        files.push_back(att->Filename() + "=" + test::ReadFile(out));
    }
    // 18 bytes: "data.bin=" and the 9 data bytes.
    EXPECT_EQ(files, (std::vector<std::string>{std::string("data.bin=\x00\x01\xFF\xFE tail", 18),
                                               "notes.txt=plain notes\n"}));

    // Opened by content: the name's extension does not matter.
    const fs::path renamed = dir_ / "looks-like.eml";
    // The same .msg under a .eml name.
    fs::copy_file(file, renamed);
    auto reopened = App()->CreateItemFromTemplate(renamed.string());
    EXPECT_EQ(reopened->Subject(), "Saved: Grüße");
    auto inner = reopened->Attachments();
    // Two files and the attached e-mail, which comes third.
    ASSERT_EQ(inner->Count(), 3);
    EXPECT_EQ(inner->Item(3)->Type(), olEmbeddedItem);
    EXPECT_EQ(inner->Item(3)->DisplayName(), "Inner one");
}

}  // namespace
