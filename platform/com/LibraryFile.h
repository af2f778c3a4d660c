#pragma once
// A look at a shared library's file before it is loaded: a file cut short (a copy that did not
// finish, a full disk) maps pages past its end, and the loader then dies of SIGBUS instead of
// failing. The ELF headers say how long the file must be at least.

#include <string>

/// Why the ELF library at `path` must not be loaded ("" when its file is as long as its
/// headers say, or when it is no ELF file or cannot be read: the loader reports those itself).
std::string TruncatedLibraryReason(const std::string& path);
