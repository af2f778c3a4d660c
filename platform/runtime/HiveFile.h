#pragma once
// One registry hive kept in memory and backed by its .reg file, shared by nothing: each TRegistry
// has its own. Used by TRegistry only.

#include "platform/runtime/FileIO.h"
#include "platform/runtime/RegHive.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class HiveFile {
public:
    /// `file` is "<folder>/<rootName>.reg"; its lock file is "<file>.lock".
    HiveFile(std::filesystem::path file, std::string rootName);

    const std::string& RootName() const noexcept { return rootName_; }

    /// The hive as it is on disk now (re-read when another process changed it), or with the
    /// changes of the running transaction, or as it was when the hive was held.
    const RegKey& Root();

    /// While held (holds count), Root() does not look at the file again: it gives the hive as it
    /// was when the first hold began, with the changes made through this object since.
    void Hold();
    void Release() noexcept;

    /// Applies `change` to the newest hive and commits it: under the lock, re-read, change,
    /// write. Inside a transaction the change is only kept in memory. If `change` or the write
    /// fails, the hive in memory is thrown away and read again on next use.
    void Change(const std::function<void(RegKey&)>& change);

    /// Locks the hive and collects changes until Commit or Rollback.
    void Begin();
    void Commit();
    void Rollback() noexcept;
    bool InTransaction() const noexcept { return lock_ != nullptr; }
    bool Held() const noexcept { return holds_ > 0; }
    /// Changes whenever the hive in memory is read again, and after every change, so that a key
    /// found in it is known to be there only while this stays the same. A change function sees
    /// the generation of the hive before it.
    std::uint64_t Generation() const noexcept { return generation_; }

private:
    /// Reads the hive file (nothing when missing); raises ERegistryException naming the file
    /// when it cannot be read, and refuses one that is not the user's own.
    std::optional<std::string> LoadOwnFile();
    void Refresh();
    /// Remembers the file just written as the version in memory.
    void Restamp() noexcept;
    void Write();

    std::filesystem::path file_;
    std::string rootName_;
    std::unique_ptr<RegKey> root_;
    FileStamp stamp_;
    std::unique_ptr<FileLock> lock_;
    std::uint64_t generation_ = 0;
    int holds_ = 0;
};
