// Which files a shortcut may bring back without a question, and the remembered list of the
// folders attachments were saved to.

#include "jobs/TrustedFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jobs/Options.h"
#include "jobs/SearchPathList.h"
#include "jobs/ShortcutFolders.h"
#include "jobs/ShortcutRecord.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Registry.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Folders = std::vector<std::string>;

namespace {

/// A digest as the record holds one.
std::string Digest(char c)
{
    // Each test digest is 32 copies of one character, so records differ by that letter alone.
    return std::string(32, c);
}

// The fixture builds saved with two files and savedX, whose name starts with "saved". It also adds
// a file in private and three links. Two of these, in saved, lead into private, and via-link leads
// to saved itself. Together they let the tests check that trust follows real paths and not the
// names written.
class TrustedFoldersTest : public ::testing::Test {
protected:
    TrustedFoldersTest()
    {
        for (const char* file : {"saved/a.pdf", "saved/sub/b.pdf", "savedX/c.pdf", "private/key.txt"})
            test::WriteFile(dir / file, "x");
        fs::create_symlink(dir / "private" / "key.txt", dir / "saved" / "link.pdf");
        fs::create_symlink(dir / "private", dir / "saved" / "linked-dir");
        fs::create_symlink(dir / "saved", dir / "via-link");
    }
    std::string P(const std::string& rel) const { return (dir / rel).string(); }
    test::TempDir dir;
};

TEST_F(TrustedFoldersTest, AdmitsOnlyRegularFilesWhoseRealPathLiesInsideAFolder)
{
    TTrustedFolders trusted;
    // via-link/ and saved resolve to one canonical folder, so it is kept once. A missing folder, a
    // file, an empty name and a name leading to no folder add nothing.
    trusted.Add(P("via-link/"));  // kept in its canonical form
    trusted.Add(P("saved"));
    trusted.Add(P("missing"));
    trusted.Add(P("saved/a.pdf"));  // a file is no folder
    trusted.Add("");
    trusted.Add("relative/saved");
    EXPECT_EQ(trusted.Folders(), Folders{CanonicalPath(P("saved"))});

    // Admit answers with the canonical path of an admitted file, or "" when it refuses.
    EXPECT_EQ(trusted.Admit(P("saved/a.pdf")), CanonicalPath(P("saved/a.pdf")));
    EXPECT_EQ(trusted.Admit(P("via-link/sub/b.pdf")), CanonicalPath(P("saved/sub/b.pdf")));
    EXPECT_EQ(trusted.Admit(P("saved/sub/../a.pdf")), CanonicalPath(P("saved/a.pdf")));
    // Each path is refused for its own reason. savedX only shares a prefix, "../" climbs out of
    // saved, and both links resolve into private. saved/sub is a directory, and none.pdf does not
    // exist.
    for (const char* outside : {"savedX/c.pdf", "saved/../private/key.txt", "saved/link.pdf",
                                "saved/linked-dir/key.txt", "saved/sub", "saved/none.pdf"}) {
        EXPECT_EQ(trusted.Admit(P(outside)), "") << outside;
    }
    EXPECT_EQ(trusted.Admit("C:\\Docs\\a.pdf"), "");
}

TEST(FolderParts, ComparedPartByPart)
{
    // Folders are compared by whole parts. /a/bc is not inside /a/b, a folder holds itself, "/"
    // holds everything and an empty folder holds nothing.
    EXPECT_TRUE(IsInsideFolder("/a/b/x", "/a/b"));
    EXPECT_TRUE(IsInsideFolder("/a/b", "/a/b"));
    EXPECT_TRUE(IsInsideFolder("/a/b", "/"));
    EXPECT_FALSE(IsInsideFolder("/a/bc/x", "/a/b"));
    EXPECT_FALSE(IsInsideFolder("/a", "/a/b"));
    EXPECT_FALSE(IsInsideFolder("/a/b", ""));
}

TEST_F(TrustedFoldersTest, SearchPathRootsOnBothSidesAreTrusted)
{
    TSearchPathList list;
    // Both roots of a mapping become trusted. The Windows line adds no folder.
    list.Add(P("saved") + "=" + P("savedX"));
    list.Add(P("private"));  // a line without "=" names its original root only
    list.Add("C:\\Old=D:\\New");
    TTrustedFolders trusted;
    trusted.AddSearchPaths(list);
    EXPECT_EQ(trusted.Folders(),
              (Folders{CanonicalPath(P("saved")), CanonicalPath(P("savedX")), CanonicalPath(P("private"))}));
}

TEST_F(TrustedFoldersTest, RememberedListRoundTripsBoundedAndWithoutDuplicates)
{
    TRegistry reg(dir / "registry");
    RememberShortcutFolder(reg, "/first");
    RememberShortcutFolder(reg, "/second");
    // Remembering /first again moves it to the front, so the list reads /first, /second with no
    // duplicate.
    RememberShortcutFolder(reg, "/first");  // used again: first once more, not twice
    TShortcutFolders list;
    list.LoadFromRegistry(reg, RegKeyShortcutFolders);
    EXPECT_EQ(list.Folders(), (Folders{"/first", "/second"}));

    // Adding MaxCount + 5 names keeps only the newest MaxCount. The front is the last one added,
    // /f(MaxCount + 4), and the empty name is not kept.
    for (std::size_t i = 0; i < TShortcutFolders::MaxCount + 5; ++i) list.Add("/f" + std::to_string(i));
    list.Add("");
    list.SaveToRegistry(reg, RegKeyShortcutFolders);
    TShortcutFolders loaded;
    loaded.LoadFromRegistry(reg, RegKeyShortcutFolders);
    ASSERT_EQ(loaded.Folders().size(), TShortcutFolders::MaxCount);
    EXPECT_EQ(loaded.Folders().front(), "/f" + std::to_string(TShortcutFolders::MaxCount + 4));

    // A folder name with a line break stays one entry; relative names and other types hold none.
    ASSERT_TRUE(reg.OpenKey(RegKeyShortcutFolders, true));
    // The duplicate collapses to one entry, and the relative name is dropped.
    reg.WriteMultiString("Folders", {"/x\r\n/etc", "relative", "/y", "/x\r\n/etc"});
    loaded.LoadFromRegistry(reg, RegKeyShortcutFolders);
    EXPECT_EQ(loaded.Folders(), (Folders{"/x\r\n/etc", "/y"}));
    ASSERT_TRUE(reg.OpenKey(RegKeyShortcutFolders, false));
    // A plain string under the same value name is not read as a folder list.
    reg.WriteString("Folders", "/z");
    loaded.LoadFromRegistry(reg, RegKeyShortcutFolders);
    EXPECT_TRUE(loaded.Folders().empty());
}

TEST_F(TrustedFoldersTest, SettingsNameTheRememberedFoldersButNoSaveDestination)
{
    TRegistry reg(dir / "registry");
    // Only the remembered folder appears, in its canonical form as saved.
    RememberShortcutFolder(reg, P("via-link"));
    TManualOptions manual;
    manual.SaveAttachments().DestPath = P("savedX");
    manual.SaveToRegistry(reg, RegKeyAdHoc);
    TAutoOptions rules;
    rules.Jobs().NewJob().SaveAttachments().DestPath = P("private");
    rules.SaveToRegistry(reg, RegKeyAuto);
    // A destination holds the files of every e-mail saved there, strangers' shortcuts could
    // name any of them: only the record of the system's own shortcuts admits those.
    EXPECT_EQ(LoadSavedFolders(reg).Folders(), (Folders{CanonicalPath(P("saved"))}));
}

TEST_F(TrustedFoldersTest, RecordKeepsEveryWholeLineOfEveryWriter)
{
    const fs::path path = dir / "home" / "Shortcuts.txt";
    fs::create_directories(path.parent_path());
    // A name holding a newline and a literal "%0A" tests that the record keeps such a name on one
    // line and tells it apart from the other.
    test::WriteFile(dir / "odd\nna%0Ame.pdf", "odd");
    const auto odd = IdentifyTarget(P("odd\nna%0Ame.pdf"));
    const auto plain = IdentifyTarget(P("saved/a.pdf"));
    ASSERT_TRUE(odd && plain);
    TShortcutTarget email = *plain;
    email.AttachedEmail = true;
    // One Append call may write several digest and target pairs.
    TShortcutRecord::Append(path, {{Digest('1'), *odd}});
    TShortcutRecord::Append(path, {{Digest('2'), *plain}, {Digest('3'), email}});
    // A line that a crash cut short is passed over; the lines written after it still count.
    std::ofstream(path, std::ios::app) << Digest('4') << " 1 2 F";
    TShortcutRecord::Append(path, {{Digest('5'), *plain}});
    // The record file must not be left writable by the group.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::group_write, fs::perms::none);

    TShortcutRecord record = TShortcutRecord::Load(path);
    // Four entries load: digests 1, 2, 3 and 5.
    EXPECT_EQ(record.Count(), 4u);
    ASSERT_NE(record.Find(Digest('1')), nullptr);
    EXPECT_EQ(record.Find(Digest('1'))->RealPath, odd->RealPath);
    EXPECT_TRUE(IsSameTarget(P("odd\nna%0Ame.pdf"), *record.Find(Digest('1'))));
    EXPECT_TRUE(record.Find(Digest('3'))->AttachedEmail);
    EXPECT_FALSE(record.Find(Digest('2'))->AttachedEmail);
    EXPECT_EQ(record.Find(Digest('4')), nullptr);
    EXPECT_NE(record.Find(Digest('5')), nullptr) << "joined to the cut line";
    EXPECT_EQ(record.Find(Digest('6')), nullptr);
    // A file put in the recorded one's place is another file, under the same name or not.
    test::WriteFile(P("saved/new.pdf"), "x");
    // A new file moved onto the recorded name no longer matches the entry, so identity rests on
    // more than the path.
    fs::rename(P("saved/new.pdf"), P("saved/a.pdf"));
    EXPECT_FALSE(IsSameTarget(P("saved/a.pdf"), *record.Find(Digest('2'))));
    EXPECT_FALSE(IsSameTarget(P("via-link/c.pdf"), *record.Find(Digest('2'))));
}

TEST_F(TrustedFoldersTest, RecordIsStartedOnceAndRefusedWhenOthersMayWriteIt)
{
    const fs::path path = dir / "Shortcuts.txt";
    // Loading a missing record starts one and writes a header.
    const TShortcutRecord started = TShortcutRecord::Load(path);
    // a.pdf existed before the record started. A file that does not exist predates nothing.
    EXPECT_TRUE(started.Predates(P("saved/a.pdf"))) << "made before the record";
    EXPECT_FALSE(started.Predates(P("missing.pdf")));
    const std::string header = test::ReadFile(path);
    TShortcutRecord::Append(path, {{Digest('7'), *IdentifyTarget(P("saved/a.pdf"))}});
    // Appending leaves the header as it was, and a reload reads the same start time.
    EXPECT_EQ(test::ReadFile(path).substr(0, header.size()), header) << "the start stays";
    EXPECT_EQ(TShortcutRecord::Load(path).Started().tv_nsec, started.Started().tv_nsec);

    // Once this header replaces the old one, a.pdf no longer predates the record. The start time
    // is therefore read from the file's own header.
    test::WriteFile(path, "Trovanta shortcut record 1 1000 0\n");
    EXPECT_FALSE(TShortcutRecord::Load(path).Predates(P("saved/a.pdf"))) << "made after the record";
    // Once the group may write the file, both Load and Append throw instead of using it.
    fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
    EXPECT_THROW(TShortcutRecord::Load(path), Exception);
    EXPECT_THROW(TShortcutRecord::Append(path, {{Digest('8'), *IdentifyTarget(P("saved/a.pdf"))}}),
                 Exception);
}

TEST_F(TrustedFoldersTest, FoldersOfTheSettingsAreExpandedBeforeTheyAreCompared)
{
    // HOME and the working directory are pointed into the temporary directory, so "~/sub" and
    // "private" expand there.
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", P("saved").c_str(), 1);
    const fs::path oldCwd = fs::current_path();
    fs::current_path(P(""));
    TTrustedFolders trusted;
    trusted.Add("~/sub");
    trusted.Add("private");
    // Both are restored before the check, so the tests that follow see the original environment.
    fs::current_path(oldCwd);
    ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(trusted.Folders(), (Folders{CanonicalPath(P("saved/sub")), CanonicalPath(P("private"))}));
}

}  // namespace
