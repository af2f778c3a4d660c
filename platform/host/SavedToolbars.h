#pragma once
// The toolbars of the mail client's window as kept between sessions: read from their file at
// the start (a damaged file is moved aside as "<file>.damaged" and the client starts with the
// default bars), written whenever they change, without the toolbars of add-ins that were
// uninstalled meanwhile.

#include <filesystem>
#include <string>

#include "platform/office/CommandBars.h"

namespace host {

class AddInManager;

class SavedToolbars {
public:
    /// Reads the bars saved in `file`; none when it does not exist.
    explicit SavedToolbars(std::filesystem::path file);

    const ComPtr<office::_CommandBars>& Bars() const { return bars_; }
    /// What was wrong with the file at the start ("" when it read well).
    const std::string& LoadProblem() const { return loadProblem_; }
    /// Writes the bars, first taking out those of add-ins that are no longer registered; the
    /// reason when they could not be written, else "".
    std::string Save(AddInManager& addIns);

private:
    void MoveAside(const std::string& reason);

    std::filesystem::path file_;
    ComPtr<office::_CommandBars> bars_;
    std::string loadProblem_;
};

}  // namespace host
