// The manual run: reading the users, validating the job, walking the folders or the
// selection from the last item to the first, the item trap and the result text.

#include "engine/EmailProcessor.h"

#include <pwd.h>
#include <unistd.h>

#include <fmt/printf.h>

#include <vector>

#include "engine/MAPIUtils.h"
#include "engine/OutlookTools.h"
#include "jobs/DM_Global.h"
#include "platform/com/ComRuntime.h"
#include "platform/outlook/Errors.h"
#include "platform/runtime/Exception.h"

namespace {

/// Clears a folder field when the run leaves, also by an exception.
class ClearOnExit {
public:
    // Holds pointers to the fields, so the fields must outlive this object; in Execute they are
    // members of the engine, which outlives the local guard.
    explicit ClearOnExit(std::vector<TEmailProcessor::FolderPtr*> fields) : fields_(std::move(fields)) {}
    ~ClearOnExit()
    {
        // Runs on every way out of Execute, exceptions included, so the engine keeps no folder
        // reference from a finished or failed run.
        for (auto* field : fields_) field->Reset();
    }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    std::vector<TEmailProcessor::FolderPtr*> fields_;
};

// Label is a printf format with one %d. For example, "Folders inspected: %d   " with 3 gives
// "Folders inspected: 3   " followed by CRLF.
void AddLine(std::string& text, const char* label, std::int32_t value)
{
    text += fmt::sprintf(label, value);
    text += "\r\n";
}

}  // namespace

TEmailProcessor::TEmailProcessor()
    : FManualOptions(std::make_unique<TManualOptions>()),
      FAutoOptions(std::make_unique<TAutoOptions>()),
      FMeOptions(std::make_unique<TMeOptions>())
{
}

TEmailProcessor::~TEmailProcessor()
{
    // Freed in this order: own addresses, rules, manual job.
    FMeOptions.reset();
    // These explicit resets run before the destructor's implicit member destruction, so the three
    // option records are freed before every other member, FClassFactories among them.
    FAutoOptions.reset();
    FManualOptions.reset();
}

void TEmailProcessor::DoProgress()
{
    // The event is optional. When InspectItem calls this, it runs outside ProcessMail's trap, so
    // an exception the handler raises there is not caught by ProcessMail.
    if (OnProgress) OnProgress(*this, FFolderName, FFolderItemCount, FItemIndex, FAction);
}

void TEmailProcessor::DoItemError(const std::string& Msg)
{
    // Reports the folder path, subject and date of the current item; ProcessItem clears the
    // subject and date first when the item itself is gone.
    if (OnItemError) OnItemError(*this, FFolderPath, FSubject, FItemDate, Msg);
}

void TEmailProcessor::ResetCounters()
{
    // Every counter listed here is set to zero; a counter added to the class and left out of this
    // list would carry over from the previous run.
    for (std::int32_t* counter :
         {&FFoldersInspected, &FItemsInspected, &FEmailsProcessed, &FEmailsCopied, &FEmailsExported,
          &FReimportAffected, &FAttsReimported, &FAttsSkipped, &FSaveAffected, &FAttsSaved,
          &FShortcutsCreated, &FAttsRemoved, &FDeleteAffected, &FAttsDeleted, &FEmailsMarked, &FEmailsMoved,
          &FEmailsDeleted}) {
        *counter = 0;
    }
    FFolderItemCount = 0;
    FItemIndex = 0;
    FFolderName.clear();
    FAction.clear();
    // Clearing these restarts name numbering and the lookup of destination folders for each run.
    FNameNumbers.Clear();
    FDestFolders.clear();
}

void TEmailProcessor::ReadWindowsUser()
{
    FWindowsUser.clear();
    // The buffer holds the strings that getpwuid_r points into; any failure, a buffer too small
    // included, leaves FWindowsUser empty instead of throwing.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name) {
        FWindowsUser = found->pw_name;
    }
}

ComPtr<IUnknown> TEmailProcessor::CreateServerObject(const std::string& ProgID)
{
    // A set factory bypasses the class-factory cache entirely.
    if (FObjectFactory) return FObjectFactory(ProgID);
    // operator[] inserts an empty entry on first use, so a failed lookup erases it before
    // reporting; without the erase, a later call would find an empty factory.
    ComPtr<IClassFactory>& factory = FClassFactories[ProgID];
    if (!factory) {
        const HRESULT hr = CoGetClassObject(ProgIDToClassID(ProgID), CLSCTX_INPROC_SERVER, nullptr,
                                            IClassFactory::iid, factory.PutVoid());
        if (FAILED(hr)) {
            FClassFactories.erase(ProgID);
            ClassCheck(hr, ProgID);
        }
    }
    ComPtr<IUnknown> object;
    // Each call makes a new object from the cached factory; only the factory is shared.
    OleCheck(factory->CreateInstance(nullptr, IUnknown::iid, object.PutVoid()));
    return object;
}

void TEmailProcessor::ReadOutlookUser()
{
    const ComPtr<qelutils::ISafeCurrentUser> user =
        CreateServerObject(ProgIDCurrentUser).As<qelutils::ISafeCurrentUser>();
    // As gives an empty pointer when the object lacks the interface, which is reported as
    // E_NOINTERFACE.
    if (!user) throw ComError(E_NOINTERFACE);
    // CleanUp runs on both paths, and on failure the original exception is rethrown.
    try {
        FOutlookUser = user->Name();
    } catch (...) {
        user->CleanUp();
        throw;
    }
    user->CleanUp();
}

void TEmailProcessor::EnterFolder(const FolderPtr& Folder, std::int32_t ItemCount)
{
    FCurrentFolder = Folder;
    FFolderPath = GetFolderPath(Folder);
    FFolderPathRel = FFolderPath;
    // Strips the root prefix. For example, with root "\A\Inbox", the folder "\A\Inbox\Work"
    // becomes "\Work"; a path that does not start with the root stays whole.
    if (!FRootPath.empty() && FFolderPath.compare(0, FRootPath.size(), FRootPath) == 0) {
        FFolderPathRel.erase(0, FRootPath.size());
    }
    FFolderName = Folder->Name();
    FFolderItemCount = ItemCount;
    FItemIndex = 0;
    FAction.clear();
}

void TEmailProcessor::Execute()
{
    // The counters and the per-run caches are reset before anything can throw, so the counters
    // reported afterwards belong to this run.
    ResetCounters();
    FSavedFolders.reset();
    FShortcutRecord.reset();
    ReadWindowsUser();
    ReadOutlookUser();

    TJobSourceItems source;
    // Declared before validation so FSourceFolder is cleared even when validation or the walk
    // throws.
    ClearOnExit clear({&FCurrentFolder, &FSourceFolder});
    if (!FApplication) throw ComError(E_POINTER);
    // Fills source with the folder, its path and, for a selection run, the selected items.
    TDMGlobal::ValidateManualOptions(*FManualOptions, *FApplication, source);
    FSourceFolder = source.Folder;
    FRootPath = source.Path;

    // Source 1 walks the folder, plus its subfolders when set; otherwise the selection is
    // processed as a single pass in the context of FSourceFolder.
    if (FManualOptions->Source().Source == 1) {
        ProcessFolder(FSourceFolder);
    } else {
        ProcessItems(FSourceFolder, source.Selection);
    }
}

void TEmailProcessor::ProcessFolder(const FolderPtr& Folder)
{
    {
        // The block releases the Items collection before the subfolders are walked.
        const ComPtr<outlook::IItems> items = Folder->Items();
        ProcessItems(Folder, items);
    }
    if (!FManualOptions->Source().InclSubFolders) return;
    const int count = Folder->Folders()->Count();
    // Walks backwards, so a subfolder moved or deleted at index n leaves indexes 1 to n-1
    // unchanged.
    for (int n = count; n >= 1; --n) {
        // Re-read: an action may have moved or deleted a subfolder meanwhile.
        if (n > Folder->Folders()->Count()) continue;
        ProcessFolder(Folder->Folders()->Item(n));
    }
}

void TEmailProcessor::ProcessItems(const FolderPtr& Folder, const ComPtr<outlook::IItems>& Items)
{
    ++FFoldersInspected;
    EnterFolder(Folder, Items->Count());
    const int count = Items->Count();
    // Walks backwards so that removing item n keeps items 1 to n-1 in place. If one action removes
    // several items, for example the count drops from 10 to 6 while n is 9, then indexes 9 down to
    // 7 are skipped.
    for (int n = count; n >= 1; --n) {
        // Re-read: moves and deletes of earlier items shrink the live collection.
        if (n > Items->Count()) continue;
        ProcessItem(Items->Item(n));
    }
}

TEmailProcessor::SafeItemPtr TEmailProcessor::CreateSafeItem(const ComPtr<outlook::IOutlookItem>& Item,
                                                             int ItemClass)
{
    // Any class other than olMail gets the post ProgID; InspectItem passes only mail or post.
    const char* progID = ItemClass == outlook::olMail ? ProgIDSafeMailItem : ProgIDSafePostItem;
    SafeItemPtr safeItem = CreateServerObject(progID).As<qelutils::ISafeItem>();
    if (!safeItem) throw ComError(E_NOINTERFACE);
    safeItem->SetItem(Item);
    return safeItem;
}

TEmailProcessor::SafeItemPtr TEmailProcessor::InspectItem(const ComPtr<outlook::IOutlookItem>& Item)
{
    // Counted for every item, mail or not, so progress and FItemsInspected include items of other
    // classes.
    ++FItemIndex;
    FAction = actions::Inspecting;
    ++FItemsInspected;
    DoProgress();
    const int itemClass = Item->Class();
    if (itemClass != outlook::olMail && itemClass != outlook::olPost) return nullptr;
    return CreateSafeItem(Item, itemClass);
}

void TEmailProcessor::ProcessItem(const ComPtr<outlook::IOutlookItem>& Item)
{
    try {
        const SafeItemPtr safeItem = InspectItem(Item);
        if (!safeItem) return;
        const RecipientsPtr recipients = safeItem->Recipients();
        ProcessMail(safeItem, recipients);
    } catch (const ComError& e) {
        // A message that another program deleted while the run went on is an error of that
        // item, also while it is read; any other failure there ends the run.
        if (!outlook::IsMessageGone(e)) throw;
        FSubject.clear();
        FItemDate = 0;
        DoItemError(e.what());
    }
}

void TEmailProcessor::ProcessMail(const SafeItemPtr& SafeItem, const RecipientsPtr& Recipients)
{
    ReadItemInfo(SafeItem, Recipients);  // outside the trap: a failure here ends the run
    try {
        // Taken per item, so every item's masks and filter see the time at which that item was
        // processed.
        FNow = Now();
        if (MatchesFilter(SafeItem, Recipients, FManualOptions->Filter())) {
            ++FEmailsProcessed;
            RunManualActions(SafeItem, Recipients);
        }
    } catch (const EAbort&) {
        // the user's cancel: the rest of this item is skipped without a report
    } catch (const std::exception& e) {
        // The error is reported and the run continues with the next item; the actions after the
        // failing one are skipped for this item.
        DoItemError(e.what());
    }
}

void TEmailProcessor::RunManualActions(const SafeItemPtr& SafeItem, const RecipientsPtr& Recipients)
{
    // The actions run in this fixed order, with the move and the delete last.
    const TManualOptions& job = *FManualOptions;
    if (job.CopyEmails1().Active) CopyToFolder(SafeItem, job.CopyEmails1());
    if (job.ExportEmails().Active) ExportEmail(SafeItem, Recipients, job.ExportEmails());
    if (job.Reimport().Active) ReimportAttachments(SafeItem);
    if (job.SaveAttachments().Active) SaveAttachments(SafeItem, job.SaveAttachments());
    if (job.DeleteAttachments().Active) DeleteAttachments(SafeItem, job.DeleteAttachments());
    if (job.ReadUnread().Mode != 0) MarkReadUnread(SafeItem, job.ReadUnread());
    if (job.CopyEmails2().Active) CopyToFolder(SafeItem, job.CopyEmails2());
    if (job.MoveEmails().Active) MoveToFolder(SafeItem, job.MoveEmails());
    if (job.DeleteEmails().Active) DeleteEmail(SafeItem, job.DeleteEmails());
}

void TEmailProcessor::GetResultText(std::string& Text) const
{
    const TManualOptions& job = *FManualOptions;
    Text.clear();
    AddLine(Text, "Folders inspected: %d   ", FFoldersInspected);
    AddLine(Text, "Items inspected: %d   ", FItemsInspected);
    AddLine(Text, "E-mails processed: %d   ", FEmailsProcessed);
    // Adds a blank line before each shown section and returns the condition, so a hidden section
    // adds nothing.
    const auto group = [&Text](bool shown) {
        if (shown) Text += "\r\n";
        return shown;
    };
    // Both copy steps share one counter and one line.
    if (group(job.CopyEmails1().Active || job.CopyEmails2().Active)) AddLine(Text, "E-mails copied: %d   ", FEmailsCopied);
    if (group(job.ExportEmails().Active)) AddLine(Text, "E-mails exported: %d   ", FEmailsExported);
    if (group(job.Reimport().Active)) {
        AddLine(Text, "Attachments skipped: %d   ", FAttsSkipped);
        AddLine(Text, "Attachments reimported: %d   ", FAttsReimported);
        AddLine(Text, "E-Mails affected: %d   ", FReimportAffected);
    }
    if (group(job.SaveAttachments().Active)) {
        AddLine(Text, "Attachments saved: %d   ", FAttsSaved);
        AddLine(Text, "Shortcuts created: %d   ", FShortcutsCreated);
        Text += "\r\n";
        AddLine(Text, "Attachments removed: %d   ", FAttsRemoved);
        Text += "\r\n";
        AddLine(Text, "E-Mails affected: %d   ", FSaveAffected);
    }
    if (group(job.DeleteAttachments().Active)) {
        AddLine(Text, "Attachments deleted: %d   ", FAttsDeleted);
        AddLine(Text, "E-Mails affected: %d   ", FDeleteAffected);
    }
    // Mode 1 reports read and mode 2 reports unread; other modes show no line.
    if (group(job.ReadUnread().Mode == 1)) AddLine(Text, "E-mails set to read: %d   ", FEmailsMarked);
    if (group(job.ReadUnread().Mode == 2)) AddLine(Text, "E-mails set to unread: %d   ", FEmailsMarked);
    if (group(job.MoveEmails().Active)) AddLine(Text, "E-mails moved: %d   ", FEmailsMoved);
    if (group(job.DeleteEmails().Active)) AddLine(Text, "E-mails deleted: %d   ", FEmailsDeleted);
}

std::string TEmailProcessor::GetResultText() const
{
    std::string text;
    GetResultText(text);
    return text;
}
