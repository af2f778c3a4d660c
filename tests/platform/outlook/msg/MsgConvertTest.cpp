// Our message files as another program reads them: Debian's msgconvert turns a message
// file into an e-mail that must hold what we wrote.
#include "platform/outlook/msg/MsgFile.h"
#include "platform/outlook/msg/MsgMimeImport.h"
#include "tests/platform/outlook/msg/MsgTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;
using msgtest::NormalizeText;
using msgtest::ParseMessage;
using msgtest::ParseMessageFile;

namespace {

// Recipients come from the imported message, not straight from GMime. The type's integer value is
// matched against 1 for GMIME_ADDRESS_TYPE_TO and 2 for any other type, so a BCC request collects
// the same set as CC. A set is used, so order and duplicates do not affect comparisons.
std::set<std::string> Addresses(GMimeMessage* message, GMimeAddressType type)
{
    std::set<std::string> out;
    for (const auto& r : msgfile::ImportMimeMessage(message).recipients) {
        if (static_cast<int>(r.type) == (type == GMIME_ADDRESS_TYPE_TO ? 1 : 2)) out.insert(r.address);
    }
    return out;
}

/// Bytes of the named files (msgconvert adds the compressed RTF body as an unnamed part).
std::vector<std::string> FileBytes(GMimeMessage* message)
{
    // Embedded messages and parts without a file name are skipped. Bytes come from decoding the
    // MIME part when there is one, else from the stored data. The vector keeps attachment order,
    // so comparisons also check order.
    std::vector<std::string> out;
    for (const auto& a : msgfile::ImportMimeMessage(message).attachments) {
        if (!a.embedded && !a.fileName.empty())
            out.push_back(a.part ? msgfile::DecodedPartBytes(a.part.get()) : a.data);
    }
    return out;
}

// The message carries an encoded-word subject, an 8-bit UTF-8 body, a base64 binary attachment and
// an attached message. These are the pieces ReadsWhatWeWrite compares after conversion.
const char kRich[] =
    "From: Ann <ann@example.com>\nTo: Bob <bob@example.com>, carol@example.com\nCc: dave@example.com\n"
    "Subject: =?UTF-8?Q?Rechnung_f=C3=BCr_M=C3=A4rz?=\nDate: Wed, 03 Mar 2021 12:00:00 +0000\n"
    "Message-ID: <rich@example.com>\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"r\"\n\n"
    "--r\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\nDie Rechnung f\xC3\xBCr M\xC3\xA4rz.\nGr\xC3\xBC\xC3\x9F" "e\n"
    "--r\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=data.bin\n"
    "Content-Transfer-Encoding: base64\n\nAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g/f7/\n"
    "--r\nContent-Type: message/rfc822\n\nFrom: x@example.com\nTo: y@example.com\nSubject: attached one\n\ninner body\n"
    "--r--\n";

// The converter writes rich.eml beside rich.msg. Its result must match the source in subject,
// normalized body, To and Cc sets, named attachment bytes, and an embedded message with its
// subject.
TEST(MsgConvert, ReadsWhatWeWrite)
{
    const test::TempDir dir;
    const auto source = ParseMessage(kRich);
    const fs::path file = dir / "rich.msg";
    WriteMsgFile(source.get(), {true, 0, 0, false}, file.string());
    ASSERT_TRUE(msgtest::RunMsgConvert({file}));
    const auto converted = ParseMessageFile(dir / "rich.eml");
    ASSERT_TRUE(converted);
    EXPECT_STREQ(g_mime_message_get_subject(converted.get()), g_mime_message_get_subject(source.get()));
    // The source goes through the same import as the converted message, so both sides of each
    // comparison are shaped alike.
    const auto expected = msgfile::ImportMimeMessage(source.get());
    EXPECT_EQ(NormalizeText(msgfile::ImportMimeMessage(converted.get()).body), NormalizeText(expected.body));
    EXPECT_EQ(Addresses(converted.get(), GMIME_ADDRESS_TYPE_TO), Addresses(source.get(), GMIME_ADDRESS_TYPE_TO));
    EXPECT_EQ(Addresses(converted.get(), GMIME_ADDRESS_TYPE_CC), Addresses(source.get(), GMIME_ADDRESS_TYPE_CC));
    EXPECT_EQ(FileBytes(converted.get()), FileBytes(source.get()));
    const auto inner = msgfile::ImportMimeMessage(converted.get()).attachments;
    EXPECT_TRUE(std::any_of(inner.begin(), inner.end(),
                            [](const auto& a) { return a.embedded && a.embedded->subject == "attached one"; }));

    // Parts enough that the directory went through a temporary file before it was written.
    const auto many = ParseMessage(msgtest::ManyParts(80));
    WriteMsgFile(many.get(), {}, (dir / "many.msg").string());
    ASSERT_TRUE(msgtest::RunMsgConvert({dir / "many.msg"}));
    const auto manyBack = ParseMessageFile(dir / "many.eml");
    ASSERT_TRUE(manyBack);
    EXPECT_EQ(FileBytes(manyBack.get()), FileBytes(many.get()));
    const auto attached = msgfile::ImportMimeMessage(manyBack.get()).attachments;
    ASSERT_FALSE(attached.empty());
    ASSERT_TRUE(attached.back().embedded);
    EXPECT_EQ(attached.back().embedded->attachments.size(), 80u);
}

TEST(MsgConvert, AgreesOnTheWindowsFiles)
{
    if (!fs::exists(test::CorporaDir())) GTEST_SKIP() << "no corpora at " << test::CorporaDir();
    const test::TempDir dir;
    std::vector<fs::path> copies;
    for (const char* name : {"unicode", "strangeDate"}) {
        copies.push_back(dir / (std::string(name) + ".msg"));
        fs::copy_file(test::CorporaDir() / "msg" / (std::string(name) + ".msg"), copies.back());
    }
    ASSERT_TRUE(msgtest::RunMsgConvert(copies));
    for (const auto& copy : copies) {
        const auto ours = ReadMsgFile(copy.string());
        const auto theirs = ParseMessageFile(fs::path(copy).replace_extension(".eml"));
        ASSERT_TRUE(theirs);
        EXPECT_STREQ(g_mime_message_get_subject(ours.get()), g_mime_message_get_subject(theirs.get()));
        EXPECT_EQ(NormalizeText(msgfile::ImportMimeMessage(ours.get()).body),
                  NormalizeText(msgfile::ImportMimeMessage(theirs.get()).body));
        EXPECT_EQ(FileBytes(ours.get()), FileBytes(theirs.get())) << copy;
    }
}

// Each run of whitespace becomes one space, and leading and trailing spaces are dropped; a null
// subject becomes "". For example, " a\t\n b " gives "a b", so subjects folded differently by two
// programs still compare equal.
std::string Squeeze(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (g_ascii_isspace(*p)) {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(*p);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Files from both corpus folders are collected, leaving out .md files. They are sorted so that the
// names m0.msg, m1.msg, … go to the same sources on every run.
std::vector<fs::path> CorpusMessages()
{
    std::vector<fs::path> files;
    for (const char* folder : {"notmuch", "mu"}) {
        for (const auto& entry : fs::recursive_directory_iterator(test::CorporaDir() / folder)) {
            if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every message of the test corpora exported as a message file, and msgconvert reads each.
TEST(MsgConvert, ExportsTheWholeCorpus)
{
    if (!fs::exists(test::CorporaDir())) GTEST_SKIP() << "no corpora at " << test::CorporaDir();
    const test::TempDir dir;
    std::vector<fs::path> written;
    std::vector<std::string> subjects;
    for (const auto& source : CorpusMessages()) {
        const auto message = ParseMessageFile(source);
        // Sources GMime cannot parse are skipped without counting, and they never reach the
        // comparisons below.
        if (!message) continue;
        // The target is named by the count already written, so written[i] and subjects[i] always
        // refer to the same source.
        const fs::path target = dir / ("m" + std::to_string(written.size()) + ".msg");
        ASSERT_NO_THROW(WriteMsgFile(message.get(), {}, target.string())) << source;
        written.push_back(target);
        subjects.push_back(Squeeze(g_mime_message_get_subject(message.get())));
    }
    // The corpus must yield more than 300 messages, so a nearly empty corpus cannot pass.
    ASSERT_GT(written.size(), 300u);
    constexpr std::size_t kBatch = 100;
    // Files are converted in batches of 100; for example, 350 files give 0–99, 100–199, 200–299
    // and 300–349, with std::min clamping the last batch. The return value is ignored, and a
    // failed conversion shows up below as an unreadable .eml.
    for (std::size_t at = 0; at < written.size(); at += kBatch) {
        const std::vector<fs::path> batch(written.begin() + at, written.begin() + std::min(written.size(), at + kBatch));
        msgtest::RunMsgConvert(batch);
    }
    int unread = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto converted = ParseMessageFile(fs::path(written[i]).replace_extension(".eml"));
        if (!converted) {
            ++unread;
            ADD_FAILURE() << "msgconvert could not read " << written[i];
            continue;
        }
        // Each subject is checked twice: against the converter's output and against our own
        // reader.
        EXPECT_EQ(Squeeze(g_mime_message_get_subject(converted.get())), subjects[i]) << written[i];
        EXPECT_EQ(Squeeze(g_mime_message_get_subject(ReadMsgFile(written[i].string()).get())), subjects[i]);
    }
    EXPECT_EQ(unread, 0);
}

}  // namespace
