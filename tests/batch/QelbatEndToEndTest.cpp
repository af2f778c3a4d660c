// qelbat as a process on temporary stores: every console line, the quiet switch, the refusals,
// the validation and server errors, an item error that does not stop the run, the exit codes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <utility>

#include "jobs/Options.h"
#include "platform/runtime/Registry.h"
#include "platform/shell/ShellLink.h"
#include "tests/batch/QelbatProcess.h"

namespace fs = std::filesystem;

namespace {

// The C locale's short date and long time.
const std::string StampPattern = R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)";

// A two-part mail: a text body and one text attachment named notes.txt. The export runs below
// write it as Report.eml, and the save jobs write its attachment out and replace it in the
// message.
const std::string MailWithAttachment =
    "From: Ann Lee <ann@example.org>\n"
    "To: Bob Stone <bob@example.org>\n"
    "Subject: Report\n"
    "Date: Mon, 15 Jan 2024 10:00:00 +0000\n"
    "Message-ID: <report@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\n\n"
    "--b1\nContent-Type: text/plain\n\nSee attached.\n"
    "--b1\nContent-Type: text/plain; name=\"notes.txt\"\nContent-Disposition: attachment; "
    "filename=\"notes.txt\"\n\n"
    "first line\n--b1--\n";

// A single-part mail without attachment, so save jobs leave it as it is. Together with the mail
// above, the Inbox holds two items, which is why the progress lines count 1/2 and 2/2.
const std::string PlainMail =
    "From: Carl May <carl@example.org>\n"
    "To: Bob Stone <bob@example.org>\n"
    "Subject: Hello\n"
    "Date: Tue, 16 Jan 2024 11:00:00 +0000\n"
    "Message-ID: <hello@example.org>\n\n"
    "Hi Bob.\n";

std::string SourceSection(bool inclSubFolders = false)
{
    return "[Source]\nSource=1\nEntry=" + test::HexId("Inbox") + "\nStore=" + test::HexId("Mailbox") +
           "\nFullName=Mailbox \\ Inbox\nInclSubFolders=" + (inclSubFolders ? "1" : "0") + "\n";
}

// [ExportEmails] group that writes into destPath with SaveFormat=3 and Mask=[B]. The tests that
// use it expect files named after the subject with the .eml extension, such as Report.eml and
// Hello.eml.
std::string ExportSection(const std::string& destPath)
{
    return "[ExportEmails]\nActive=1\nSaveFormat=3\nDestPath=" + destPath + "\nMask=[B]\n";
}

// Puts CRLF after every element, the last one included, as the program ends each console line. An
// empty element gives a blank line. An element may already hold several CRLF-separated lines
// inside it, as the counter blocks do.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

/// Replaces every time stamp by "T" so that whole outputs compare byte for byte.
std::string WithoutStamps(const std::string& out)
{
    // The pattern has no anchors, so every stamp anywhere in the output is replaced. For example,
    // "11/22/33 44:55:66 Start QELbat x" becomes "T Start QELbat x".
    return std::regex_replace(out, std::regex(StampPattern), "T");
}

// The counter block of a run that stopped before any folder was inspected. The three spaces after
// each number are part of the expected output.
const std::string ZeroResult =
    "Folders inspected: 0   \r\nItems inspected: 0   \r\nE-mails processed: 0   \r\n";

// Each test gets its own sandbox with every server registered and an Inbox holding the two mails
// above, added in that order.
class QelbatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.RegisterAll();
        box.Store().Add("Inbox", MailWithAttachment);
        box.Store().Add("Inbox", PlainMail);
    }
    // Writes the job into the sandbox's work folder and returns its full path. The tests pass that
    // path as the first argument and expect it back verbatim in the Start and End lines. A second
    // job in one test needs another name, or it replaces the first.
    std::string WriteJob(const std::string& text, const std::string& name = "job.qef")
    {
        const fs::path path = box.Work() / name;
        test::WriteFile(path, text);
        return path.string();
    }
    test::QelbatSandbox box;
};

// The unquiet run prints, in this order: the stamped Start line, an Inspecting and an Exporting
// line per item, a blank line, the general counters, a blank line, the export group's counter, and
// the stamped End line. The exit code is 0.
TEST_F(QelbatTest, RunWritesStartProgressResultAndEndLines)
{
    const std::string job = WriteJob(SourceSection() + ExportSection((box.Work() / "out").string()));
    const test::ProcessResult r = box.Run({job});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(WithoutStamps(r.out),
              Lines({"T Start QELbat " + job, "Inbox - 1/2 - Inspecting", "Inbox - 1/2 - Exporting e-mail",
                     "Inbox - 2/2 - Inspecting", "Inbox - 2/2 - Exporting e-mail", "",
                     "Folders inspected: 1   \r\nItems inspected: 2   \r\nE-mails processed: 2   \r\n\r\n"
                     "E-mails exported: 2   \r\n",
                     "T End QELbat " + job}));
    // WithoutStamps hides the stamps above, so this separately checks that the very first bytes
    // written are a real stamp followed by Start.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("^" + StampPattern + " Start QELbat ")));
    EXPECT_TRUE(fs::exists(box.Work() / "out" / "Report.eml"));
    EXPECT_TRUE(fs::exists(box.Work() / "out" / "Hello.eml"));
}

// The switch given in capitals is still accepted, while the other tests use /quiet in lower case.
// It removes the progress lines and the blank line before the counters, and nothing else.
TEST_F(QelbatTest, QuietRunWritesNoProgressAndNoBlankLine)
{
    const std::string job = WriteJob(SourceSection() + ExportSection((box.Work() / "out").string()));
    const test::ProcessResult r = box.Run({job, "/QUIET"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(WithoutStamps(r.out),
              Lines({"T Start QELbat " + job,
                     "Folders inspected: 1   \r\nItems inspected: 2   \r\nE-mails processed: 2   \r\n\r\n"
                     "E-mails exported: 2   \r\n",
                     "T End QELbat " + job}));
}

// Three malformed calls: no argument, one argument too many, and the switch with a dash instead of
// a slash. Each one exits with 2 and writes only a blank line and the stamped usage error, without
// Start or End.
TEST_F(QelbatTest, UsageErrorsWriteOnlyTheErrorLine)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"a.qef", "/quiet", "x"}, {"a.qef", "-quiet"}}) {
        const test::ProcessResult r = box.Run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(WithoutStamps(r.out), Lines({"", "T ERROR: Usage: QELBAT.EXE QEL-def-file [/quiet]"}));
    }
}

// A job file that does not exist is not reported as missing. The run starts, prints zero counters
// and ends, then gives the same refusal as a job on selected items, with exit 1. Without /quiet
// the blank line before the counters is still written.
TEST_F(QelbatTest, MissingJobFileIsRefusedAsSelectionJob)
{
    const std::string job = (box.Work() / "no-such.qef").string();
    const test::ProcessResult r = box.Run({job});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(WithoutStamps(r.out),
              Lines({"T Start QELbat " + job, "", ZeroResult, "T End QELbat " + job, "",
                     "T ERROR: In the definition file you must choose to process an Outlook folder, not the "
                     "selected items."}));
}

// Paths that exist but are no regular file, a fifo and a directory, must both be refused with exit
// 1 and the not-a-regular-file error. They are refused after the zero counters and before any
// read.
TEST_F(QelbatTest, JobFileThatIsNoRegularFileIsRefusedAtOnce)
{
    // A named pipe without a writer would keep the program waiting for ever.
    const std::string pipe = (box.Work() / "pipe.qef").string();
    // The fifo needs no writer for this test; if it cannot be made, the test stops here rather
    // than running the program on a missing path.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(box.Work() / "folder.qef");
    for (const std::string& job : {pipe, (box.Work() / "folder.qef").string()}) {
        const test::ProcessResult r = box.Run({job, "/quiet"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(WithoutStamps(r.out),
                  Lines({"T Start QELbat " + job, ZeroResult, "T End QELbat " + job, "",
                         "T ERROR: The definition file \"" + job + "\" is not a regular file."}));
    }
}

TEST_F(QelbatTest, SelectionJobIsRefusedAndNothingIsWritten)
{
    // Source=0 selects the selected items. The job is read, so the export group's zero counter
    // appears, and the refusal follows the End line.
    const std::string job = WriteJob("[Source]\nSource=0\n" + ExportSection((box.Work() / "out").string()));
    const test::ProcessResult r = box.Run({job, "/quiet"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(WithoutStamps(r.out),
              Lines({"T Start QELbat " + job, ZeroResult + "\r\nE-mails exported: 0   \r\n",
                     "T End QELbat " + job, "",
                     "T ERROR: In the definition file you must choose to process an Outlook folder, not the "
                     "selected items."}));
    // The destination folder was never created, so the refusal comes before any write.
    EXPECT_FALSE(fs::exists(box.Work() / "out"));
}

TEST_F(QelbatTest, ValidationErrorEndsTheRun)
{
    // The export group has no DestPath. Validation fails before any folder is inspected, so every
    // counter is zero. The error names the group, then a blank line, then the reason, and the exit
    // code is 1.
    const std::string job = WriteJob(SourceSection() + "[ExportEmails]\nActive=1\nMask=[B]\n");
    const test::ProcessResult r = box.Run({job, "/quiet"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(
        WithoutStamps(r.out),
        Lines({"T Start QELbat " + job, ZeroResult + "\r\nE-mails exported: 0   \r\n", "T End QELbat " + job,
               "", "T ERROR: Export e-mails:\r\n\r\nDestination directory not specified."}));
}

TEST_F(QelbatTest, AFolderThatCannotBeReadOrAMissingStoreEndsTheRun)
{
    // Replacing the subfolder's cur directory by a plain file makes listing it fail with "Not a
    // directory". The job includes subfolders, so the run reaches it. Only the end of the output
    // is checked, because the counters before it depend on how far the run got.
    const fs::path projects = box.Store().Folder("Inbox/Projects");
    fs::remove_all(projects / "cur");
    test::WriteFile(projects / "cur", "no folder");
    const std::string job = WriteJob(SourceSection(true) + "[ReadUnread]\nMode=2\n");
    test::ProcessResult r = box.Run({job, "/quiet"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.ends_with("ERROR: Cannot read the folder \"" + (projects / "cur").string() +
                                "\": Not a directory\r\n"))
        << r.out;

    // With the whole store removed, the same job fails earlier, when the store is looked up. The
    // message names the store and the path it was expected at.
    fs::remove_all(box.Maildir());
    r = box.Run({job, "/quiet"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.ends_with("ERROR: The mail store \"Mailbox\" was not found at \"" + box.Maildir().string() +
                                "\".\r\n"))
        << r.out;
}

// The job is given by bare name, and the file exists only in the sandbox's Home, so the program
// must look it up there. The test name calls that folder the Windows folder.
TEST_F(QelbatTest, JobNamedWithoutFolderIsTakenFromTheWindowsFolder)
{
    test::WriteFile(box.Home() / "home-job.qef",
                    SourceSection() + ExportSection((box.Work() / "out").string()));
    const test::ProcessResult r = box.Run({"home-job.qef", "/quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(fs::exists(box.Work() / "out" / "Hello.eml"));
}

TEST_F(QelbatTest, ItemErrorDoesNotStopTheRunAndIsReportedOnStandardError)
{
    // The export's folder is a file: every item fails, the run still ends normally.
    test::WriteFile(box.Work() / "blocked", "not a folder");
    // DestPath lies below a regular file, so every export fails for each e-mail, one by one.
    const std::string job =
        WriteJob(SourceSection() + ExportSection((box.Work() / "blocked" / "out").string()));
    const test::ProcessResult r = box.Run({job, "/quiet"});
    // Exit code 3 marks a run that finished but had item errors. Standard output keeps the normal
    // quiet form, with 2 processed and 0 exported.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(WithoutStamps(r.out),
              Lines({"T Start QELbat " + job,
                     "Folders inspected: 1   \r\nItems inspected: 2   \r\nE-mails processed: 2   \r\n\r\n"
                     "E-mails exported: 0   \r\n",
                     "T End QELbat " + job}));
    // One line per e-mail on standard error: folder path, subject, date and message.
    const std::string line =
        R"(ERROR: Mailbox \\ Inbox \| (Hello|Report) \| )" + StampPattern + ": [^\r\n]+\r\n";
    // regex_match must cover the whole of standard error, so exactly two such lines are allowed.
    // In the pattern, "\\" matches one backslash and "\|" a literal bar.
    EXPECT_TRUE(std::regex_match(r.err, std::regex(line + line))) << r.err;
}

/// A mail from a stranger whose attachment is a hand-made shortcut to `target`.
std::string MailWithShortcutTo(const fs::path& target)
{
    // The shortcut is made with the program's own shell::WriteShellLink. Its target is the given
    // path, and its description is invoice.pdf.
    shell::ShellLinkData link;
    link.targetPath = target.string();
    link.description = "invoice.pdf";
    const std::string bytes = shell::WriteShellLink(link);
    // Base64 by hand: up to three bytes are packed into a 24-bit value, padded with zero bytes.
    // The check k <= n then emits n+1 digits and '=' for the rest. For example, a last group of
    // one byte gives two digits and "==", and a group of two bytes gives three digits and "=".
    std::string base64;
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) base64 += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    // The attachment's file name ends in .qel, like the shortcuts a save job leaves in a message
    // (compare notes-txt.qel below), but no save job made it.
    return "From: Eve <eve@example.net>\nTo: Bob Stone <bob@example.org>\nSubject: Invoice\n"
           "Date: Wed, 17 Jan 2024 09:00:00 +0000\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\nContent-Type: text/plain\n\nPay.\n"
           "--b1\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment; filename=\"invoice-pdf.qel\"\n\n" +
           base64 + "\n--b1--\n";
}

// 300 attachments against a limit of 100 open files. Both counts are 301 because the fixture's
// Report mail adds its own notes.txt. The save job replaces them all, and the reimport job puts
// them all back.
TEST_F(QelbatTest, ManyAttachmentsAreReplacedAndBroughtBackWithFewFilesOpen)
{
    // More attachments than the process may open files: each file attached to the e-mail (the
    // shortcuts, then the originals) must not keep a descriptor open until the e-mail is written.
    std::string mail =
        "From: Ann Lee <ann@example.org>\nSubject: Many\nMessage-ID: <many@example.org>\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\nContent-Type: text/plain\n\nMany.\n";
    constexpr int kAttachments = 300;
    for (int i = 0; i < kAttachments; ++i) {
        mail += "--b1\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"f" +
                std::to_string(i) + ".txt\"\n\npart " + std::to_string(i) + "\n";
    }
    box.Store().Add("Inbox", mail + "--b1--\n");
    // The shell lowers its open-file limit with ulimit, then exec replaces the shell by qelbat,
    // which inherits that limit. The program path and the job arrive as $0 and $1 after the
    // script.
    const auto runLimited = [&](const std::string& job) {
        return box.RunProgram("/bin/sh",
                              {"-c", "ulimit -n 100 && exec \"$0\" \"$1\" /quiet",
                               (test::BuildDir() / "bin" / "qelbat").string(), job},
                              "\n");
    };
    const std::string save =
        WriteJob(SourceSection() + "[SaveAttachments]\nActive=1\nDestPath=" + (box.Work() / "att").string() +
                     "\nMask=[FE]\nAfterSaveMode=1\n",
                 "save.qef");
    const test::ProcessResult saved = runLimited(save);
    // The space after the number keeps, for example, "3010" or "3011" from matching "301".
    EXPECT_NE(saved.out.find("Shortcuts created: " + std::to_string(kAttachments + 1) + " "),
              std::string::npos)
        << saved.out << saved.err;
    const test::ProcessResult back =
        runLimited(WriteJob(SourceSection() + "[Reimport]\nActive=1\n", "back.qef"));
    EXPECT_NE(back.out.find("Attachments reimported: " + std::to_string(kAttachments + 1) + " "),
              std::string::npos)
        << back.out << back.err;
    // Joins the content of every file of the Inbox so that the checks below search the whole store
    // at once.
    std::string store;
    for (const auto& entry : fs::recursive_directory_iterator(box.Maildir() / "Inbox"))
        if (entry.is_regular_file()) store += test::ReadFile(entry.path());
    EXPECT_EQ(store.find(".qel"), std::string::npos);
    // The mail was written with filename="f299.txt" in quotes. Finding it without quotes shows
    // that the header was rewritten and that the last attachment came back.
    EXPECT_NE(store.find("filename=f299.txt"), std::string::npos);
}

TEST_F(QelbatTest, ReimportPutsBackShortcutsOfAnEarlierJobFileButNotAStrangers)
{
    // A file outside every attachment folder that only the stranger's shortcut points at.
    const fs::path secret = box.Work() / "home" / "id_key";
    test::WriteFile(secret, "TOP SECRET private key\n");
    box.Store().Add("Inbox", MailWithShortcutTo(secret));
    const std::string save =
        WriteJob(SourceSection() + "[SaveAttachments]\nActive=1\nDestPath=" + (box.Work() / "att").string() +
                     "\nMask=[FE]\nAfterSaveMode=1\n",
                 "save.qef");
    // Only Report's notes.txt is counted as a new shortcut.
    const test::ProcessResult saved = box.Run({save, "/quiet"});
    EXPECT_NE(saved.out.find("Shortcuts created: 1 "), std::string::npos) << saved.out;

    const std::string reimport = WriteJob(SourceSection() + "[Reimport]\nActive=1\n", "reimport.qef");
    // The reimport restores the job's own shortcut, skips the stranger's, and ends with exit 3 for
    // that item.
    const test::ProcessResult r = box.Run({reimport, "/quiet"});
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    const std::string refused = "The shortcut points outside the folders that attachments are saved to: ";
    // rfind with position 0 is a starts-with test: the first error line names the folder and the
    // Invoice subject.
    EXPECT_EQ(r.err.rfind("ERROR: Mailbox \\ Inbox | Invoice | ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(": " + refused + secret.string() + "\r\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Attachments skipped: 1   \r\nAttachments reimported: 1   \r\n"), std::string::npos)
        << r.out;
    std::string store;
    for (const auto& entry : fs::recursive_directory_iterator(box.Maildir() / "Inbox"))
        if (entry.is_regular_file()) store += test::ReadFile(entry.path());
    EXPECT_EQ(store.find("notes-txt.qel"), std::string::npos) << "the own file is back";
    EXPECT_NE(store.find("invoice-pdf.qel"), std::string::npos) << "the stranger's shortcut stays";
    EXPECT_EQ(store.find("VE9QIFNFQ1JFVC"), std::string::npos) << "the private file stays out";
    // The secret's text must not reach any message of the store.
    EXPECT_EQ(store.find("TOP SECRET"), std::string::npos);
}

// Folder names holding Latin-1 bytes, which are not valid UTF-8, must survive the registry, the
// reload and the job file. The run must then write into exactly those directories, and not into
// re-encoded ones.
TEST_F(QelbatTest, AJobSavedWithFoldersWhoseNamesAreNoUtf8WritesIntoThoseVeryFolders)
{
    // A Latin-1 tree: "Müller" and "Anhänge" in ISO 8859-1 bytes. The job goes through the
    // registry and a job file, as the editors store it.
    const fs::path exported = box.Work() / "Archiv" / "M\xFCller";
    const fs::path saved = box.Work() / "Archiv" / "Anh\xE4nge";
    fs::create_directories(exported);
    fs::create_directories(saved);
    // The job is built field by field, then saved under RegKeyAdHoc in a registry kept in the
    // sandbox's Home.
    TManualOptions job;
    job.Source() = {1, test::HexId("Inbox"), test::HexId("Mailbox"), "Mailbox \\ Inbox", false};
    job.ExportEmails() = {true, 3, exported.string(), "[B]", 0, "", false, false, ""};
    job.SaveAttachments().Active = true;
    job.SaveAttachments().DestPath = saved.string();
    job.SaveAttachments().Mask = "[FE]";
    job.SaveAttachments().AfterSaveMode = 1;
    TRegistry reg(box.Home());
    job.SaveToRegistry(reg, std::string(RegKeyAdHoc));
    TManualOptions reloaded;
    // The job file is written from the reloaded copy. Byte loss in either the registry step or the
    // file step would send the output elsewhere and fail the checks below.
    reloaded.LoadFromRegistry(reg, std::string(RegKeyAdHoc));
    const std::string jobFile = (box.Work() / "latin1.qef").string();
    reloaded.SaveToFile(jobFile);

    const test::ProcessResult r = box.Run({jobFile, "/quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(exported / "Report.eml"));
    EXPECT_TRUE(fs::exists(exported / "Hello.eml"));
    // The newline before the closing boundary belongs to the boundary in MIME, so the saved file
    // holds "first line" without a newline.
    EXPECT_EQ(test::ReadFile(saved / "notes.txt"), "first line");
    // The shortcut left in the e-mail leads back to that folder: the reimport trusts it.
    const test::ProcessResult back =
        box.Run({WriteJob(SourceSection() + "[Reimport]\nActive=1\n"), "/quiet"});
    // The shortcut's target lies in the Latin-1 folder the job saved to, so the reimport accepts
    // it and counts 1.
    EXPECT_NE(back.out.find("Attachments reimported: 1 "), std::string::npos) << back.out << back.err;
}

TEST(QelbatDurability, SavedFilesAndTheirFoldersReachTheDiskBeforeTheMessageLosesTheAttachment)
{
    // Attachments replaced by shortcuts or removed: after the message's rewrite, the saved file
    // is the only copy. The system calls show the order: each saved file, its folder and the
    // folders above each folder made for it flushed, then the message put in place. Overwriting
    // too: such a file never replaces one, it takes a free name.
    for (const auto& [mode, overwrite] : {std::pair{1, 0}, {2, 0}, {1, 1}}) {
        test::QelbatSandbox box;
        box.RegisterAll();
        box.Store().Add("Inbox", MailWithAttachment);
        // strace -y prints the path behind each descriptor as the kernel resolves it, so every
        // expected path is built from the canonical work folder. A symlinked temporary folder
        // would otherwise never match.
        const fs::path work = fs::canonical(box.Work());
        const fs::path att = work / "att" / "deep";
        test::WriteFile(work / "job.qef", SourceSection() +
                                              "[SaveAttachments]\nActive=1\nDestPath=" + att.string() +
                                              "\nMask=[FE]\nAfterSaveMode=" + std::to_string(mode) +
                                              "\nDuplicateMode=" + std::to_string(overwrite) + "\n");
        const fs::path log = work / "calls.log";
        // The leak checker of a sanitizer build stops with an error under a tracer.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // detect_leaks=0 is appended to any existing ASAN_OPTIONS and passed with -E to the traced
        // program only.
        const std::string noLeakCheck = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
        // -f follows child processes, -o writes the trace to the log, and only the flush and
        // rename calls are recorded, which keeps the log small.
        const test::ProcessResult r = box.RunProgram(
            "/usr/bin/strace",
            {"-f", "-y", "-o", log.string(), "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-E",
             noLeakCheck, (test::BuildDir() / "bin" / "qelbat").string(), (work / "job.qef").string(),
             "/quiet"},
            "\n");
        // A missing log, or one without the exit record, means tracing is not allowed here, so the
        // test is skipped instead of failed.
        if (!fs::exists(log) || test::ReadFile(log).find("+++ exited with") == std::string::npos)
            GTEST_SKIP() << "strace cannot trace here: " << r.err;
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::string calls = test::ReadFile(log);
        // The first rename whose target lies in the Inbox's cur folder is the rewritten message
        // put in place. Every flush must appear before this position.
        const auto replaced = calls.find(", \"" + fs::canonical(box.Maildir()).string() + "/Inbox/cur/");
        ASSERT_NE(replaced, std::string::npos) << calls;
        const fs::path written = att / "notes.txt";
        // A successful rename onto exactly notes.txt would put the saved file in place over a
        // name. The comment above requires a free name instead, also when overwriting.
        EXPECT_EQ(calls.find("\", \"" + written.string() + "\") = 0"), std::string::npos)
            << "overwrite " << overwrite << ": renamed over its name\n"
            << calls;
        // The file, its folder, the folder above it (made for it) and the work folder each need a
        // successful flush of a descriptor showing that path. When one is missing, find returns
        // npos, the largest value, so EXPECT_LT fails then too.
        for (const fs::path& flushed : {written, att, att.parent_path(), work}) {
            const auto found = calls.find("<" + flushed.string() + ">) = 0");
            EXPECT_LT(found, replaced) << "mode " << mode << ": " << flushed << " not flushed first\n"
                                       << calls;
        }
    }
}

/// Files below `dir` by their modes.
std::map<unsigned, std::set<std::string>> FilesByMode(const fs::path& dir)
{
    std::map<unsigned, std::set<std::string>> modes;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        // Keeps the twelve permission bits, so 0640 compares as 0640.
        const auto mode = static_cast<unsigned>(entry.status().permissions()) & 07777;
        modes[mode].insert(fs::relative(entry.path(), dir).string());
    }
    return modes;
}

// With umask 027 the usual creation mode 0666 gives 0666 & ~027 = 0640. The messages are set to
// 0604 first, a mode that this umask could never produce, so finding 0604 again proves the rewrite
// kept the message's own mode.
TEST_F(QelbatTest, WrittenFilesFollowTheUmaskInEveryFormatAndARewrittenMessageKeepsItsMode)
{
    for (const fs::path& message : box.Store().Files("Inbox")) fs::permissions(message, fs::perms(0604));
    const fs::path out = box.Work() / "out";
    std::vector<std::string> jobs;
    for (const int format : {0, 1, 2, 3}) {
        jobs.push_back(WriteJob(
            SourceSection() + "[ExportEmails]\nActive=1\nSaveFormat=" + std::to_string(format) +
                "\nDestPath=" + out.string() + "\nMask=[B]\nLog=1\nLogPath=" + (out / "logs").string() + "\n",
            "export" + std::to_string(format) + ".qef"));
    }
    jobs.push_back(WriteJob(SourceSection() + "[SaveAttachments]\nActive=1\nDestPath=" +
                                (out / "att").string() + "\nMask=[FE]\nAfterSaveMode=1\n",
                            "save.qef"));
    // The umask is per process and inherited by the child processes. It is restored right after
    // the runs so that later tests are not affected.
    const mode_t saved = ::umask(027);
    std::vector<test::ProcessResult> runs;
    for (const std::string& job : jobs) runs.push_back(box.Run({job, "/quiet"}));
    ::umask(saved);

    for (const test::ProcessResult& r : runs) {
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // The runs that succeed must leave standard error empty. Errors on it belong only to
        // failing items.
        EXPECT_EQ(r.err, "") << "a good run writes nothing on standard error";
    }
    const auto modes = FilesByMode(out);
    // Across exports in four formats, their logs and a saved attachment, every written file must
    // have the same single mode.
    ASSERT_EQ(modes.size(), 1u) << "every written file has one mode";
    EXPECT_EQ(modes.begin()->first, 0640u);
    EXPECT_EQ(modes.begin()->second,
              (std::set<std::string>{"Report.txt", "Hello.txt", "Report.msg", "Hello.msg", "Report.htm",
                                     "Hello.htm", "Report.eml", "Hello.eml", "att/notes.txt", "logs/Eml.log",
                                     "logs/Att.log", "logs/ID.log"}));
    const auto stored = FilesByMode(box.Maildir() / "Inbox");
    // Only one mode may remain in the store, the one set above, also on the message that was
    // rewritten with a shortcut.
    ASSERT_EQ(stored.size(), 1u) << "the message that got a shortcut keeps its mode";
    EXPECT_EQ(stored.begin()->first, 0604u);
    const auto files = box.Store().Files("Inbox");
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const fs::path& f) {
        return test::ReadFile(f).find(".qel") != std::string::npos;
    })) << "the attachment was replaced by its shortcut";
}

// Decides by name only; the directory's content is not looked at.
bool IsMaildirSubdir(const fs::path& dir)
{
    const std::string name = dir.filename().string();
    return name == "cur" || name == "new" || name == "tmp";
}

/// The sample store in its nested layout, with the empty cur/new/tmp that git does not keep.
void CopySampleStore(const fs::path& root)
{
    // The copy starts from an empty root. Every directory below it that is not itself cur, new or
    // tmp then gets all three, which creates the empty ones the copy lacked.
    fs::remove_all(root);
    fs::copy(test::SourceDir() / "examples" / "Maildir", root, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory() || IsMaildirSubdir(entry.path())) continue;
        for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(entry.path() / sub);
    }
}

/// The sample store as mbsync writes a Maildir++ store: the Inbox's messages in the root,
/// every other folder a ".A.B" directory beside it (the Inbox's subfolders at the top).
void CopySampleStoreAsMaildirPlusPlus(const fs::path& root)
{
    // For each cur, new or tmp directory of the sample, the folder name is built from its parent's
    // path: a leading Inbox part is dropped, and the other parts are joined with dots. For
    // example, Inbox/A/cur goes to root/.A/cur, B/C/cur to root/.B.C/cur, and Inbox/cur to
    // root/cur.
    const fs::path sample = test::SourceDir() / "examples" / "Maildir";
    fs::remove_all(root);
    for (const auto& entry : fs::recursive_directory_iterator(sample)) {
        if (!entry.is_directory() || !IsMaildirSubdir(entry.path())) continue;
        std::string folder;
        for (const auto& part : fs::relative(entry.path().parent_path(), sample)) {
            if (folder.empty() && part == "Inbox") continue;
            folder += "." + part.string();
        }
        const fs::path dir = folder.empty() ? root : root / folder;
        // All three subdirectories are created even if the sample folder has only one of them.
        for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir / sub);
        fs::copy(entry.path(), dir / entry.path().filename(), fs::copy_options::recursive);
    }
}

/// The file names below `dir`, relative to it, sorted.
std::vector<std::string> FilesBelow(const fs::path& dir)
{
    // Sorted so that comparisons do not depend on the order in which the directory is read.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(QelbatSample, SampleJobExportsTheSampleInboxAndSavesItsAttachments)
{
    test::QelbatSandbox box;
    box.RegisterAll();
    CopySampleStore(box.Maildir());
    std::string job = test::ReadFile(test::SourceDir() / "examples" / "export-and-save.qef");
    // Every DestPath= or LogPath= in the sample job gets the work folder put in front, so relative
    // destinations land below the sandbox. For example, "DestPath=X" becomes "DestPath=<work>/X".
    job = std::regex_replace(job, std::regex("(DestPath|LogPath)=", std::regex::multiline),
                             "$1=" + box.Work().string() + "/");
    test::WriteFile(box.Work() / "sample.qef", job);

    const test::ProcessResult r = box.Run({(box.Work() / "sample.qef").string(), "/quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Five folders below the Inbox; the delivery report is inspected but not processed.
    EXPECT_NE(
        r.out.find("Folders inspected: 5   \r\nItems inspected: 20   \r\nE-mails processed: 19   \r\n\r\n"
                   "E-mails exported: 19   \r\n\r\nAttachments saved: 10   \r\n"),
        std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(box.Work() / "Export" / "Eml.log"));
    EXPECT_TRUE(fs::exists(box.Work() / "Attachments" / "Kunden Zürich" /
                           "beat.mueller@zuerich-handel.example - Bestellung Nr. 4711 – Zürich.csv"));
    EXPECT_TRUE(fs::exists(box.Work() / "Attachments" /
                           "elodie.martin@exemple-conseil.example - Präsentation Q3 – Übersicht.pdf"));
}

TEST(QelbatServers, ExternalServerNotRegisteredIsAnInitialisingProblem)
{
    test::QelbatSandbox box;
    // Only one library is registered, so the class the connection needs is missing. The run fails
    // while initialising, with exit 1, before the job file is read.
    box.Register("libtrovanta_outlook.so");
    const std::string job = (box.Work() / "job.qef").string();
    test::WriteFile(job, SourceSection() + ExportSection((box.Work() / "out").string()));
    const test::ProcessResult r = box.Run({job}, "\nnot read\n");
    EXPECT_EQ(r.exitCode, 1);
    // The job file is read only after the connection, so the result has no export group.
    EXPECT_EQ(WithoutStamps(r.out),
              Lines({"T Start QELbat " + job, "", ZeroResult, "T End QELbat " + job, "",
                     "T ERROR: The following problem occurred while initialising Trovanta:\r\n\r\n"
                     "Class not registered: QELutils.MAPIUtils (register its library with regsvr)"}));
}

/// A job on one top-level folder of the default store that exports every e-mail in `saveFormat`, logs
/// the export and saves the attachments, both below the subfolders of the source ([OR]).
std::string ExportAndSaveJob(const std::string& folder, const fs::path& work, int saveFormat = 3)
{
    // Takes its ids and names from folder and includes subfolders. Exports, export log and ID.log
    // share work/out, while saved attachments go to work/att; both use the [OR] part of the mask,
    // as the subfolder paths in the results show.
    return "[Source]\nSource=1\nEntry=" + test::HexId(folder) + "\nStore=" + test::HexId("Mailbox") +
           "\nFullName=Mailbox \\ " + folder + "\nInclSubFolders=1\n" +
           "[ExportEmails]\nActive=1\nSaveFormat=" + std::to_string(saveFormat) +
           "\nDestPath=" + (work / "out").string() +
           "\nMask=[OR]\\[B]\nLog=1\nAlsoAttachments=1\nLogPath=" + (work / "out").string() +
           "\n[SaveAttachments]\nActive=1\nRecurseMSG=1\nDestPath=" + (work / "att").string() +
           "\nMask=[OR]\\[FE]\n";
}

TEST(QelbatStores, MaildirPlusPlusStoreRunsOnItsInboxAndOnAFolderWithSubfolders)
{
    test::QelbatSandbox box;
    box.RegisterAll();
    CopySampleStoreAsMaildirPlusPlus(box.Maildir());
    // Taken before any run, so the comparison at the end can show that the store was only read.
    const std::vector<std::string> storeBefore = FilesBelow(box.Maildir());

    test::WriteFile(box.Work() / "inbox.qef", ExportAndSaveJob("Inbox", box.Work() / "inbox"));
    const test::ProcessResult inbox = box.Run({(box.Work() / "inbox.qef").string(), "/quiet"});
    // In this layout the root's own messages form the Inbox, with 1 folder and 10 items, one of
    // them not processed. Its former subfolders are no longer below it.
    EXPECT_EQ(inbox.exitCode, 0) << inbox.out << inbox.err;
    // The root's own messages are the Inbox; its former subfolders now stand beside it.
    EXPECT_NE(
        inbox.out.find("Folders inspected: 1   \r\nItems inspected: 10   \r\nE-mails processed: 9   \r\n\r\n"
                       "E-mails exported: 9   \r\n\r\nAttachments saved: 6   \r\n"),
        std::string::npos)
        << inbox.out;

    const fs::path work = box.Work() / "kunden";
    test::WriteFile(box.Work() / "kunden.qef", ExportAndSaveJob("Kunden Zürich", work));
    const test::ProcessResult kunden = box.Run({(box.Work() / "kunden.qef").string(), "/quiet"});
    EXPECT_EQ(kunden.exitCode, 0) << kunden.out << kunden.err;
    EXPECT_NE(
        kunden.out.find("Folders inspected: 2   \r\nItems inspected: 5   \r\nE-mails processed: 5   \r\n\r\n"
                        "E-mails exported: 5   \r\n\r\nAttachments saved: 4   \r\n"),
        std::string::npos)
        << kunden.out;
    // The subfolder's attachment lands in a folder of the same name below att, and the others land
    // directly in att.
    EXPECT_EQ(FilesBelow(work / "att"), (std::vector<std::string>{"Archiv 2022/Jahresabschluss 2022.pdf",
                                                                  "Bestellung Nr. 4711 – Zürich.csv",
                                                                  "lageplan.png", "lieferschein.pdf"}));
    EXPECT_TRUE(fs::exists(work / "out" / "Archiv 2022" / "Jahresabschluss.eml"));
    EXPECT_TRUE(fs::exists(work / "out" / "Rückfrage zur Lieferung.eml"));
    // ID.log holds the number of processed e-mails, 5 here.
    EXPECT_EQ(test::ReadFile(work / "out" / "ID.log"), "5\r\n");

    // Exporting and saving read the store only: no message, flag or folder changed.
    EXPECT_EQ(FilesBelow(box.Maildir()), storeBefore);
    // No run creates an Inbox directory in a Maildir++ store.
    EXPECT_FALSE(fs::exists(box.Maildir() / "Inbox"));
}

TEST(QelbatStores, RealMailFolderExportedAsMessageAndMailFilesWithItsAttachments)
{
    const fs::path corpus = test::CorporaDir() / "mu" / "testdir";
    // The corpus lives outside the sources; when it is absent, the test is skipped rather than
    // failed.
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    test::QelbatSandbox box;
    box.RegisterAll();
    fs::remove_all(box.Maildir());
    fs::copy(corpus, box.Maildir(), fs::copy_options::recursive);
    const std::vector<std::string> storeBefore = FilesBelow(box.Maildir());

    for (const auto& [format, extension] :
         {std::pair{1, std::string(".msg")}, std::pair{3, std::string(".eml")}}) {
        // Marks every failure in this pass with the extension, because both passes check the same
        // counts.
        SCOPED_TRACE(extension);
        // Each format writes to its own folder, msg or eml, so the counts do not mix.
        const fs::path work = box.Work() / extension.substr(1);
        test::WriteFile(work / "job.qef", ExportAndSaveJob("Inbox", work, format));
        const test::ProcessResult r = box.Run({(work / "job.qef").string(), "/quiet"});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // A lone Maildir is the Inbox; every message is an e-mail.
        EXPECT_NE(
            r.out.find("Folders inspected: 1   \r\nItems inspected: 19   \r\nE-mails processed: 19   \r\n\r\n"
                       "E-mails exported: 19   \r\n\r\nAttachments saved: 2   \r\n"),
            std::string::npos)
            << r.out;
        const std::vector<std::string> written = FilesBelow(work / "out");
        EXPECT_EQ(
            std::count_if(written.begin(), written.end(),
                          [&](const std::string& name) { return fs::path(name).extension() == extension; }),
            19);
        EXPECT_EQ(test::ReadFile(work / "out" / "ID.log"), "19\r\n");
        // The two attachments, once beside their exported e-mail and once saved on their own.
        const std::string attLog = test::ReadFile(work / "out" / "Att.log");
        EXPECT_EQ(std::count(attLog.begin(), attLog.end(), '\n'), 3) << attLog;
        EXPECT_EQ(FilesBelow(work / "att"), (std::vector<std::string>{"mihailim.vcf", "test1.C"}));
        EXPECT_GT(fs::file_size(work / "att" / "test1.C"), 0u);
    }
    // Neither the export nor the save changed any file of the store in either pass.
    EXPECT_EQ(FilesBelow(box.Maildir()), storeBefore);
}

}  // namespace
