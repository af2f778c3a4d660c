// The send capture on e-mails of a real store: shortcuts replaced by their files, the
// replace modes, the prompts and their answers, and the search paths.

#include "engine/SendCapture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/FileTools.h"
#include "platform/com/ComError.h"
#include "platform/runtime/Exception.h"
#include "platform/shell/ShellLink.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/ShortcutTestSupport.h"

namespace fs = std::filesystem;
using namespace prompt;
using Names = std::vector<std::string>;

namespace {

/// An attachment that writes its content, then fails, as a full disk would.
class FailingSave final : public ComObject<outlook::IAttachment> {
public:
    // Forwards the name and type calls to the wrapped attachment. SaveAsFile really writes the
    // content, notes the path and only then throws. SaveAsNewFile throws without writing anything.
    explicit FailingSave(ComPtr<outlook::IAttachment> inner) : inner_(std::move(inner)) {}
    std::string Filename() override { return inner_->Filename(); }
    std::string DisplayName() override { return inner_->DisplayName(); }
    int Type() override { return inner_->Type(); }
    void SaveAsFile(const std::string& path) override
    {
        inner_->SaveAsFile(path);
        // Recorded before the throw so that a test can check which name the temporary copy got and
        // that it was deleted afterwards.
        savedTo = path;
        throw ComError(E_FAIL, "Disk full");
    }
    std::string SaveAsNewFile(const FreeName&) override { throw ComError(E_FAIL, "Disk full"); }
    void Delete() override { inner_->Delete(); }
    std::string savedTo;

private:
    ComPtr<outlook::IAttachment> inner_;
};

/// The attachments of an item whose Add fails (after noting that the file to attach was
/// there), or, with failSave, whose attachments fail to save.
class FailingAttachments final : public ComObject<outlook::IAttachments> {
public:
    // Item returns the wrapped attachment as it is, unless failSave is set. In that case each call
    // builds a new FailingSave and keeps it in saving, so saving holds the last one handed out.
    // Add always throws.
    explicit FailingAttachments(ComPtr<outlook::IAttachments> inner) : inner_(std::move(inner)) {}
    int Count() override { return inner_->Count(); }
    ComPtr<outlook::IAttachment> Item(int index) override
    {
        if (!failSave) return inner_->Item(index);
        saving = MakeCom<FailingSave>(inner_->Item(index));
        return saving;
    }
    ComPtr<outlook::IAttachment> Add(const std::string& path, int, std::optional<int>,
                                     std::optional<std::string>) override
    {
        // Checked before the throw, so a test can show that the copy to attach existed when Add
        // was called and was deleted after the failure.
        addedFileExisted = fs::is_regular_file(path);
        throw ComError(E_FAIL, "Attachment refused");
    }
    bool failSave = false;
    bool addedFileExisted = false;
    ComPtr<FailingSave> saving;

private:
    ComPtr<outlook::IAttachments> inner_;
};

class SendCaptureTest : public ::testing::Test {
protected:
    // Before each test, the capture's trusted folders are set from LoadSavedFolders, in the home
    // that the sandbox member has already set up.
    SendCaptureTest() { capture.TrustedFolders() = LoadSavedFolders(); }
    /// An original file below the sandbox's file folder.
    std::string Original(const std::string& relPath, const std::string& content = "")
    {
        // An empty content argument is replaced by "content of <relPath>", so each original has
        // distinct, non-empty bytes that AttachmentContent can compare. The full path is returned
        // for use as a shortcut target.
        const fs::path path = sandbox.Files() / relPath;
        test::WriteFile(path, content.empty() ? "content of " + relPath : content);
        return path.string();
    }
    /// Stores one message with these attachments and opens it as the item being sent.
    ComPtr<outlook::IOutlookItem> Mail(const std::vector<test::TestAttachment>& attachments)
    {
        test::TestMessage m;
        m.attachments = attachments;
        // Adds the message to the Inbox, reopens the store and returns Inbox item 1. After more
        // than one call, that is still the first message added.
        store.Builder().Add("Inbox", test::MessageText(m));
        store.Open();
        return store.Folder("Inbox")->Items()->Item(1);
    }
    bool ReplaceLast(const ComPtr<outlook::IOutlookItem>& item, bool keep = true, bool remove = true)
    {
        const auto attachments = item->Attachments();
        // Works on the last attachment, whose 1-based index equals Count(), and passes keep and
        // remove through unchanged.
        return capture.ReplaceShortcut(attachments, attachments->Count(), keep, remove);
    }
    fs::path WorkDir() const { return fs::path(GetTempDir()) / "Trovanta"; }
    /// The bytes of a shell link to Target that holds no description.
    static std::string LinkWithoutDescription(const std::string& target)
    {
        // Only the target is set, so the link holds no description and any original name must come
        // from the attachment's own name.
        shell::ShellLinkData link;
        link.targetPath = target;
        return shell::WriteShellLink(link);
    }

    test::HomeSandbox sandbox;
    test::StoreFixture store;
    test::ScriptedPrompts prompts;
    // Members are built in declaration order, so prompts already exists when capture is built with
    // a reference to it.
    TSendCapture capture{prompts};
    test::TempDir scratch;
};

TEST_F(SendCaptureTest, AlwaysReplaceAttachesTheFileUnderItsOldNameWithoutAQuestion)
{
    const std::string target = Original("Docs/Report.pdf", "%PDF-1.4 original bytes");
    const auto item = Mail({{"notes.txt", "plain"}, test::ShortcutAttachment(target, "Report.pdf")});
    capture.Options().ReplaceMode = 1;
    capture.ProcessItem(item);

    EXPECT_EQ(test::AttachmentNames(*item), (Names{"notes.txt", "Report.pdf"}));
    EXPECT_EQ(test::AttachmentContent(*item, 2, scratch), "%PDF-1.4 original bytes");
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(fs::is_empty(WorkDir())) << "working copies are deleted again";
}

TEST_F(SendCaptureTest, AFileOfTheOriginalsNameInTheWorkingFolderIsNeitherUsedNorTouched)
{
    // Another process may be attaching its own Report.pdf: the copies have names of their own,
    // and the attachment takes the original's name.
    const std::string target = Original("Report.pdf");
    test::WriteFile(WorkDir() / "Report.pdf", "another process's");
    const auto item = Mail({test::ShortcutAttachment(target, "Report.pdf")});
    capture.Options().ReplaceMode = 1;
    EXPECT_TRUE(ReplaceLast(item));
    EXPECT_EQ(test::AttachmentNames(*item), Names{"Report.pdf"});
    EXPECT_EQ(test::AttachmentContent(*item, 1, scratch), test::ReadFile(target));
    EXPECT_EQ(test::ReadFile(WorkDir() / "Report.pdf"), "another process's");
    // The other process's file keeps its bytes and is the only entry left in the working folder,
    // so the copy made for attaching used a different name and was deleted.
    EXPECT_EQ(std::distance(fs::directory_iterator(WorkDir()), fs::directory_iterator()), 1);
}

TEST_F(SendCaptureTest, OriginalNameComesBackWholeFromTheShortcut)
{
    const std::string target = Original("x.bin");
    test::TestAttachment bare = test::ShortcutAttachment(target, "");
    test::TestAttachment unnamed = test::ShortcutAttachment(target, "x.bin");
    unnamed.fileName = "my-notes.qel";
    // A shortcut without a description (from elsewhere) is named after its own name.
    unnamed.content = LinkWithoutDescription(target);
    // Five shortcuts point to the same x.bin. The fourth, with an empty name, is stored as NA.qel.
    // ProcessItem replaces them last to first and adds each file after the rest, so the expected
    // names run in reverse: the fifth attachment's my.notes comes first and a.b.c comes last.
    const auto item =
        Mail({test::ShortcutAttachment(target, "a.b.c"), test::ShortcutAttachment(target, "my-notes"),
              test::ShortcutAttachment(target, "Re: budget: final.msg"), bare, unnamed});
    EXPECT_EQ(test::AttachmentNames(*item)[3], "NA.qel") << "a nameless file's shortcut";
    capture.Options().ReplaceMode = 1;
    capture.ProcessItem(item);
    // The whole name the shortcut holds, dashes and colons too; a shortcut that holds none
    // (my-notes.qel) reads back as my.notes.
    EXPECT_EQ(test::AttachmentNames(*item),
              (Names{"my.notes", "NA", "Re: budget: final.msg", "my-notes", "a.b.c"}));
}

TEST_F(SendCaptureTest, SendersNamesNeverLeaveTheWorkingFolder)
{
    const std::string target = Original("x.bin", "original");
    test::TestAttachment up = test::ShortcutAttachment(target, "x.bin");
    up.fileName = "../../up-txt.qel";
    test::TestAttachment back = test::ShortcutAttachment(target, "x.bin");
    back.fileName = "..\\..\\back-txt.qel";
    test::TestAttachment dots = test::ShortcutAttachment(target, "x.bin");
    dots.fileName = "..-.qel";
    const auto item = Mail({up, back, dots});
    capture.Options().ReplaceMode = 1;
    capture.ProcessItem(item);
    const Names names = test::AttachmentNames(*item);
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
        EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << name;
        EXPECT_NE(name.find_first_not_of(". "), std::string::npos) << name;
    }
    EXPECT_TRUE(fs::is_empty(WorkDir()));
    EXPECT_FALSE(fs::exists(fs::path(GetTempDir()) / "up.txt"));
    EXPECT_FALSE(fs::exists(sandbox.Files().parent_path() / "up.txt"));
}

TEST_F(SendCaptureTest, FailuresPassOnUnchangedAndLeaveNoWorkingCopy)
{
    const std::string target = Original("Report.pdf");
    const auto item = Mail({test::ShortcutAttachment(target, "Report.pdf")});
    capture.Options().ReplaceMode = 1;
    // The first call fails in Add. The copy existed at that point but is deleted again, the
    // ComError reaches the caller, and the original shortcut attachment stays.
    const auto failing = MakeCom<FailingAttachments>(item->Attachments());
    try {
        capture.ReplaceShortcut(failing, 1, true, true);
        FAIL() << "no error";
    } catch (const ComError& e) {
        EXPECT_STREQ(e.what(), "Attachment refused");
    }
    EXPECT_TRUE(failing->addedFileExisted);
    EXPECT_TRUE(fs::is_empty(WorkDir())) << "the copy to attach is deleted again";
    EXPECT_EQ(test::AttachmentNames(*item), Names{"Report-pdf.qel"}) << "the shortcut stays";

    // The second call fails while the shortcut itself is saved to be read. That copy had a
    // dot-prefixed name of the process's own, and it is deleted too. Neither failure leads to a
    // prompt.
    failing->failSave = true;
    EXPECT_THROW(capture.ReplaceShortcut(failing, 1, true, true), ComError);
    ASSERT_TRUE(failing->saving);
    EXPECT_TRUE(fs::path(failing->saving->savedTo).filename().string().starts_with(".trovanta-"))
        << "a name of this process's own: " << failing->saving->savedTo;
    EXPECT_TRUE(fs::is_empty(WorkDir())) << "the copy of the shortcut is deleted again";
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(SendCaptureTest, OnlyExistingRegularFilesInModeThree)
{
    const fs::path fifo = sandbox.Files() / "pipe";
    fs::create_directories(sandbox.Files() / "folder.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Four targets: one missing, one a directory, one a FIFO made by mkfifo and one /dev/null.
    // None is a regular file, so in mode 3 every ReplaceShortcut returns false and all four
    // shortcuts stay.
    const auto item = Mail({test::ShortcutAttachment((sandbox.Files() / "gone.pdf").string(), "gone.pdf"),
                            test::ShortcutAttachment((sandbox.Files() / "folder.pdf").string(), "folder.pdf"),
                            test::ShortcutAttachment(fifo.string(), "pipe"),
                            test::ShortcutAttachment("/dev/null", "null.bin")});
    capture.Options().ReplaceMode = 3;
    for (int i = 4; i >= 1; --i) {
        EXPECT_FALSE(capture.ReplaceShortcut(item->Attachments(), i, true, false)) << i;
    }
    EXPECT_EQ(test::AttachmentNames(*item),
              (Names{"gone-pdf.qel", "folder-pdf.qel", "pipe.qel", "null-bin.qel"}));
    EXPECT_TRUE(prompts.asked.empty()) << "mode 3 never asks";
}

TEST_F(SendCaptureTest, StrangersShortcutsAreReportedInModeThreeAndAskedAboutInModeOne)
{
    const test::TempDir home;
    const std::string key = (home / "id_key").string();
    test::WriteFile(key, "private key");
    fs::create_symlink(key, sandbox.Files() / "innocent.pdf");
    test::WriteFile(sandbox.Files().string() + "-sibling/x.pdf", "sibling");
    const std::string sibling = sandbox.Files().string() + "-sibling/x.pdf";
    const std::string link = (sandbox.Files() / "innocent.pdf").string();
    const std::string own = Original("own.pdf", "own file");
    const std::string text = "The shortcut points outside the folders that attachments are saved to: ";
    for (const int mode : {3, 1}) {
        SCOPED_TRACE(mode);
        const auto item =
            Mail({test::ShortcutAttachment(key, "id_key"), test::ShortcutAttachment(link, "a.pdf"),
                  test::ShortcutAttachment(sibling, "x.pdf"), test::ShortcutAttachment(own, "own.pdf")});
        capture.Options().ReplaceMode = static_cast<std::uint8_t>(mode);
        // The answers are used in the order of asking, from index 3 down to 1: No for x.pdf, No
        // for the symlink, Yes for the key. Mode 3 uses none of them.
        prompts.confirmAnswers = {mrNo, mrNo, mrYes};
        Names refused;
        capture.OnShortcutRefused = [&](const std::string& msg) { refused.push_back(msg); };
        for (int i = 4; i >= 1; --i)
            EXPECT_EQ(capture.ReplaceShortcut(item->Attachments(), i, true, false),
                      i == 4 || (mode == 1 && i == 1));
        if (mode == 3) {
            EXPECT_EQ(test::AttachmentNames(*item),
                      (Names{"id_key.qel", "a-pdf.qel", "x-pdf.qel", "own.pdf"}));
            // Mode 3 reports each refused target through OnShortcutRefused, last attachment first.
            // The symlink is reported under its own path, not under the key's path.
            EXPECT_EQ(refused, (Names{text + sibling, text + link, text + key}));
            EXPECT_TRUE(prompts.asked.empty()) << "mode 3 never asks";
        } else {
            // The user decides on each, shown where the file really is: "Yes" sends the key.
            EXPECT_EQ(test::AttachmentNames(*item), (Names{"a-pdf.qel", "x-pdf.qel", "own.pdf", "id_key"}));
            EXPECT_TRUE(refused.empty());
            EXPECT_EQ(prompts.asked,
                      (Names{"confirm|x-pdf.qel|" + sibling, "confirm|a-pdf.qel|" + CanonicalPath(key),
                             "confirm|id_key.qel|" + CanonicalPath(key)}));
        }
    }
}

TEST_F(SendCaptureTest, AskingShowsWhereTheFileReallyIsAndTheUserDecides)
{
    const test::TempDir home;
    const std::string key = (home / "id_key").string();
    test::WriteFile(key, "private key");
    fs::create_symlink(key, sandbox.Files() / "innocent.pdf");
    const std::string outside = (home / "b.txt").string();
    test::WriteFile(outside, "outside");
    // Mode 0 asks about each shortcut. The last one, a.pdf, is asked about first, and the question
    // shows the key's canonical path rather than the symlink's.
    const auto item = Mail({test::ShortcutAttachment(outside, "b.txt"),
                            test::ShortcutAttachment((sandbox.Files() / "innocent.pdf").string(), "a.pdf")});
    capture.Options().ReplaceMode = 0;
    prompts.confirmAnswers = {mrYesToAll, mrCancel};
    Names refused;
    capture.OnShortcutRefused = [&](const std::string& msg) { refused.push_back(msg); };
    EXPECT_THROW(capture.ProcessItem(item), EAbort);
    // Answered for the first: it is attached; "Yes to all" does not take the unseen second,
    // which is asked about, and "Cancel" there ends the whole send.
    EXPECT_EQ(prompts.asked,
              (Names{"confirm|a-pdf.qel|" + CanonicalPath(key), "confirm|b-txt.qel|" + outside}));
    EXPECT_EQ(test::AttachmentNames(*item), (Names{"b-txt.qel", "a.pdf"}));
    EXPECT_TRUE(refused.empty());
}

TEST_F(SendCaptureTest, FolderOrDeviceTargetIsNotFoundWhenAsking)
{
    fs::create_directories(sandbox.Files() / "dir.pdf");
    const std::string folder = (sandbox.Files() / "dir.pdf").string();
    const auto item = Mail(
        {test::ShortcutAttachment("/dev/null", "null.txt"), test::ShortcutAttachment(folder, "dir.pdf")});
    capture.Options().ReplaceMode = 1;
    prompts.notFoundAnswers = {mrDontReplace, mrDontReplace};
    capture.ProcessItem(item);
    EXPECT_EQ(prompts.asked,
              (Names{"notfound|dir-pdf.qel|" + folder + "|1|1", "notfound|null-txt.qel|/dev/null|1|1"}));
    EXPECT_EQ(test::AttachmentNames(*item), (Names{"null-txt.qel", "dir-pdf.qel"}));
}

TEST_F(SendCaptureTest, YesToAllAnswersTheRemainingShortcuts)
{
    std::vector<test::TestAttachment> atts;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        atts.push_back(test::ShortcutAttachment(Original(name), name));
    const auto item = Mail(atts);
    capture.Options().ReplaceMode = 0;
    prompts.confirmAnswers = {mrYesToAll};
    capture.ProcessItem(item);
    EXPECT_EQ(prompts.asked, Names{"confirm|c-txt.qel|" + (sandbox.Files() / "c.txt").string()});
    EXPECT_EQ(test::AttachmentNames(*item), (Names{"c.txt", "b.txt", "a.txt"}));
    EXPECT_EQ(capture.Options().ReplaceMode, 1);
}

TEST_F(SendCaptureTest, NoKeepsTheShortcutAndYesReplacesIt)
{
    const auto item = Mail({test::ShortcutAttachment(Original("a.txt"), "a.txt"),
                            test::ShortcutAttachment(Original("b.txt"), "b.txt")});
    capture.Options().ReplaceMode = 0;
    prompts.confirmAnswers = {mrNo, mrYes};
    capture.ProcessItem(item);
    EXPECT_EQ(test::AttachmentNames(*item), (Names{"b-txt.qel", "a.txt"}));
    EXPECT_EQ(capture.Options().ReplaceMode, 0);
}

TEST_F(SendCaptureTest, CancelEndsEverythingButKeepsWhatWasDone)
{
    const auto item = Mail({test::ShortcutAttachment(Original("a.txt"), "a.txt"),
                            test::ShortcutAttachment(Original("b.txt"), "b.txt")});
    capture.Options().ReplaceMode = 0;
    prompts.confirmAnswers = {mrYes, mrCancel};
    try {
        capture.ProcessItem(item);
        FAIL() << "no abort";
    } catch (const EAbort& e) {
        EXPECT_STREQ(e.what(), "User break.");
    }
    EXPECT_EQ(test::AttachmentNames(*item), (Names{"a-txt.qel", "b.txt"}));
}

TEST_F(SendCaptureTest, SearchPathFileFindsAMovedFolder)
{
    const std::string old = (sandbox.Files() / "Old").string();
    const std::string moved = Original("New/Sub/a.txt", "moved content");
    // The search path file holds two pairs for the same old folder, separated by CRLF. The first
    // points at the missing Gone folder and the second at New. The file is found under New/Sub
    // without a question, and both pairs are loaded.
    test::WriteFile(sandbox.SearchPathFile(), old + "=" + (sandbox.Files() / "Gone").string() + "\r\n" + old +
                                                  "=" + (sandbox.Files() / "New").string() + "\r\n");
    const auto item = Mail({test::ShortcutAttachment(old + "/Sub/a.txt", "a.txt")});
    capture.Options().ReplaceMode = 1;
    capture.ProcessItem(item);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(test::AttachmentNames(*item), Names{"a.txt"});
    EXPECT_EQ(test::AttachmentContent(*item, 1, scratch), "moved content");
    EXPECT_EQ(capture.SearchPaths().Count(), 2);
}

TEST_F(SendCaptureTest, EditedSearchPathsAreSavedAndSearchedAgain)
{
    const std::string old = (sandbox.Files() / "Old").string();
    Original("New/a.txt");
    const auto item = Mail({test::ShortcutAttachment(old + "/a.txt", "a.txt")});
    capture.Options().ReplaceMode = 1;
    int edits = 0;
    prompts.editor = [&](const std::string& dir, TSearchPathList& list) {
        // The first edit is cancelled and saves nothing; the second adds the pair.
        if (++edits == 1) return false;
        EXPECT_FALSE(fs::exists(sandbox.SearchPathFile())) << "a cancelled edit is not saved";
        list.Add(dir + "=" + (sandbox.Files() / "New").string());
        return true;
    };
    // Both not-found answers open the editor, which receives the target's folder with a trailing
    // slash. The pair added on the second edit is then used to find the file, and that pair alone
    // is saved to the file, ending in CRLF.
    prompts.notFoundAnswers = {mrSearchPaths, mrSearchPaths};
    capture.ProcessItem(item);
    EXPECT_EQ(prompts.asked, (Names{"notfound|a-txt.qel|" + old + "/a.txt|1|1", "edit|" + old + "/",
                                    "notfound|a-txt.qel|" + old + "/a.txt|1|1", "edit|" + old + "/"}));
    EXPECT_EQ(test::AttachmentNames(*item), Names{"a.txt"});
    EXPECT_EQ(test::ReadFile(sandbox.SearchPathFile()),
              old + "/=" + (sandbox.Files() / "New").string() + "\r\n");
}

TEST_F(SendCaptureTest, SearchPathsBetweenFoldersWhoseNamesAreNoUtf8AreSavedAsUtf8AndFoundAgain)
{
    // "Müller" and "Ärchiv" in ISO 8859-1, as in a Latin-1 tree.
    const std::string root = sandbox.Files().string();
    const std::string old = root + "/M\xFCller";
    Original("\xC4rchiv/a.txt", "moved content");
    // Two stored messages carry the same shortcut. The first send asks and saves the pair, and the
    // second send must find the file from the saved pair alone.
    for (int i = 0; i < 2; ++i) {
        test::TestMessage m;
        m.attachments = {test::ShortcutAttachment(old + "/a.txt", "a.txt")};
        store.Builder().Add("Inbox", test::MessageText(m));
    }
    store.Open();
    const auto items = store.Folder("Inbox")->Items();
    capture.Options().ReplaceMode = 1;
    prompts.editor = [&](const std::string& dir, TSearchPathList& list) {
        list.Add(dir + "=" + root + "/\xC4rchiv");
        return true;
    };
    prompts.notFoundAnswers = {mrSearchPaths};
    const auto first = items->Item(1);
    capture.ProcessItem(first);
    EXPECT_EQ(test::AttachmentContent(*first, 1, scratch), "moved content");
    // The file stays UTF-8: each byte that is no UTF-8 is U+FDD0 and its two hex digits.
    const std::string fdd0 = "\xEF\xB7\x90";
    EXPECT_EQ(test::ReadFile(sandbox.SearchPathFile()),
              root + "/M" + fdd0 + "FCller/=" + root + "/" + fdd0 + "C4rchiv\r\n");
    // The next send reads the pair back from the file and finds the file without a question.
    prompts.asked.clear();
    const auto second = items->Item(2);
    capture.ProcessItem(second);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(test::AttachmentNames(*second), Names{"a.txt"});
    EXPECT_EQ(test::AttachmentContent(*second, 1, scratch), "moved content");
}

TEST_F(SendCaptureTest, SearchPathEditorOffersTheFolderOfAWindowsTarget)
{
    // For a Windows-style target, the editor is offered everything up to and including the last
    // backslash. The editor declines, and the second answer, DontReplace, ends the questions. The
    // ASSERT guards the index into asked.
    const auto item = Mail({test::ShortcutAttachment("C:\\Docs\\Old\\a.txt", "a.txt")});
    capture.Options().ReplaceMode = 1;
    prompts.editor = [](const std::string&, TSearchPathList&) { return false; };
    prompts.notFoundAnswers = {mrSearchPaths, mrDontReplace};
    capture.ProcessItem(item);
    ASSERT_GE(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1], "edit|C:\\Docs\\Old\\");
}

TEST_F(SendCaptureTest, NotFoundAnswersKeepRemoveAndCancel)
{
    const std::string gone = (sandbox.Files() / "gone.txt").string();
    const auto item =
        Mail({test::ShortcutAttachment(gone, "keep.txt"), test::ShortcutAttachment(gone, "drop.txt"),
              test::ShortcutAttachment(gone, "stop.txt")});
    capture.Options().ReplaceMode = 1;
    // Two answers are queued for the first two shortcuts handled: stop.txt at index 3, then
    // drop.txt at index 2. Both calls return false because nothing is attached.
    prompts.notFoundAnswers = {mrRemoveAtt, mrDontReplace};
    EXPECT_FALSE(ReplaceLast(item));  // stop.txt: removed, nothing attached
    EXPECT_FALSE(capture.ReplaceShortcut(item->Attachments(), 2, true, true));  // drop.txt: kept
    EXPECT_EQ(test::AttachmentNames(*item), (Names{"keep-txt.qel", "drop-txt.qel"}));
    prompts.notFoundAnswers = {mrCancel};
    // Cancel on keep.txt ends with EAbort. With remove false, the recorded prompt ends in |1|0.
    EXPECT_THROW(capture.ReplaceShortcut(item->Attachments(), 1, true, false), EAbort);
    EXPECT_EQ(prompts.asked.back(), "notfound|keep-txt.qel|" + gone + "|1|0");
}

TEST_F(SendCaptureTest, WhatIsNoReadableShortcutIsLeftAloneWithoutAQuestion)
{
    // Report.pdf is not a shortcut by its name. fake.QEL has the extension in capitals but is not
    // a readable shell link. Even in mode 0 both stay as they are, and no question is asked.
    const auto item = Mail({{"Report.pdf", "%PDF"}, {"fake.QEL", "not a shell link"}});
    capture.Options().ReplaceMode = 0;
    capture.ProcessItem(item);
    EXPECT_EQ(test::AttachmentNames(*item), (Names{"Report.pdf", "fake.QEL"}));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(SendCaptureTest, NeverModeAndNonMailItemsAreSentUnchanged)
{
    const std::string target = Original("a.txt");
    test::TestMessage m;
    m.attachments = {test::ShortcutAttachment(target, "a.txt")};
    store.Builder().Add("Inbox", test::MessageText(m));
    store.Builder().Add("Inbox", test::MeetingRequest("Meeting"));
    store.Open();
    const auto items = store.Folder("Inbox")->Items();
    // Mode 2 leaves the shortcut in place. The meeting request, whose class is not olMail, keeps
    // its attachments even in mode 1.
    capture.Options().ReplaceMode = 2;
    capture.ProcessItem(items->Item(1));
    EXPECT_EQ(test::AttachmentNames(*items->Item(1)), Names{"a-txt.qel"});

    capture.Options().ReplaceMode = 1;
    const auto meeting = items->Item(2);
    ASSERT_NE(meeting->Class(), outlook::olMail);
    const Names before = test::AttachmentNames(*meeting);
    capture.ProcessItem(meeting);
    EXPECT_EQ(test::AttachmentNames(*meeting), before);
}

TEST(SendCaptureConfirm, ByReplaceMode)
{
    test::ScriptedPrompts prompts;
    TSendCapture capture(prompts);
    // Without asking, ConfirmReplace returns true for modes 1 and 3 and false for 2, 4 and 255.
    // Mode 0, which asks the user, is not covered here.
    for (const int mode : {1, 3}) {
        capture.Options().ReplaceMode = static_cast<std::uint8_t>(mode);
        EXPECT_TRUE(capture.ConfirmReplace("a-txt.qel", "/x/a.txt")) << mode;
    }
    for (const int mode : {2, 4, 255}) {
        capture.Options().ReplaceMode = static_cast<std::uint8_t>(mode);
        EXPECT_FALSE(capture.ConfirmReplace("a-txt.qel", "/x/a.txt")) << mode;
    }
    EXPECT_TRUE(prompts.asked.empty());
}

TEST(BatchShortcutPrompts, LeaveEverythingAsItIs)
{
    TBatchShortcutPrompts batch;
    TSearchPathList list;
    // The batch prompts never replace anything. The not-found answer depends on the third
    // argument: true gives DontReplace and false gives Cancel. Editing search paths is always
    // declined.
    EXPECT_EQ(batch.ConfirmReplace("a", "b"), mrNo);
    EXPECT_EQ(batch.ShowFileNotFound("a", "b", true, true), mrDontReplace);
    EXPECT_EQ(batch.ShowFileNotFound("a", "b", false, true), mrCancel);
    EXPECT_FALSE(batch.EditSearchPaths("/x/", list));
}

}  // namespace
