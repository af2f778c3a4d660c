#include "jobs/SearchPathList.h"

#include <sys/stat.h>

#include <filesystem>

#include "jobs/FileTools.h"
#include "jobs/StrTools.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/FileIO.h"
#include "platform/runtime/Text.h"

namespace fs = std::filesystem;

namespace {

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

/// Ends a folder with a separator: its own kind, so that "C:\\Old" becomes "C:\\Old\\".
std::string WithTrailingSeparator(std::string dir)
{
    if (dir.empty() || IsSeparator(dir.back())) return dir;
    const bool windowsStyle = dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos;
    dir += windowsStyle ? '\\' : '/';
    return dir;
}

/// A shortcut made on Windows holds a "C:\\..." target: its folder part ends at the last
/// backslash as well as at the last slash.
void SplitFolderAndName(const std::string& fileName, std::string& dir, std::string& name)
{
    const std::size_t cut = fileName.find_last_of("/\\");
    dir = cut == std::string::npos ? std::string() : fileName.substr(0, cut + 1);
    name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

/// The part below a matched root names folders on this system: Windows separators become "/".
std::string AsLocalFolders(std::string rest)
{
    for (char& c : rest)
        if (c == '\\') c = '/';
    return rest;
}

/// The line of a pair with `convert` applied to its original and its new root; the first "="
/// between them stays, and a line without one is all original root.
std::string ConvertFolders(std::string_view line, std::string (*convert)(std::string_view))
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return convert(line);
    return convert(line.substr(0, equals)) + '=' + convert(line.substr(equals + 1));
}

}  // namespace

void TSearchPathList::LoadFromFile(const std::string& FileName)
{
    Clear();
    FileStamp reader;
    std::optional<std::string> bytes;
    try {
        bytes = reader.Load(FileName);  // nothing when missing; a file there that cannot be read raises
    } catch (const Exception& e) {
        throw Exception("Unable to read " + FileName + " (" + ReasonOf(e) + ")");
    }
    if (!bytes) return;
    SetText(DecodeToUtf8(*bytes));
    for (std::size_t i = 0; i < Count(); ++i) Put(i, ConvertFolders(Strings(i), UnescapeInvalidUtf8));
}

void TSearchPathList::SaveToFile(const std::string& FileName) const
{
    const fs::path path(FileName);
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (ec) throw EOSError(ec.value(), path.parent_path().string());
    TStringList stored;
    for (const std::string& line : *this) stored.Add(ConvertFolders(line, EscapeInvalidUtf8));
    WriteFileAtomically(path, stored.Text());
}

bool TSearchPathList::FindFile(const std::string& FileName, std::string& Found) const
{
    if (FileExists(FileName)) {
        Found = FileName;
        return true;
    }
    return FindInSearchPaths(FileName, Found);
}

bool TSearchPathList::FindInSearchPaths(const std::string& FileName, std::string& Found) const
{
    std::string dir;
    std::string name;
    SplitFolderAndName(FileName, dir, name);
    for (const std::string& line : *this) {
        std::string rest = line;
        std::string org;
        FetchToken(rest, '=', org);
        org = WithTrailingSeparator(org);
        const std::string newRoot = WithTrailingSeparator(rest);
        // Without a new root the candidate would lie below the file system's root.
        if (org.empty() || newRoot.empty()) continue;
        const std::optional<std::size_t> matched = MatchPrefixText(dir, org);
        if (!matched) continue;
        Found = JoinPath(JoinPath(newRoot, AsLocalFolders(dir.substr(*matched))), name);
        if (FileExists(Found)) return true;
    }
    return false;
}
