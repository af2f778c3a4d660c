/*
 * Builds a set of trusted folders and checks files against it. Each folder is expanded, made
 * absolute and resolved with realpath before it is stored. A file is resolved the same way before
 * Admit compares it part by part, so links and ".." cannot carry a file out of a folder. Folders
 * come from both sides of each search-path line and from the shortcut folders remembered in the
 * registry.
 */
#include "jobs/TrustedFolders.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "jobs/FileTools.h"
#include "jobs/SearchPathList.h"
#include "jobs/ShortcutFolders.h"
#include "jobs/StrTools.h"
#include "platform/runtime/Registry.h"

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegular(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string CanonicalPath(const std::string& Path)
{
    // Only absolute names are resolved. A relative name would otherwise be resolved against the
    // current folder, and a Windows path has no leading slash.
    if (Path.empty() || Path.front() != '/') return {};
    // With a null buffer realpath allocates its result, which free must release. A null result (a
    // missing path or a loop) gives "".
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(Path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool IsInsideFolder(const std::string& Path, const std::string& Folder)
{
    if (Folder.empty() || !Path.starts_with(Folder)) return false;
    // Part by part: /a/b holds /a/b/x but not /a/bc.
    return Path.size() == Folder.size() || Folder.back() == '/' || Path[Folder.size()] == '/';
}

std::string AbsoluteFolder(const std::string& Folder)
{
    const std::string expanded = ExpandHomeFolder(Folder);
    if (expanded.empty() || expanded.front() == '/') return expanded;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(expanded, ec);
    return ec ? std::string() : absolute.string();
}

void TTrustedFolders::Add(const std::string& Folder)
{
    const std::string canonical = CanonicalPath(AbsoluteFolder(Folder));
    // Because the folder is canonical before the duplicate check, "/a/./b" and "/a/b" give a
    // single entry.
    if (canonical.empty() || !IsFolder(canonical)) return;
    if (std::find(FFolders.begin(), FFolders.end(), canonical) == FFolders.end())
        FFolders.push_back(canonical);
}

void TTrustedFolders::AddSearchPaths(const TSearchPathList& List)
{
    for (const std::string& line : List) {
        std::string newRoot = line;
        std::string orgRoot;
        // The line is split at '=' into the original root and the new root. Add passes over a side
        // that is empty or names no existing folder.
        FetchToken(newRoot, '=', orgRoot);
        Add(orgRoot);
        Add(newRoot);
    }
}

std::string TTrustedFolders::Admit(const std::string& File) const
{
    const std::string canonical = CanonicalPath(File);
    // The file is judged after resolution, so a link inside a trusted folder that points elsewhere
    // is judged by its target.
    if (canonical.empty() || !IsRegular(canonical)) return {};
    const bool inside = std::any_of(FFolders.begin(), FFolders.end(), [&](const std::string& folder) {
        return IsInsideFolder(canonical, folder);
    });
    return inside ? canonical : std::string();
}

TTrustedFolders LoadSavedFolders(TRegistry& reg)
{
    TTrustedFolders folders;
    TShortcutFolders remembered;
    remembered.LoadFromRegistry(reg, RegKeyShortcutFolders);
    for (const std::string& folder : remembered.Folders()) folders.Add(folder);
    return folders;
}

TTrustedFolders LoadSavedFolders()
{
    TRegistry reg;
    return LoadSavedFolders(reg);
}
