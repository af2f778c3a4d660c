/*
 * Tests TRegistry, which keeps each hive as a .reg text file in a folder, with
 * HKEY_CURRENT_USER.reg as the default. The tests cover reading files exported from Windows,
 * writing them back as UTF-8, keys matched ignoring case, and typed reads that raise
 * ERegistryException naming the value and key. They also cover deletion, read scopes,
 * transactions, changes made by another process through RunInChild, and the refusal of hive files
 * that are damaged, unreadable or writable by others. A TRegistry is built on a folder and opens a
 * current key with OpenKey or OpenKeyReadOnly: a leading backslash means a path from the root,
 * otherwise the path is relative to the open key. Values are then read and written on that key.
 */
#include "platform/runtime/Exception.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/Text.h"
#include "tests/platform/runtime/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// The leading backslash makes this path absolute, so OpenKey resolves it from the root and not
// from whatever key is open.
const std::string kProduct = "\\Software\\VONT-Software\\Trovanta";

// Prefixes the UTF-16LE byte order mark, so the file looks like a regedit export and the reader
// must detect and convert the encoding.
std::string Utf16File(const std::string& utf8)
{
    return "\xFF\xFE" + Utf8ToUtf16LE(utf8);
}

TEST(Registry, ReadsAFileExportedByWindows)
{
    const test::TempDir dir;
    // The text uses .reg escaping: doubled backslashes and \" inside quotes, hex(2) for expand
    // strings, hex(7) for multi-strings (UTF-16LE with NUL terminators), and a trailing backslash
    // that continues hex data on the next line.
    test::WriteFile(
        dir / "HKEY_CURRENT_USER.reg",
        Utf16File("Windows Registry Editor Version 5.00\r\n\r\n"
                  "[HKEY_CURRENT_USER\\Software\\VONT-Software\\Trovanta]\r\n"
                  "\"InstallDir\"=\"C:\\\\Program Files\\\\Trovanta\\\\\"\r\n"
                  "@=\"default \\\"quoted\\\"\"\r\n"
                  "\r\n"
                  "[HKEY_CURRENT_USER\\Software\\VONT-Software\\Trovanta\\Auto]\r\n"
                  "\"Active\"=dword:00000001\r\n"
                  "\"Count\"=dword:ffffffff\r\n"
                  "\"Path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
                  "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
                  "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
                  "  16,17,18,19\r\n"
                  "\"Name\"=\"M\xC3\xA4rz\"\r\n"));
    TRegistry reg(dir.Path());
    ASSERT_TRUE(reg.OpenKeyReadOnly(kProduct));
    // Value names match ignoring case, so "installdir" finds "InstallDir", and the doubled
    // backslashes come back as single ones.
    EXPECT_EQ(reg.ReadString("installdir"), "C:\\Program Files\\Trovanta\\");
    // The empty name reads the default value, which the file writes as @.
    EXPECT_EQ(reg.ReadString(""), "default \"quoted\"");
    // CurrentPath shows the path with the case given to OpenKey, with no leading backslash and no
    // hive name.
    ASSERT_TRUE(reg.OpenKey("AUTO", false));  // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\VONT-Software\\Trovanta\\AUTO");
    EXPECT_TRUE(reg.ReadBool("Active"));
    // The dword ffffffff is read as a signed 32-bit value, giving -1.
    EXPECT_EQ(reg.ReadInteger("Count"), -1);
    // The expand string comes back as stored, with the variable not expanded and the trailing NUL
    // dropped.
    EXPECT_EQ(reg.ReadString("Path"), "%TEMP%");
    EXPECT_EQ(reg.GetDataType("Path"), TRegDataType::rdExpandString);
    // Each string in hex(7) ends in a NUL, and a final extra NUL ends the list.
    EXPECT_EQ(reg.ReadMultiString("List"), (std::vector<std::string>{"a", "b"}));
    // The continued line adds 4 bytes to the first line's 22 (0x00 to 0x15), giving 26, and the
    // last of them is 0x19.
    EXPECT_EQ(reg.ReadBinary("Blob").size(), 26u);
    EXPECT_EQ(reg.ReadBinary("Blob")[25], '\x19');
    EXPECT_EQ(reg.ReadString("Name"), "M\xC3\xA4rz");
    // Value names are listed in the order they appear in the file.
    EXPECT_EQ(reg.GetValueNames(),
              (std::vector<std::string>{"Active", "Count", "Path", "List", "Blob", "Name"}));
}

TEST(Registry, RoundTripsEveryTypeThroughTheFile)
{
    const test::TempDir dir;
    const std::string awkward = "line one\r\nline \"two\" \\ end\r\n";
    {
        // This instance is destroyed before the second one reads, so everything checked below has
        // gone through the file.
        TRegistry reg(dir.Path());
        ASSERT_TRUE(reg.OpenKey(kProduct + "\\AdHoc\\Filter", true));
        reg.WriteString("SenderIncl", awkward);
        reg.WriteString("Plain", "a\\b \"c\" \xE2\x82\xAC");
        reg.WriteExpandString("Exp", "%HOME%/x");
        reg.WriteInteger("Neg", -2);
        reg.WriteBool("Active", true);
        reg.WriteBinary("Bin", std::string("\0\xFF\x10", 3));
        reg.WriteMultiString("Multi", {"x", "\xC3\xA4"});
        reg.WriteString("", "default");
    }
    TRegistry reg(dir.Path());
    // The same path in different case and with different separators' case reopens the key written
    // above.
    ASSERT_TRUE(reg.OpenKey("\\software\\vont-software\\TROVANTA\\adhoc\\filter", false));
    EXPECT_EQ(reg.ReadString("SenderIncl"), awkward);
    EXPECT_EQ(reg.ReadString("Plain"), "a\\b \"c\" \xE2\x82\xAC");
    EXPECT_EQ(reg.ReadString("Exp"), "%HOME%/x");
    EXPECT_EQ(reg.ReadInteger("Neg"), -2);
    EXPECT_TRUE(reg.ReadBool("Active"));
    EXPECT_EQ(reg.ReadBinary("Bin"), std::string("\0\xFF\x10", 3));
    EXPECT_EQ(reg.ReadMultiString("Multi"), (std::vector<std::string>{"x", "\xC3\xA4"}));
    EXPECT_EQ(reg.ReadString(""), "default");
    const std::string file = test::ReadFile(dir / "HKEY_CURRENT_USER.reg");
    // The file is written as UTF-8 with the Windows 5.00 header, and each ancestor key gets its
    // own section followed by a blank line.
    EXPECT_TRUE(
        file.starts_with("Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software]\r\n\r\n"));
    // A printable string is written quoted, with backslash and quote escaped and its UTF-8 bytes
    // kept as they are.
    EXPECT_NE(file.find("\"Plain\"=\"a\\\\b \\\"c\\\" \xE2\x82\xAC\"\r\n"), std::string::npos);
    // -2 is written as its two's-complement dword, fffffffe.
    EXPECT_NE(file.find("\"Neg\"=dword:fffffffe\r\n"), std::string::npos);
    // A string containing line breaks is written as hex(1) in UTF-16LE; the bytes shown are the
    // first character of "line one".
    EXPECT_NE(file.find("\"SenderIncl\"=hex(1):6c,00,"), std::string::npos);
    EXPECT_TRUE(IsValidUtf8(file));
}

TEST(Registry, KeysMatchIgnoringCaseAndKeepTheirCase)
{
    const test::TempDir dir;
    TRegistry reg(dir.Path());
    // Opening a missing key without create returns false rather than throwing.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Missing", false));
    ASSERT_TRUE(reg.OpenKey("\\Software\\MyKey\\Sub", true));
    // A different case and a trailing backslash reach the existing MyKey, and no duplicate is
    // created.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\mykey\\", true));
    // Names keep the case they were created with, whatever case was used to find them.
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Sub"});
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("\\software", false));
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"MyKey"});
    // A path without a leading backslash is relative to the open Software key. A leading backslash
    // starts at the root, where MyKey does not exist.
    EXPECT_TRUE(reg.KeyExists("MYKEY\\SUB"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\MyKey"));
    EXPECT_FALSE(reg.KeyExists("\\MyKey"));
}

TEST(Registry, ReadErrorsNameTheValueAndKey)
{
    const test::TempDir dir;
    TRegistry reg(dir.Path());
    ASSERT_TRUE(reg.OpenKey(kProduct + "\\Auto", true));
    reg.WriteString("Text", "5");
    // A missing value reads as an empty string, while ReadInteger on a missing value throws.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    try {
        reg.ReadInteger("Count");
        FAIL();
    } catch (const ERegistryException& e) {
        // The message names the key with its hive and the case it was created with.
        EXPECT_EQ(e.Message(),
                  "Registry value \"Count\" does not exist in key "
                  "\"HKEY_CURRENT_USER\\Software\\VONT-Software\\Trovanta\\Auto\"");
    }
    try {
        reg.ReadInteger("Text");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(
            e.Message(),
            "Registry value \"Text\" in key "
            "\"HKEY_CURRENT_USER\\Software\\VONT-Software\\Trovanta\\Auto\" is not of the expected type");
    }
    reg.WriteInteger("Text", 7);  // a write replaces the type
    EXPECT_EQ(reg.GetDataType("text"), TRegDataType::rdInteger);
    // Type checks are strict both ways: an integer cannot be read as a string.
    EXPECT_THROW(reg.ReadString("Text"), ERegistryException);
    reg.CloseKey();
    // Writing with no key open throws, and so does writing under a key opened read-only.
    EXPECT_THROW(reg.WriteInteger("X", 1), ERegistryException);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kProduct));
    EXPECT_THROW(reg.WriteInteger("X", 1), ERegistryException);
}

TEST(Registry, DeletesKeysRecursivelyAndValues)
{
    const test::TempDir dir;
    TRegistry reg(dir.Path());
    ASSERT_TRUE(reg.OpenKey(kProduct + "\\Auto\\Job1\\ExportEmails", true));
    reg.WriteInteger("Active", 1);
    // Reopening an existing ancestor works without create.
    ASSERT_TRUE(reg.OpenKey(kProduct + "\\Auto", false));
    reg.WriteInteger("Count", 1);
    EXPECT_TRUE(reg.DeleteValue("COUNT"));
    EXPECT_FALSE(reg.DeleteValue("Count"));
    // A relative name in any case deletes Job1 together with its subkey. A second delete of the
    // same key returns false.
    EXPECT_TRUE(reg.DeleteKey("job1"));
    EXPECT_FALSE(reg.DeleteKey("Job1"));
    EXPECT_TRUE(reg.GetKeyNames().empty());
    // Only the product key goes; its parent stays, as the fresh instances reading the file show.
    EXPECT_TRUE(reg.DeleteKey(kProduct));
    EXPECT_FALSE(TRegistry(dir.Path()).KeyExists(kProduct));
    EXPECT_TRUE(TRegistry(dir.Path()).KeyExists("\\Software\\VONT-Software"));
}

// Keys and values are found through an index: removing one must leave every other one found by
// its name in any case, in order, and a key removed while open is written into again.
TEST(Registry, RemovalsKeepTheOthersFound)
{
    const test::TempDir dir;
    TRegistry reg(dir.Path());
    // A key with a non-ASCII first letter checks that the index folds case by code point.
    for (const char* name : {"Job1", "Job2", "\xC3\x84rger", "Job4"})
        ASSERT_TRUE(reg.OpenKey(kProduct + "\\" + name, true));
    ASSERT_TRUE(reg.OpenKey(kProduct, false));
    for (const char* name : {"A", "B", "C"}) reg.WriteString(name, name);
    EXPECT_TRUE(reg.DeleteKey("JOB1"));
    EXPECT_TRUE(reg.DeleteValue("a"));
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"Job2", "\xC3\x84rger", "Job4"}));
    // Every letter is in a different case from the stored name, the two-byte first letter
    // included.
    EXPECT_TRUE(reg.KeyExists("\xC3\xA4RGER"));
    EXPECT_TRUE(reg.KeyExists("job4"));
    EXPECT_EQ(reg.ReadString("c"), "C");
    reg.WriteString("A", "again");
    // A value written again after deletion goes to the end of the list, not back to its old place.
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"B", "C", "A"}));
    ASSERT_TRUE(reg.OpenKey("Job4", false));
    reg.WriteInteger("Before", 1);
    // The key deleted here is the one that is currently open.
    EXPECT_TRUE(reg.DeleteKey(kProduct + "\\Job4"));
    reg.WriteInteger("After", 2);
    // The value written before the deletion is gone. The fresh instance finding JOB4 shows that
    // the rewrite reached the file.
    EXPECT_FALSE(reg.ValueExists("Before"));
    EXPECT_EQ(TRegistry(dir.Path()).OpenKey(kProduct + "\\JOB4", false), true);
    EXPECT_EQ(reg.ReadInteger("after"), 2);
}

TEST(Registry, HivesAreSeparateFiles)
{
    const test::TempDir dir;
    TRegistry reg(dir.Path());
    // Each root key has its own file, and the HKEY_CLASSES_ROOT file is created by the first
    // write.
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey("\\Trovanta.Addin\\CLSID", true));
    reg.WriteString("", "{0}");
    EXPECT_TRUE(std::filesystem::exists(dir / "HKEY_CLASSES_ROOT.reg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "HKEY_CURRENT_USER.reg"));
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Changing the root closes the current key, and the other hive does not see the first one's
    // keys.
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_FALSE(reg.KeyExists("\\Trovanta.Addin"));
}

TEST(Registry, AnotherProcessSeesAChange)
{
    const test::TempDir dir;
    TRegistry reader(dir.Path());
    ASSERT_TRUE(reader.OpenKey(kProduct + "\\Send", true));
    EXPECT_FALSE(reader.ValueExists("ReplaceMode"));
    // The reader never reopens the key. Each round it must pick up the child's write, although the
    // file's length does not change, so it must notice the change by something other than its
    // size.
    for (int round = 1; round <= 3; ++round) {
        const int code = test::RunInChild([&] {
            TRegistry writer(dir.Path());
            if (!writer.OpenKey(kProduct + "\\Send", false)) return 1;
            writer.WriteInteger("ReplaceMode", round);  // same size every round
            return 0;
        });
        // RunInChild gives back the child's return value, and 1 marks that the key could not be
        // opened.
        ASSERT_EQ(code, 0);
        EXPECT_EQ(reader.ReadInteger("ReplaceMode"), round);
    }
}

// Values read together in a read scope come from one version of the hive, whatever another
// process writes meanwhile; the next read after the scope sees the change.
TEST(Registry, ReadScopeSeesOneVersion)
{
    const test::TempDir dir;
    TRegistry reader(dir.Path());
    ASSERT_TRUE(reader.OpenKey(kProduct + "\\Auto", true));
    reader.WriteInteger("Count", 1);
    {
        // From here, reads through reader come from the version of the hive loaded at this point.
        const TRegistryReadScope version(reader);
        EXPECT_EQ(reader.ReadInteger("Count"), 1);
        // The child deletes and recreates Auto, so the file now holds Count 2 in a new key.
        const int code = test::RunInChild([&] {
            TRegistry writer(dir.Path());
            if (!writer.DeleteKey(kProduct + "\\Auto") || !writer.OpenKey(kProduct + "\\Auto", true))
                return 1;
            writer.WriteInteger("Count", 2);
            return 0;
        });
        ASSERT_EQ(code, 0);
        EXPECT_EQ(reader.ReadInteger("Count"), 1);
        {
            const TRegistryReadScope inner(reader);
        }  // a nested scope keeps the outer version
        EXPECT_EQ(reader.ReadInteger("Count"), 1);
        reader.WriteInteger("Active", 1);  // a write works on the newest version and is seen
        // After the write, the pinned view is given up: Count reads 2 even inside the scope.
        EXPECT_EQ(reader.ReadInteger("Count"), 2);
    }
    EXPECT_EQ(reader.ReadInteger("Active"), 1);
    EXPECT_EQ(reader.ReadInteger("Count"), 2);
}

TEST(Registry, TransactionCommitsOnceAndRollsBackOnFailure)
{
    const test::TempDir dir;
    TRegistry reg(dir.Path());
    ASSERT_TRUE(reg.OpenKey(kProduct + "\\AdHoc", true));
    reg.WriteString("Mask", "old");
    const std::string before = test::ReadFile(dir / "HKEY_CURRENT_USER.reg");
    try {
        // Changes are kept in memory until Commit. If the transaction is destroyed without Commit,
        // here by the exception, both the file and the in-memory state stay as before.
        TRegistryTransaction transaction(reg);
        reg.DeleteKey(kProduct + "\\AdHoc");
        ASSERT_TRUE(reg.OpenKey(kProduct + "\\AdHoc", true));
        reg.WriteString("Mask", "half");
        EXPECT_EQ(test::ReadFile(dir / "HKEY_CURRENT_USER.reg"), before);  // nothing written yet
        throw Exception("failed in between");
    } catch (const Exception&) {
    }
    EXPECT_EQ(test::ReadFile(dir / "HKEY_CURRENT_USER.reg"), before);
    EXPECT_EQ(reg.ReadString("Mask"), "old");
    {
        TRegistryTransaction transaction(reg);
        reg.DeleteKey(kProduct + "\\AdHoc");
        ASSERT_TRUE(reg.OpenKey(kProduct + "\\AdHoc", true));
        reg.WriteString("Mask", "new");
        // Commit writes all the changes at once, and a fresh instance reading the file sees them.
        transaction.Commit();
    }
    EXPECT_EQ(TRegistry(dir.Path()).OpenKey(kProduct + "\\AdHoc", false), true);
    TRegistry fresh(dir.Path());
    ASSERT_TRUE(fresh.OpenKey(kProduct + "\\AdHoc", false));
    EXPECT_EQ(fresh.ReadString("Mask"), "new");
}

TEST(Registry, FailedCommitLeavesTheOldFileIntact)
{
    const test::TempDir dir;
    {
        TRegistry reg(dir.Path());
        ASSERT_TRUE(reg.OpenKey(kProduct, true));
        reg.WriteString("Keep", "me");
    }
    const std::string before = test::ReadFile(dir / "HKEY_CURRENT_USER.reg");
    const int code = test::RunInChild([&] {
        TRegistry reg(dir.Path());
        if (!reg.OpenKey(kProduct, false)) return 1;
        // In the child, the file size is capped at the current length, so writing a larger hive
        // fails partway.
        test::LimitFileSize(before.size());
        try {
            reg.WriteString("Big", std::string(4096, 'x'));
        } catch (const ERegistryException&) {
            // After the failure, the in-memory state matches the file: Keep remains and Big is
            // absent. Return 2 means it did not match, and 3 that no error was raised.
            return reg.ReadString("Keep") == "me" && !reg.ValueExists("Big") ? 0 : 2;
        }
        return 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::ReadFile(dir / "HKEY_CURRENT_USER.reg"), before);
    // Every file left in the folder has a name beginning with the hive's name, so no other file
    // outlives the failed write.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_TRUE(entry.path().filename().string().starts_with("HKEY_CURRENT_USER.reg")) << entry.path();
}

/// The message that refuses a hive of someone else's, or one that others may write.
std::string RefusedHive(const std::filesystem::path& file, bool otherOwner)
{
    const std::string quoted = "\"" + file.string() + "\"";
    if (otherOwner) {
        return "The registry file " + quoted +
               " belongs to another user (uid 65534): remove it, or have it "
               "given to you (chown), and try again.";
    }
    return "The registry file " + quoted +
           " can be written by other users: make it yours alone (chmod go-w " + quoted + ").";
}

TEST(Registry, AHiveThatIsNotTheUsersOwnIsRefusedAndKept)
{
    const test::TempDir dir;
    const std::filesystem::path file = dir / "HKEY_CLASSES_ROOT.reg";
    test::WriteFile(file, "REGEDIT4\n[HKEY_CLASSES_ROOT\\CLSID]\n");
    const std::string before = test::ReadFile(file);
    for (const bool otherOwner : {false, true}) {
        // Changing the owner needs root, so the other-owner case is skipped otherwise.
        if (otherOwner && ::geteuid() != 0) continue;  // only root can give a file away
        ::chmod(file.c_str(), otherOwner ? 0600 : 0620);
        if (otherOwner) {
            ASSERT_EQ(::chown(file.c_str(), test::kOrdinaryUser, test::kOrdinaryUser), 0);
        }
        TRegistry reg(dir.Path());
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        try {
            reg.OpenKey("\\CLSID\\X", true);
            ADD_FAILURE() << "a hive that others may change was used";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), RefusedHive(file, otherOwner));
        }
        // A refused hive is never rewritten, whichever rule refused it.
        EXPECT_EQ(test::ReadFile(file), before);
    }
}

/// In a child as an ordinary user: the hive unreadable (mode 0), then read-only (0400). 0 when
/// neither is read as empty nor written over, else the step that failed.
int UnreadableThenReadOnlyHive(const std::filesystem::path& folder)
{
    // 9 means the drop to the ordinary user failed, and 1 to 6 mark the later steps.
    if (!test::DropToOrdinaryUser()) return 9;
    const std::filesystem::path file = folder / "HKEY_CURRENT_USER.reg";
    // Created by the ordinary user, so the file is that user's own and passes the owner check.
    TRegistry(folder).OpenKey(kProduct, true);
    ::chmod(file.c_str(), 0);
    try {
        TRegistry(folder).KeyExists(kProduct);
        return 1;
    } catch (const ERegistryException& e) {
        if (e.Message() != "Cannot read the registry file " + file.string() + ": Permission denied") return 2;
    }
    ::chmod(file.c_str(), 0400);
    TRegistry reg(folder);
    if (!reg.OpenKey(kProduct, false)) return 3;
    try {
        reg.WriteString("Lost", "no");
        return 4;
    } catch (const ERegistryException& e) {
        if (e.Message() != "Cannot write the registry file " + file.string() + ": Permission denied")
            return 6;
        return reg.ValueExists("Lost") ? 5 : 0;
    }
}

TEST(Registry, AHiveThatCannotBeReadOrMayNotBeWrittenRaisesAndStaysAsItWas)
{
    const test::UserFolder dir;
    EXPECT_EQ(test::RunInChild([&] { return UnreadableThenReadOnlyHive(dir.Path()); }), 0);
    // The parent checks the file itself, after the child has exited.
    EXPECT_EQ(test::ReadFile(dir / "HKEY_CURRENT_USER.reg").find("Lost"), std::string::npos);
}

TEST(Registry, AHiveThatIsALinkIsWrittenWhereItPoints)
{
    const test::TempDir dir;
    std::filesystem::create_directories(dir / "settings");
    std::filesystem::create_directories(dir / "dotfiles");
    // The link points to a file that does not exist yet. Writing creates that target, and the link
    // itself stays a link.
    std::filesystem::create_symlink(dir / "dotfiles" / "user.reg",
                                    dir / "settings" / "HKEY_CURRENT_USER.reg");
    TRegistry reg(dir / "settings");
    ASSERT_TRUE(reg.OpenKey(kProduct, true));
    reg.WriteString("Kept", "here");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "settings" / "HKEY_CURRENT_USER.reg"));
    EXPECT_NE(test::ReadFile(dir / "dotfiles" / "user.reg").find("\"Kept\"=\"here\""), std::string::npos);
}

struct DamageRow {
    // The whole content of the hive file.
    std::string text;
    // The text appended to the file path: the line number in parentheses, then the reason.
    std::string message;
};

class DamagedHive : public testing::TestWithParam<DamageRow> {};

TEST_P(DamagedHive, NamesFileAndLineAndIsNeverOverwritten)
{
    const test::TempDir dir;
    const std::filesystem::path file = dir / "HKEY_CURRENT_USER.reg";
    test::WriteFile(file, GetParam().text);
    TRegistry reg(dir.Path());
    try {
        // Opening with create would write the hive, so the parse error must come first and the
        // file must stay untouched.
        reg.OpenKey("\\Software", true);
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), file.string() + GetParam().message);
    }
    EXPECT_EQ(test::ReadFile(file), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, DamagedHive,
    testing::Values(
        DamageRow{
            "garbage\r\n",
            "(1): not a registry file (the first line must be \"Windows Registry Editor Version 5.00\")"},
        DamageRow{"REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:zz\n", "(4): unreadable dword \"zz\""},
        DamageRow{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n",
                  "(2): key \"HKEY_LOCAL_MACHINE\\A\" does not belong to HKEY_CURRENT_USER"},
        DamageRow{"REGEDIT4\n\"x\"=\"y\"\n", "(2): value outside a key"},
        DamageRow{"REGEDIT4\n[HKEY_CURRENT_USER\n", "(2): key line without closing \"]\""},
        DamageRow{"REGEDIT4\n[HKEY_CURRENT_USER]\n\"x\"=hex:01,\\\n  0g\n",
                  "(3): unreadable hex byte \"0g\""},
        DamageRow{"REGEDIT4\n[HKEY_CURRENT_USER]\n\"x=\"y\"\n", "(3): value \"x=\" without \"=\""},
        DamageRow{"REGEDIT4\n[HKEY_CURRENT_USER]\nstray\n", "(3): unreadable line"}));

TEST(Registry, RejectsNamesThatWouldDamageTheFile)
{
    const test::TempDir dir;
    TRegistry reg(dir.Path());
    EXPECT_THROW(reg.OpenKey("\\Bad\nKey", true), ERegistryException);
    ASSERT_TRUE(reg.OpenKey("\\Good", true));
    // Names with line breaks are refused, because they would end a line in the file.
    EXPECT_THROW(reg.WriteString("a\r\nb", "x"), ERegistryException);
    reg.WriteString("v", std::string("\xFF\xFE", 2));  // not UTF-8: stored so that the file stays UTF-8
    EXPECT_TRUE(IsValidUtf8(test::ReadFile(dir / "HKEY_CURRENT_USER.reg")));
    // After the refused names, the file still parses and holds the good key.
    EXPECT_TRUE(TRegistry(dir.Path()).KeyExists("\\Good"));
}

}  // namespace
