#pragma once
// Temporary files of this system. A file is written whole under a name of its own, beside its
// final place (or in a Maildir folder's tmp/), and then renamed into place. The name tells which
// process writes it, so that a later run removes what a killed run left behind without touching
// another program's files or those of a run still at work.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/runtime/FileIO.h"

/// A name no other file of any process has: "<seconds>.M<microseconds>P<pid>Q<counter>.<host>",
/// the host with "/" and ":" escaped (Maildir's unique names). Names made later sort later.
std::string UniqueStamp();

/// A new temporary file name in `dir`: ".trovanta-<UniqueStamp>.part". Nothing is removed
/// here: leftovers are looked for only in the folders that hold nothing but the system's own
/// files (RemoveLeftOverTempFiles).
std::filesystem::path OwnTempFileName(const std::filesystem::path& dir);

/// Whether `fileName` names a temporary file of this system whose writer is gone: made on this
/// host by a process that runs no more (or whose number a process started later has taken), or
/// made on another host and last changed (`modified`) more than 36 hours before `now`.
bool IsLeftOverTempFile(std::string_view fileName, std::time_t modified, std::time_t now);

/// Removes the regular files of `dir` that IsLeftOverTempFile says were left behind. Called
/// only for a Maildir folder's tmp/, the private temporary folder and TROVANTA_HOME: in a
/// folder the user saves into, a file named like ours may be anyone's. A
/// directory is looked at once a minute at most (among the last ones looked at); one that
/// cannot be read is left alone.
void RemoveLeftOverTempFiles(const std::filesystem::path& dir);

/// A new unnamed file open for reading and writing in the temporary folder, for bytes that
/// must not be held in memory: no other process can open it, and it is gone with its last
/// descriptor, a kill included. -1 (errno set) on failure.
UniqueFd OpenScratchFile();
