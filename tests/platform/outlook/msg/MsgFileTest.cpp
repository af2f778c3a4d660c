// Message files written by WriteMsgFile and read by ReadMsgFile: round trips, the files made
// on Windows, and damaged files.
#include "platform/outlook/msg/MsgEncoding.h"
#include "platform/outlook/msg/MsgFile.h"
#include "platform/outlook/msg/MsgMimeImport.h"
#include "platform/outlook/msg/MsgStorageReader.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "tests/platform/outlook/msg/MsgTestSupport.h"
#include "tests/platform/runtime/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <random>

namespace fs = std::filesystem;
using msgtest::ParseMessage;
using msgtest::Summarize;

namespace {

// Forty rounds of every byte value 0–255 give 10,240 bytes, including NUL and every high byte.
std::string AllBytes()
{
    std::string bytes;
    for (int round = 0; round < 40; ++round)
        for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// g_base64_encode writes no line breaks, so the result is one line inside the MIME text.
std::string Base64(const std::string& bytes)
{
    return TakeString(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
}

// CRLF line ends, a Bcc header, an encoded-word subject and a Date header. Later tests check each
// of these after a write.
const std::string kPlain =
    "From: \"Ann Example\" <ann@example.com>\r\n"
    "To: Bob <bob@example.com>, carol@example.com\r\n"
    "Cc: Dave <dave@example.com>\r\n"
    "Bcc: eve@example.com\r\n"
    "Subject: =?UTF-8?B?R3LDvMOfZSDwn5iA?=\r\n"
    "Date: Tue, 02 Mar 2021 10:00:00 +0100\r\n"
    "Message-ID: <a1@example.com>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Content-Transfer-Encoding: 8bit\r\n\r\n"
    "Hello Gr\xC3\xBC\xC3\x9F" "e\r\nsecond line\r\n";

// Both bodies are ISO-8859-1: the plain one quoted-printable, the HTML one raw 8-bit.
const std::string kAlternative =
    "From: ann@example.com\nTo: bob@example.com\nSubject: both bodies\nMIME-Version: 1.0\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\n\n--b1\n"
    "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\ncaf=E9 au lait\n"
    "--b1\nContent-Type: text/html; charset=iso-8859-1\n\n<html><body><p>caf\xE9</p></body></html>\n--b1--\n";

// An HTML body with no plain-text alternative.
const std::string kHtmlOnly =
    "From: ann@example.com\nTo: bob@example.com\nSubject: html only\nMIME-Version: 1.0\n"
    "Content-Type: text/html; charset=utf-8\n\n<p>only \xE2\x82\xAC</p>\n";

// The parts are an RFC 2231 encoded file name on the 10,240-byte binary, a text file named in both
// headers, and an empty attachment. Exactly three files are expected back.
std::string Attachments()
{
    return "From: ann@example.com\nTo: bob@example.com\nSubject: files\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"m1\"\n\n--m1\nContent-Type: text/plain\n\nsee files\n"
           "--m1\nContent-Type: application/pdf\nContent-Disposition: attachment; filename*=UTF-8''Bericht%20%C3%9C.pdf\n"
           "Content-Transfer-Encoding: base64\n\n" + Base64(AllBytes()) + "\n"
           "--m1\nContent-Type: text/plain; name=notes.txt\nContent-Disposition: attachment; filename=notes.txt\n\nline\n"
           "--m1\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=empty.bin\n\n"
           "--m1--\n";
}

// Three levels: the outer message attaches inner, which holds a picture and attaches innermost.
std::string Nested()
{
    const std::string innermost = "From: x@example.com\nTo: y@example.com\nSubject: innermost\n\ndeep text\n";
    const std::string inner =
        "From: c@example.com\nTo: d@example.com\nSubject: inner\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"i1\"\n\n--i1\nContent-Type: text/plain\n\ninner text\n"
        "--i1\nContent-Type: image/png\nContent-Disposition: attachment; filename=pic.png\n"
        "Content-Transfer-Encoding: base64\n\n" + Base64("\x89PNG\r\n\x1A\n-picture") + "\n"
        "--i1\nContent-Type: message/rfc822\n\n" + innermost + "--i1--\n";
    return "From: a@example.com\nTo: b@example.com\nSubject: outer\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"o1\"\n\n--o1\nContent-Type: text/plain\n\nouter text\n"
           "--o1\nContent-Type: message/rfc822\nContent-Disposition: attachment\n\n" + inner + "--o1--\n";
}

/// Files on both sides of the size at which a stream leaves the mini stream, and one that makes
/// the allocation table outgrow the header's list of its sectors (a file over about 7 MB).
std::string Sizes()
{
    std::string text = "From: ann@example.com\nTo: bob@example.com\nSubject: sizes\nMIME-Version: 1.0\n"
                       "Content-Type: multipart/mixed; boundary=\"s1\"\n\n--s1\nContent-Type: text/plain\n\nsizes\n";
    // The fixed seed makes the random bytes the same on every run, so a failure can be repeated.
    std::mt19937 random(3);
    // 4095, 4096 and 4097 sit just below, at and above the mini-stream cutoff. 8 << 20 is
    // 8,388,608 bytes.
    for (const std::size_t size : {std::size_t{4095}, std::size_t{4096}, std::size_t{4097}, std::size_t{8} << 20}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        text += "--s1\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=f" +
                std::to_string(size) + ".bin\nContent-Transfer-Encoding: base64\n\n" + Base64(bytes) + "\n";
    }
    return text + "--s1--\n";
}

/// The directory entry of stream `name` in a compound file (names are UTF-16LE).
std::size_t FindDirectoryEntry(const std::string& file, const std::string& name)
{
    // Two zero bytes end the name. Directory entries are 128 bytes long, so only a match at a
    // multiple of 128 counts. Only the first occurrence is examined; if it is misaligned, npos is
    // returned.
    const std::string wide = msgfile::Utf8ToUtf16Le(name) + std::string(2, '\0');
    const std::size_t at = file.find(wide);
    return at != std::string::npos && at % 128 == 0 ? at : std::string::npos;
}

/// The 4-byte number at `at`: a link of a directory entry (the left sibling at 68, the right at
/// 72, the child at 76), a sector number of the header or a table entry.
std::uint32_t LinkAt(const std::string& file, std::size_t at)
{
    std::uint32_t value = 0;
    // The bytes are read little-endian from at+3 down to at. For example, 01 02 00 00 gives 0x201,
    // which is 513.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(file[at + i]);
    return value;
}

/// The directory's records one after another, read as a reader reads them: its sectors follow
/// each other through the allocation table, whose sectors the header and the list sectors name.
std::string DirectoryRecords(const std::string& file)
{
    // Sector n starts after the 512-byte header at 512 + n·512, so sector 0 is at 512.
    const auto sectorAt = [](std::uint32_t sector) { return 512 + std::size_t{sector} * 512; };
    std::vector<std::uint32_t> tables;
    // The header names the first 109 allocation-table sectors, starting at offset 76.
    for (int i = 0; i < 109; ++i) tables.push_back(LinkAt(file, 76 + 4 * i));
    // Offset 68 holds the first list sector and offset 72 the count of list sectors. Each list
    // sector gives 127 more table sectors, and its last four bytes, at 508, link to the next list
    // sector.
    for (std::uint32_t list = LinkAt(file, 68), lists = LinkAt(file, 72); lists > 0; --lists) {
        for (int i = 0; i < 127; ++i) tables.push_back(LinkAt(file, sectorAt(list) + 4 * i));
        list = LinkAt(file, sectorAt(list) + 508);
    }
    const auto next = [&](std::uint32_t sector) {
        // A 512-byte table sector holds 128 entries. Sector 300 is found in tables[2] at entry 44,
        // which is byte 176.
        return LinkAt(file, sectorAt(tables.at(sector / 128)) + sector % 128 * 4);
    };
    std::string records;
    // The walk starts at the directory's first sector, given at header offset 48. Values from
    // 0xFFFFFFFA up end the chain. The size bound stops a chain that loops.
    for (std::uint32_t sector = LinkAt(file, 48); sector < 0xFFFFFFFA && records.size() < file.size();
         sector = next(sector))
        records += file.substr(sectorAt(sector), 512);
    return records;
}

/// The height of the tree of siblings under entry `id`, its black entries on each path, and
/// whether it keeps the rules of a red-black tree, in the directory's records from `directory` on.
struct TreeShape {
    int height = 0;
    int black = 0;
    bool valid = true;
};
// A missing link, 0xFFFFFFFF, is an empty subtree with height 0 and no black entries, and it is
// valid. A colour byte of 0 at offset 67 means red. Black entries are counted along the left side
// only; the tree is valid when both subtrees are valid, their black counts match, and no red entry
// sits under a red one. For example, a black entry with two red leaves gives height 2 and black 1.
TreeShape ShapeOf(const std::string& file, std::size_t directory, std::uint32_t id, bool underRed = false)
{
    if (id == 0xFFFFFFFF) return {};
    const std::size_t at = directory + std::size_t{id} * 128;
    const bool red = file[at + 67] == 0;
    const TreeShape left = ShapeOf(file, directory, LinkAt(file, at + 68), red);
    const TreeShape right = ShapeOf(file, directory, LinkAt(file, at + 72), red);
    return {1 + std::max(left.height, right.height), left.black + (red ? 0 : 1),
            left.valid && right.valid && left.black == right.black && !(red && underRed)};
}

class MsgFileTest : public testing::Test {
protected:
    // count_ is incremented first, so the files are m1.msg, m2.msg, and so on. Each call writes a
    // new file, and earlier ones stay for comparison.
    std::string Write(GMimeMessage* message, const MsgItemProperties& props = {})
    {
        const std::string path = (dir_ / ("m" + std::to_string(++count_) + ".msg")).string();
        WriteMsgFile(message, props, path);
        return path;
    }
    test::TempDir dir_;
    int count_ = 0;
};

class MsgRoundTrip : public MsgFileTest, public testing::WithParamInterface<std::string> {};

// The summary must survive two steps: reading the file back, then printing that message as text
// and parsing it again.
TEST_P(MsgRoundTrip, ReadsBackWhatWasWritten)
{
    const auto source = ParseMessage(GetParam());
    ASSERT_TRUE(source);
    const auto expected = Summarize(source.get());
    const auto back = ReadMsgFile(Write(source.get()));
    EXPECT_EQ(Summarize(back.get()), expected);
    // Saved as text and parsed again, as a store keeps it.
    const auto reparsed = ParseMessage(TakeString(g_mime_object_to_string(GMIME_OBJECT(back.get()), nullptr)));
    EXPECT_EQ(Summarize(reparsed.get()), expected);
}

INSTANTIATE_TEST_SUITE_P(Messages, MsgRoundTrip, testing::Values(kPlain, kAlternative, kHtmlOnly, Attachments(), Nested()));

TEST_F(MsgFileTest, KeepsFilesOfEverySize)
{
    const auto source = ParseMessage(Sizes());
    // Sizes() includes the 8 MB attachment, so this write needs allocation-table sectors listed
    // beyond the header.
    EXPECT_EQ(Summarize(ReadMsgFile(Write(source.get())).get()), Summarize(source.get()));
}

TEST_F(MsgFileTest, KeepsManyParts)
{
    const auto source = ParseMessage(msgtest::ManyParts(300));
    const std::string path = Write(source.get());
    EXPECT_EQ(Summarize(ReadMsgFile(path).get()), Summarize(source.get()));
    // The root's 300-odd children are a balanced red-black tree: readers walk the tree by
    // recursion, and one chain of 50,000 siblings runs them out of stack.
    const std::string records = DirectoryRecords(test::ReadFile(path));
    // The root entry must be the directory's first record, since ShapeOf indexes records from
    // offset 0.
    ASSERT_EQ(FindDirectoryEntry(records, "Root Entry"), 0u);
    // The root entry's child link at offset 76 leads to the tree of its children.
    const TreeShape shape = ShapeOf(records, 0, LinkAt(records, 76));
    EXPECT_TRUE(shape.valid);
    // A chain of 300-odd siblings would have a height near 300; a balanced tree keeps it at 10 or
    // less.
    EXPECT_LE(shape.height, 10);

    // The file may not grow: the writing fails with the system's error, and the file
    // is not left half-written.
    const int code = test::RunInChild([&] {
        // Half the size of a completed file, so the second write must fail partway.
        test::LimitFileSize(fs::file_size(path) / 2);
        try {
            Write(source.get());
        } catch (const EOSError& e) {
            return e.ErrorCode() == EFBIG ? 0 : 1;
        }
        return 2;
    });
    EXPECT_EQ(code, 0);
    // Only the first file may remain. The failed write left neither its target nor any temporary
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

TEST_F(MsgFileTest, KeepsHeadersRecipientsAndNames)
{
    const auto back = ReadMsgFile(Write(ParseMessage(kPlain).get()));
    EXPECT_STREQ(g_mime_message_get_subject(back.get()), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    // GMime gives the Message-ID without angle brackets, while the stored property compared later
    // keeps them.
    EXPECT_STREQ(g_mime_message_get_message_id(back.get()), "a1@example.com");
    EXPECT_EQ(TakeString(internet_address_list_to_string(g_mime_message_get_from(back.get()), nullptr, FALSE)),
              "Ann Example <ann@example.com>");
    EXPECT_EQ(internet_address_list_length(g_mime_message_get_addresses(back.get(), GMIME_ADDRESS_TYPE_BCC)), 1);
    // Each entry of files begins with "name=size", so the text up to '=' is the file name and
    // "empty.bin=0" shows the empty part kept as zero bytes.
    const auto files = Summarize(ReadMsgFile(Write(ParseMessage(Attachments()).get())).get()).files;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].substr(0, files[0].find('=')), "Bericht \xC3\x9C.pdf");
    EXPECT_EQ(files[2].substr(0, files[2].find(':')), "empty.bin=0");

    // Adjacent encoded words, as mailers split long names, are joined in every field.
    const std::string words = "=?utf-8?b?w6TDtg==?= =?utf-8?b?w6TDtg==?=";
    const auto split =
        ParseMessage("From: " + words + " <a@x.de>\r\nTo: " + words + " <b@x.de>\r\nSubject: " + words +
                     "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                     "--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b\r\nContent-Type: text/plain\r\n"
                     "Content-Disposition: attachment; filename=\"" +
                     words + ".txt\"\r\n\r\ny\r\n--b--\r\n");
    const auto written = ReadMsgFile(Write(split.get()));
    // The parsed source and the read-back message must both give the joined words, so the import
    // joins them on either path.
    for (GMimeMessage* message : {split.get(), written.get()}) {
        const auto read = msgfile::ImportMimeMessage(message);
        EXPECT_EQ(read.subject, "äöäö");
        EXPECT_EQ(read.senderName, "äöäö");
        ASSERT_EQ(read.recipients.size(), 1u);
        EXPECT_EQ(read.recipients[0].displayName, "äöäö");
        ASSERT_EQ(read.attachments.size(), 1u);
        EXPECT_EQ(read.attachments[0].fileName, "äöäö.txt");
    }
}

// The compound file is opened through libgsf and read as raw message storage, not as a GMime
// message, so item properties can be checked directly. The file's size is passed with the root.
msgfile::MsgMessage ReadStorage(const std::string& path)
{
    auto input = GObjectPtr<GsfInput>::Adopt(gsf_input_stdio_new(path.c_str(), nullptr));
    auto root = GObjectPtr<GsfInfile>::Adopt(gsf_infile_msole_new(input.get(), nullptr));
    return msgfile::ReadMessageStorage(root.get(), static_cast<std::uint64_t>(gsf_input_size(input.get())));
}

TEST_F(MsgFileTest, WritesItemProperties)
{
    const TDateTime delivered = EncodeDate(2022, 7, 1) + EncodeTime(8, 30, 0, 0);
    // The properties {true, delivered, delivered - 1, true} are expected to come back as class
    // IPM.Post, marked read, with those delivery and creation times.
    const auto path = Write(ParseMessage(kAlternative).get(), {true, delivered, delivered - 1, true});
    const auto stored = ReadStorage(path);
    EXPECT_EQ(stored.messageClass, "IPM.Post");
    EXPECT_TRUE(stored.read);
    // Times are compared after converting the Unix seconds to file times, as the storage holds
    // them.
    EXPECT_EQ(stored.deliveryTime, msgfile::FileTimeFromUnix(DateTimeToTimeT(delivered)));
    EXPECT_EQ(stored.creationTime, msgfile::FileTimeFromUnix(DateTimeToTimeT(delivered - 1)));
    EXPECT_EQ(stored.submitTime, 0u);  // the message has no Date header

    // Default properties give IPM.Note and an unread message.
    const auto note = ReadStorage(Write(ParseMessage(kPlain).get()));
    EXPECT_EQ(note.messageClass, "IPM.Note");
    EXPECT_FALSE(note.read);
    // 1614675600 is kPlain's Date header, 10:00 +0100, in Unix seconds, which is 09:00 UTC.
    EXPECT_EQ(note.submitTime, msgfile::FileTimeFromUnix(1614675600));
    EXPECT_EQ(note.senderName, "Ann Example");
    EXPECT_EQ(note.messageId, "<a1@example.com>");
}

TEST_F(MsgFileTest, WritesAtomically)
{
    const auto message = ParseMessage(kPlain);
    // A target in a missing folder throws, and nothing is created in dir_.
    EXPECT_THROW(WriteMsgFile(message.get(), {}, (dir_ / "missing" / "x.msg").string()), Exception);
    const fs::path target = dir_ / "x.msg";
    test::WriteFile(target, "old content");
    // The old content is replaced by a valid message file, and no other file remains.
    WriteMsgFile(message.get(), {}, target.string());
    EXPECT_TRUE(LooksLikeMsgFile(target.string()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
    // A null message throws instead of writing.
    EXPECT_THROW(WriteMsgFile(nullptr, {}, target.string()), Exception);
}

TEST_F(MsgFileTest, RecognisesCompoundFiles)
{
    EXPECT_TRUE(LooksLikeMsgFile(Write(ParseMessage(kPlain).get())));
    test::WriteFile(dir_ / "a.eml", kPlain);
    test::WriteFile(dir_ / "empty", "");
    EXPECT_FALSE(LooksLikeMsgFile((dir_ / "a.eml").string()));
    EXPECT_FALSE(LooksLikeMsgFile((dir_ / "empty").string()));
    // A text file, an empty file and a missing path are all rejected.
    EXPECT_FALSE(LooksLikeMsgFile((dir_ / "none").string()));
}

TEST(MsgCorpus, ReadsFilesMadeOnWindows)
{
    if (!fs::exists(test::CorporaDir())) GTEST_SKIP() << "no corpora at " << test::CorporaDir();
    const auto unicode = ReadMsgFile((test::CorporaDir() / "msg" / "unicode.msg").string());
    const auto u = Summarize(unicode.get());
    EXPECT_EQ(u.subject, "Test for TIF files");
    EXPECT_NE(u.body.find("This is a test email to experiment with the MS Outlook MSG Extractor"), std::string::npos);
    EXPECT_EQ(u.recipients, (std::vector<std::string>{"To:brianzhou@me.com", "Cc:brizhou@gmail.com"}));
    ASSERT_EQ(u.files.size(), 2u);
    EXPECT_EQ(u.files[0].substr(0, u.files[0].find('=')), "import OleFileIO.tif");
    EXPECT_EQ(u.files[1].substr(0, u.files[1].find('=')), "raised value error.tif");

    const auto strange = ReadMsgFile((test::CorporaDir() / "msg" / "strangeDate.msg").string());
    const auto s = Summarize(strange.get());
    EXPECT_EQ(s.subject, "MSG Test File");
    EXPECT_EQ(s.recipients, (std::vector<std::string>{"To:time2talk@online-convert.com"}));
    EXPECT_NE(s.body.find("John Doe is sometimes used"), std::string::npos);
    EXPECT_TRUE(s.files.empty());
    const char* date = g_mime_object_get_header(GMIME_OBJECT(strange.get()), "Date");
    ASSERT_NE(date, nullptr);
    EXPECT_STREQ(date, "Tue, 23 Feb 2016 14:57:50 +0000");
}

/// Reading must end in a message or an Exception; anything else fails the test (or ASan).
bool ReadsOrFailsCleanly(const fs::path& path)
{
    try {
        ReadMsgFile(path.string());
        // The return value only counts reads that succeed; a crash or an exception other than
        // Exception ends the test.
        return true;
    } catch (const Exception&) {
        return false;
    }
}

/// A compound file that is no message: one stream in the root.
std::string OtherCompoundFile(const fs::path& path)
{
    auto sink = GObjectPtr<GsfOutput>::Adopt(gsf_output_stdio_new(path.c_str(), nullptr));
    auto root = GObjectPtr<GsfOutfile>::Adopt(gsf_outfile_msole_new(sink.get()));
    auto stream = GObjectPtr<GsfOutput>::Adopt(gsf_outfile_new_child(root.get(), "WordDocument", FALSE));
    gsf_output_write(stream.get(), 4, reinterpret_cast<const guint8*>("data"));
    gsf_output_close(stream.get());
    gsf_output_close(GSF_OUTPUT(root.get()));
    if (!gsf_output_is_closed(sink.get())) gsf_output_close(sink.get());
    return path.string();
}

TEST_F(MsgFileTest, DamagedFilesFailCleanly)
{
    test::WriteFile(dir_ / "empty.msg", "");
    test::WriteFile(dir_ / "text.msg", kPlain);
    std::string garbage(4096, '\0');
    std::mt19937 random(7);
    for (char& c : garbage) c = static_cast<char>(random());
    test::WriteFile(dir_ / "garbage.msg", garbage);
    test::WriteFile(dir_ / "header.msg", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + garbage);
    for (const char* name : {"empty.msg", "text.msg", "garbage.msg", "header.msg"})
        EXPECT_THROW(ReadMsgFile((dir_ / name).string()), Exception) << name;
    EXPECT_THROW(ReadMsgFile((dir_ / "missing.msg").string()), Exception);
    // A valid compound file that is not a message must fail to read, even though LooksLikeMsgFile
    // accepts it.
    EXPECT_THROW(ReadMsgFile(OtherCompoundFile(dir_ / "doc.msg")), Exception);
    EXPECT_TRUE(LooksLikeMsgFile((dir_ / "doc.msg").string()));

    if (!fs::exists(test::CorporaDir())) GTEST_SKIP() << "no corpora at " << test::CorporaDir();
    const std::string whole = test::ReadFile(test::CorporaDir() / "msg" / "unicode.msg");
    // The file is cut at 100, 511 and 1536 bytes, at half its size and one byte short. Each cut
    // must only read or throw.
    for (const std::size_t size : {std::size_t{100}, std::size_t{511}, std::size_t{1536}, whole.size() / 2, whole.size() - 1}) {
        test::WriteFile(dir_ / "cut.msg", whole.substr(0, size));
        ReadsOrFailsCleanly(dir_ / "cut.msg");
    }
    // At 1536 bytes the read must throw, not return a message.
    test::WriteFile(dir_ / "cut.msg", whole.substr(0, 1536));
    EXPECT_THROW(ReadMsgFile((dir_ / "cut.msg").string()), Exception);
}

TEST_F(MsgFileTest, WrongStreamSizesFailCleanly)
{
    const std::string path = Write(ParseMessage(Attachments()).get());
    const std::string good = test::ReadFile(path);
    // The named stream's directory entry in a file written from Attachments().
    const std::size_t entry = FindDirectoryEntry(good, "__substg1.0_37010102");
    ASSERT_NE(entry, std::string::npos);
    // Offset 120 of the entry holds the stream size. Each patched value claims far more data than
    // the file holds.
    for (const std::uint32_t size : {0x7FFFFFF0u, 0xFFFFFFFFu, 0x00100000u}) {
        std::string bad = good;
        for (int i = 0; i < 4; ++i) bad[entry + 120 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        test::WriteFile(dir_ / "bad.msg", bad);
        ReadsOrFailsCleanly(dir_ / "bad.msg");
    }
}

TEST_F(MsgFileTest, RandomDamageFailsCleanly)
{
    const std::string good = test::ReadFile(Write(ParseMessage(Nested()).get()));
    std::mt19937 random(12345);
    int read = 0;
    // 300 copies, each with 1 to 16 random bytes overwritten, from a fixed seed so every run
    // damages the same places.
    for (int round = 0; round < 300; ++round) {
        std::string bad = good;
        const int changes = 1 + static_cast<int>(random() % 16);
        for (int i = 0; i < changes; ++i) bad[random() % bad.size()] = static_cast<char>(random());
        test::WriteFile(dir_ / "fuzz.msg", bad);
        read += ReadsOrFailsCleanly(dir_ / "fuzz.msg") ? 1 : 0;
    }
    // At least one damaged copy must still read, so a reader that rejects every file cannot pass.
    EXPECT_GT(read, 0);
}

}  // namespace
