/*
 * Checks TExportLog::AddEntry and the exportlog helpers it rests on. AddEntry creates the log
 * folder if needed, appends one record to Eml.log and one line per attachment file to Att.log,
 * writing each file's header only when the file is new, and writes the record number it used over
 * the start of ID.log. The number comes from NextRecordNumber, which reads the digits at the start
 * of ID.log; QuoteField and FormatLine build each quoted, tab-separated line. The duration given
 * to the constructor bounds how long AddEntry waits for locks on the logs before it fails with
 * EOSError.
 */
#include "engine/ExportLog.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "tests/support/TempDir.h"

namespace {

// AttCount is 3 while AttFiles stays empty; the first test shows the AttSaved column counts the
// files added, not AttCount.
TLogEntry SampleEntry()
{
    TLogEntry e;
    e.SenderName = "Ann Example";
    e.SenderEmail = "ann@example.org";
    e.RecipientName = "Bob";
    e.RecipientEmail = "bob@example.org";
    e.Subject = "Quarterly \"draft\"";
    e.DateSent = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0);
    e.MessageID = "<id-1@example.org>";
    e.OutlookFolder = "Mailbox \\ Inbox";
    e.FileType = 3;
    e.Filename = "/exports/Ann.eml";
    e.DateExported = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 58, 0);
    e.AttCount = 3;
    return e;
}

// Sixteen quoted, tab-separated columns: each of the two dates is split into a date column and a
// time column.
const char* const kEmlHeader =
    "\"ID\"\t\"SenderName\"\t\"SenderEmail\"\t\"RecipientName\"\t\"RecipientEmail\"\t\"DateSent\"\t"
    "\"TimeSent\"\t\"Subject\"\t\"MessageID\"\t\"OutlookFolder\"\t\"Filename\"\t\"FileType\"\t\"AttCount\"\t"
    "\"AttSaved\"\t\"DateExported\"\t\"TimeExported\"\r\n";
const char* const kAttHeader = "\"ID\"\t\"Filename\"\t\"MessageID\"\r\n";

}  // namespace

TEST(ExportLogTest, NewFolderGetsHeadersAndRecordOne)
{
    test::TempDir tmp;
    const std::string dir = (tmp / "logs" / "deep").string();
    TLogEntry entry = SampleEntry();
    entry.AttFiles.Add("/exports/Ann-Attachments/a.pdf");
    entry.AttFiles.Add("/exports/Ann-Attachments/b.txt");
    // Neither logs nor logs/deep exists yet; AddEntry creates both before writing the three files.
    TExportLog().AddEntry(dir, entry);

    // The date is written as yyyymmdd and the time as hhnnss, the subject's quotes are doubled,
    // and AttSaved counts the two files.
    EXPECT_EQ(test::ReadFile(tmp / "logs/deep/Eml.log"),
              std::string(kEmlHeader) +
                  "\"1\"\t\"Ann Example\"\t\"ann@example.org\"\t\"Bob\"\t\"bob@example.org\"\t\"20240305\"\t"
                  "\"070809\"\t\"Quarterly \"\"draft\"\"\"\t\"<id-1@example.org>\"\t\"Mailbox \\ Inbox\"\t"
                  "\"/exports/Ann.eml\"\t\"3\"\t\"3\"\t\"2\"\t\"20241231\"\t\"235958\"\r\n");
    // Each attachment line repeats the record number and the message ID of its e-mail.
    EXPECT_EQ(test::ReadFile(tmp / "logs/deep/Att.log"),
              std::string(kAttHeader) +
                  "\"1\"\t\"/exports/Ann-Attachments/a.pdf\"\t\"<id-1@example.org>\"\r\n"
                  "\"1\"\t\"/exports/Ann-Attachments/b.txt\"\t\"<id-1@example.org>\"\r\n");
    EXPECT_EQ(test::ReadFile(tmp / "logs/deep/ID.log"), "1\r\n");
}

TEST(ExportLogTest, WithoutAttachmentsAttLogHoldsOnlyItsHeader)
{
    test::TempDir tmp;
    TExportLog().AddEntry(tmp.Path().string(), SampleEntry());
    TExportLog().AddEntry(tmp.Path().string(), SampleEntry());
    EXPECT_EQ(test::ReadFile(tmp / "Att.log"), kAttHeader);
    const std::string eml = test::ReadFile(tmp / "Eml.log");
    EXPECT_NE(eml.find("\r\n\"2\"\t\"Ann Example\""), std::string::npos);
    // Searching from offset 1 skips the header at the start, so only a second copy of it could be
    // found.
    EXPECT_EQ(eml.find(kEmlHeader, 1), std::string::npos) << "the header is written once";
    EXPECT_EQ(test::ReadFile(tmp / "ID.log"), "2\r\n");
}

TEST(ExportLogTest, ContinuesFromIDLogAndKeepsTheRestOfIt)
{
    test::TempDir tmp;
    test::WriteFile(tmp / "ID.log", "41\r\n");
    TExportLog().AddEntry(tmp.Path().string(), SampleEntry());
    EXPECT_EQ(test::ReadFile(tmp / "ID.log"), "42\r\n");
    EXPECT_EQ(test::ReadFile(tmp / "Eml.log").substr(std::string(kEmlHeader).size(), 5), "\"42\"\t");

    // Written over the old text without truncating: a shorter number leaves the tail.
    test::WriteFile(tmp / "ID.log", "junk and more\r\n");
    TExportLog().AddEntry(tmp.Path().string(), SampleEntry());
    // The number 1 and CRLF take three bytes over jun, so k and more stays after them.
    EXPECT_EQ(test::ReadFile(tmp / "ID.log"), "1\r\nk and more\r\n");
}

TEST(ExportLogTest, ExistingLogsAreAppendedNotTruncated)
{
    test::TempDir tmp;
    test::WriteFile(tmp / "Eml.log", "existing line\r\n");
    TExportLog().AddEntry(tmp.Path().string(), SampleEntry());
    const std::string eml = test::ReadFile(tmp / "Eml.log");
    // An Eml.log that already exists gets no header; the record follows the old line directly.
    EXPECT_EQ(eml.rfind("existing line\r\n\"1\"\t", 0), 0u) << eml;
}

TEST(ExportLogTest, ASecondWriterIsRefusedWhileTheLogsAreHeldLongerThanItWaits)
{
    test::TempDir tmp;
    TExportLog().AddEntry(tmp.Path().string(), SampleEntry());
    const std::string before = test::ReadFile(tmp / "Eml.log");

    const int fd = ::open((tmp / "Att.log").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // An exclusive lock on Att.log alone is enough to make the second writer wait and give up.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // Waits 20 ms before failing with EOSError.
    EXPECT_THROW(TExportLog(std::chrono::milliseconds{20}).AddEntry(tmp.Path().string(), SampleEntry()),
                 EOSError);
    ::close(fd);

    EXPECT_EQ(test::ReadFile(tmp / "Eml.log"), before);
    EXPECT_EQ(test::ReadFile(tmp / "ID.log"), "1\r\n") << "nothing counted for the refused entry";
    TExportLog().AddEntry(tmp.Path().string(), SampleEntry());
    EXPECT_EQ(test::ReadFile(tmp / "ID.log"), "2\r\n");
}

TEST(ExportLogTest, AFolderThatCannotBeCreatedRaises)
{
    test::TempDir tmp;
    test::WriteFile(tmp / "file", "x");
    // A regular file sits where a folder must be created, so the folder cannot be made.
    EXPECT_THROW(TExportLog().AddEntry((tmp / "file" / "sub").string(), SampleEntry()), EOSError);
}

struct RecordCase {
    const char* idLog;
    std::int32_t next;
};

class NextRecordNumberTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(NextRecordNumberTest, FollowsTheDigitsAtTheStart)
{
    EXPECT_EQ(exportlog::NextRecordNumber(GetParam().idLog), GetParam().next);
}

// Only leading digits count: a leading space, sign or letter gives 1 and trailing text is ignored;
// 2147483646 is the last value with a successor in int32, and larger ones restart at 1.
INSTANTIATE_TEST_SUITE_P(Table, NextRecordNumberTest,
                         ::testing::Values(RecordCase{"", 1}, RecordCase{"41\r\n", 42}, RecordCase{"0041", 42},
                                           RecordCase{"7x", 8}, RecordCase{"x7", 1}, RecordCase{" 7", 1},
                                           RecordCase{"-5", 1}, RecordCase{"2147483646\r\n", 2147483647},
                                           RecordCase{"2147483647\r\n", 1}, RecordCase{"2147483648", 1},
                                           RecordCase{"99999999999999999999", 1}));

TEST(ExportLogCodecTest, QuotesDoubleInnerQuotesAndKeepControlCharacters)
{
    EXPECT_EQ(exportlog::QuoteField(""), "\"\"");
    EXPECT_EQ(exportlog::QuoteField("a\"b\"\""), "\"a\"\"b\"\"\"\"\"");
    EXPECT_EQ(exportlog::QuoteField("tab\there\r\nnext"), "\"tab\there\r\nnext\"");
    EXPECT_EQ(exportlog::FormatLine({"1", "x"}), "\"1\"\t\"x\"\r\n");
    // Text from e-mails: the tabs and line ends stay, every other control character goes.
    EXPECT_EQ(exportlog::FormatLine({"bell\a esc\x1B[2J", "t\tr\r\n\u202Egpj"}),
              "\"bell? esc?[2J\"\t\"t\tr\r\n?gpj\"\r\n");
}

TEST(ExportLogCodecTest, NumberOnlyTheFirst258BytesCount)
{
    EXPECT_EQ(exportlog::NextRecordNumber(std::string(257, '0') + "5"), 6);
    // Here the 5 is the 259th byte and is not read; the zeros alone give 0, so the next number is
    // 1.
    EXPECT_EQ(exportlog::NextRecordNumber(std::string(258, '0') + "5"), 1);
}
