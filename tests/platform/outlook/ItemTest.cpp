// Reading items: classes, texts, addresses, dates, flags.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <string>

#include <functional>
#include <vector>

#include "platform/outlook/Errors.h"
#include "tests/platform/outlook/StoreFixture.h"

using namespace outlook;
using outlook_test::StoreTest;

namespace {

/// A file that another program renames away and back at the moment of its next open, which
/// then finds no file of that name.
std::string g_awayAtOpen;

}  // namespace

// This definition replaces the C library's open for the whole test binary. It lets one test make a
// file vanish for exactly one open. Every other open passes straight to the kernel.
extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // A mode argument is only passed with O_CREAT or O_TMPFILE, so va_arg is read only then.
    // O_TMPFILE is tested as a whole because its value includes the O_DIRECTORY bit, which a plain
    // '&' test would also match.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    // Only an open of exactly the armed path is disturbed. The string compare fails for every
    // other path, including relative spellings of the same file.
    if (!g_awayAtOpen.empty() && g_awayAtOpen == path) {
        // Clearing the armed path before anything else limits the hook to one open, and lets a
        // test check that the open happened.
        const std::string file = std::exchange(g_awayAtOpen, std::string());
        // The file is moved to its name plus "F", so the open below finds no file under the
        // original name.
        std::filesystem::rename(file, file + "F");
        // The raw openat system call avoids calling this function again and gives the same result
        // an unhooked open would give.
        const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
        // Moving the file back may change errno, so the failed open's errno is saved here and
        // restored after the rename.
        const int error = errno;
        std::filesystem::rename(file + "F", file);
        errno = error;
        return fd;
    }
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

namespace {

// The fixture supplies store_, the application and the helpers Inbox, InboxItem and FolderAt.
class ItemTest : public StoreTest {};

TEST_F(ItemTest, ClassesOfMailPostReportAndMeeting)
{
    store_.Add("Inbox", test::SimpleMessage("mail"));
    store_.Add("Inbox", test::PostMessage("post"));
    store_.Add("Inbox", test::DeliveryReport("report"));
    store_.Add("Inbox", test::MeetingRequest("meeting"));
    // A calendar invitation is attached to an ordinary e-mail, with the same method=REQUEST as a
    // meeting request.
    const std::string invitation = "BEGIN:VCALENDAR\nMETHOD:REQUEST\nEND:VCALENDAR\n";
    test::TestMessage invited;
    invited.attachments = {{"invite.ics", invitation, "text/calendar; method=REQUEST"}};
    store_.Add("Inbox", test::MessageText(invited));
    std::string named = test::MeetingRequest("named");
    // 14 is the length of "method=REQUEST". Adding a name parameter makes the calendar part an
    // attachment by its file name.
    named.replace(named.find("method=REQUEST"), 14, "method=REQUEST; name=\"invite.ics\"");
    store_.Add("Inbox", named);
    // Items are numbered from 1, in the order the messages were added here.
    auto items = Inbox()->Items();
    ASSERT_EQ(items->Count(), 6);
    EXPECT_EQ(items->Item(1)->Class(), olMail);
    EXPECT_EQ(items->Item(2)->Class(), olPost);
    EXPECT_EQ(items->Item(3)->Class(), olReport);
    EXPECT_EQ(items->Item(4)->Class(), olMeetingRequest);
    // An invitation attached to an e-mail, by disposition or by file name, leaves it an e-mail.
    EXPECT_EQ(items->Item(5)->Class(), olMail);
    EXPECT_EQ(items->Item(5)->Attachments()->Item(1)->Filename(), "invite.ics");
    EXPECT_EQ(items->Item(6)->Class(), olMail);
}

TEST_F(ItemTest, HeadersAreDecoded)
{
    test::TestMessage m;
    m.from = "=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.com>";
    m.to = "Bob <bob@example.com>, carol@example.com";
    m.cc = "Dan <dan@example.com>";
    m.subject = "=?ISO-8859-1?Q?Gr=FC=DFe?= aus Berlin";
    // A Bcc field in the file also becomes a recipient, of type olBCC.
    m.extraHeaders = {"Bcc: eve@example.com"};
    store_.Add("Inbox", test::MessageText(m));
    auto item = InboxItem(1);
    EXPECT_EQ(item->Subject(), "Grüße aus Berlin");
    EXPECT_EQ(item->SenderName(), "Jürgen Müller");
    EXPECT_EQ(item->SenderEmailAddress(), "jm@example.com");
    auto recipients = item->Recipients();
    // Four recipients: Bob and carol from To, Dan from Cc, eve from Bcc.
    ASSERT_EQ(recipients->Count(), 4);
    EXPECT_EQ(recipients->Item(1)->Name(), "Bob");
    // A recipient without a display name shows its address as its name.
    EXPECT_EQ(recipients->Item(2)->Name(), "carol@example.com");
    EXPECT_EQ(recipients->Item(3)->Type(), olCC);
    EXPECT_EQ(recipients->Item(4)->Type(), olBCC);
    auto entry = recipients->Item(3)->AddressEntry();
    EXPECT_EQ(entry->Address(), "dan@example.com");
    // The MAPIOBJECT of the entry, taken as an IAddressEntry, must see the same address as the
    // entry itself.
    EXPECT_EQ(entry->MAPIOBJECT().As<IAddressEntry>()->Address(), "dan@example.com");
}

TEST_F(ItemTest, BodiesPlainHtmlAndHtmlOnly)
{
    test::TestMessage both;
    both.body = "line one\nline two\n";
    both.html = "<html><body><p>Hi &amp; bye</p></body></html>";
    store_.Add("Inbox", test::MessageText(both));
    std::string htmlOnly = test::SimpleMessage("h");
    // 10 and 6 are the lengths of "text/plain" and "Hello.", so the simple message becomes an
    // HTML-only one.
    htmlOnly.replace(htmlOnly.find("text/plain"), 10, "text/html");
    htmlOnly.replace(htmlOnly.find("Hello."), 6, "<b>Hello</b><br>World &lt;3&gt;");
    store_.Add("Inbox", htmlOnly);
    // Line ends of the plain body are given as CR LF.
    EXPECT_EQ(InboxItem(1)->Body(), "line one\r\nline two\r\n");
    EXPECT_EQ(InboxItem(1)->HTMLBody(), "<html><body><p>Hi &amp; bye</p></body></html>");
    EXPECT_EQ(InboxItem(2)->HTMLBody().find("<b>Hello</b>"), 0u);
    // With only HTML, Body is made from it: tags are dropped, <br> becomes CR LF and entities are
    // decoded.
    EXPECT_EQ(InboxItem(2)->Body(), "Hello\r\nWorld <3>");
    store_.Add("Inbox", test::SimpleMessage("plain"));
    // A plain-only message has an empty HTMLBody.
    EXPECT_EQ(Inbox()->Items()->Item(3)->HTMLBody(), "");
}

/// Multipart messages whose body texts are read from the head of the file: each with what
/// its plain and HTML bodies are ("?" where only the whole message can tell).
struct HeadCase {
    // The text that follows the From, Subject and MIME-Version lines the test puts in front of it.
    const char* text;
    // The expected plain body, or "?" to compare only against the whole-message reading.
    const char* body;
    // The expected HTML body, or "?" as for body.
    const char* html;
};
// The order of these cases is the order of the items in the Inbox, which the loop below relies on
// when it indexes by i - 1.
const HeadCase kHeadCases[] = {
    // the body after more parts than a head is parsed for; HTML only in an attachment
    {"Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: application/pdf\n"
     "Content-Disposition: attachment; filename=a.pdf\n\nA\n--b\nContent-Type: image/png; name=b.png\n\nB\n"
     "--b\nContent-Type: text/html; name=page.html\n\n<p>no body</p>\n--b\nContent-Type: text/plain\n\nthe "
     "body\n"
     "--b--\n",
     "the body", ""},
    // an inner boundary that begins with the outer one; the HTML body in the second alternative
    {"Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: multipart/alternative; "
     "boundary=\"b-alt\"\n\n--b-alt\nContent-Type: text/plain\n\nplain\n--b-alt\nContent-Type: text/html\n\n"
     "<p>html</p>\n--b-alt--\n--b\nContent-Type: application/octet-stream\n\nX\n--b--\n",
     "plain", "<p>html</p>"},
    // a body line that begins like a delimiter; CR LF line ends
    {"Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\none\r\n"
     "--b and more\r\ntwo\r\n--b  \r\nContent-Type: text/html; name=\"x.html\"\r\n\r\n<p>x</p>\r\n--b--\r\n",
     "?", ""},
    // a top-level alternative after a preamble, its plain text in another charset
    {"Content-Type: multipart/alternative; boundary=\"=_q\"\n\npreamble\n--=_q\n"
     "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
     "quoted-printable\n\nGr=FC=DFe\n"
     "--=_q\nContent-Type: text/html\n\n<b>Gr&uuml;&szlig;e</b>\n--=_q--\n",
     "Grüße", "<b>Gr&uuml;&szlig;e</b>"},
    // two Content-Type fields
    {"Content-Type: multipart/mixed; boundary=\"x\"\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
     "Content-Type: text/plain\n\nbody\n--b--\n",
     "?", "?"},
    // no closing delimiter: the text ends with the file
    {"Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nunfinished",
     "unfinished", ""},
};

// Bodies read from the head of a file must match those found once the whole message is parsed,
// whichever body is asked for first.
TEST_F(ItemTest, BodiesFromTheHeadOfTheFileAreThoseOfTheWholeMessage)
{
    for (const HeadCase& c : kHeadCases) {
        store_.Add("Inbox", std::string("From: a@example.org\nSubject: s\nMIME-Version: 1.0\n") + c.text);
    }
    outlook::ApplicationConfig config;
    // The store is opened from the fixture's root directory, with its layout detected.
    config.stores.push_back({"Mailbox", store_.Root().string(), outlook::StoreLayout::Detect});
    // Each reading through an application of its own, so that nothing read before is reused.
    const auto item = [&config](int index) {
        auto app = outlook::CreateApplication(config);
        return app->GetNamespace("MAPI")->GetDefaultFolder(olFolderInbox)->Items()->Item(index);
    };
    for (int i = 1; i <= static_cast<int>(std::size(kHeadCases)); ++i) {
        const HeadCase& c = kHeadCases[i - 1];
        auto whole = item(i);
        whole->Attachments();  // parses the whole message
        // The bodies read after a whole-message parse are the reference for the readings that
        // follow.
        const std::string body = whole->Body(), html = whole->HTMLBody();
        // A fresh application asks for Body first, so the text must come from the head of the file
        // alone.
        EXPECT_EQ(item(i)->Body(), body) << "case " << i;
        // Another fresh item asks for HTMLBody first, then Body.
        auto pageFirst = item(i);  // as the export to a page asks
        EXPECT_EQ(pageFirst->HTMLBody(), html) << "case " << i;
        EXPECT_EQ(pageFirst->Body(), body) << "case " << i;
        // For "?" cases only the agreement between the readings above is checked.
        if (std::string(c.body) != "?") {
            EXPECT_EQ(body, c.body) << "case " << i;
        }
        if (std::string(c.html) != "?") {
            EXPECT_EQ(html, c.html) << "case " << i;
        }
    }
}

TEST_F(ItemTest, SentDatesAndUnread)
{
    test::TestMessage unsent;
    unsent.extraHeaders = {"X-Unsent: 1"};
    // The third argument holds the flag letters for the file name. "" leaves an item unread and
    // "S" marks it seen.
    store_.Add("Inbox", test::MessageText(unsent), "");
    store_.Add("Inbox", test::SimpleMessage("read"), "S");
    store_.Add("Inbox", test::SimpleMessage("new"), "", true);
    auto items = Inbox()->Items();
    // The X-Unsent field makes Sent false. A plain message counts as sent.
    EXPECT_FALSE(items->Item(1)->Sent());
    EXPECT_TRUE(items->Item(2)->Sent());
    EXPECT_TRUE(items->Item(1)->Unread());
    EXPECT_FALSE(items->Item(2)->Unread());
    EXPECT_TRUE(items->Item(3)->Unread());
    // 2024-06-03 14:05:00 UTC is day 45446 of the OLE calendar; local time differs by hours only.
    EXPECT_NEAR(items->Item(2)->SentOn(), 45446.586, 1.0);
    // The fixture's file names start with 1717423501 (2024-06-03 14:05:01 UTC).
    EXPECT_NEAR(items->Item(2)->ReceivedTime(), 45446.586, 1.0);
    // CreationTime is only checked to be a plausible OLE day number, not a particular value.
    EXPECT_GT(items->Item(2)->CreationTime(), 45000.0);
}

TEST_F(ItemTest, ReceivedTimeFromTheNameElseTheFirstReceivedHeaderElseTheFileTime)
{
    const auto dir = store_.Folder("Inbox");
    // Names that carry no delivery time; the first Received header is folded.
    test::WriteFile(dir / "cur" / "a-received.host:2,S",
                    "From: a@b.c\nReceived: from a by b;\n Tue, 04 Jun 2024 10:00:00 +0000\n"
                    "Received: from c by d; Wed, 01 Jan 2020 00:00:00 +0000\nSubject: r\n\nx\n");
    test::WriteFile(dir / "cur" / "b-nothing.host:2,S", "From: a@b.c\nSubject: n\n\nx\n");
    const std::time_t fileTime = 1600000000;  // 2020-09-13 12:26:40 UTC
    // Both access and modification times are set to fileTime, so whichever one is read gives the
    // same value.
    const timespec times[2] = {{fileTime, 0}, {fileTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "cur" / "b-nothing.host:2,S").c_str(), times, 0), 0);
    // A message added by the fixture gets a name that starts with a delivery time.
    store_.Add("Inbox", "From: a@b.c\nReceived: from c by d; Wed, 01 Jan 2020 00:00:00 +0000\nSubject: s\n\nx\n");
    auto items = Inbox()->Items();
    ASSERT_EQ(items->Count(), 3);
    // 2024-06-04 10:00 UTC is day 45447.4167; local time differs by hours only.
    EXPECT_NEAR(items->Item(2)->ReceivedTime(), 45447.4167, 0.6);
    // 1600000000 s / 86400 = 18518.5185 days after the Unix epoch. Adding 25569, the OLE day of
    // that epoch, gives 44087.5185; the margin of 0.6 allows for local time.
    EXPECT_NEAR(items->Item(3)->ReceivedTime(), 44087.518, 0.6);
    // With neither a time in the name nor a Received field, both times come from the file time.
    EXPECT_DOUBLE_EQ(items->Item(3)->ReceivedTime(), items->Item(3)->CreationTime());
    // The fixture's name says 2024-06-03 14:05:01 UTC, which wins over the Received header.
    EXPECT_NEAR(items->Item(1)->ReceivedTime(), 45446.586, 0.6);
}

TEST_F(ItemTest, TransportHeadersEndInCrLf)
{
    store_.Add("Inbox", test::SimpleMessage("hdr"));
    const std::string headers = InboxItem(1)->TransportHeaders();
    // The text starts with the first header line, and its line ends are given as CR LF.
    EXPECT_EQ(headers.find("From: Ann Sender <ann@example.com>\r\nTo: "), 0u);
    // It ends with one CR LF and holds no blank line, so neither the header's closing blank line
    // nor the body is included.
    EXPECT_EQ(headers.substr(headers.size() - 2), "\r\n");
    EXPECT_EQ(headers.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(headers.find("Hello."), std::string::npos);
}

TEST_F(ItemTest, OneObjectPerItem)
{
    store_.Add("Inbox", test::SimpleMessage("same"));
    auto a = Inbox()->Items()->Item(1);
    auto b = Inbox()->Items()->Item(1);
    // Both lookups return the same object, so a change made through one is seen through the other
    // before any save.
    EXPECT_EQ(a.Get(), b.Get());
    a->SetSubject("changed");
    EXPECT_EQ(b->Subject(), "changed");
}

TEST_F(ItemTest, VanishedFileFailsForThatItemOnly)
{
    const auto gone = store_.Add("Inbox", test::SimpleMessage("gone"));
    store_.Add("Inbox", test::SimpleMessage("stays"));
    auto items = Inbox()->Items();
    // The file is removed after the listing, so only the first item's read can find it gone.
    std::filesystem::remove(gone);
    try {
        items->Item(1)->Subject();
        ADD_FAILURE() << "a message without a file was read";
    } catch (const ComError& e) {
        // The error must be classed as a vanished message, not a general failure.
        EXPECT_TRUE(IsMessageGone(e)) << e.what();
    }
    EXPECT_EQ(items->Item(2)->Subject(), "stays");
}

/// Adds a flag to a message file as a mail reader does: by renaming it.
std::filesystem::path AddFlagByRename(const std::filesystem::path& file, char flag)
{
    // The flag character is added to the end of the name, where a name with flags keeps its flag
    // letters.
    const std::filesystem::path renamed = file.string() + flag;
    std::filesystem::rename(file, renamed);
    return renamed;
}

TEST_F(ItemTest, EveryAccessFindsAFileThatAnotherProgramRenamed)
{
    for (const char* subject : {"marked", "moved", "deleted", "copied", "gone"}) {
        store_.Add("Inbox", test::SimpleMessage(subject), "");
    }
    store_.Folder("Archive");
    auto items = Inbox()->Items();
    std::vector<ComPtr<IOutlookItem>> held;
    for (int i = 1; i <= 5; ++i) held.push_back(items->Item(i));
    // Each item reads its file once under its listed name. The renames below then leave every held
    // item with a stale name.
    for (auto& item : held) item->Subject();  // read under the names of the listing
    for (const auto& file : store_.Files("Inbox")) AddFlagByRename(file, 'F');

    // Marking read and saving must find the renamed file and keep the other program's F flag next
    // to our S, as checked further down.
    held[0]->SetUnread(false);
    held[0]->Save();
    // Moving and deleting also start from the stale names. The moved file keeps its F, and the
    // deleted one lands in Deleted Items.
    held[1]->Move(FolderAt("Archive"));
    held[2]->Delete();
    const auto copy = held[3]->Copy();
    EXPECT_EQ(copy->Subject(), "copied");
    EXPECT_EQ(store_.Files("Inbox").size(), 3u) << "a copy is written only when saved or moved";
    copy->Save();
    // The "gone" file is found by its content, because its name has changed, and removed for good.
    for (const auto& file : store_.Files("Inbox")) {
        if (test::ReadFile(file).find("Subject: gone") != std::string::npos) std::filesystem::remove(file);
    }
    try {
        // Moving a message whose file exists under no name must fail as a vanished message.
        held[4]->Move(FolderAt("Archive"));
        ADD_FAILURE() << "a message without a file was moved";
    } catch (const ComError& e) {
        EXPECT_TRUE(IsMessageGone(e)) << e.what();
    }

    std::vector<std::string> inbox;
    for (const auto& file : store_.Files("Inbox")) {
        inbox.push_back(file.filename().string());
        if (test::ReadFile(file).find("Subject: marked") != std::string::npos) {
            EXPECT_TRUE(inbox.back().ends_with(":2,FS")) << inbox.back() << ": the reader's flag and ours";
        }
    }
    // Three files are left: the marked one, the copied one and the saved copy.
    EXPECT_EQ(inbox.size(), 3u) << "the marked one, the copied one and its copy";
    ASSERT_EQ(store_.Files("Archive").size(), 1u);
    EXPECT_EQ(store_.Files("Archive")[0].filename().string().back(), 'F');
    ASSERT_EQ(store_.Files("Deleted Items").size(), 1u);

    // Deleted for good after another rename in the deleted items.
    AddFlagByRename(store_.Files("Deleted Items")[0], 'T');
    FolderAt("Deleted Items")->Items()->Item(1)->Delete();
    EXPECT_TRUE(store_.Files("Deleted Items").empty());
}

TEST_F(ItemTest, HeaderTooLongToReadFailsForThatItemOnlyAndChangesNothing)
{
    // One line of 3 MB; and many short lines before the parts of a multipart message.
    std::string manyLines = "Subject: long\nContent-Type: multipart/mixed; boundary=B\n";
    // 40000 lines of 8 + 32 + 1 = 41 bytes make 1640000 bytes, over the 1048576 bytes of 1 MB,
    // before any part starts.
    for (int i = 0; i < 40000; ++i) manyLines += "X-Line: " + std::string(32, 'x') + "\n";
    manyLines += "\n--B\n\nbody\n--B\nContent-Disposition: attachment; filename=a\n\na\n--B--\n";
    for (const std::string& text :
         {"Subject: long\nX-Long: " + std::string(std::size_t{3} << 20, 'x') + "\n\nbody\n", manyLines}) {
        const auto path = store_.Add("Inbox", text, "S");
        // The application is reset so the item is read anew from the file added in this iteration.
        app_.Reset();
        auto item = InboxItem(1);
        // The Subject still reads, because it stands on the first line, before the long content.
        EXPECT_EQ(item->Subject(), "long");
        // Each of these actions needs the whole header, and each must fail with the 1 MB message.
        for (const auto& act :
             std::vector<std::function<void()>>{[&] { item->Body(); }, [&] { item->Attachments()->Count(); },
                                                [&] {
                                                    item->SetSubject("[done] long");
                                                    item->Save();
                                                }}) {
            try {
                act();
                ADD_FAILURE() << "a header of over 1 MB was read";
            } catch (const ComError& e) {
                EXPECT_NE(std::string(e.what()).find("its header is longer than 1 MB"), std::string::npos)
                    << e.what();
            }
        }
        // The failed save leaves the file byte for byte as it was.
        EXPECT_EQ(test::ReadFile(path), text);
        // The file is removed so the next iteration's item 1 is the next text.
        std::filesystem::remove(path);
    }
}

TEST_F(ItemTest, AFileAwayAtItsOpenAndBackUnderItsNameIsReadAgain)
{
    const auto path = store_.Add("Inbox", test::SimpleMessage("flag added and taken off"), "S");
    auto item = InboxItem(1);
    // The hook is armed, so the next open of this path finds the file gone.
    g_awayAtOpen = path.string();
    // Reading the class opens the file once, finds it missing, and must read it again once it is
    // back under its name.
    EXPECT_EQ(item->Class(), olMail);
    EXPECT_TRUE(g_awayAtOpen.empty()) << "the file was opened under its name";
    EXPECT_EQ(item->Subject(), "flag added and taken off");
}

TEST_F(ItemTest, RenamedByAnotherProgramIsFoundAgain)
{
    const auto path = store_.Add("Inbox", test::SimpleMessage("renamed"), "");
    auto item = InboxItem(1);
    EXPECT_TRUE(item->Unread());
    // Another program marks the file seen by renaming it, and the subject is still read.
    std::filesystem::rename(path, path.string() + "S");
    EXPECT_EQ(item->Subject(), "renamed");
    // Renamed again after its headers were read: the file is still found for what follows.
    std::filesystem::rename(path.string() + "S", path.string() + "RS");
    const auto saved = dir_ / "saved.eml";
    item->SaveAs(saved.string(), olRFC822);
    // SaveAs with olRFC822 writes the bytes of the file as it stands under its newest name.
    EXPECT_EQ(test::ReadFile(saved), test::ReadFile(path.string() + "RS"));
    std::filesystem::remove(path.string() + "RS");
    // Once the file exists under no name, SaveAs fails with a ComError.
    EXPECT_THROW(item->SaveAs(saved.string(), olRFC822), ComError);
}

}  // namespace
