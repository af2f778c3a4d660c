/*
 * TRegistry addresses the keys of one hive, chosen by the root key and held in a HiveFile created
 * on first use in folder_. Key names resolve to a normalised path relative to the open key. Reads
 * walk the hive's Root, and writes go through Hive().Change with a callback that edits the tree it
 * is given. Pointers into the tree are cached with the hive's Generation and looked up again when
 * it differs, and ForgetFoundKeys drops both caches when the open key changes.
 * TRegistryTransaction pairs Begin with Commit or Rollback, and TRegistryReadScope pairs Hold with
 * Release, on the same HiveFile.
 */
#include "platform/runtime/Registry.h"

#include "platform/runtime/Exception.h"
#include "platform/runtime/HiveFile.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Text.h"

#include <algorithm>

namespace {

const char* RootName(HKEY key)
{
    // Any handle not listed falls out of the switch and is treated as HKEY_CURRENT_USER.
    switch (key) {
        case HKEY_CLASSES_ROOT:
            return "HKEY_CLASSES_ROOT";
        case HKEY_LOCAL_MACHINE:
            return "HKEY_LOCAL_MACHINE";
        case HKEY_CURRENT_USER:
            break;
    }
    return "HKEY_CURRENT_USER";
}

std::string JoinKeyPath(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "\\") + part;
    return path;
}

template <typename Key>
Key* FindKey(Key& root, const std::string& path)
{
    // An empty path gives the root; the first missing part gives null.
    Key* key = &root;
    for (const std::string& part : SplitKeyPath(path)) {
        key = key->FindSubkey(part);
        if (key == nullptr) return nullptr;
    }
    return key;
}

RegKey& CreateKey(RegKey& root, const std::string& path)
{
    RegKey* key = &root;
    // AddSubkey returns an existing subkey, so creating a path that exists changes nothing.
    for (const std::string& part : SplitKeyPath(path)) key = &key->AddSubkey(part);
    return *key;
}

/// Names go into the hive file as they are: a control character or invalid UTF-8 would damage it.
void CheckName(std::string_view name, const char* what)
{
    // Below 0x20 covers CR and LF, which would break a line of the .reg text.
    const bool control =
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (control || !IsValidUtf8(name))
        throw ERegistryException(std::string("Invalid registry ") + what + " name \"" + std::string(name) +
                                 "\"");
}

}  // namespace

TRegistry::TRegistry() : TRegistry(TrovantaHome()) {}

TRegistry::TRegistry(std::filesystem::path folder) : folder_(std::move(folder)) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY rootKey)
{
    // The scopes keep a reference to the current HiveFile, and the reset below would destroy it,
    // so the switch is refused while one is active.
    if (hive_ && (hive_->InTransaction() || hive_->Held()))
        throw ERegistryException("The root key cannot change during a registry transaction or read scope");
    CloseKey();
    rootKey_ = rootKey;
    hive_.reset();
    ForgetFoundKeys();
}

HiveFile& TRegistry::Hive()
{
    if (!hive_) {
        const std::string name = RootName(rootKey_);
        // For example, HKEY_CURRENT_USER.reg inside folder_.
        hive_ = std::make_unique<HiveFile>(folder_ / (name + ".reg"), name);
    }
    return *hive_;
}

std::string TRegistry::Resolve(std::string_view key) const
{
    std::string path;
    // A key without a leading backslash is relative to the open key: with "Software\\A" open, "B"
    // gives "Software\\A\\B", while "\\B" gives "B".
    if (!key.starts_with('\\') && open_) path = currentPath_ + "\\";
    path += key;
    return JoinKeyPath(SplitKeyPath(path));
}

std::string TRegistry::KeyDisplayName() const
{
    return std::string(RootName(rootKey_)) + (currentPath_.empty() ? "" : "\\" + currentPath_);
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate)
{
    const std::string path = Resolve(key);
    // Opening an existing key writes nothing. Names are checked before Change, so an invalid name
    // raises before the hive is touched.
    if (FindKey(Hive().Root(), path) == nullptr) {
        if (!canCreate) return false;
        for (const std::string& part : SplitKeyPath(path)) CheckName(part, "key");
        Hive().Change([&path](RegKey& root) { CreateKey(root, path); });
    }
    // An empty path opens the root key.
    currentPath_ = path;
    open_ = true;
    readOnly_ = false;
    ForgetFoundKeys();
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key)
{
    if (!OpenKey(key, false)) return false;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey() noexcept
{
    currentPath_.clear();
    open_ = false;
    readOnly_ = false;
    ForgetFoundKeys();
}

bool TRegistry::KeyExists(std::string_view key)
{
    return FindKey(Hive().Root(), Resolve(key)) != nullptr;
}

bool TRegistry::DeleteKey(std::string_view key)
{
    const std::vector<std::string> parts = SplitKeyPath(Resolve(key));
    // An empty resolved path is the root key itself.
    if (parts.empty())
        throw ERegistryException(std::string("The root key ") + RootName(rootKey_) + " cannot be deleted");
    // A missing key returns false without calling Change.
    if (FindKey(Hive().Root(), JoinKeyPath(parts)) == nullptr) return false;
    const std::string parent = JoinKeyPath({parts.begin(), parts.end() - 1});
    bool removed = false;
    Hive().Change([&](RegKey& root) {
        // The parent is looked up again in the tree that Change passes in; if the key is gone by
        // then, removed stays false.
        if (RegKey* owner = FindKey(root, parent)) removed = owner->RemoveSubkey(parts.back());
    });
    return removed;
}

const RegKey* TRegistry::CurrentKey()
{
    if (!open_) throw ERegistryException("No registry key is open");
    const RegKey& root = Hive().Root();
    // foundKey_ is trusted only for the generation it was found in. It may be null when the open
    // key has since been removed, and callers then treat the key as empty.
    if (foundInGeneration_ != Hive().Generation()) {
        foundKey_ = FindKey(root, currentPath_);
        foundInGeneration_ = Hive().Generation();
    }
    return foundKey_;
}

const RegValue* TRegistry::FindValue(std::string_view name)
{
    const RegKey* key = CurrentKey();
    return key == nullptr ? nullptr : key->FindValue(name);
}

const RegValue& TRegistry::RequireValue(std::string_view name, RegType type)
{
    const RegValue* value = FindValue(name);
    if (value == nullptr)
        throw ERegistryException("Registry value \"" + std::string(name) + "\" does not exist in key \"" +
                                 KeyDisplayName() + "\"");
    if (value->type != static_cast<std::uint32_t>(type))
        throw ERegistryException("Registry value \"" + std::string(name) + "\" in key \"" + KeyDisplayName() +
                                 "\" is not of the expected type");
    return *value;
}

bool TRegistry::ValueExists(std::string_view name)
{
    return FindValue(name) != nullptr;
}

std::vector<std::string> TRegistry::GetKeyNames()
{
    std::vector<std::string> names;
    if (const RegKey* key = CurrentKey())
        for (const auto& subkey : key->Subkeys()) names.push_back(subkey->Name());
    return names;
}

std::vector<std::string> TRegistry::GetValueNames()
{
    std::vector<std::string> names;
    if (const RegKey* key = CurrentKey())
        for (const RegValue& value : key->Values()) names.push_back(value.name);
    return names;
}

TRegDataType TRegistry::GetDataType(std::string_view name)
{
    const RegValue* value = FindValue(name);
    switch (value == nullptr ? RegType::None : static_cast<RegType>(value->type)) {
        case RegType::Sz:
            return TRegDataType::rdString;
        case RegType::ExpandSz:
            return TRegDataType::rdExpandString;
        case RegType::Dword:
            return TRegDataType::rdInteger;
        case RegType::Binary:
            return TRegDataType::rdBinary;
        case RegType::MultiSz:
            return TRegDataType::rdMultiString;
        default:
            return TRegDataType::rdUnknown;
    }
}

std::string TRegistry::ReadString(std::string_view name)
{
    const RegValue* value = FindValue(name);
    // A missing value reads as an empty string. An ExpandSz is converted from its UTF-16 bytes
    // with no variables expanded, and any type other than Sz raises through RequireValue.
    if (value == nullptr) return {};
    if (value->type == static_cast<std::uint32_t>(RegType::ExpandSz)) return RegStringFromUtf16(value->data);
    return RequireValue(name, RegType::Sz).data;
}

int TRegistry::ReadInteger(std::string_view name)
{
    // The unsigned dword is converted to int, so 0xffffffff reads as -1.
    return static_cast<int>(RequireValue(name, RegType::Dword).dword);
}

bool TRegistry::ReadBool(std::string_view name)
{
    return ReadInteger(name) != 0;
}

std::string TRegistry::ReadBinary(std::string_view name)
{
    const RegValue* value = FindValue(name);
    // Every type other than Sz and Dword returns its stored bytes. A missing value, Sz or Dword
    // goes through RequireValue, which raises for each of them.
    const bool raw = value != nullptr && value->type != static_cast<std::uint32_t>(RegType::Sz) &&
                     value->type != static_cast<std::uint32_t>(RegType::Dword);
    return raw ? value->data : RequireValue(name, RegType::Binary).data;
}

std::vector<std::string> TRegistry::ReadMultiString(std::string_view name)
{
    const std::string text = Utf16ToUtf8(RequireValue(name, RegType::MultiSz).data);
    std::vector<std::string> strings;
    std::size_t start = 0;
    // Strings end with NUL; the list ends with an empty string.
    for (std::size_t end = text.find('\0'); end != std::string::npos && end > start;
         end = text.find('\0', start)) {
        strings.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Text after the last NUL counts as one more string, so "a\0b" also gives "a" and "b".
    if (start < text.size() && text.find('\0', start) == std::string::npos)
        strings.push_back(text.substr(start));
    return strings;
}

void TRegistry::WriteValue(std::string_view name, RegValue value)
{
    if (!open_) throw ERegistryException("No registry key is open to write \"" + std::string(name) + "\"");
    if (readOnly_)
        throw ERegistryException("Cannot write registry value \"" + std::string(name) + "\": key \"" +
                                 KeyDisplayName() + "\" is open for reading only");
    CheckName(name, "value");
    value.name = std::string(name);
    // Writing through KeyToWrite re-creates the open key if it is missing from the tree being
    // changed.
    Hive().Change([this, &value](RegKey& root) { KeyToWrite(root).SetValue(std::move(value)); });
    writtenInGeneration_ = Hive().Generation();  // setting a value moves no key
}

// A key removed meanwhile by another program is created again rather than losing the value.
RegKey& TRegistry::KeyToWrite(RegKey& root)
{
    // The cached pointer is used only within the generation it was taken in; otherwise the path is
    // walked again.
    if (writtenInGeneration_ != Hive().Generation()) {
        writtenKey_ = &CreateKey(root, currentPath_);
        writtenInGeneration_ = Hive().Generation();
    }
    return *writtenKey_;
}

void TRegistry::ForgetFoundKeys() noexcept
{
    foundInGeneration_.reset();
    writtenInGeneration_.reset();
}

void TRegistry::WriteString(std::string_view name, std::string_view value)
{
    WriteValue(name, RegValue{{}, static_cast<std::uint32_t>(RegType::Sz), std::string(value), 0});
}

void TRegistry::WriteExpandString(std::string_view name, std::string_view value)
{
    // Stored as UTF-16LE with a two-byte terminator, which ReadString strips.
    WriteValue(name, RegValue{{},
                              static_cast<std::uint32_t>(RegType::ExpandSz),
                              Utf8ToUtf16LE(value) + std::string(2, '\0'),
                              0});
}

void TRegistry::WriteInteger(std::string_view name, int value)
{
    // A negative int is stored as its unsigned 32-bit pattern, so -1 becomes 0xffffffff and
    // ReadInteger returns -1.
    WriteValue(
        name,
        RegValue{{}, static_cast<std::uint32_t>(RegType::Dword), {}, static_cast<std::uint32_t>(value)});
}

void TRegistry::WriteBool(std::string_view name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteBinary(std::string_view name, std::string_view bytes)
{
    WriteValue(name, RegValue{{}, static_cast<std::uint32_t>(RegType::Binary), std::string(bytes), 0});
}

void TRegistry::WriteMultiString(std::string_view name, const std::vector<std::string>& values)
{
    std::string utf16;
    // Each string gets its own terminator and one more ends the list, so {"a"} gives 61 00 00 00
    // 00 00 and an empty vector gives just 00 00.
    for (const std::string& value : values) utf16 += Utf8ToUtf16LE(value) + std::string(2, '\0');
    utf16 += std::string(2, '\0');
    WriteValue(name, RegValue{{}, static_cast<std::uint32_t>(RegType::MultiSz), std::move(utf16), 0});
}

bool TRegistry::DeleteValue(std::string_view name)
{
    // An absent value returns false before the read-only test, so deleting it from a read-only key
    // does not raise.
    if (FindValue(name) == nullptr) return false;
    if (readOnly_)
        throw ERegistryException("Cannot delete registry value \"" + std::string(name) + "\": key \"" +
                                 KeyDisplayName() + "\" is open for reading only");
    bool removed = false;
    Hive().Change([&](RegKey& root) {
        if (RegKey* key = FindKey(root, currentPath_)) removed = key->RemoveValue(name);
    });
    return removed;
}

TRegistryTransaction::TRegistryTransaction(TRegistry& registry) : hive_(registry.Hive())
{
    // Begin runs here; the destructor rolls back unless Commit ran.
    hive_.Begin();
}

TRegistryTransaction::~TRegistryTransaction()
{
    if (!done_) hive_.Rollback();
}

void TRegistryTransaction::Commit()
{
    // done_ is set before the commit, so if the commit throws, the destructor does not roll back.
    done_ = true;
    hive_.Commit();
}

TRegistryReadScope::TRegistryReadScope(TRegistry& registry) : hive_(registry.Hive())
{
    // While held, SetRootKey refuses to change the hive; the destructor releases the hold.
    hive_.Hold();
}

TRegistryReadScope::~TRegistryReadScope()
{
    hive_.Release();
}
