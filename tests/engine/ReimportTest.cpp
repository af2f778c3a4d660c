// The reimport action in a manual job on a real store: original files back in place of
// shortcut attachments, interactively and in the batch program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/MaskExpansion.h"
#include "jobs/DM_Global.h"
#include "tests/engine/JobTestSupport.h"
#include "tests/engine/ShortcutTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

namespace fs = std::filesystem;
using namespace prompt;
using Texts = std::vector<std::string>;

namespace {

// JobTest supplies engine, store, errors, FolderJob, Subjects and PointAt; this fixture turns the
// reimport action on and routes the engine's shortcut questions to ScriptedPrompts, whose asked
// list records the questions put.
class ReimportTest : public test::JobTest {
protected:
    ReimportTest()
    {
        engine.SetShortcutPrompts(&prompts);
        engine.ManualOptions().Reimport().Active = true;
    }
    // Writes a real file below the sandbox for a shortcut to point at; the content names the path,
    // so restored content shows which file came back.
    std::string Original(const std::string& relPath)
    {
        const fs::path path = sandbox.Files() / relPath;
        test::WriteFile(path, "content of " + relPath);
        return path.string();
    }
    // Returns the message's file in the store, so a test can check that an unsaved message keeps
    // its file.
    fs::path Mail(const std::string& subject, const std::vector<test::TestAttachment>& attachments)
    {
        test::TestMessage m;
        m.subject = subject;
        m.attachments = attachments;
        return store.Builder().Add("Inbox", test::MessageText(m));
    }
    // Reopens the store first so the names come from what the engine saved, not from an object
    // opened earlier; index counts from 1.
    Texts StoredAttachments(int index = 1)
    {
        store.Open();
        return test::AttachmentNames(*store.Folder("Inbox")->Items()->Item(index));
    }

    test::HomeSandbox sandbox;
    test::ScriptedPrompts prompts;
    // Receives the attachment contents that AttachmentContent extracts.
    test::TempDir scratch;
};

TEST_F(ReimportTest, ShortcutBecomesTheFileAgainAndTheEmailIsStored)
{
    const std::string target = Original("Docs/Report.pdf");
    Mail("Report", {{"notes.txt", "plain"}, test::ShortcutAttachment(target, "Report.pdf")});
    FolderJob("Inbox");
    engine.Execute();

    // The shortcut became Report.pdf again in its place after the ordinary attachment.
    EXPECT_EQ(StoredAttachments(), (Texts{"notes.txt", "Report.pdf"}));
    EXPECT_EQ(test::AttachmentContent(*store.Folder("Inbox")->Items()->Item(1), 2, scratch),
              "content of Docs/Report.pdf");
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(engine.FAttsReimported, 1);
    EXPECT_EQ(engine.FAttsSkipped, 1) << "the ordinary attachment counts as skipped";
    // Affected counts e-mails, not attachments.
    EXPECT_EQ(engine.FReimportAffected, 1);
    // Each counter line ends in three blanks and CRLF, and an empty line separates the item
    // counters from the attachment counters.
    EXPECT_EQ(engine.GetResultText(),
              "Folders inspected: 1   \r\nItems inspected: 1   \r\nE-mails processed: 1   \r\n"
              "\r\nAttachments skipped: 1   \r\nAttachments reimported: 1   \r\nE-Mails affected: 1   \r\n");
}

TEST_F(ReimportTest, OrdinaryAttachmentsAreSkippedAndTheEmailIsNotSaved)
{
    const fs::path file = Mail("Plain", {{"a.pdf", "A"}, {"b.txt", "B"}});
    store.Builder().Add("Inbox", test::SimpleMessage("No attachments"));
    FolderJob("Inbox");
    engine.Execute();
    // An e-mail with nothing to reimport is not saved.
    EXPECT_TRUE(fs::exists(file)) << "not saved: the message file keeps its name";
    EXPECT_EQ(engine.FAttsSkipped, 2);
    EXPECT_EQ(engine.FAttsReimported, 0);
    EXPECT_EQ(engine.FReimportAffected, 1) << "an e-mail without attachments is not affected";
}

TEST_F(ReimportTest, MissingFileAsksWithoutTheRemoveChoice)
{
    const std::string gone = (sandbox.Files() / "gone.pdf").string();
    Mail("Gone", {test::ShortcutAttachment(gone, "gone.pdf")});
    FolderJob("Inbox");
    prompts.notFoundAnswers = {mrDontReplace};
    engine.Execute();
    // mrDontReplace keeps the shortcut; the recorded question names the shortcut file, built from
    // "gone.pdf" by the shortcut naming rule, and the missing target path.
    EXPECT_EQ(prompts.asked, Texts{"notfound|gone-pdf.qel|" + gone + "|1|0"});
    EXPECT_EQ(StoredAttachments(), Texts{"gone-pdf.qel"});
    EXPECT_EQ(engine.FAttsSkipped, 1);
}

TEST_F(ReimportTest, BatchSkipsMissingFilesWithoutAnyQuestion)
{
    TDMGlobal dm;
    dm.BatchMode = true;
    engine.SetDMGlobal(&dm);
    // Without prompts the missing file is skipped with neither a question nor an error entry,
    // while the present one still comes back.
    engine.SetShortcutPrompts(nullptr);  // the batch program has nobody to ask
    const std::string present = Original("here.txt");
    Mail("Batch", {test::ShortcutAttachment((sandbox.Files() / "gone.pdf").string(), "gone.pdf"),
                   test::ShortcutAttachment(present, "here.txt")});
    FolderJob("Inbox");
    engine.Execute();
    EXPECT_EQ(StoredAttachments(), (Texts{"gone-pdf.qel", "here.txt"}));
    EXPECT_EQ(engine.FAttsReimported, 1);
    EXPECT_EQ(engine.FAttsSkipped, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReimportTest, BatchPutsBackTheShortcutsOfAnyEarlierJobButNotAStrangers)
{
    const test::TempDir elsewhere;
    const std::string key = (elsewhere / "home/id_key").string();
    test::WriteFile(key, "private key");
    Mail("Own", {{"report.pdf", "%PDF own"}});
    Mail("Stranger", {test::ShortcutAttachment(key, "invoice.pdf")});
    FolderJob("Inbox");
    // An earlier job replaced the attachment by a shortcut to a folder of its own.
    engine.ManualOptions().Reimport().Active = false;
    TOptions_SaveAttachments& save = engine.ManualOptions().SaveAttachments();
    save.Active = true;
    save.DestPath = (elsewhere / "att").string();
    save.Mask = "[Y]\\[FE]";
    // AfterSaveMode 1 replaces the saved attachment by a shortcut: Own's attachment gives the one
    // shortcut counted below, and Stranger's shortcut attachment gives none.
    save.AfterSaveMode = 1;
    engine.Execute();
    ASSERT_EQ(engine.FShortcutsCreated, 1);
    // A copycat's shortcut to the very file that the job saved and recorded for "Own", and one
    // into the destination that the job that only reimports still names in its inactive part.
    std::string saved;
    // The only regular file below att is Own's saved attachment, one folder level down because of
    // [Y].
    for (const auto& entry : fs::recursive_directory_iterator(elsewhere / "att"))
        if (entry.is_regular_file()) saved = entry.path().string();
    // other.pdf lies inside the destination folder but was never saved by a job.
    test::WriteFile(elsewhere / "att/other.pdf", "other");
    Mail("Copycat", {test::ShortcutAttachment(saved, "invoice.pdf"),
                     test::ShortcutAttachment((elsewhere / "att/other.pdf").string(), "other.pdf")});

    // The reimport saves nothing itself.
    save.Active = false;
    engine.ManualOptions().Reimport().Active = true;
    TDMGlobal dm;
    dm.BatchMode = true;
    engine.SetDMGlobal(&dm);
    engine.Execute();
    // Only Own's shortcut, made and recorded by the earlier job, comes back.
    EXPECT_EQ(StoredAttachments(1), Texts{"report.pdf"});
    EXPECT_EQ(StoredAttachments(2), Texts{"invoice-pdf.qel"});
    EXPECT_EQ(StoredAttachments(3), (Texts{"invoice-pdf.qel", "other-pdf.qel"}));
    EXPECT_EQ(engine.FAttsReimported, 1);
    // The stranger's and both of the copycat's shortcuts are refused and count as skipped.
    EXPECT_EQ(engine.FAttsSkipped, 3);
    const std::string refused = "The shortcut points outside the folders that attachments are saved to: ";
    // Each refusal is an error line prefixed with the subject; the order follows the walk from the
    // last item back to the first.
    EXPECT_EQ(errors, (Texts{"Copycat: " + refused + (elsewhere / "att/other.pdf").string(),
                             "Copycat: " + refused + saved, "Stranger: " + refused + key}));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(ReimportTest, BatchIgnoresTheSearchPaths)
{
    TDMGlobal dm;
    dm.BatchMode = true;
    engine.SetDMGlobal(&dm);
    const std::string old = (sandbox.Files() / "Old").string();
    Original("New/a.txt");
    // A search path line maps an old folder to a new one as "old=new" ending in CRLF.
    test::WriteFile(sandbox.SearchPathFile(), old + "=" + (sandbox.Files() / "New").string() + "\r\n");
    Mail("Moved", {test::ShortcutAttachment(old + "/a.txt", "a.txt")});
    FolderJob("Inbox");
    engine.Execute();
    // The batch run does not use this mapping, so the moved file is not found and the shortcut
    // stays.
    EXPECT_EQ(StoredAttachments(), Texts{"a-txt.qel"});
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(ReimportTest, SearchPathsFindAMovedFileInTheInteractiveRun)
{
    const std::string old = (sandbox.Files() / "Old").string();
    Original("New/Sub/a.txt");
    test::WriteFile(sandbox.SearchPathFile(), old + "=" + (sandbox.Files() / "New").string() + "\r\n");
    Mail("Moved", {test::ShortcutAttachment(old + "/Sub/a.txt", "a.txt")});
    FolderJob("Inbox");
    engine.Execute();
    // The mapping keeps the part below the old folder, so Old/Sub/a.txt is found as New/Sub/a.txt.
    EXPECT_EQ(StoredAttachments(), Texts{"a.txt"});
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(ReimportTest, SearchPathsEditedForOneEmailServeTheNext)
{
    const std::string old = (sandbox.Files() / "Old").string();
    const std::string moved = (sandbox.Files() / "New").string();
    Original("New/a.txt");
    Original("New/b.txt");
    Mail("First", {test::ShortcutAttachment(old + "/a.txt", "a.txt")});
    Mail("Second", {test::ShortcutAttachment(old + "/b.txt", "b.txt")});
    FolderJob("Inbox");
    prompts.notFoundAnswers = {mrSearchPaths};
    // The editor adds a mapping from the folder it is given to the new one and returns true, as an
    // accepted edit.
    prompts.editor = [&](const std::string& dir, TSearchPathList& list) {
        list.Add(dir + "=" + moved);
        return true;
    };
    engine.Execute();

    // The walk starts at the last item; the first e-mail then finds its file without a question.
    EXPECT_EQ(prompts.asked, (Texts{"notfound|b-txt.qel|" + old + "/b.txt|1|0", "edit|" + old + "/"}));
    // The folder passed to the editor ends with a slash, and the saved file holds it with the
    // mapping.
    EXPECT_EQ(test::ReadFile(sandbox.SearchPathFile()), old + "/=" + moved + "\r\n");
    EXPECT_EQ(StoredAttachments(1), Texts{"a.txt"});
    EXPECT_EQ(StoredAttachments(2), Texts{"b.txt"});
    EXPECT_EQ(engine.FAttsReimported, 2);
    EXPECT_EQ(engine.FAttsSkipped, 0);
    EXPECT_EQ(engine.FReimportAffected, 2);
}

TEST_F(ReimportTest, CancelEndsOnlyThatItem)
{
    const std::string gone = (sandbox.Files() / "gone.pdf").string();
    Mail("First", {test::ShortcutAttachment(Original("one.txt"), "one.txt")});
    Mail("Second", {test::ShortcutAttachment(Original("two.txt"), "two.txt"),
                    test::ShortcutAttachment(gone, "gone.pdf")});
    store.Builder().Folder("Done");
    FolderJob("Inbox");
    // The move action to Done shows which items had their later actions run.
    PointAt(engine.ManualOptions().MoveEmails(), "Done");
    prompts.notFoundAnswers = {mrCancel};
    engine.Execute();

    EXPECT_TRUE(errors.empty()) << "a cancel is no error";
    EXPECT_EQ(Subjects("Inbox"), Texts{"Second"}) << "the cancelled item skips its later actions";
    EXPECT_EQ(Subjects("Done"), Texts{"First"}) << "the run goes on with the next item";
    // Cancelling drops the item's changes, so even the found two.txt stays a shortcut.
    EXPECT_EQ(StoredAttachments(), (Texts{"two-txt.qel", "gone-pdf.qel"})) << "nothing of it was stored";
    EXPECT_EQ(engine.FAttsReimported, 1);
    EXPECT_EQ(engine.FEmailsMoved, 1);
}

/// Own shortcuts made under "~/", a relative and an absolute destination with per-sender
/// folders, and strangers' shortcuts of every kind, for the reimport in modes 3 and 1.
class ReimportTrustTest : public ReimportTest {
protected:
    ReimportTrustTest()
    {
        // HOME points at the temporary home so "~/att" resolves inside it.
        env.Set("HOME", home.Path().string());
        fs::create_directories(home / "work");
        // Relative destinations such as "rel/att" and "work" now resolve inside home; oldCwd was
        // captured before this body ran, since members are set up first.
        fs::current_path(home / "work");  // a relative destination lies here
    }
    // Restores the working folder the test started in.
    ~ReimportTrustTest() override { fs::current_path(oldCwd); }

    void SelectSubjects(const std::string& mask)
    {
        // Replaces any earlier subject filter with this one mask, so each Execute touches only the
        // matching e-mails.
        TOptions_Filter& filter = engine.ManualOptions().Filter();
        filter.Active = true;
        filter.SubjectIncl().Clear();
        filter.SubjectIncl().Add(mask);
    }
    /// Saves the attachments of the e-mails whose subjects match `mask` with shortcuts.
    void SaveWithShortcuts(const std::string& mask, const std::string& dest, const std::string& fileMask)
    {
        SelectSubjects(mask);
        // Reimport is off so that this run only saves.
        engine.ManualOptions().Reimport().Active = false;
        TOptions_SaveAttachments& save = engine.ManualOptions().SaveAttachments();
        save.Active = true;
        save.DestPath = dest;
        save.Mask = fileMask;
        save.AfterSaveMode = 1;
        engine.Execute();
    }
    /// Where the file of that name was saved.
    fs::path SavedFile(const std::string& name) const
    {
        // Searches all of home and returns the first file of that name, or an empty path if there
        // is none.
        for (const auto& entry : fs::recursive_directory_iterator(home.Path()))
            if (entry.path().filename() == name) return entry.path();
        return {};
    }
    /// Strangers' shortcuts, one e-mail each, subjects starting with `prefix`.
    void StrangersMails(const std::string& prefix)
    {
        test::WriteFile(home / "secret.txt", "secret");
        test::WriteFile(home / ".ssh/id_rsa", "key");
        // The per-sender folder that run 0 saved prefix0.pdf into, below ~/att.
        const fs::path senderFolder = SavedFile(prefix + "0.pdf").parent_path();
        test::WriteFile(senderFolder / "left.pdf", "another e-mail's attachment");
        // A link inside a save folder that leads to a file outside it.
        fs::create_symlink(home / "secret.txt", senderFolder / (prefix + "link.pdf"));
        // Six targets, one e-mail each: a file outside, files in save folders that no job recorded
        // for that e-mail, a file in the inactive part's destination, and paths through a link or
        // into a dot folder.
        const std::pair<const char*, fs::path> targets[] = {
            {"outside", home / "secret.txt"},
            {"inside a save folder", senderFolder / "left.pdf"},
            {"another e-mail's file", SavedFile(prefix + "1.pdf")},
            {"inside the inactive part's destination", home / "work/notes.txt"},
            {"through a link", senderFolder / (prefix + "link.pdf")},
            {"to a dot folder", home / ".ssh/id_rsa"}};
        // Written after the list but before any reimport, inside the folder that the inactive save
        // part names.
        test::WriteFile(home / "work/notes.txt", "notes");
        for (const auto& [label, target] : targets)
            Mail(prefix + " stranger " + label, {test::ShortcutAttachment(target.string(), "invoice.pdf")});
    }
    /// Reimports the e-mails of `prefix` (the inactive save part names the home folder) and
    /// counts the own shortcuts that stayed and the strangers' ones that came back.
    std::pair<int, int> Reimport(const std::string& prefix)
    {
        // The trailing " *" keeps the filter to this prefix's e-mails.
        SelectSubjects(prefix + " *");
        engine.ManualOptions().Reimport().Active = true;
        TOptions_SaveAttachments& save = engine.ManualOptions().SaveAttachments();
        save.Active = false;
        // "work" is relative, so it names home/work, where notes.txt lies.
        save.DestPath = "work";
        engine.Execute();
        store.Open();
        int ownRefused = 0, strangersAdmitted = 0;
        const auto items = store.Folder("Inbox")->Items();
        for (int i = 1; i <= items->Count(); ++i) {
            const std::string subject = items->Item(i)->Subject();
            if (!subject.starts_with(prefix + " ")) continue;
            // Each of these e-mails has one attachment, so the first tells whether a shortcut is
            // still there.
            const bool isShortcut = ExtractExtension(test::AttachmentNames(*items->Item(i)).at(0)) == ".qel";
            if (subject.find("stranger") != std::string::npos)
                strangersAdmitted += !isShortcut;
            else
                ownRefused += isShortcut;
        }
        // First the strangers' shortcuts that came back, then the own ones that stayed, as the
        // messages in the test read.
        return {strangersAdmitted, ownRefused};
    }

    test::TempDir home;
    test::ScopedEnvironment env;
    const fs::path oldCwd = fs::current_path();
};

TEST_F(ReimportTrustTest, OnlyTheSystemsOwnShortcutsComeBackUnaskedInModesThreeAndOne)
{
    const std::pair<const char*, const char*> dests[] = {
        {"~/att", "[SE]\\[FE]"}, {"rel/att", "[FE]"}, {"", "[SE]\\[FE]"}};
    for (const std::string prefix : {"M3", "M1"})
        for (int i = 0; i < 3; ++i)
            Mail(prefix + " own " + std::to_string(i),
                 {{prefix + std::to_string(i) + ".pdf", "own " + prefix}});
    FolderJob("Inbox");
    for (int i = 0; i < 3; ++i) {
        const std::string dest = *dests[i].first ? dests[i].first : (home / "abs").string();
        // The mask "* own i" selects the e-mails of index i of both prefixes in one run.
        SaveWithShortcuts("* own " + std::to_string(i), dest, dests[i].second);
    }
    // The last run saved the two e-mails of index 2, one per prefix.
    ASSERT_EQ(engine.FShortcutsCreated, 2);  // the counters are those of the last run
    StrangersMails("M3");
    StrangersMails("M1");

    TDMGlobal dm;
    dm.BatchMode = true;
    engine.SetDMGlobal(&dm);
    // In the batch run each stranger's shortcut is refused with an error, six in all, and nothing
    // is asked.
    EXPECT_EQ(Reimport("M3"), std::make_pair(0, 0)) << "strangers admitted, own refused";
    EXPECT_EQ(errors.size(), 6u);
    EXPECT_TRUE(prompts.asked.empty());

    engine.SetDMGlobal(nullptr);
    prompts.confirmAnswers.assign(6, mrNo);
    // Without batch settings each stranger's shortcut is asked about; six "no" answers refuse them
    // and the error count stays at six, so an answered refusal adds no error.
    EXPECT_EQ(Reimport("M1"), std::make_pair(0, 0)) << "strangers admitted, own refused";
    EXPECT_EQ(prompts.asked.size(), 6u) << "each stranger's shortcut is asked about";
    EXPECT_EQ(errors.size(), 6u);
}

TEST_F(ReimportTrustTest, AttachmentsComeBackAsTheyLeft)
{
    // 300 bytes: the saved file's name is shortened to fit, the shortcut holds the whole one.
    std::string longName;
    // 148 two-byte code points plus ".pdf" make 300 bytes, above the 255 that one name part may
    // hold.
    for (int i = 0; i < 148; ++i) longName += "\xC3\xA4";
    longName += ".pdf";
    test::TestMessage m;
    m.subject = "Papers for Monday";
    // A text part with a charset, a name with a colon that CleanFileName would alter, the long
    // name and an attached e-mail cover names, types and embedded items.
    m.attachments = {{"notes.txt",
                      "Gr\xC3\xBC\xC3\x9F"
                      "e\n",
                      "text/plain; charset=utf-8"},
                     {"a: b.pdf", "%PDF-1.4 x", "application/pdf"},
                     {longName, "%PDF-1.4 y", "application/pdf"}};
    m.attachedMessages = {test::SimpleMessage("Re: budget: final", "We agree.\n")};
    store.Builder().Add("Inbox", test::MessageText(m));
    FolderJob("Inbox");
    SaveWithShortcuts("*", (home / "att").string(), "[FE]");
    // Four shortcuts: the three files and the attached e-mail.
    ASSERT_EQ(engine.FShortcutsCreated, 4);
    TDMGlobal dm;
    dm.BatchMode = true;
    engine.SetDMGlobal(&dm);
    // Each shortcut was made by a save of this job, so none is refused.
    EXPECT_EQ(Reimport("Papers"), std::make_pair(0, 0));
    EXPECT_EQ(engine.FAttsReimported, 4);

    const auto item = store.Folder("Inbox")->Items()->Item(1);
    const auto atts = item->Attachments();
    ASSERT_EQ(atts->Count(), 4);
    Texts shown;
    for (int i = 1; i <= 4; ++i)
        shown.push_back(atts->Item(i)->DisplayName() +
                        (atts->Item(i)->Type() == outlook::olEmbeddedItem ? " (e-mail)" : ""));
    // Sorted because the test does not fix the order in which attachments come back.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (Texts{"Re: budget: final (e-mail)", "a: b.pdf", "notes.txt", longName}));
    const auto files = store.Builder().Files("Inbox");
    ASSERT_EQ(files.size(), 1u);
    // The stored message file still carries the text part's content type with its charset.
    EXPECT_NE(test::ReadFile(files[0]).find("text/plain; charset=utf-8"), std::string::npos);
}

}  // namespace
