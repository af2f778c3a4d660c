/*
 * Runs the regsvr command. It parses the arguments into a library name and an optional /u, checks
 * the library's length, loads it, looks up DllRegisterServer or DllUnregisterServer and calls it.
 * Each failure is written to err and returns its own exit code. After a successful registration,
 * error info the library left is shown as a warning, with advice to register another library of
 * this system first when the warning names one of its classes.
 */
#include "platform/com/regsvr/RegSvr.h"

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "platform/com/ClassFactory.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/LibraryFile.h"
#include "platform/com/LibraryHandle.h"

namespace regsvr {
namespace {

struct Command {
    bool unregister = false;
    std::string library;
};

// Any two-character argument starting with '/' or '-' counts as an option.
bool IsOption(const std::string& arg) { return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-'); }

std::optional<Command> ParseArgs(const std::vector<std::string>& args)
{
    Command command;
    for (const auto& arg : args) {
        // Options other than /u, /U and -u, a second library name, and an empty argument all make
        // the command invalid.
        if (arg == "/u" || arg == "/U" || arg == "-u") {
            command.unregister = true;
        } else if (IsOption(arg) || !command.library.empty() || arg.empty()) {
            return std::nullopt;
        } else {
            command.library = arg;
        }
    }
    // "/u" alone names no library and is refused.
    if (command.library.empty()) return std::nullopt;
    return command;
}

/// A path as dlopen should see it: a file that exists is loaded from there, not searched.
std::string LoadPath(const std::string& library)
{
    std::error_code ec;
    // A name that exists is made absolute, because dlopen searches the library path for a name
    // without a slash. For example, "libx.so" in the current folder is loaded from there.
    if (std::filesystem::exists(library, ec)) return std::filesystem::absolute(library).string();
    return library;
}

std::string FailureReason(HRESULT hr)
{
    const auto info = GetErrorInfo();
    // The library's own error description is preferred over the generic text for the code. The
    // code is printed as eight hex digits, for example 0x80004005 for E_FAIL.
    const std::string text = info && !info->description.empty() ? info->description : HResultMessage(hr);
    return fmt::format("error code 0x{:08X}: {}", static_cast<std::uint32_t>(hr), text);
}

/// The libraries of this system that register the classes other libraries need first.
struct ClassLibrary {
    const char* progID;
    const char* library;
};
constexpr ClassLibrary kClassLibraries[] = {
    {"Outlook.Application", "libtrovanta_outlook.so"},
};

/// A note that the library left on success (something it could not register), with the
/// library to register first when the note names a class of this system's.
void WriteNote(const Command& command, std::ostream& err)
{
    const auto note = GetErrorInfo();
    if (!note || note->description.empty()) return;
    err << fmt::format("Warning: {}\n", note->description);
    for (const auto& [progID, library] : kClassLibraries) {
        // The ProgID must appear in double quotes in the note for the advice to be given.
        if (note->description.find(fmt::format("\"{}\"", progID)) == std::string::npos) continue;
        // The library to register first is looked for in the same folder as the library being
        // registered.
        const auto beside = std::filesystem::path(LoadPath(command.library)).parent_path() / library;
        err << fmt::format(
            "Register the library of \"{}\" first: regsvr \"{}\"; then register \"{}\" again.\n", progID,
            beside.string(), command.library);
    }
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto command = ParseArgs(args);
    if (!command) {
        err << "Usage: regsvr [/u] LIBRARY\n"
               "Registers the in-process server LIBRARY, or unregisters it with /u.\n";
        return kUsage;
    }
    const char* entryName = command->unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // A cut-short file is refused here, because the loader would die of it rather than report an
    // error.
    if (const std::string reason = TruncatedLibraryReason(LoadPath(command->library)); !reason.empty()) {
        err << fmt::format("The library \"{}\" is not loaded: {}.\n", command->library, reason);
        return kLoadFailed;
    }
    const LibraryHandle handle(dlopen(LoadPath(command->library).c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* reason = dlerror();
        err << fmt::format("The library \"{}\" failed to load: {}\n", command->library, reason ? reason : "");
        return kLoadFailed;
    }
    const auto entry = reinterpret_cast<DllRegisterServerFn>(dlsym(handle.get(), entryName));
    if (!entry) {
        err << fmt::format("The library \"{}\" was loaded, but the entry point {} was not found.\n",
                           command->library, entryName);
        return kNoEntryPoint;
    }
    // Clearing the error info first means any info read afterwards comes from this call and not an
    // earlier one.
    ClearErrorInfo();
    if (const HRESULT hr = entry(); FAILED(hr)) {
        err << fmt::format("The library \"{}\" was loaded, but the call to {} failed with {}\n",
                           command->library, entryName, FailureReason(hr));
        return kCallFailed;
    }
    out << fmt::format("{} in \"{}\" succeeded.\n", entryName, command->library);
    // Notes are only looked for after registering; unregistering prints none.
    if (!command->unregister) WriteNote(*command, err);
    return kSucceeded;
}

}  // namespace regsvr
