/*
 * Keeps a per-thread count of CoInitialize calls. The call that brings the count back to zero
 * unloads the server libraries no longer used.
 */
#include "platform/com/ComRuntime.h"

namespace {
thread_local int tInitCount = 0;
}

HRESULT CoInitialize(void*) noexcept { return tInitCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() noexcept
{
    // An unmatched CoUninitialize is ignored, so the count never drops below zero.
    if (tInitCount == 0) return;
    if (--tInitCount == 0) CoFreeUnusedLibraries();
}

int CoInitializeCount() noexcept { return tInitCount; }

CLSID ProgIDToClassID(const std::string& progID)
{
    CLSID clsid;
    ClassCheck(CLSIDFromString(progID, &clsid), progID);
    return clsid;
}

void ClassCheck(HRESULT hr, const std::string& progID)
{
    if (hr == REGDB_E_CLASSNOTREG)
        throw ComError(hr, HResultMessage(hr) + ": " + progID + " (register its library with regsvr)");
    OleCheck(hr);
}
