/*
 * Finds the platform's home folder from environment variables, falling back to the
 * password-database home. Missing folders are created with mode 0700, and a folder whose status
 * shows another owner or write permission for group or others is refused. NotOwnAndPrivate returns
 * the reason as text, empty when the folder passes, and the caller decides whether to throw.
 */
#include "platform/runtime/Paths.h"

#include "platform/runtime/Exception.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path EnvPath(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give an empty path, so an empty TROVANTA_HOME falls
    // back as if it were unset.
    return value != nullptr && *value != '\0' ? fs::path(value) : fs::path();
}

/// Creates `folder` and any missing parents, each new one private to the user.
void CreatePrivateFolder(const fs::path& folder)
{
    if (folder.empty() || fs::is_directory(folder)) return;
    // Parents are made first. The comparison stops at a root such as "/", whose parent is itself,
    // and a relative name without a parent stops the recursion as well.
    if (folder.has_parent_path() && folder.parent_path() != folder) CreatePrivateFolder(folder.parent_path());
    // EEXIST is tolerated, so a folder that appeared between the check and mkdir is not an error.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) RaiseLastOSError(folder.string());
}

}  // namespace

std::string NotOwnAndPrivate(const struct stat& info, const fs::path& path, std::string_view what,
                             std::string_view fixOwner)
{
    const std::string quoted = "\"" + path.string() + "\"";
    // The owner is compared with the effective user id.
    if (info.st_uid != ::geteuid()) {
        return std::string(what) + " " + quoted + " belongs to another user (uid " +
               std::to_string(info.st_uid) + "): " + std::string(fixOwner);
    }
    // Only the write bits of group and others matter; read permission for them is accepted.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::string(what) + " " + quoted +
               " can be written by other users: make it yours alone (chmod go-w " + quoted + ").";
    return {};
}

fs::path TrovantaHome()
{
    fs::path home = EnvPath("TROVANTA_HOME");
    if (home.empty()) {
        fs::path config = EnvPath("XDG_CONFIG_HOME");
        if (config.empty()) {
            fs::path userHome = EnvPath("HOME");
            if (userHome.empty()) userHome = g_get_home_dir();  // from the password database
            config = userHome / ".config";
        }
        home = config / "trovanta";
    }
    // Only folders created here get mode 0700; an existing folder keeps its mode and is checked
    // below.
    CreatePrivateFolder(home);
    struct stat info {};
    if (::stat(home.c_str(), &info) != 0) RaiseLastOSError(home.string());
    // What the folder holds names libraries to load: one that others may change is not used.
    const std::string distrust =
        NotOwnAndPrivate(info, home, "The settings folder", "set TROVANTA_HOME to a folder of your own.");
    if (!distrust.empty()) throw Exception(distrust);
    return home;
}
