#pragma once
// When the connection to the X server breaks (the server ended, the session was closed), Qt
// writes a warning and ends the process with exit() at once, without returning from its event
// loop. This watch recognises that warning and runs the client's end (add-ins shut down,
// toolbars saved) before Qt ends the process, so a lost display ends the client as SIGTERM does.

#include <functional>

namespace host {

class DisplayLossWatch {
public:
    /// Watches for the lifetime of the object (one object per process); `onLost` runs once.
    explicit DisplayLossWatch(std::function<void()> onLost);
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

    /// Whether `message`, written by Qt, says that the display connection is lost.
    static bool SaysDisplayLost(const char* message);
};

}  // namespace host
