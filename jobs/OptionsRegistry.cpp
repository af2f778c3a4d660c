// Part records and settings in the registry (HKEY_CURRENT_USER).
#include <algorithm>
#include <cerrno>

#include <fmt/printf.h>

#include "jobs/FileTools.h"
#include "jobs/Options.h"
#include "jobs/OptionsFields.h"
#include "jobs/ShortcutFolders.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/Text.h"

namespace {

/// The most rules there may be: more are refused on save, and a larger count is taken for a
/// damaged key on load (an error, never an empty list of rules).
constexpr int kMaxRuleCount = 100000;

// Only counts above the limit raise, so a negative count passes and the load loop then reads no
// rule. The message names the key and both numbers: a count of 100001 raises with 100001 and
// 100000 in it.
void RequireRuleCountAllowed(int count, const std::string& key)
{
    if (count > kMaxRuleCount) {
        throw ERegistryException(fmt::format("The key \"{}\" has {} rules: at most {} are allowed.", key, count,
                                             kMaxRuleCount));
    }
}

/// Reads every field from its value. A missing number raises the registry's read error
/// naming it; a missing text reads as "".
struct RegLoader {
    // Every read goes to the key that is open on this registry, so the loader is only used between
    // a successful OpenKeyReadOnly and the close.
    TRegistry& reg;
    static constexpr bool Loading = true;

    // Any nonzero integer reads as true. The unnamed third argument is not used when reading.
    void Bool(const char* name, bool& field, bool) { field = reg.ReadInteger(name) != 0; }
    // Only the low 8 bits of the stored integer are kept: 300 loads as 44.
    void Byte(const char* name, std::uint8_t& field, int) { field = static_cast<std::uint8_t>(reg.ReadInteger(name)); }
    void Int(const char* name, std::int32_t& field, int) { field = reg.ReadInteger(name); }
    void Str(const char* name, std::string& field) { field = reg.ReadString(name); }
    // Undoes the EscapeInvalidUtf8 that the saver applies, giving back the path's original bytes.
    void Path(const char* name, std::string& field) { field = UnescapeInvalidUtf8(reg.ReadString(name)); }
    void Date(const char* name, TDateTime& field) { field = RegReadDate(reg, name); }
    // The stored text is split back into lines, the form that list.Text() writes on save.
    void List(const char* name, TStringList& list) { list.SetText(reg.ReadString(name)); }
};

// Writes every field to a value under the open key. Each method mirrors the RegLoader method of
// the same name, so a field saved through the visit loads back through the same visit.
struct RegSaver {
    TRegistry& reg;
    static constexpr bool Loading = false;

    // Booleans are stored as 1 or 0, which the loader's Bool reads back as nonzero or zero.
    void Bool(const char* name, bool field, bool) { reg.WriteInteger(name, field ? 1 : 0); }
    void Byte(const char* name, std::uint8_t field, int) { reg.WriteInteger(name, field); }
    void Int(const char* name, std::int32_t field, int) { reg.WriteInteger(name, field); }
    void Str(const char* name, const std::string& field) { reg.WriteString(name, field); }
    // Goes through Str, so the escaped text is written as an ordinary string value.
    void Path(const char* name, const std::string& field) { Str(name, EscapeInvalidUtf8(field)); }
    void Date(const char* name, TDateTime field) { RegWriteDate(reg, name, field); }
    void List(const char* name, const TStringList& list) { reg.WriteString(name, list.Text()); }
};

/// Closes the registry's open key when the scope ends, also on an exception.
class KeyCloser {
public:
    // Holds the registry by reference: the registry must outlive the closer, and the key must
    // already be open when the closer is made.
    explicit KeyCloser(TRegistry& reg) : reg_(reg) {}
    ~KeyCloser() { reg_.CloseKey(); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    TRegistry& reg_;
};

/// Opens a key for writing, creating it when missing; a key that cannot be opened or
/// created raises the operating system's error.
void OpenKeyForWriting(TRegistry& reg, const std::string& key)
{
    // errno is cleared first so that a value left by an earlier call is not reported. When OpenKey
    // fails without setting errno, EACCES is reported instead.
    errno = 0;
    if (!reg.OpenKey(key, true)) throw EOSError(errno != 0 ? errno : EACCES, key);
}

template <class R>
void LoadPart(R& record, TRegistry& reg, const std::string& key)
{
    // Cleared before opening, so a missing key leaves the record's cleared values and not whatever
    // it held before.
    record.Clear();
    // A key that cannot be opened is no error here: the part simply keeps its cleared values.
    if (!reg.OpenKeyReadOnly(key)) return;
    // Made only after the open succeeded, so no close is issued for a key that was never opened.
    KeyCloser closer(reg);
    RegLoader loader{reg};
    options_fields::Visit(loader, record);
}

template <class R>
void SavePart(const R& record, TRegistry& reg, const std::string& key)
{
    // Unlike loading, saving creates a missing key and raises when it cannot open or create it.
    OpenKeyForWriting(reg, key);
    KeyCloser closer(reg);
    RegSaver saver{reg};
    options_fields::Visit(saver, record);
}

// Rules are numbered from 1: position 3 under key K gives K joined with "Job3".
std::string RuleKey(const std::string& key, int position)
{
    return JoinKey(key, fmt::sprintf("Job%d", position));
}

}  // namespace

// Gives each part record its load and save by forwarding to LoadPart and SavePart, which visit the
// record's fields with RegLoader or RegSaver.
#define TROVANTA_REGISTRY_OPERATIONS(Class)                                          \
    void Class::LoadFromRegistry(TRegistry& reg, const std::string& key)             \
    {                                                                                \
        LoadPart(*this, reg, key);                                                   \
    }                                                                                \
    void Class::SaveToRegistry(TRegistry& reg, const std::string& key) const         \
    {                                                                                \
        SavePart(*this, reg, key);                                                   \
    }

TROVANTA_REGISTRY_OPERATIONS(TOptions_Source)
TROVANTA_REGISTRY_OPERATIONS(TOptions_Filter)
TROVANTA_REGISTRY_OPERATIONS(TOptions_CopyMove)
TROVANTA_REGISTRY_OPERATIONS(TOptions_ExportEmails)
TROVANTA_REGISTRY_OPERATIONS(TOptions_Reimport)
TROVANTA_REGISTRY_OPERATIONS(TOptions_SaveAttachments)
TROVANTA_REGISTRY_OPERATIONS(TOptions_DeleteAttachments)
TROVANTA_REGISTRY_OPERATIONS(TOptions_ReadUnread)
TROVANTA_REGISTRY_OPERATIONS(TOptions_DeleteEmails)

#undef TROVANTA_REGISTRY_OPERATIONS

TDateTime RegReadDate(TRegistry& reg, const std::string& name)
{
    // Dates are kept as year-month-day text, the same form RegWriteDate writes.
    return StrToDateYMD(reg.ReadString(name));
}

void RegWriteDate(TRegistry& reg, const std::string& name, TDateTime date)
{
    reg.WriteString(name, DateToStrYMD(date));
}

// ---- the manual job

void TManualOptions::LoadFromRegistry(const std::string& key)
{
    // Uses a registry of its own for this one load; the overload below does the work.
    TRegistry reg;
    LoadFromRegistry(reg, key);
}

// The whole job is read from one version of the registry, never half from another process's
// newer one.
void TManualOptions::LoadFromRegistry(TRegistry& reg, const std::string& key)
{
    // Held for the whole function, so every part read below falls under it.
    TRegistryReadScope version(reg);
    // Each part lives in its own subkey below key, and a missing subkey leaves only that part
    // cleared.
    FSource.LoadFromRegistry(reg, JoinKey(key, "Source"));
    FFilter.LoadFromRegistry(reg, JoinKey(key, "Filter"));
    FCopyEmails1.LoadFromRegistry(reg, JoinKey(key, "CopyEmails1"));
    FExportEmails.LoadFromRegistry(reg, JoinKey(key, "ExportEmails"));
    FReimport.LoadFromRegistry(reg, JoinKey(key, "Reimport"));
    FSaveAttachments.LoadFromRegistry(reg, JoinKey(key, "SaveAttachments"));
    FDeleteAttachments.LoadFromRegistry(reg, JoinKey(key, "DeleteAttachments"));
    FReadUnread.LoadFromRegistry(reg, JoinKey(key, "ReadUnread"));
    FCopyEmails2.LoadFromRegistry(reg, JoinKey(key, "CopyEmails2"));
    FMoveEmails.LoadFromRegistry(reg, JoinKey(key, "MoveEmails"));
    FDeleteEmails.LoadFromRegistry(reg, JoinKey(key, "DeleteEmails"));
}

void TManualOptions::SaveToRegistry(const std::string& key) const
{
    TRegistry reg;
    SaveToRegistry(reg, key);
}

// The whole job is written as one commit: one file replacement instead of one per value,
// and a job is never left half old, half new.
void TManualOptions::SaveToRegistry(TRegistry& reg, const std::string& key) const
{
    TRegistryTransaction transaction(reg);
    FSource.SaveToRegistry(reg, JoinKey(key, "Source"));
    FFilter.SaveToRegistry(reg, JoinKey(key, "Filter"));
    FCopyEmails1.SaveToRegistry(reg, JoinKey(key, "CopyEmails1"));
    FExportEmails.SaveToRegistry(reg, JoinKey(key, "ExportEmails"));
    FReimport.SaveToRegistry(reg, JoinKey(key, "Reimport"));
    FSaveAttachments.SaveToRegistry(reg, JoinKey(key, "SaveAttachments"));
    FDeleteAttachments.SaveToRegistry(reg, JoinKey(key, "DeleteAttachments"));
    FReadUnread.SaveToRegistry(reg, JoinKey(key, "ReadUnread"));
    FCopyEmails2.SaveToRegistry(reg, JoinKey(key, "CopyEmails2"));
    FMoveEmails.SaveToRegistry(reg, JoinKey(key, "MoveEmails"));
    FDeleteEmails.SaveToRegistry(reg, JoinKey(key, "DeleteEmails"));
    // Reached only when every part was saved: a throw from any part skips the commit.
    transaction.Commit();
}

// ---- rules

void TJobOptions::LoadFromRegistry(const std::string& key)
{
    TRegistry reg;
    LoadFromRegistry(reg, key);
}

// The rule's three match texts sit directly under key, and its two action parts sit in subkeys.
void TJobOptions::LoadFromRegistry(TRegistry& reg, const std::string& key)
{
    // Cleared first, so a missing key yields empty texts and cleared parts.
    Clear();
    if (reg.OpenKeyReadOnly(key)) {
        // The block closes the rule key before the part loads open their own subkeys on the same
        // registry.
        KeyCloser closer(reg);
        Sender = reg.ReadString("Sender");
        Recipient = reg.ReadString("Recipient");
        Subject = reg.ReadString("Subject");
    }
    // Read even when the rule key itself is missing; each part copes with its own missing subkey.
    FExportEmails.LoadFromRegistry(reg, JoinKey(key, "ExportEmails"));
    FSaveAttachments.LoadFromRegistry(reg, JoinKey(key, "SaveAttachments"));
}

void TJobOptions::SaveToRegistry(const std::string& key) const
{
    TRegistry reg;
    SaveToRegistry(reg, key);
}

void TJobOptions::SaveToRegistry(TRegistry& reg, const std::string& key) const
{
    {
        // The inner block closes the rule key before the parts open their subkeys on the same
        // registry.
        OpenKeyForWriting(reg, key);
        KeyCloser closer(reg);
        reg.WriteString("Sender", Sender);
        reg.WriteString("Recipient", Recipient);
        reg.WriteString("Subject", Subject);
    }
    FExportEmails.SaveToRegistry(reg, JoinKey(key, "ExportEmails"));
    FSaveAttachments.SaveToRegistry(reg, JoinKey(key, "SaveAttachments"));
}

void TAutoOptions::LoadFromRegistry(const std::string& key)
{
    TRegistry reg;
    LoadFromRegistry(reg, key);
}

// All the rules are read from one version of the registry: a save by another process in between
// never gives a mix of old and new rules, and the file is looked at once, not for every value.
void TAutoOptions::LoadFromRegistry(TRegistry& reg, const std::string& key)
{
    // Held across the rule loads as well, each of which opens and closes keys of its own.
    TRegistryReadScope version(reg);
    Clear();
    // Stays 0 when the key is missing, so no rule is loaded.
    int count = 0;
    if (reg.OpenKeyReadOnly(key)) {
        KeyCloser closer(reg);
        Active = reg.ReadInteger("Active") != 0;
        count = reg.ReadInteger("Count");
    }
    // Checked after the key is closed and before any rule is made, so a damaged count such as
    // 5000000 raises at once instead of creating rules.
    RequireRuleCountAllowed(count, key);
    for (int position = 1; position <= count; ++position) {
        // Rules load from Job1, Job2 and so on in order, so the list order follows the numbering.
        FJobs.NewJob().LoadFromRegistry(reg, RuleKey(key, position));
    }
}

void TAutoOptions::SaveToRegistry(const std::string& key) const
{
    TRegistry reg;
    SaveToRegistry(reg, key);
}

// Deleting first removes the keys of rules that no longer exist; delete and rewrite are
// one commit, so a failure in between loses no rule.
void TAutoOptions::SaveToRegistry(TRegistry& reg, const std::string& key) const
{
    // Checked before the transaction starts, so a list that is too long deletes nothing and writes
    // nothing.
    RequireRuleCountAllowed(FJobs.Count(), key);
    TRegistryTransaction transaction(reg);
    // Removes the Job subkeys of a longer earlier list too; afterwards only Job1 up to Job<Count>
    // exist.
    reg.DeleteKey(key);
    {
        OpenKeyForWriting(reg, key);
        KeyCloser closer(reg);
        reg.WriteInteger("Active", Active ? 1 : 0);
        // The loader trusts Count to find the rules, so it must match the number of Job keys
        // written below.
        reg.WriteInteger("Count", FJobs.Count());
    }
    // Index i is saved as Job(i+1), the numbering the loader walks from 1.
    for (int i = 0; i < FJobs.Count(); ++i) FJobs.Jobs(i).SaveToRegistry(reg, RuleKey(key, i + 1));
    transaction.Commit();
}

// ---- send option and own addresses

void TSendOptions::LoadFromRegistry(const std::string& key)
{
    TRegistry reg;
    LoadFromRegistry(reg, key);
}

void TSendOptions::LoadFromRegistry(TRegistry& reg, const std::string& key)
{
    // Cleared first, so a missing key keeps the default ReplaceMode.
    Clear();
    if (!reg.OpenKeyReadOnly(key)) return;
    KeyCloser closer(reg);
    // Only the low 8 bits of the stored integer are kept.
    ReplaceMode = static_cast<std::uint8_t>(reg.ReadInteger("ReplaceMode"));
}

void TSendOptions::SaveToRegistry(const std::string& key) const
{
    TRegistry reg;
    SaveToRegistry(reg, key);
}

void TSendOptions::SaveToRegistry(TRegistry& reg, const std::string& key) const
{
    TRegistryTransaction transaction(reg);
    // Deleting first drops any other value under the key, leaving ReplaceMode alone there.
    reg.DeleteKey(key);
    {
        OpenKeyForWriting(reg, key);
        KeyCloser closer(reg);
        reg.WriteInteger("ReplaceMode", ReplaceMode);
    }
    transaction.Commit();
}

void TMeOptions::LoadFromRegistry(const std::string& key)
{
    TRegistry reg;
    LoadFromRegistry(reg, key);
}

void TMeOptions::LoadFromRegistry(TRegistry& reg, const std::string& key)
{
    // Cleared first, so a missing key gives an empty list of values.
    Clear();
    if (!reg.OpenKeyReadOnly(key)) return;
    KeyCloser closer(reg);
    // The stored text is split into lines, one value per line, the form Text() writes on save.
    FValues.SetText(reg.ReadString("Values"));
}

void TMeOptions::SaveToRegistry(const std::string& key) const
{
    TRegistry reg;
    SaveToRegistry(reg, key);
}

void TMeOptions::SaveToRegistry(TRegistry& reg, const std::string& key) const
{
    TRegistryTransaction transaction(reg);
    // Deleting first leaves only Values under the key.
    reg.DeleteKey(key);
    {
        OpenKeyForWriting(reg, key);
        KeyCloser closer(reg);
        reg.WriteString("Values", FValues.Text());
    }
    transaction.Commit();
}

void TShortcutFolders::LoadFromRegistry(TRegistry& reg, const std::string& key)
{
    // Cleared first, so each early return below leaves the list empty.
    FFolders.clear();
    if (!reg.OpenKeyReadOnly(key)) return;
    const KeyCloser closer(reg);
    std::vector<std::string> stored;
    try {
        // A missing value leaves stored empty. Reading a value of another type raises, which the
        // catch below turns into an empty list.
        if (reg.ValueExists("Folders")) stored = reg.ReadMultiString("Folders");
    } catch (const ERegistryException&) {
        return;  // a value of another type holds no folders
    }
    // Stored order is kept, and a duplicate keeps its first place. Names not starting with "/" are
    // dropped, empty ones included. Once MaxCount (64) folders are kept, the rest are dropped: of
    // 70 distinct absolute folders, the first 64 remain.
    for (const std::string& folder : stored) {
        const bool listed = std::find(FFolders.begin(), FFolders.end(), folder) != FFolders.end();
        if (folder.starts_with('/') && !listed && FFolders.size() < MaxCount) FFolders.push_back(folder);
    }
}

void TShortcutFolders::SaveToRegistry(TRegistry& reg, const std::string& key) const
{
    // Unlike loading, a key that cannot be opened or created raises. The whole list is written as
    // the single Folders value.
    OpenKeyForWriting(reg, key);
    const KeyCloser closer(reg);
    reg.WriteMultiString("Folders", FFolders);
}
