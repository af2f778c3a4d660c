/*
 * Checks the shortcut helpers: how a file name maps to a shortcut file name and back, how
 * CreateShortcut writes a shell link file into a folder below the temporary directory, and how
 * ReadShortcutTarget and ResolveShortcut read the target back or give an empty string. The fixture
 * sets TMPDIR to a fresh TempDir before each test and restores the old value afterwards, so
 * GetTempDir, on which ShortcutFolder and RunFolder build, is expected to resolve inside that
 * folder. Saved writes the files that shortcuts point at. The tests then count what is left in the
 * shortcut folder to see that no partial or copied file remains.
 */
#include "engine/LnkTools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "jobs/FileTools.h"
#include "platform/runtime/Exception.h"
#include "platform/shell/ShellLink.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Points the temporary folder at a fresh folder for one test.
class LnkToolsTest : public testing::Test {
protected:
    // tmp_ is constructed before this body runs, so its path is ready to become TMPDIR; an unset
    // TMPDIR leaves oldTmp_ empty, which the destructor reads as "was unset".
    LnkToolsTest()
    {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // after the setenv below.
        if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
        ::setenv("TMPDIR", tmp_.Path().c_str(), 1);
    }
    ~LnkToolsTest() override
    {
        // Runs before tmp_ is destroyed, and also undoes a TMPDIR that a test set itself, as the
        // deep-folder test does.
        oldTmp_.empty() ? ::unsetenv("TMPDIR") : ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    }

    // Shortcuts are expected in this fixed subfolder of the temporary folder; RunFolder below it
    // is where resolving puts its working copy.
    fs::path ShortcutFolder() const { return fs::path(GetTempDir()) / "Trovanta"; }
    fs::path RunFolder() const { return ShortcutFolder() / "Run"; }
    // name may carry subfolders, as in "one/Report.pdf", so two targets can share a file name; the
    // returned string is what a shortcut should point at.
    std::string Saved(const std::string& name)
    {
        const fs::path path = tmp_ / "saved" / name;
        test::WriteFile(path, "content of " + name);
        return path.string();
    }

    test::TempDir tmp_;

private:
    std::string oldTmp_;
};

}  // namespace

// back can differ from fileName: the last dash of a shortcut name is read as the extension dot, so
// "my-notes" returns as "my.notes".
struct NameCase {
    const char* fileName;
    const char* shortcut;
    const char* back;
};

class ShortcutNames : public testing::TestWithParam<NameCase> {};

TEST_P(ShortcutNames, ThereAndBack)
{
    EXPECT_EQ(ShortcutFileName(GetParam().fileName), GetParam().shortcut);
    EXPECT_EQ(ShortcutNameToFileName(GetParam().shortcut), GetParam().back);
}

// The last dot becomes a dash and ".qel" is added; a name without a dot gets only ".qel"; folders
// before a slash or backslash are dropped, so "..\\..\\evil.exe" keeps just its name part; a
// trailing dot survives as a trailing dash.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutNames,
    testing::Values(NameCase{"Report.final.pdf", "Report.final-pdf.qel", "Report.final.pdf"},
                    NameCase{"README", "README.qel", "README"},
                    NameCase{"my-notes", "my-notes.qel", "my.notes"}, NameCase{"a.b.c", "a.b-c.qel", "a.b.c"},
                    NameCase{"/home/ann/Report.pdf", "Report-pdf.qel", "Report.pdf"},
                    NameCase{"..\\..\\evil.exe", "evil-exe.qel", "evil.exe"},
                    NameCase{"Name.", "Name-.qel", "Name."},
                    NameCase{"B\xC3\xBCro-Plan.xlsx", "B\xC3\xBCro-Plan-xlsx.qel", "B\xC3\xBCro-Plan.xlsx"}));

TEST(ShortcutNameLimit, LongNameIsShortenedBeforeItsExtension)
{
    std::string umlauts;
    for (int i = 0; i < 130; ++i) umlauts += "\u00FC";
    const std::string shortcut = ShortcutFileName(umlauts + ".pdf");  // 264 bytes with "-pdf.qel"
    // 246 bytes are 123 whole code points; with the 8 bytes of "-pdf.qel" the name is 254 bytes,
    // and one more code point would make 256, so the cut falls before the extension and between
    // code points.
    EXPECT_EQ(shortcut, umlauts.substr(0, 246) + "-pdf.qel");
    EXPECT_EQ(ShortcutNameToFileName(shortcut), umlauts.substr(0, 246) + ".pdf");
}

// Only ".qel" is removed when there is no dash; a name without ".qel" comes back unchanged.
TEST(ShortcutNameToFileName, NameWithoutDashStaysWithoutExtension)
{
    EXPECT_EQ(ShortcutNameToFileName("README.qel"), "README");
    EXPECT_EQ(ShortcutNameToFileName("plain"), "plain");
}

TEST_F(LnkToolsTest, CreateAndResolveRoundTrip)
{
    const std::string target = Saved("Report.final.pdf");
    const std::string link = CreateShortcut(target, "Report.final.pdf");
    EXPECT_EQ(fs::path(link).parent_path(), ShortcutFolder());
    EXPECT_EQ(ReadShortcutTarget(link), target);
    EXPECT_EQ(ResolveShortcut(link), target);
    // Parsing the raw bytes checks the stored fields: the description is the name passed to
    // CreateShortcut and fileSize is the target's size.
    const auto data = shell::ReadShellLink(test::ReadFile(link));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->description, "Report.final.pdf");
    EXPECT_EQ(data->fileSize, fs::file_size(target));
    // No .pif working copy is left beside the shortcut after ResolveShortcut.
    EXPECT_FALSE(fs::exists(ShortcutFolder() / "Report.final-pdf.pif"));
}

TEST_F(LnkToolsTest, EveryShortcutHasAFileOfItsOwnAndLeftoversOfKilledRunsGo)
{
    // Another process making a shortcut of the same name at the same time must not take this one.
    const std::string leftover = ".trovanta-1.M1P999999Q1.elsewhere.part";
    // The leftover lies in the shortcut folder itself and is backdated by 72 hours; the test
    // expects the next CreateShortcut calls to delete such an old partial file.
    test::WriteFile(ShortcutFolder() / leftover, "left by a run of another host");
    fs::last_write_time(ShortcutFolder() / leftover,
                        fs::file_time_type::clock::now() - std::chrono::hours(72));
    // Both targets are named Report.pdf in different folders, so both shortcuts ask for the same
    // shortcut file name.
    const std::string firstTarget = Saved("one/Report.pdf"), secondTarget = Saved("two/Report.pdf");
    const std::string first = CreateShortcut(firstTarget, "Report.pdf");
    const std::string second = CreateShortcut(secondTarget, "Report.pdf");
    // The second call must pick another file instead of overwriting the first, and each file keeps
    // its own target.
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadShortcutTarget(first), firstTarget);
    EXPECT_EQ(ReadShortcutTarget(second), secondTarget);
    EXPECT_FALSE(fs::exists(ShortcutFolder() / leftover));
    // Exactly two entries means the leftover is gone and no temporary file of either call stays
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(ShortcutFolder()), fs::directory_iterator()), 2);
}

TEST_F(LnkToolsTest, FailedSaveRaisesTheShortcutErrorAndLeavesNothing)
{
    // A temporary folder so deep that no file in it fits the 260 characters of a link's path.
    const fs::path deep = tmp_ / std::string(200, 'd') / std::string(60, 'e');
    // With its separators this folder path alone is over 260 characters, while Saved still writes
    // below tmp_, so only the link save can fail.
    fs::create_directories(deep);
    ::setenv("TMPDIR", deep.c_str(), 1);
    try {
        CreateShortcut(Saved("a.pdf"), "a.pdf");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error while creating the shortcut.");
    }
    // Zero entries: neither the link nor a temporary file of the failed save may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(ShortcutFolder()), fs::directory_iterator()), 0);
}

TEST_F(LnkToolsTest, ContentThatIsNoLinkResolvesEmpty)
{
    test::WriteFile(tmp_ / "in" / "fake-pdf.qel", "%PDF-1.4 this is no shell link");
    EXPECT_EQ(ReadShortcutTarget((tmp_ / "in" / "fake-pdf.qel").string()), "");
    EXPECT_EQ(ResolveShortcut((tmp_ / "in" / "fake-pdf.qel").string()), "");
    // ResolveShortcut works on a copy named like the shortcut with .pif in RunFolder; that copy
    // must be gone once the target turned out empty, while the input file stays.
    EXPECT_FALSE(fs::exists(RunFolder() / "fake-pdf.pif")) << "the working copy is deleted";
    EXPECT_TRUE(fs::exists(tmp_ / "in" / "fake-pdf.qel"));
}

TEST_F(LnkToolsTest, MissingOrUnreadableFilesGiveEmptyTargets)
{
    EXPECT_EQ(ReadShortcutTarget((tmp_ / "missing.qel").string()), "");
    EXPECT_EQ(ReadShortcutTarget(tmp_.Path().string()), "");
    // A FIFO with no writer would block a plain open for reading, so the reader must not wait on
    // it.
    ASSERT_EQ(::mkfifo((tmp_ / "pipe.qel").c_str(), 0600), 0);
    EXPECT_EQ(ReadShortcutTarget((tmp_ / "pipe.qel").string()), "") << "no wait for a writer";
    EXPECT_EQ(ResolveShortcut((tmp_ / "pipe.qel").string()), "") << "nor a copy of the pipe";
    // Unlike ReadShortcutTarget, ResolveShortcut first copies the file, and a missing source makes
    // that copy throw EOSError.
    EXPECT_THROW(ResolveShortcut((tmp_ / "missing.qel").string()), EOSError) << "the copy fails";
    // A name that already ends in .pif, here in upper case, is not copied and gives an empty
    // target although the file does not exist.
    EXPECT_EQ(ResolveShortcut((tmp_ / "missing.PIF").string()), "") << "no copy of a .pif";
}

TEST_F(LnkToolsTest, TargetLongerThan260CharactersIsNotCut)
{
    // "/" plus 260 characters is 261, one over the limit, and the whole target is rejected rather
    // than cut; "/" plus 259 is exactly 260 and reads back unchanged.
    const std::string target = "/" + std::string(260, 'a');
    test::WriteFile(tmp_ / "long.qel", shell::WriteShellLink({target, "a"}));
    EXPECT_EQ(ReadShortcutTarget((tmp_ / "long.qel").string()), "");
    const std::string fits = "/" + std::string(259, 'a');
    test::WriteFile(tmp_ / "fits.qel", shell::WriteShellLink({fits, "a"}));
    EXPECT_EQ(ReadShortcutTarget((tmp_ / "fits.qel").string()), fits);
}
