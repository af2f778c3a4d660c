/*
 * Tests TIniFile and its TIniFileUpdate scope against real files in temporary folders. It covers
 * value quoting, reading CR LF Windows-1252 and UTF-16 files with blanks, comments and duplicate
 * names, placing writes after a section's last key or in a new section at the end, erasing, and
 * seeing changes made through other objects. The expected texts show that written files use CR LF
 * and UTF-8. Failure cases run in a forked child with a file-size limit or as an ordinary user,
 * then check that the old file is unchanged and no temporary file remains.
 */
#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/Profile.h"
#include "tests/platform/runtime/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

// Each case holds the value written, the text expected after "Value=" in the file, and what a read
// returns; the last two differ from the value when line breaks are replaced.
struct QuoteRow {
    std::string value;
    std::string written;
    std::string readBack;
};

class IniValueTable : public testing::TestWithParam<QuoteRow> {};

TEST_P(IniValueTable, WritesSoThatTheValueReadsBack)
{
    const QuoteRow& row = GetParam();
    EXPECT_EQ(profile::QuoteValue(row.value), row.written);
    EXPECT_EQ(profile::UnquoteValue(row.written), row.readBack);

    const test::TempDir dir;
    TIniFile ini(dir / "job.qef");
    // After checking the quoting functions on their own, the same value goes through a real file,
    // whose line must hold exactly the quoted text.
    ini.WriteString("Source", "Value", row.value);
    EXPECT_EQ(test::ReadFile(dir / "job.qef"), "[Source]\r\nValue=" + row.written + "\r\n");
    EXPECT_EQ(TIniFile(dir / "job.qef").ReadString("Source", "Value", "default"), row.readBack);
}

// Leading or trailing blanks get double quotes so they survive, as " lead" becomes "\" lead\"". A
// value already in double quotes gets one more pair, so unquoting strips only that pair. A lone
// double quote or 'a" stays as is. CR and LF each become a space, so "end\n" turns into "end " and
// then needs quotes.
INSTANTIATE_TEST_SUITE_P(
    IniFile, IniValueTable,
    testing::Values(QuoteRow{"plain", "plain", "plain"}, QuoteRow{"", "", ""},
                    QuoteRow{" lead", "\" lead\"", " lead"}, QuoteRow{"trail\t", "\"trail\t\"", "trail\t"},
                    QuoteRow{"\"quoted\"", "\"\"quoted\"\"", "\"quoted\""},
                    QuoteRow{"'single'", "\"'single'\"", "'single'"}, QuoteRow{"\"", "\"", "\""},
                    QuoteRow{"'a\"", "'a\"", "'a\""}, QuoteRow{"a;b ; c", "a;b ; c", "a;b ; c"},
                    QuoteRow{"x=y=z", "x=y=z", "x=y=z"}, QuoteRow{"[Section]", "[Section]", "[Section]"},
                    QuoteRow{"\xC3\xBC\xE2\x82\xAC", "\xC3\xBC\xE2\x82\xAC", "\xC3\xBC\xE2\x82\xAC"},
                    QuoteRow{"two\r\nlines", "two  lines", "two  lines"},
                    QuoteRow{"end\n", "\"end \"", "end "}, QuoteRow{" ", "\" \"", " "}));

// A path under a missing folder reads as empty: each read returns its default, and reading creates
// neither the file nor the folder.
TEST(IniFile, MissingFileReadsDefaults)
{
    const test::TempDir dir;
    const TIniFile ini(dir / "none" / "missing.ini");
    EXPECT_EQ(ini.ReadString("S", "K", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("S", "K", 3), 3);
    EXPECT_TRUE(ini.ReadBool("S", "K", true));
    EXPECT_FALSE(ini.SectionExists("S"));
    EXPECT_TRUE(ini.ReadSection("S").empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

TEST(IniFile, ReadsAWindowsWrittenFile)
{
    const test::TempDir dir;
    // Windows-1252, CR LF, blanks around names and values, a comment, duplicate names.
    test::WriteFile(dir / "win.qef",
                    "; saved by hand\r\n"
                    "Orphan=ignored\r\n"
                    "[ source ]\r\n"
                    "  FullName =  Posteingang\\M\xE4rz \x80  \r\n"
                    "Mask='[SE] - [B]'\r\n"
                    "Count=0x10\r\n"
                    "Bad=12abc\r\n"
                    "Flag=1\r\n"
                    "fullname=second\r\n"
                    "Semi=a ; b\r\n"
                    "\r\n"
                    "[SOURCE]\r\n"
                    "Other=x\r\n");
    const TIniFile ini(dir / "win.qef");
    // Section and key match regardless of case and with blanks trimmed; the Windows-1252 bytes E4
    // and 80 come back as UTF-8 ä and €.
    EXPECT_EQ(ini.ReadString("Source", "FULLNAME", ""), "Posteingang\\M\xC3\xA4rz \xE2\x82\xAC");
    EXPECT_EQ(ini.ReadString("Source", "Mask", ""), "[SE] - [B]");
    // A 0x prefix is accepted, so 0x10 reads as 16, but trailing junk such as 12abc makes the read
    // return the default.
    EXPECT_EQ(ini.ReadInteger("Source", "Count", 0), 16);
    EXPECT_EQ(ini.ReadInteger("Source", "Bad", -1), -1);
    EXPECT_TRUE(ini.ReadBool("Source", "Flag", false));
    // A semicolon inside a value is kept as part of the text.
    EXPECT_EQ(ini.ReadString("Source", "Semi", ""), "a ; b");
    EXPECT_FALSE(ini.ValueExists("Source", "Other"));  // only the first section of a name counts
    // A key before the first section header belongs to no section.
    EXPECT_FALSE(ini.ValueExists("Source", "Orphan"));
    // Key names are listed in file order from the first [ source ] only, including the later
    // fullname that differs only in case.
    EXPECT_EQ(ini.ReadSection("source"),
              (std::vector<std::string>{"FullName", "Mask", "Count", "Bad", "Flag", "fullname", "Semi"}));
}

TEST(IniFile, ReadsUtf16WithBom)
{
    const test::TempDir dir;
    // This is UTF-16LE marked by the FF FE byte order mark. The explicit length of 22 keeps the
    // embedded NUL bytes, and the key's byte E4 reads back as UTF-8 ä.
    test::WriteFile(dir / "u.ini", std::string("\xFF\xFE[\0A\0]\0\r\0\n\0K\0=\0\xE4\0\r\0\n\0", 22));
    EXPECT_EQ(TIniFile(dir / "u.ini").ReadString("a", "k", ""), "\xC3\xA4");
}

TEST(IniFile, WritesInPlaceAfterTheSectionAndAtTheEnd)
{
    const test::TempDir dir;
    test::WriteFile(dir / "w.ini", "[A]\nx=1\n\n\n[B]\ny=2\n");
    TIniFile ini(dir / "w.ini");
    ini.WriteString("a", "X", "one");
    ini.WriteInteger("A", "z", -5);
    ini.WriteBool("C", "flag", true);
    ini.WriteString("b", "w", "\xC3\xA4");
    // x is changed in place and z goes after the last key of [A], before the blank lines. w goes
    // after y in [B], and the new [C] is appended after an added blank line; every line end
    // becomes CR LF.
    EXPECT_EQ(test::ReadFile(dir / "w.ini"),
              "[A]\r\nx=one\r\nz=-5\r\n\r\n\r\n[B]\r\ny=2\r\nw=\xC3\xA4\r\n\r\n[C]\r\nflag=1\r\n");
    EXPECT_EQ(ini.ReadInteger("A", "Z", 0), -5);
}

TEST(IniFile, ErasesSectionsAndKeys)
{
    const test::TempDir dir;
    test::WriteFile(dir / "e.ini", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\nq=4\r\n");
    TIniFile ini(dir / "e.ini");
    // DeleteKey matches case-insensitively and ignores a missing key. EraseSection("A") removes
    // both [A] and [a], leaving [B] with no keys.
    ini.DeleteKey("B", "Z");
    ini.DeleteKey("B", "missing");
    ini.EraseSection("A");
    EXPECT_EQ(test::ReadFile(dir / "e.ini"), "[B]\r\n");
    EXPECT_FALSE(ini.SectionExists("a"));
    EXPECT_TRUE(ini.SectionExists("b"));
}

// The same writes straight to the file and held in an update scope: the first section and the
// first key of a name take the writes; once the first key of a name is gone the next one counts.
TEST(IniFile, WritesGoToTheFirstOfDuplicateNames)
{
    for (const bool inUpdate : {false, true}) {
        const test::TempDir dir;
        test::WriteFile(dir / "d.ini", "[A]\r\nk=1\r\nK=2\r\n\r\n[B]\r\nx=1\r\n[a]\r\nonly=second\r\n");
        TIniFile ini(dir / "d.ini");
        TIniFileUpdate update(ini);
        // Committing at once ends the scope, so in the first pass each write goes straight to the
        // file; in the second pass the writes wait for the Commit below.
        if (!inUpdate) update.Commit();
        ini.WriteString("a", "only", "first");
        ini.DeleteKey("A", "k");
        // With the first k deleted, the later K=2 is the one read.
        EXPECT_EQ(ini.ReadString("A", "k", ""), "2") << inUpdate;
        ini.WriteString("A", "k", "3");
        ini.WriteString("A", "ONLY", "again");
        ini.WriteString("C", "n", "1");
        // [C] and [c] name one new section, so the second write changes n in it rather than adding
        // a section.
        ini.WriteString("c", "n", "2");
        if (inUpdate) update.Commit();
        EXPECT_EQ(test::ReadFile(dir / "d.ini"),
                  "[A]\r\nK=3\r\nonly=again\r\n\r\n[B]\r\nx=1\r\n[a]\r\nonly=second\r\n\r\n[C]\r\nn=2\r\n")
            << inUpdate;
        // The later [a] section is never written: ReadSection("a") returns the keys of the first
        // [A].
        EXPECT_EQ(TIniFile(dir / "d.ini").ReadSection("a"), (std::vector<std::string>{"K", "only"}));
    }
}

TEST(IniFile, SeesChangesMadeThroughAnotherObject)
{
    const test::TempDir dir;
    // The reader is made before the file exists and still sees each later write, so its reads are
    // not served from contents loaded once.
    const TIniFile reader(dir / "s.ini");
    EXPECT_EQ(reader.ReadString("S", "K", "none"), "none");
    TIniFile(dir / "s.ini").WriteString("S", "K", "v1");
    EXPECT_EQ(reader.ReadString("S", "K", "none"), "v1");
    TIniFile(dir / "s.ini").WriteString("S", "K", "v2");
    EXPECT_EQ(reader.ReadString("S", "K", "none"), "v2");
}

TEST(IniFile, FailedWriteLeavesTheOldFileIntact)
{
    const test::TempDir dir;
    const std::string original = "[S]\r\nK=old\r\n";
    test::WriteFile(dir / "f.ini", original);
    // The write runs in a forked child so the file-size limit cannot affect the test process. The
    // child returns 0 only for the expected message, 1 when nothing was thrown and 2 for another
    // message.
    const int code = test::RunInChild([&] {
        TIniFile ini(dir / "f.ini");
        test::LimitFileSize(16);  // the new file cannot be written in full
        try {
            ini.WriteString("S", "K", std::string(100, 'x'));
        } catch (const EIniFileException& e) {
            return e.Message().starts_with("Unable to write to " + (dir / "f.ini").string()) ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    // Checked in the parent after the child ended: the file still holds the original text.
    EXPECT_EQ(test::ReadFile(dir / "f.ini"), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left
}

/// In a child as an ordinary user: `file` unreadable (mode 0), then read-only (0444). Neither
/// is read as missing nor written over. 0 when all holds, else the step that failed.
int UnreadableThenReadOnly(const std::filesystem::path& file, const std::string& original)
{
    // Dropping to the ordinary user makes the modes below bind even when the tests run as root; 9
    // marks a failed change.
    if (!test::DropToOrdinaryUser()) return 9;
    test::WriteFile(file, original);
    ::chmod(file.c_str(), 0);
    TIniFile ini(file);
    try {
        ini.WriteString("S", "K", "new");
        return 1;
    } catch (const EIniFileException& e) {
        // With mode 0, the read before the write fails, and that failure is raised instead of the
        // file being treated as empty.
        if (e.Message() != "Unable to read " + file.string() + " (Permission denied)") return 2;
    }
    ::chmod(file.c_str(), 0444);
    TIniFile readOnly(file);
    // A read-only file still reads normally; only the write below must fail.
    if (readOnly.ReadString("S", "K", "") != "old") return 3;
    try {
        readOnly.WriteString("S", "K", "new");
        return 4;
    } catch (const EIniFileException& e) {
        return e.Message() == "Unable to write to " + file.string() + " (Permission denied)" ? 0 : 5;
    }
}

TEST(IniFile, AFileThatCannotBeReadOrMayNotBeWrittenRaisesAndStaysAsItWas)
{
    // UserFolder gives the ordinary user a folder it owns, so the child can create the file there.
    const test::UserFolder dir;
    const std::string original = "[S]\r\nK=old\r\n";
    EXPECT_EQ(test::RunInChild([&] { return UnreadableThenReadOnly(dir / "job.qef", original); }), 0);
    EXPECT_EQ(test::ReadFile(dir / "job.qef"), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left
}

TEST(IniFile, ASaveThroughALinkWritesTheFileItNames)
{
    const test::TempDir dir;
    test::WriteFile(dir / "dotfiles" / "job.qef", "[S]\r\nK=old\r\n");
    // The link target is relative to the link's folder. After the save, the link is still a link,
    // the target holds the new text and no temporary is left beside it.
    std::filesystem::create_symlink("dotfiles/job.qef", dir / "job.qef");
    TIniFile(dir / "job.qef").WriteString("S", "K", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "job.qef"));
    EXPECT_EQ(test::ReadFile(dir / "dotfiles" / "job.qef"), "[S]\r\nK=new\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "dotfiles"), {}), 1);
}

}  // namespace

// Inside an update scope, writes and erases stay pending and are visible to reads through the same
// object. They reach the file only at Commit, and erasing [A] drops both Keep and the New written
// just before.
TEST(IniFileUpdate, StoresManyWritesOnceAndDropsThemWithoutCommit)
{
    test::TempDir dir;
    const auto path = dir / "job.qef";
    test::WriteFile(path, "[A]\r\nKeep=1\r\n");
    {
        TIniFile ini(path);
        TIniFileUpdate update(ini);
        ini.WriteString("A", "New", "x");
        ini.EraseSection("A");
        ini.WriteInteger("B", "Count", 7);
        EXPECT_EQ(test::ReadFile(path), "[A]\r\nKeep=1\r\n") << "nothing reaches the file before the commit";
        EXPECT_EQ(ini.ReadInteger("B", "Count", 0), 7) << "the pending writes read back";
        update.Commit();
    }
    EXPECT_EQ(test::ReadFile(path), "[B]\r\nCount=7\r\n");

    TIniFile ini(path);
    {
        // This scope ends without Commit, so its pending write is dropped both for later reads and
        // in the file.
        TIniFileUpdate abandoned(ini);
        ini.WriteString("B", "Count", "8");
    }
    EXPECT_EQ(ini.ReadInteger("B", "Count", 0), 7);
    EXPECT_EQ(test::ReadFile(path), "[B]\r\nCount=7\r\n");
}
