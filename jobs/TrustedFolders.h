#pragma once
// Folders whose files a shortcut may bring back into an e-mail without a question even though
// the record of the system's own shortcuts does not hold it: the original and new roots of the
// search paths (the user's own mapping of moved folders), and the folders that earlier versions
// remembered when they replaced saved attachments by shortcuts (their files count only when
// they are older than the record). Paths are compared in their canonical form (symbolic links,
// "." and ".." resolved) and part by part, so a folder /a/b admits /a/b/c but neither /a/bc/x
// nor a link inside /a/b that points elsewhere.

#include <string>
#include <vector>

class TRegistry;
class TSearchPathList;

/// The canonical form of an existing path; "" when it does not resolve (missing, a loop, a
/// relative name, a Windows path).
std::string CanonicalPath(const std::string& Path);

/// True when the canonical Path is Folder itself or lies below it.
bool IsInsideFolder(const std::string& Path, const std::string& Folder);

/// Folder with "~/" expanded and made absolute against the current folder; "" when it cannot be.
std::string AbsoluteFolder(const std::string& Folder);

class TTrustedFolders {
public:
    /// Adds the folder in its canonical form, once ("~/" is the home folder, a relative name
    /// lies in the current folder); a name that is empty or no existing folder adds nothing.
    void Add(const std::string& Folder);
    /// Adds the original and the new root of every line.
    void AddSearchPaths(const TSearchPathList& List);

    /// The canonical path of File when it is a regular file inside one of the folders; ""
    /// otherwise.
    std::string Admit(const std::string& File) const;

    const std::vector<std::string>& Folders() const { return FFolders; }

private:
    std::vector<std::string> FFolders;
};

/// The shortcut folders that earlier versions remembered in `reg`. Settings that cannot be
/// read add nothing.
TTrustedFolders LoadSavedFolders(TRegistry& reg);
/// The same from the registry in TrovantaHome().
TTrustedFolders LoadSavedFolders();
