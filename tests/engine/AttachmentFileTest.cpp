// Writing one attachment to disk: duplicates, overwrite, size check, length limit.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "engine/MaskExpansion.h"
#include "jobs/FileTools.h"
#include "platform/com/ComError.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/EngineProbe.h"

namespace fs = std::filesystem;

namespace {

/// An attachment whose save fails, as on a full disk: a file written under a name of its own
/// (the size check's temporary file) keeps what was written; a file for the user is written
/// whole or not at all, as the store writes it.
class BrokenAttachment final : public ComObject<outlook::IAttachment> {
public:
    std::string Filename() override { return "a.pdf"; }
    std::string DisplayName() override { return "a.pdf"; }
    int Type() override { return outlook::olByValue; }
    // Writes the four bytes only when nothing is at the path, so a file that already existed keeps
    // its content; the throw follows either way, so every save through this attachment fails.
    void SaveAsFile(const std::string& path) override
    {
        if (!fs::exists(path)) test::WriteFile(path, "part");
        throw ComError(E_FAIL, "No space left on device");
    }
    // Creates no file before throwing, so any numbered name found on disk afterwards was left by
    // the engine itself.
    std::string SaveAsNewFile(const FreeName&) override { throw ComError(E_FAIL, "No space left on device"); }
    void Delete() override {}
};

// Lists the bare names directly inside dir, without descending, so a test compares the exact set
// of files left behind, temporary or half-written ones included.
std::set<std::string> Entries(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

class AttachmentFileTest : public ::testing::Test {
protected:
    /// An attachment of `size` bytes of a real stored message.
    ComPtr<outlook::IAttachment> Attachment(std::size_t size)
    {
        // Builds one message whose single attachment a.pdf holds `size` letters x, adds it to the
        // Inbox, opens the store and returns that attachment of the first Inbox item.
        test::TestMessage m;
        m.attachments.push_back({"a.pdf", std::string(size, 'x')});
        store.Builder().Add("Inbox", test::MessageText(m));
        store.Open();
        return store.Folder("Inbox")->Items()->Item(1)->Attachments()->Item(1);
    }

    test::StoreFixture store;
    test::TempDir out;
    test::EngineProbe engine;
};

// The fourth argument 0 picks a free numbered name: a.pdf and a - 2.pdf exist, so the save lands
// in a - 3.pdf and a.pdf keeps its old bytes.
TEST_F(AttachmentFileTest, DuplicateNamesGetTheNextNumber)
{
    const auto att = Attachment(10);
    test::WriteFile(out / "a.pdf", "old");
    test::WriteFile(out / "a - 2.pdf", "old");
    const std::string saved = engine.SaveAttachmentFile(att, out.Path().string(), "a.pdf", 0, false, 0);
    EXPECT_EQ(saved, (out / "a - 3.pdf").string());
    EXPECT_EQ(test::ReadFile(saved), std::string(10, 'x'));
    EXPECT_EQ(test::ReadFile(out / "a.pdf"), "old");
    // The run goes on from the number after the last it took; a name another process took
    // meanwhile is still found by trying, and never replaced.
    test::WriteFile(out / "a - 4.pdf", "another process's");
    EXPECT_EQ(engine.SaveAttachmentFile(att, out.Path().string(), "a.pdf", 0, false, 0),
              (out / "a - 5.pdf").string());
    EXPECT_EQ(test::ReadFile(out / "a - 4.pdf"), "another process's");
    // A file named like a temporary file of a run that is gone may be anyone's here: it stays.
    const std::string strangers = ".trovanta-1.M1P999999Q1.elsewhere.part";
    const fs::path sub = out / "sub";
    test::WriteFile(sub / strangers, "a stranger's attachment");
    // Backdated by 72 hours so the file looks long abandoned; neither a plain save nor an
    // overwrite (fourth argument 1) in the same folder may remove it.
    fs::last_write_time(sub / strangers, fs::file_time_type::clock::now() - std::chrono::hours(72));
    EXPECT_EQ(engine.SaveAttachmentFile(att, sub.string(), "b.pdf", 0, false, 0), (sub / "b.pdf").string());
    EXPECT_EQ(engine.SaveAttachmentFile(att, sub.string(), "a.pdf", 1, false, 0), (sub / "a.pdf").string());
    EXPECT_TRUE(fs::exists(sub / strangers));
}

TEST_F(AttachmentFileTest, OverwriteReplacesTheOldFileAndCreatesFolders)
{
    const auto att = Attachment(10);
    test::WriteFile(out / "sub/deeper/a.pdf", "old");
    const std::string dir = (out / "sub/deeper").string();
    // Mode 1 writes over the existing a.pdf and returns the folder joined to the name by a slash.
    EXPECT_EQ(engine.SaveAttachmentFile(att, dir, "a.pdf", 1, false, 0), dir + "/a.pdf");
    EXPECT_EQ(test::ReadFile(out / "sub/deeper/a.pdf"), std::string(10, 'x'));
    // Only a.pdf remains, so the overwrite leaves no temporary or backup file beside it.
    EXPECT_EQ(Entries(out / "sub/deeper"), std::set<std::string>{"a.pdf"});

    // Both missing folders are created, and a name without an extension is used unchanged.
    EXPECT_EQ(engine.SaveAttachmentFile(att, (out / "new/dir").string(), "b", 0, false, 0),
              (out / "new/dir/b").string());
}

TEST_F(AttachmentFileTest, AFailedOverwriteKeepsTheOldFile)
{
    const auto broken = MakeCom<BrokenAttachment>();
    test::WriteFile(out / "a.pdf", "old");
    // A failed save is reported by an empty result rather than an exception, and the old a.pdf
    // keeps its bytes.
    EXPECT_EQ(engine.SaveAttachmentFile(broken, out.Path().string(), "a.pdf", 1, false, 0), "");
    EXPECT_EQ(test::ReadFile(out / "a.pdf"), "old");
    EXPECT_EQ(Entries(out.Path()), std::set<std::string>{"a.pdf"});

    // In numbering mode a - 2.pdf would be next; its failed save must leave nothing behind.
    EXPECT_EQ(engine.SaveAttachmentFile(broken, out.Path().string(), "a.pdf", 0, false, 0), "");
    EXPECT_EQ(Entries(out.Path()), std::set<std::string>{"a.pdf"}) << "no half-written a - 2.pdf";
}

TEST_F(AttachmentFileTest, SizeCheckAtTheKilobyteAndNoTemporaryFileLeft)
{
    const auto small = Attachment(1023);
    const auto temps = Entries(GetTempDir());
    // 1023 bytes fall under the one-kilobyte minimum of the sixth argument, so nothing is saved,
    // and the temp folder afterwards matches its earlier listing.
    EXPECT_EQ(engine.SaveAttachmentFile(small, out.Path().string(), "a.pdf", 0, true, 1), "");
    EXPECT_FALSE(fs::exists(out / "a.pdf"));
    EXPECT_EQ(Entries(GetTempDir()), temps);

    const auto broken = MakeCom<BrokenAttachment>();
    // With a minimum of 0 the size check still writes its temporary file, which BrokenAttachment
    // leaves partly written; that file must be gone from the temp folder afterwards.
    EXPECT_EQ(engine.SaveAttachmentFile(broken, out.Path().string(), "a.pdf", 0, true, 0), "");
    EXPECT_EQ(Entries(GetTempDir()), temps);
}

TEST_F(AttachmentFileTest, SizeCheckPassesAtExactlyOneKilobyte)
{
    const auto att = Attachment(1024);
    const auto temps = Entries(GetTempDir());
    engine.FItemDate = EncodeDate(2024, 6, 3) + EncodeTime(14, 5, 0, 0);
    // 1024 bytes equal the minimum, so the limit itself passes the check.
    const std::string saved = engine.SaveAttachmentFile(att, out.Path().string(), "a.pdf", 1, true, 1);
    EXPECT_EQ(saved, (out / "a.pdf").string());
    EXPECT_EQ(fs::file_size(saved), 1024u);
    EXPECT_EQ(Entries(GetTempDir()), temps);
    // The file's modification time must equal the FItemDate set above, compared to the minute.
    EXPECT_EQ(FormatDateTime("yyyymmddhhnn", DateTimeFromFileTime(
                                                  [&] {
                                                      struct stat st {};
                                                      ::stat(saved.c_str(), &st);
                                                      return st.st_mtim;
                                                  }())),
              "202406031405");
}

TEST_F(AttachmentFileTest, PathsOf260CharactersAreRefused)
{
    const auto att = Attachment(10);
    const std::string dir = (out / std::string(150, 'd')).string();
    // For example, a 170-character dir leaves room = 88: 84 letters n plus .pdf give 170 + 1 + 88
    // = 259 characters, accepted; one more n makes 260.
    const std::size_t room = 259 - dir.size() - 1;  // "dir/" + name of `room` chars = 259
    EXPECT_NE(engine.SaveAttachmentFile(att, dir, std::string(room - 4, 'n') + ".pdf", 0, false, 0), "");
    try {
        engine.SaveAttachmentFile(att, dir, std::string(room - 3, 'n') + ".pdf", 0, false, 0);
        FAIL() << "no error";
    } catch (const Exception& e) {
        // Too long a path is not an empty result like a failed save: it throws, carrying
        // PathTooLongMessage.
        EXPECT_EQ(e.Message(), PathTooLongMessage);
    }
}

TEST_F(AttachmentFileTest, NumberedNamesAreHeldToTheLengthLimit)
{
    const auto att = Attachment(10);
    const std::string dir = (out / std::string(150, 'd')).string();
    const std::size_t room = 259 - dir.size() - 1;
    const std::string name = std::string(room - 4, 'n') + ".pdf";  // the full path has 259 characters
    ASSERT_NE(engine.SaveAttachmentFile(att, dir, name, 0, false, 0), "");
    try {
        // The name is taken, so the next try is the name with - 2, four characters longer at 263;
        // the call throws and writes no second file.
        engine.SaveAttachmentFile(att, dir, name, 0, false, 0);
        FAIL() << "\" - 2\" took the path past the limit";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), PathTooLongMessage);
    }
    EXPECT_EQ(Entries(dir).size(), 1u);
    // Overwriting reuses the same 259-character path, so it still succeeds and adds no file.
    EXPECT_EQ(engine.SaveAttachmentFile(att, dir, name, 1, false, 0), dir + "/" + name) << "overwriting stays";
    EXPECT_EQ(Entries(dir).size(), 1u);
}

TEST_F(AttachmentFileTest, ANamePartOver255BytesIsShortenedAndItsNumberStillFits)
{
    const auto att = Attachment(10);
    std::string umlauts;
    for (int i = 0; i < 126; ++i) umlauts += "\u00FC";
    const std::string dir = out.Path().string();
    const std::string fits = umlauts.substr(0, 250) + ".pdf";  // 254 bytes, 129 characters
    EXPECT_EQ(engine.SaveAttachmentFile(att, dir, fits, 0, false, 0), dir + "/" + fits);
    const std::string numbered = umlauts.substr(0, 246) + " - 2.pdf";  // " - 2" takes two more umlauts
    // With - 2 the name would be 250 + 4 + 4 = 258 bytes; dropping two whole umlauts gives 246 + 4
    // + 4 = 254.
    EXPECT_EQ(engine.SaveAttachmentFile(att, dir, fits, 0, false, 0), dir + "/" + numbered);
    // One byte too long: shortened to the first name, which is taken, so numbered past both.
    EXPECT_EQ(engine.SaveAttachmentFile(att, dir, umlauts + ".pdf", 0, false, 0),
              dir + "/" + umlauts.substr(0, 246) + " - 3.pdf");
    // Three files: the short name, its - 2 and its - 3.
    EXPECT_EQ(Entries(out.Path()).size(), 3u);
}

TEST_F(AttachmentFileTest, OverwritingAnAttachmentThatLeavesTheEmailReplacesNoFile)
{
    const auto att = Attachment(10);
    const std::string dir = out.Path().string();
    test::WriteFile(out / "a.pdf", "old");
    test::WriteFile(out / "a - 3.pdf", "old");
    // The seventh argument tells the engine the attachment leaves the e-mail; every call here
    // keeps overwrite mode 1.
    const auto save = [&](bool leaves) {
        return fs::path(engine.SaveAttachmentFile(att, dir, "a.pdf", 1, false, 0, leaves)).filename();
    };
    EXPECT_EQ(save(true), "a - 2.pdf") << "a file of other bytes, from any run, is not overwritten";
    EXPECT_EQ(test::ReadFile(out / "a.pdf"), "old");
    // After the reset the numbered search meets a - 2.pdf again, and since it holds the same bytes
    // its name is returned instead of a new number.
    engine.ResetCounters();
    EXPECT_EQ(save(true), "a - 2.pdf") << "a file of the same bytes is kept and taken";
    EXPECT_EQ(save(false), "a.pdf") << "files that stay in the e-mail overwrite as before";
    EXPECT_EQ(test::ReadFile(out / "a.pdf"), std::string(10, 'x'));
    EXPECT_EQ(test::ReadFile(out / "a - 3.pdf"), "old");
    EXPECT_EQ(Entries(out.Path()), (std::set<std::string>{"a.pdf", "a - 2.pdf", "a - 3.pdf"}));
}

}  // namespace
