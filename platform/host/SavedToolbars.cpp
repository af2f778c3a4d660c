/*
 * Holds the command bars loaded from one file and writes them back. A file that fails to load is
 * renamed aside, an empty collection takes its place, and the reason is kept for the caller to
 * show. Save reports failure as text rather than throwing.
 */
#include "platform/host/SavedToolbars.h"

#include <system_error>

#include "platform/host/AddInManager.h"
#include "platform/office/CommandBarsImpl.h"

namespace host {

SavedToolbars::SavedToolbars(std::filesystem::path file) : file_(std::move(file))
{
    try {
        bars_ = office::LoadCommandBars(file_);
    } catch (const std::exception& e) {
        MoveAside(e.what());
        bars_ = office::CreateCommandBars();
    }
}

void SavedToolbars::MoveAside(const std::string& reason)
{
    // Example: "toolbars.ini" is renamed to "toolbars.ini.damaged".
    const std::filesystem::path aside = file_.string() + ".damaged";
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    // A space is added after a reason that already ends in a period, and ". " after one that does
    // not.
    loadProblem_ = reason + (reason.ends_with('.') ? " " : ". ") +
                   (ec ? "It could not be moved aside (" + ec.message() + ") and will be replaced; "
                       : "It was moved aside to \"" + aside.string() + "\"; ") +
                   "the default toolbars are shown.";
}

std::string SavedToolbars::Save(AddInManager& addIns)
{
    try {
        // This runs before the write, so the bars of add-ins that are no longer registered are not
        // kept in the file.
        addIns.ForgetToolbarsOfUnregistered(*bars_);
        bars_.As<office::ICommandBarsHost>()->Save(file_);
        return {};
    } catch (const std::exception& e) {
        return std::string("The toolbars could not be saved: ") + e.what();
    }
}

}  // namespace host
