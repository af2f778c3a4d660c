/*
 * Tests TSearchPathList, a list of "old=new" root mappings, in two parts: how it saves to and
 * loads from a text file, and how FindFile and FindInSearchPaths rewrite a path under an old root
 * onto a new root. The tests also check whether the rewritten path exists. Every test builds its
 * paths inside a fresh temporary directory through P, so no test depends on the machine's own
 * files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "jobs/SearchPathList.h"
#include "platform/runtime/Exception.h"
#include "tests/support/TempDir.h"

namespace {

class SearchPaths : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string P(const std::string& rel) const { return (dir / rel).string(); }
};

TEST_F(SearchPaths, FileRoundTripWithCrLf)
{
    TSearchPathList list;
    list.Add(P("old") + "=" + P("new"));
    list.Add("/a=/b=c");
    // The folders sub/deeper do not exist yet, so saving must create them. Each entry is written
    // as added and ends with CR LF.
    list.SaveToFile(P("sub/deeper/QELRUN.TXT"));
    EXPECT_EQ(test::ReadFile(dir / "sub/deeper/QELRUN.TXT"), P("old") + "=" + P("new") + "\r\n/a=/b=c\r\n");

    // The input mixes a CR LF ending, a bare LF and a trailing bare CR, and each counts as one
    // line end. The high byte must come back as the character the last check expects.
    test::WriteFile(dir / "win.txt", "/x=/y\r\n/z=/w\n/\xE4=/q\r");
    TSearchPathList loaded;
    // The stale entry shows that loading replaces the list: the count is three, not four.
    loaded.Add("stale");
    loaded.LoadFromFile(P("win.txt"));
    ASSERT_EQ(loaded.Count(), 3u);
    EXPECT_EQ(loaded[1], "/z=/w");
    EXPECT_EQ(loaded[2], "/ä=/q");
    // A missing file empties the list instead of throwing.
    loaded.LoadFromFile(P("missing.txt"));
    EXPECT_EQ(loaded.Count(), 0u);
    // A named pipe without a writer is refused at once instead of waited on; it is not missing.
    ASSERT_EQ(::mkfifo(P("pipe.txt").c_str(), 0600), 0);
    try {
        loaded.LoadFromFile(P("pipe.txt"));
        ADD_FAILURE() << "a named pipe read as a search path file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to read " + P("pipe.txt") + " (it is not a regular file)");
    }
}

TEST_F(SearchPaths, FindsFilesBelowAMovedRoot)
{
    test::WriteFile(dir / "new/docs/sub/r.pdf", "x");
    test::WriteFile(dir / "second/docs/other.pdf", "x");
    TSearchPathList list;
    // This entry must not end the search, since r.pdf is still found through the next mapping.
    list.Add(P("OLD") + "=" + P("nothing-here"));
    // A trailing separator on either root is tolerated. For example, old/docs/sub/r.pdf loses
    // "old/" and becomes new/docs/sub/r.pdf, which exists.
    list.Add(P("old/") + "=" + P("new"));
    list.Add(P("old") + "=" + P("second") + "/");

    std::string found;
    EXPECT_TRUE(list.FindFile(P("old/docs/sub/r.pdf"), found));
    EXPECT_EQ(found, P("new/docs/sub/r.pdf"));
    EXPECT_TRUE(list.FindFile(P("old/docs/other.pdf"), found));
    EXPECT_EQ(found, P("second/docs/other.pdf"));
    // On failure, found keeps the last candidate tried, which is the one from the third mapping.
    EXPECT_FALSE(list.FindFile(P("old/docs/none.pdf"), found));
    EXPECT_EQ(found, P("second/docs/none.pdf"));

    // A path under no old root that exists is returned as it is.
    EXPECT_TRUE(list.FindFile(P("new/docs/sub/r.pdf"), found));
    EXPECT_EQ(found, P("new/docs/sub/r.pdf"));
}

TEST_F(SearchPaths, MapsTargetsOfShortcutsMadeOnWindows)
{
    test::WriteFile(dir / "docs/Sub/a.txt", "x");
    TSearchPathList list;
    list.Add("C:\\Old=" + P("nowhere"));  // "C:\Older\" must not match "C:\Old\"
    list.Add("c:\\older=" + P("docs"));

    std::string found;
    EXPECT_TRUE(list.FindInSearchPaths("C:\\OLDER\\Sub\\a.txt", found));
    EXPECT_EQ(found, P("docs/Sub/a.txt"));
    EXPECT_FALSE(list.FindInSearchPaths("C:\\Old\\Sub\\a.txt", found));
    EXPECT_EQ(found, P("nowhere/Sub/a.txt"));
}

TEST_F(SearchPaths, LineWithoutNewRootIsSkipped)
{
    // Without the skip, "<dir>/etc/hostname" would be found as "/etc/hostname".
    TSearchPathList list;
    list.Add(P(""));
    list.Add(P("") + "=");
    std::string found = "unchanged";
    EXPECT_FALSE(list.FindInSearchPaths(P("etc/hostname"), found));
    EXPECT_EQ(found, "unchanged");
}

}  // namespace
