// The save-attachments action on real stores: which attachments are saved and counted,
// attached e-mails opened and removed, shortcuts in place of saved files, and names that
// come from strangers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/LnkTools.h"
#include "engine/MaskExpansion.h"
#include "jobs/FileTools.h"
#include "jobs/ShortcutFolders.h"
#include "jobs/ShortcutRecord.h"
#include "jobs/TrustedFolders.h"
#include "platform/com/ComError.h"
#include "platform/runtime/Exception.h"
#include "tests/engine/ActionFixture.h"
#include "tests/engine/ShortcutTestSupport.h"

namespace fs = std::filesystem;

namespace {

using test::FilesBelow;
using test::MessageText;
using test::ReadFile;
using test::TestAttachment;
using test::TestMessage;

TestMessage Message(const std::string& subject, std::vector<TestAttachment> atts = {},
                    std::vector<std::string> attached = {})
{
    TestMessage m;
    m.subject = subject;
    m.attachments = std::move(atts);
    m.attachedMessages = std::move(attached);
    return m;
}

struct Counts {
    std::int32_t saved = 0, notSaved = 0, removed = 0, shortcuts = 0;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "saved " << c.saved << ", not saved " << c.notSaved << ", removed " << c.removed << ", shortcuts "
        << c.shortcuts;
}

class SaveAttachmentsTest : public test::ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        part.Active = true;
        part.DestPath = Dest();
        part.Mask = "[FE]";
    }
    void Save(int n) { engine.SaveAttachments(Item(n), part); }
    /// The counts of one e-mail's walk, without the engine's counters.
    Counts Walk(const ComPtr<outlook::IOutlookItem>& item)
    {
        Counts c;
        engine.SaveItemAttachments(item, part, part.RecurseMSG, true, c.saved, c.notSaved, c.removed,
                                   c.shortcuts, 0);
        return c;
    }
    /// The bytes of the Inbox's only message file.
    std::string StoredBytes() { return ReadFile(store.Builder().Files("Inbox").at(0)); }

    TOptions_SaveAttachments part;
};

/// A link to a file on a share (type 2): the store only holds files and attached e-mails,
/// but the mail client's items can carry such links.
class LinkAttachment final : public ComObject<outlook::IAttachment> {
public:
    std::string Filename() override { return "\\\\server\\share\\link.pdf"; }
    std::string DisplayName() override { return "link.pdf"; }
    int Type() override { return 2; }
    void SaveAsFile(const std::string&) override { throw ComError(E_FAIL, "A link has no content."); }
    std::string SaveAsNewFile(const FreeName&) override { throw ComError(E_FAIL, "A link has no content."); }
    void Delete() override { deleted = true; }
    bool deleted = false;
};

/// The item's own attachments followed by one link.
class AttachmentsWithLink final : public ComObject<outlook::IAttachments> {
public:
    AttachmentsWithLink(ComPtr<outlook::IAttachments> real, ComPtr<LinkAttachment> link)
        : real_(std::move(real)), link_(std::move(link))
    {
    }
    int Count() override { return real_->Count() + 1; }
    ComPtr<outlook::IAttachment> Item(int index) override
    {
        if (index == Count()) return link_;
        return real_->Item(index);
    }
    ComPtr<outlook::IAttachment> Add(const std::string& path, int type, std::optional<int> position,
                                     std::optional<std::string> displayName) override
    {
        return real_->Add(path, type, position, displayName);
    }

private:
    ComPtr<outlook::IAttachments> real_;
    ComPtr<LinkAttachment> link_;
};

/// A real safe item whose attachments end with a link.
class ItemWithLink final : public ComObject<qelutils::ISafeItem> {
public:
    ItemWithLink(ComPtr<qelutils::ISafeItem> real, ComPtr<LinkAttachment> link)
        : real_(std::move(real)), link_(std::move(link))
    {
    }
    ComPtr<outlook::IAttachments> Attachments() override
    {
        return MakeCom<AttachmentsWithLink>(real_->Attachments(), link_);
    }
    void SetItem(const ComPtr<outlook::IOutlookItem>& item) override { real_->SetItem(item); }
    ComPtr<outlook::IOutlookItem> Item() override { return real_->Item(); }
    std::string Fields(std::uint32_t tag) override { return real_->Fields(tag); }
    int Class() override { return real_->Class(); }
    ComPtr<outlook::IOutlookObject> Parent() override { return real_->Parent(); }
    std::string Subject() override { return real_->Subject(); }
    void SetSubject(const std::string& subject) override { real_->SetSubject(subject); }
    std::string SenderName() override { return real_->SenderName(); }
    std::string SenderEmailAddress() override { return real_->SenderEmailAddress(); }
    std::string TransportHeaders() override { return real_->TransportHeaders(); }
    std::string Body() override { return real_->Body(); }
    std::string HTMLBody() override { return real_->HTMLBody(); }
    bool Sent() override { return real_->Sent(); }
    TDateTime SentOn() override { return real_->SentOn(); }
    TDateTime ReceivedTime() override { return real_->ReceivedTime(); }
    TDateTime CreationTime() override { return real_->CreationTime(); }
    bool Unread() override { return real_->Unread(); }
    void SetUnread(bool unread) override { real_->SetUnread(unread); }
    ComPtr<outlook::IRecipients> Recipients() override { return real_->Recipients(); }
    void Save() override { real_->Save(); }
    ComPtr<outlook::IOutlookItem> Copy() override { return real_->Copy(); }
    ComPtr<outlook::IOutlookItem> Move(const ComPtr<outlook::IMAPIFolder>& f) override
    {
        return real_->Move(f);
    }
    void Delete() override { real_->Delete(); }
    void SaveAs(const std::string& path, int type) override { real_->SaveAs(path, type); }
    std::string SaveAsNew(const FreeName& names, int type) override { return real_->SaveAsNew(names, type); }

private:
    ComPtr<qelutils::ISafeItem> real_;
    ComPtr<LinkAttachment> link_;
};

// The walk runs on an item whose attachments are a.pdf followed by the link. With AfterSaveMode 2,
// the mode in which later tests see attachments leave the e-mail, the result is Counts{1, 1, 1,
// 0}. a.pdf is saved and removed. The link counts only as not saved, and its Delete is never
// called.
TEST_F(SaveAttachmentsTest, LinkCountsAsNotSavedAndStays)
{
    AddMessage(Message("Mail", {{"a.pdf", "A"}}));
    const auto link = MakeCom<LinkAttachment>();
    part.AfterSaveMode = 2;
    EXPECT_EQ(Walk(MakeCom<ItemWithLink>(Item(1), link)), (Counts{1, 1, 1, 0}));
    EXPECT_FALSE(link->deleted);
    EXPECT_EQ(FilesBelow(Dest()), std::set<std::string>{"a.pdf"});
}

// Names ending in .qel, .LNK and .Pif are skipped in any letter case. They are neither written nor
// counted as not saved. So only a.pdf shows up, as Counts{1, 0, 0, 0}, and not as three not-saved
// attachments.
TEST_F(SaveAttachmentsTest, ShortcutFilesAreNeitherSavedNorCounted)
{
    AddMessage(
        Message("Mail", {{"report-pdf.qel", "L"}, {"old.LNK", "L"}, {"run.Pif", "L"}, {"a.pdf", "A"}}));
    EXPECT_EQ(Walk(Item(1)), (Counts{1, 0, 0, 0}));
    EXPECT_EQ(FilesBelow(Dest()), std::set<std::string>{"a.pdf"});
}

TEST_F(SaveAttachmentsTest, IncludeAndExcludeLists)
{
    AddMessage(Message("Mail", {{"a.pdf", "A"}, {"b.txt", "B"}, {"secret.pdf", "S"}}));
    part.AttIncl().Add("*.PDF");
    part.AttExcl().Add("secret*");
    // *.PDF matches a.pdf and secret.pdf without regard to case, and secret* then drops
    // secret.pdf. b.txt fails the include list. That leaves one saved and two not saved.
    EXPECT_EQ(Walk(Item(1)), (Counts{1, 2, 0, 0}));
    EXPECT_EQ(FilesBelow(Dest()), std::set<std::string>{"a.pdf"});
}

// Without RecurseMSG the attached e-mail is one attachment whose display name is Plan.msg. The
// mask [F]_x.[E] therefore gives Plan_x.msg, and inner.pdf inside it is never written.
TEST_F(SaveAttachmentsTest, WithoutRecursionAnAttachedEmailIsAFileNamedAfterItsDisplayName)
{
    AddMessage(Message("Mail", {}, {MessageText(Message("Plan", {{"inner.pdf", "I"}}))}));
    part.Mask = "[F]_x.[E]";
    Save(1);
    EXPECT_EQ(FilesBelow(Dest()), std::set<std::string>{"Plan_x.msg"});
    EXPECT_FALSE(ReadFile(fs::path(Dest()) / "Plan_x.msg").empty());
    EXPECT_EQ(engine.FAttsSaved, 1);
    EXPECT_EQ(engine.FSaveAffected, 1);
    // Progress shows the action's own step first, then one line per attachment under the
    // attachment's display name, not under the masked file name.
    EXPECT_EQ(progress, (std::vector<std::string>{"Saving attachments", "Saving attachment Plan.msg"}));
}

// With recursion and mode 2, top.txt and both files inside Plan are saved. Plan is then removed as
// a whole, so FAttsRemoved is 3, which is top.txt plus Plan's a.pdf and b.txt. The outer e-mail
// keeps its subject and is left with no attachments.
TEST_F(SaveAttachmentsTest, FullySavedAttachedEmailIsRemovedAndCountsItsFiles)
{
    AddMessage(Message("Mail", {{"top.txt", "T"}},
                       {MessageText(Message("Plan", {{"a.pdf", "A"}, {"b.txt", "B"}}))}));
    part.RecurseMSG = true;
    part.AfterSaveMode = 2;
    Save(1);
    EXPECT_EQ(FilesBelow(Dest()), (std::set<std::string>{"top.txt", "a.pdf", "b.txt"}));
    EXPECT_EQ(ReadFile(fs::path(Dest()) / "b.txt"), "B");
    EXPECT_EQ(engine.FAttsSaved, 3);
    EXPECT_EQ(engine.FAttsRemoved, 3) << "the attached e-mail counts its two files";
    EXPECT_EQ(engine.FSaveAffected, 1);
    EXPECT_TRUE(AttachmentNames(*StoredItem(1)).empty());
    EXPECT_EQ(StoredItem(1)->Subject(), "Mail");
}

TEST_F(SaveAttachmentsTest, PartlySavedAttachedEmailStaysWhole)
{
    // Excluding *.txt leaves b.txt unsaved inside Plan, so Plan is not removed even though a.pdf
    // was written. The item still counts as affected because one file was saved.
    AddMessage(Message("Mail", {}, {MessageText(Message("Plan", {{"a.pdf", "A"}, {"b.txt", "B"}}))}));
    const std::string before = StoredBytes();
    part.RecurseMSG = true;
    part.AfterSaveMode = 2;
    part.AttExcl().Add("*.txt");
    Save(1);
    EXPECT_EQ(FilesBelow(Dest()), std::set<std::string>{"a.pdf"});
    EXPECT_EQ(engine.FAttsRemoved, 0);
    EXPECT_EQ(engine.FSaveAffected, 1);
    EXPECT_EQ(StoredBytes(), before) << "nothing removed, the e-mail is not saved";
}

// An attached e-mail with no files gives nothing to save. No file appears anywhere under
// out.Path(), no item counts as affected, and the stored bytes match the copy taken before Save.
TEST_F(SaveAttachmentsTest, AttachedEmailWithoutFilesIsKept)
{
    AddMessage(Message("Mail", {}, {MessageText(Message("Note"))}));
    const std::string before = StoredBytes();
    part.RecurseMSG = true;
    part.AfterSaveMode = 2;
    Save(1);
    EXPECT_TRUE(FilesBelow(out.Path()).empty());
    EXPECT_EQ(engine.FAttsRemoved, 0);
    EXPECT_EQ(engine.FSaveAffected, 0);
    EXPECT_EQ(StoredBytes(), before);
}

TEST_F(SaveAttachmentsTest, AttachedEmailsAreOpenedSixteenLevelsDeep)
{
    // Builds an 18-level chain: L18 holds deep.txt, each L(n) holds L(n+1) as text, and Top holds
    // L1. The single expected file L17.msg shows that L1 to L16 are opened and L17 is saved whole,
    // so deep.txt is never reached.
    std::string text = MessageText(Message("L18", {{"deep.txt", "D"}}));
    for (int level = 17; level >= 1; --level)
        text = MessageText(Message("L" + std::to_string(level), {}, {text}));
    AddMessage(Message("Top", {}, {text}));
    part.RecurseMSG = true;
    Save(1);
    EXPECT_EQ(FilesBelow(Dest()), std::set<std::string>{"L17.msg"});
    EXPECT_EQ(engine.FAttsSaved, 1);
}

TEST_F(SaveAttachmentsTest, ShortcutsReplaceTheSavedAttachments)
{
    // With AfterSaveMode 1, each saved attachment is swapped for a shortcut attachment. A dot in
    // the name becomes a dash and .qel is added, so a.pdf becomes a-pdf.qel and notes becomes
    // notes.qel. Shortcuts are counted in FShortcutsCreated, not as removals.
    const test::HomeSandbox sandbox;
    AddMessage(Message("Mail", {{"a.pdf", "A"}, {"notes", "N"}}));
    part.AfterSaveMode = 1;
    Save(1);
    EXPECT_EQ(engine.FShortcutsCreated, 2);
    // No folder is remembered any more: each shortcut is recorded with its file, so that it
    // comes back whichever job reimports it, and nothing else in the folder does.
    EXPECT_EQ(LoadShortcutFolders(), (std::vector<std::string>{sandbox.Files().string()}));
    EXPECT_EQ(engine.FAttsRemoved, 0);
    const auto stored = StoredItem(1);
    // notes.qel comes first because the walk goes last to first: notes is replaced first, then
    // a.pdf, and each shortcut lands after what remains.
    EXPECT_EQ(AttachmentNames(*stored), (std::vector<std::string>{"notes.qel", "a-pdf.qel"}));
    const auto atts = stored->Attachments();
    const std::string link = (out.Path() / "link.qel").string();
    const TShortcutRecord record = TShortcutRecord::Load();
    EXPECT_EQ(record.Count(), 2u);
    // Attachment 2 is a.pdf's shortcut and attachment 1 is notes' shortcut. Each one is written to
    // link.qel. Its target must be the saved file in Dest(), and the record looked up by the link
    // file's digest must name that same target, marked as not an attached e-mail.
    for (const auto& [index, file] : {std::pair{2, "/a.pdf"}, std::pair{1, "/notes"}}) {
        atts->Item(index)->SaveAsFile(link);
        EXPECT_EQ(ReadShortcutTarget(link), Dest() + file);
        const TShortcutTarget* recorded = record.Find(ShortcutFileDigest(link));
        ASSERT_NE(recorded, nullptr) << file;
        EXPECT_TRUE(IsSameTarget(Dest() + file, *recorded)) << file;
        EXPECT_FALSE(recorded->AttachedEmail);
    }
    // After attaching, no copy of a-pdf.qel may remain below the working folder in the temp
    // directory.
    EXPECT_EQ(FilesBelow(JoinPath(GetTempDir(), "Trovanta")).count("a-pdf.qel"), 0u)
        << "shortcut files are removed";
}

TEST_F(SaveAttachmentsTest, BelowTheSizeLimitNothingIsSavedOrChangedInAnyMode)
{
    // Three identical messages are added, one for each AfterSaveMode from 0 to 2. Each attachment
    // holds 10239 bytes, one short of 10 × 1024 = 10240. With SaveOnlyIfSizeKB 10 it is therefore
    // below the limit in every mode: nothing is written, the attachment stays, and every counter
    // stays 0.
    for (int mode = 0; mode <= 2; ++mode)
        AddMessage(Message("Mail", {{"small.bin", std::string(10239, 's')}}));
    part.SaveOnlyIfSize = true;
    part.SaveOnlyIfSizeKB = 10;
    for (int mode = 0; mode <= 2; ++mode) {
        part.AfterSaveMode = static_cast<std::uint8_t>(mode);
        Save(mode + 1);
        EXPECT_EQ(AttachmentNames(*StoredItem(mode + 1)), std::vector<std::string>{"small.bin"}) << mode;
    }
    EXPECT_TRUE(FilesBelow(out.Path()).empty());
    EXPECT_EQ(engine.FSaveAffected, 0);
    EXPECT_EQ(engine.FAttsSaved + engine.FAttsRemoved + engine.FShortcutsCreated, 0);
}

TEST_F(SaveAttachmentsTest, EmailWithEveryAttachmentPassedOverIsNotSaved)
{
    // Every attachment is excluded, so even in mode 2 nothing is saved or removed. The e-mail is
    // not counted as affected, and its stored bytes are unchanged.
    AddMessage(Message("Mail", {{"a.txt", "A"}, {"b.txt", "B"}}));
    const std::string before = StoredBytes();
    part.AttExcl().Add("*.txt");
    part.AfterSaveMode = 2;
    Save(1);
    EXPECT_EQ(engine.FSaveAffected, 0);
    EXPECT_EQ(StoredBytes(), before);
}

TEST_F(SaveAttachmentsTest, HostileNamesStayInTheDestinationFolder)
{
    // The subject and the names carry "..", forward slashes and backslashes. The mask [B]\[FE]
    // builds a folder from the subject and puts each file inside it. In the expected paths, each
    // ".." part of the subject becomes NA, and each attachment name keeps only its last part, so
    // /etc/passwd becomes passwd and ../../evil.txt becomes evil.txt. Every path stays under dest.
    AddMessage(
        Message("..\\..\\up",
                {{"../../evil.txt", "1"}, {"..", "2"}, {"/etc/passwd", "3"}, {"a\\\\..\\\\..\\\\b.txt", "4"}},
                {MessageText(Message("..\\..\\..\\inner"))}));
    part.Mask = "[B]\\[FE]";
    Save(1);
    // The attached e-mail comes first (last to first) and makes the folder NA; the attachment
    // named ".." is then numbered.
    EXPECT_EQ(FilesBelow(out.Path()),
              (std::set<std::string>{"dest/NA/NA/up/evil.txt", "dest/NA/NA/up/NA - 2", "dest/NA/NA/up/passwd",
                                     "dest/NA/NA/up/b.txt", "dest/NA/NA/up/NA/NA/NA/inner.msg"}));
}

TEST_F(SaveAttachmentsTest, AFailureLeavesTheActionWithoutCountingOrSaving)
{
    // The first attachment's name is 250 characters plus .pdf. Since the walk goes last to first,
    // a.pdf is written before that name fails with PathTooLongMessage. The exception leaves Save,
    // no engine counter moves, and the stored e-mail is not changed, even though a.pdf is already
    // on disk.
    AddMessage(Message("Mail", {{std::string(250, 'n') + ".pdf", "L"}, {"a.pdf", "A"}}));
    const std::string before = StoredBytes();
    part.AfterSaveMode = 2;
    try {
        Save(1);
        // This is reached only if Save returns normally, which means the expected exception was
        // not thrown.
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), PathTooLongMessage);
    }
    EXPECT_EQ(FilesBelow(Dest()), std::set<std::string>{"a.pdf"}) << "the last attachment comes first";
    EXPECT_EQ(engine.FAttsSaved + engine.FAttsRemoved + engine.FSaveAffected, 0);
    EXPECT_EQ(StoredBytes(), before);
}

TEST_F(SaveAttachmentsTest, DuplicateNamesAndOverwrite)
{
    // Two attachments share the name a.pdf, with the bytes 1 and 2. Going last to first, 2 takes
    // a.pdf and 1 is numbered "a - 2.pdf".
    AddMessage(Message("Mail", {{"a.pdf", "1"}, {"a.pdf", "2"}}));
    Save(1);
    EXPECT_EQ(FilesBelow(Dest()), (std::set<std::string>{"a.pdf", "a - 2.pdf"}));
    EXPECT_EQ(ReadFile(fs::path(Dest()) / "a.pdf"), "2") << "last to first";
    // DuplicateMode 1 overwrites the existing name. 2 is written to a.pdf, then 1 overwrites it,
    // and "a - 2.pdf" is left as it was.
    part.DuplicateMode = 1;
    Save(1);
    EXPECT_EQ(FilesBelow(Dest()), (std::set<std::string>{"a.pdf", "a - 2.pdf"}));
    EXPECT_EQ(ReadFile(fs::path(Dest()) / "a.pdf"), "1");
    // Attachments that leave the e-mail keep a file each: a file of other bytes is never
    // overwritten (it may be the only copy of another e-mail's attachment).
    part.AfterSaveMode = 2;
    Save(1);
    // In mode 2, 2 differs from both existing files and takes "a - 3.pdf". Then 1 takes "a -
    // 4.pdf" even though a.pdf already holds 1, so each attachment that leaves gets a file of its
    // own.
    EXPECT_EQ(FilesBelow(Dest()), (std::set<std::string>{"a.pdf", "a - 2.pdf", "a - 3.pdf", "a - 4.pdf"}));
    EXPECT_EQ(ReadFile(fs::path(Dest()) / "a.pdf"), "1");
    EXPECT_EQ(ReadFile(fs::path(Dest()) / "a - 3.pdf"), "2");
    EXPECT_EQ(ReadFile(fs::path(Dest()) / "a - 4.pdf"), "1");
    EXPECT_TRUE(AttachmentNames(*StoredItem(1)).empty());
}

TEST_F(SaveAttachmentsTest, NamesKeepTheirUtf8Text)
{
    // Non-ASCII UTF-8 in the subject and the file name passes into the folder name, the file name
    // and the progress text byte for byte. With this mask, [E1] comes out as p for the extension
    // pdf.
    AddMessage(Message("Grüße", {{"Bericht für Jörg – 2024.pdf", "R"}}));
    part.Mask = "[B]\\[F]_[E1].[E]";
    Save(1);
    EXPECT_EQ(FilesBelow(Dest()), std::set<std::string>{"Grüße/Bericht für Jörg – 2024_p.pdf"});
    EXPECT_EQ(progress.back(), "Saving attachment Bericht für Jörg – 2024.pdf");
}

}  // namespace
