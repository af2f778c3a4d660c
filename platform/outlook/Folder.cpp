// Folders, the folder lists and the live item collections.

#include "platform/outlook/ConvertAhead.h"
#include "platform/outlook/Errors.h"
#include "platform/outlook/Item.h"
#include "platform/outlook/Objects.h"
#include "platform/runtime/Text.h"

namespace outlook {

namespace {

// The path above the last "/", or "" for a top-level path: "a/b/c" gives "a/b", and "a" gives "".
std::string ParentPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ChildPath(const std::string& parent, const std::string& name)
{
    // The name is encoded before it is joined, and a child of the root (path "") gets no leading
    // "/".
    const std::string encoded = EncodeFolderName(name);
    return parent.empty() ? encoded : parent + "/" + encoded;
}

class FolderImpl final : public ComObject<IMAPIFolder, IFolderAccess> {
public:
    // Only the shared state is kept, not the lease passed in. State and Items take a new lease
    // when asked.
    FolderImpl(ObjectContext context, const FolderStatePtr& folder)
        : context_(std::move(context)), folder_(folder->shared_from_this())
    {
    }

    int Class() override { return olFolder; }
    ComPtr<IOutlookObject> Parent() override
    {
        // The root folder and a parent that can no longer be found both report the namespace as
        // their parent.
        if (folder_->Path().empty()) return context_.ns;
        auto parent = folder_->OwnerStore().Folder(ParentPath(folder_->Path()));
        if (!parent) return context_.ns;
        return MakeFolderObject(context_, parent);
    }
    std::string Name() override
    {
        const auto& path = folder_->Path();
        // The root folder is named after its store.
        if (path.empty()) return folder_->OwnerStore().DisplayName();
        // A directory name that is no UTF-8 keeps its bytes in the ID and shows "?" for them.
        return ReplaceInvalidUtf8(
            DecodeFolderName(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1)));
    }
    // The IDs are the hex form of the folder path and of the store's display name.
    std::string EntryID() override { return HexEncode(folder_->Path()); }
    std::string StoreID() override { return HexEncode(folder_->OwnerStore().DisplayName()); }
    ComPtr<IItems> Items() override
    {
        // The collection keeps this lease and reads its records from the list that this Sync
        // refreshed.
        FolderStatePtr folder = folder_->Lease();
        folder->Sync();
        return MakeFolderItems(context_, std::move(folder));
    }
    ComPtr<IFolders> Folders() override { return MakeSubfolders(context_, folder_->OwnerStore(), folder_->Path()); }
    FolderStatePtr State() override { return folder_->Lease(); }

private:
    ObjectContext context_;
    // Not a lease: a folder object keeps no message list in memory, so a walk that holds the
    // folders above the one it reads holds only the list it reads.
    std::shared_ptr<FolderState> folder_;
};

class SubfoldersImpl final : public ComObject<IFolders> {
public:
    SubfoldersImpl(ObjectContext context, Store& store, std::string path)
        : context_(std::move(context)), store_(store), path_(std::move(path))
    {
    }

    // Names are read from the store on every call, so Count and Item see folders added or removed
    // since.
    int Count() override { return static_cast<int>(store_.ChildNames(path_).size()); }
    ComPtr<IMAPIFolder> Item(int index) override
    {
        const auto names = store_.ChildNames(path_);
        CheckIndex(index, names.size());
        // Indexes are 1-based. A folder that vanished between listing and lookup raises an error.
        auto folder = store_.Folder(ChildPath(path_, names[static_cast<std::size_t>(index - 1)]));
        if (!folder) Fail("The folder no longer exists.");
        return MakeFolderObject(context_, folder);
    }
    ComPtr<IMAPIFolder> Add(const std::string& name) override
    {
        return MakeFolderObject(context_, store_.CreateFolder(path_, name));
    }

private:
    ObjectContext context_;
    // Held by reference, so the store must outlive this list.
    Store& store_;
    std::string path_;
};

/// The top-level folders: the root folder of every store.
class StoreFoldersImpl final : public ComObject<IFolders> {
public:
    explicit StoreFoldersImpl(ObjectContext context) : context_(std::move(context)) {}

    int Count() override { return static_cast<int>(context_.session->Stores().size()); }
    ComPtr<IMAPIFolder> Item(int index) override
    {
        const auto& stores = context_.session->Stores();
        CheckIndex(index, stores.size());
        // Each store's root is its folder of path "".
        return MakeFolderObject(context_, stores[static_cast<std::size_t>(index - 1)]->Folder(""));
    }
    // Fail never returns, so no value is needed.
    ComPtr<IMAPIFolder> Add(const std::string&) override { Fail("A store cannot be added here."); }

private:
    ObjectContext context_;
};

class FolderItemsImpl final : public ComObject<IItems> {
public:
    FolderItemsImpl(ObjectContext context, FolderStatePtr folder) : context_(std::move(context)), folder_(std::move(folder)) {}

    int Count() override { return static_cast<int>(folder_->Records().Size()); }
    ComPtr<IOutlookItem> Item(int index) override
    {
        auto& records = folder_->Records();
        CheckIndex(index, records.Size());
        // The walk position goes to the read-ahead, when the context has one, before the item is
        // made.
        if (context_.ahead) context_.ahead->Walked(folder_, index);
        // An item that is already live for this record is returned again rather than a second
        // object.
        return ItemImpl::ForRecord(context_, folder_, records.At(static_cast<std::size_t>(index - 1)));
    }

private:
    ObjectContext context_;
    FolderStatePtr folder_;
};

// A fixed list: its items are those given at creation, whatever the folders hold later.
class SelectionImpl final : public ComObject<IItems> {
public:
    explicit SelectionImpl(std::vector<ComPtr<IOutlookItem>> items) : items_(std::move(items)) {}

    int Count() override { return static_cast<int>(items_.size()); }
    ComPtr<IOutlookItem> Item(int index) override
    {
        CheckIndex(index, items_.size());
        return items_[static_cast<std::size_t>(index - 1)];
    }

private:
    std::vector<ComPtr<IOutlookItem>> items_;
};

}  // namespace

void CheckIndex(int index, std::size_t count)
{
    // Indexes run from 1 to count. With 3 items, 1 to 3 pass and 0 or 4 fail; with none, every
    // index fails.
    if (index < 1 || static_cast<std::size_t>(index) > count) Fail("Array index out of bounds.");
}

ComPtr<IMAPIFolder> MakeFolderObject(const ObjectContext& context, const FolderStatePtr& folder)
{
    return MakeCom<FolderImpl>(context, folder);
}

ComPtr<IFolders> MakeSubfolders(const ObjectContext& context, Store& store, std::string path)
{
    return MakeCom<SubfoldersImpl>(context, store, std::move(path));
}

ComPtr<IFolders> MakeStoreFolders(const ObjectContext& context) { return MakeCom<StoreFoldersImpl>(context); }

ComPtr<IItems> MakeFolderItems(const ObjectContext& context, FolderStatePtr folder)
{
    return MakeCom<FolderItemsImpl>(context, std::move(folder));
}

ComPtr<IItems> MakeSelection(std::vector<ComPtr<IOutlookItem>> items)
{
    return MakeCom<SelectionImpl>(std::move(items));
}

FolderStatePtr StateOf(const ComPtr<IMAPIFolder>& folder)
{
    // A folder object without IFolderAccess is refused; otherwise its State gives a fresh lease.
    const auto access = folder.As<IFolderAccess>();
    if (!access) Fail("The folder does not belong to this mail store.");
    return access->State();
}

}  // namespace outlook
