#include "platform/runtime/HiveFile.h"

#include "platform/runtime/Exception.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/TempFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFixHiveOwner = "remove it, or have it given to you (chown), and try again.";

}  // namespace

HiveFile::HiveFile(fs::path file, std::string rootName)
    : file_(std::move(file)), rootName_(std::move(rootName))
{
}

std::optional<std::string> HiveFile::LoadOwnFile()
{
    std::optional<std::string> bytes;
    try {
        bytes = stamp_.Load(file_);
    } catch (const Exception& e) {
        throw ERegistryException("Cannot read the registry file " + file_.string() + ": " + ReasonOf(e));
    }
    if (!bytes) return bytes;
    // A hive names libraries to load: one that someone else may have written is not used.
    const std::string distrust = NotOwnAndPrivate(stamp_.Status(), file_, "The registry file", kFixHiveOwner);
    if (!distrust.empty()) throw ERegistryException(distrust);
    return bytes;
}

void HiveFile::Restamp() noexcept
{
    try {
        stamp_.Load(file_);
    } catch (...) {
        stamp_.Invalidate();  // the hive is read again on next use, and says then what is wrong
    }
}

void HiveFile::Refresh()
{
    // A missing file stays current while it is still missing, so its empty hive is kept too.
    if (root_ && stamp_.Current(file_)) return;
    ++generation_;
    root_.reset();
    try {
        const auto bytes = LoadOwnFile();
        root_ = bytes ? ParseRegFile(*bytes, rootName_, file_.string()) : std::make_unique<RegKey>();
    } catch (...) {
        // Without this, a later Refresh could take the failed version as current.
        stamp_.Invalidate();
        throw;
    }
}

const RegKey& HiveFile::Root()
{
    // Held or in a transaction, the hive is read again only when nothing is loaded, for example
    // after a failed change reset root_.
    if (!root_ || (!InTransaction() && holds_ == 0)) Refresh();
    return *root_;
}

void HiveFile::Hold()
{
    // An inner scope reads the version the outer one holds.
    if (holds_ == 0 && !InTransaction()) Refresh();
    ++holds_;
}

void HiveFile::Release() noexcept
{
    if (holds_ > 0) --holds_;
}

void HiveFile::Write()
{
    try {
        fs::create_directories(file_.parent_path());
        RemoveLeftOverTempFiles(file_.parent_path());  // TROVANTA_HOME holds only the system's files
        WriteFileAtomically(file_, FormatRegFile(*root_, rootName_), 0600);
    } catch (const Exception& e) {
        throw ERegistryException("Cannot write the registry file " + file_.string() + ": " + ReasonOf(e));
    } catch (const fs::filesystem_error& e) {
        throw ERegistryException("Cannot write the registry file " + file_.string() + ": " + e.what());
    }
}

void HiveFile::Change(const std::function<void(RegKey&)>& change)
{
    std::unique_ptr<FileLock> ownLock;
    if (!InTransaction()) {
        fs::create_directories(file_.parent_path());
        // The lock is taken before the re-read, so no other writer can come between the read and
        // the write.
        ownLock = std::make_unique<FileLock>(fs::path(file_.string() + ".lock"), FileLock::Mode::Exclusive);
        Refresh();
    }
    try {
        change(*root_);
        ++generation_;
        if (!InTransaction()) Write();
    } catch (...) {
        // The change may have altered keys before it failed, so keys found before it are no longer
        // known to be there.
        ++generation_;
        if (!InTransaction()) {
            root_.reset();
            stamp_.Invalidate();
        }
        throw;
    }
    // ownLock is released only when this scope ends, after the stamp is taken.
    if (!InTransaction()) Restamp();  // still under the lock: the file on disk is the hive in memory
}

void HiveFile::Begin()
{
    if (InTransaction())
        throw ERegistryException("A registry transaction is already running for " + file_.string());
    fs::create_directories(file_.parent_path());
    auto lock = std::make_unique<FileLock>(fs::path(file_.string() + ".lock"), FileLock::Mode::Exclusive);
    Refresh();
    // Set only after Refresh succeeds: a failed read frees the local lock and leaves no
    // transaction open.
    lock_ = std::move(lock);
}

void HiveFile::Commit()
{
    if (!InTransaction()) return;
    try {
        Write();
    } catch (...) {
        // The changes of the transaction are dropped and the lock is released, so the next use
        // reads the disk again.
        Rollback();
        throw;
    }
    Restamp();
    lock_.reset();
}

void HiveFile::Rollback() noexcept
{
    ++generation_;
    root_.reset();
    stamp_.Invalidate();
    lock_.reset();
}
