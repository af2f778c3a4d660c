#pragma once
// Folders of the platform.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

/// The folder of the registry, the "Windows folder" and the help: $TROVANTA_HOME when set, else
/// ${XDG_CONFIG_HOME:-$HOME/.config}/trovanta. Created (mode 0700) when missing; raises EOSError
/// when it cannot be created. A folder that belongs to another user or that group or others may
/// write is refused (Exception saying what to fix): what it holds could name libraries to load.
std::filesystem::path TrovantaHome();

/// Why the file or folder `path`, whose status is `info`, may not be trusted: "" when it belongs
/// to the user of this process and nobody else may write it (as ssh treats its files), else a
/// message that names it with `what` ("The settings folder") and says what to do: `fixOwner`
/// for an owner that is someone else.
std::string NotOwnAndPrivate(const struct stat& info, const std::filesystem::path& path,
                             std::string_view what, std::string_view fixOwner);
