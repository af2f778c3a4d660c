#pragma once
// Folders of the platform.

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

/// The folder of the registry, the "Windows folder" and the help: $TROVANTA_HOME when set, else
/// ${XDG_CONFIG_HOME:-$HOME/.config}/trovanta. Created (mode 0700) when missing; raises EOSError
/// when it cannot be created. A folder that belongs to another user or that group or others may
/// write is refused (Exception saying what to fix): what it holds could name libraries to load.
std::filesystem::path TrovantaHome();

/// Raises Exception unless the file or folder `path`, whose status is `info`, belongs to the
/// user of this process and may be written by nobody else (as ssh treats its files). `what`
/// names it in the message ("The settings folder"), `fixOwner` says what to do about an owner
/// that is someone else.
void RequireOwnAndPrivate(const struct stat& info, const std::filesystem::path& path, std::string_view what,
                          std::string_view fixOwner);
