#pragma once
// One mail client per Trovanta home: the client holds a lock on a file there for as long as it
// runs (the system lets it go when the process ends, however it ends). A second client on the
// same home finds the lock taken, and the first one's process number from the lock itself.

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "platform/runtime/FileIO.h"

namespace host {

class ClientLock {
public:
    /// Takes the lock of the client of `home`; nothing when another process holds it.
    /// Raises EOSError when the lock file cannot be opened.
    static std::optional<ClientLock> Take(const std::filesystem::path& home);
    /// The process that holds the lock of `home`; nothing when none does (or it cannot be told).
    static std::optional<pid_t> Holder(const std::filesystem::path& home);

private:
    explicit ClientLock(UniqueFd fd) : fd_(std::move(fd)) {}

    UniqueFd fd_;
};

}  // namespace host
