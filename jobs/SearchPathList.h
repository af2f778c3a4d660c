#pragma once
// Search paths: where to look for a file whose folder moved. Each line is an original root
// folder, "=", and the new root folder; the first line that yields an existing file wins.
// In memory the folders are the bytes of their names, which need not be UTF-8 (a Latin-1
// tree); in the file such bytes are written through EscapeInvalidUtf8, so the file stays UTF-8.

#include <string>

#include "platform/runtime/StringList.h"

/// Name of the search path file in the Windows folder.
inline constexpr const char* SearchPathFileName = "QELRUN.TXT";

class TSearchPathList : public TStringList {
public:
    /// Clears the list, then reads the file's lines when it exists (UTF-8, UTF-16 with a
    /// byte order mark or Windows-1252; CR LF, LF or CR line ends), the folders of each pair
    /// through UnescapeInvalidUtf8. A missing file is no error.
    void LoadFromFile(const std::string& FileName);

    /// Creates the file's folder where missing and writes every line followed by CR LF, the
    /// folders of each pair through EscapeInvalidUtf8, replacing the file as a whole.
    void SaveToFile(const std::string& FileName) const;

    /// FileName itself when it exists, else FindInSearchPaths.
    bool FindFile(const std::string& FileName, std::string& Found) const;

    /// For each line whose original root (ignoring case) begins FileName's folder, tries the
    /// file below the new root, keeping the rest of the folder. Found holds the last candidate
    /// tried. A line with an empty new root is skipped.
    bool FindInSearchPaths(const std::string& FileName, std::string& Found) const;
};
