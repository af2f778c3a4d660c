/*
 * Loads the add-ins registered for the host and drives their lifetime. StartUp connects each
 * add-in that loads at startup, then sends OnAddInsUpdate and then OnStartupComplete to each
 * connected one. ShutDown sends OnBeginShutdown and then OnDisconnection and drops the
 * connections; the destructor calls it as well. Failures are collected as text in problems_ rather
 * than raised. ForgetToolbarsOfUnregistered uses the records in owned_ to remove the controls and
 * bars of add-ins whose registry key is gone.
 */
#include "platform/host/AddInManager.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/office/COMAddInsImpl.h"
#include "platform/runtime/Registry.h"

namespace host {

namespace {

/// The items of a list value of an add-in key: each item followed by "\".
std::vector<std::string> ListItems(const std::string& list)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    // "a\b\\c\" gives "a", "b" and "c". The empty item between two backslashes is skipped, and
    // text after the last backslash is dropped, so "a\b" gives only "a".
    for (std::size_t end; (end = list.find('\\', start)) != std::string::npos; start = end + 1)
        if (end > start) items.push_back(list.substr(start, end - start));
    return items;
}

/// The tag of a "CtrlTags" item: what follows its type name and colon.
std::string TagOf(const std::string& item)
{
    const auto colon = item.find(':');
    // "T:x" gives "x". An item without a colon gives "", which DeleteControlsTagged passes over.
    return colon == std::string::npos ? std::string() : item.substr(colon + 1);
}

void DeleteControlsTagged(office::_CommandBars& bars, const std::string& tag)
{
    // The search is repeated after each delete until no control carries the tag.
    if (tag.empty()) return;
    while (const auto control = bars.FindControl(std::nullopt, std::nullopt, tag)) control->Delete(false);
}

void DeleteEmptyBar(office::_CommandBars& bars, const std::string& name)
{
    // Bars are indexed from 1. Only the first bar of that name is considered, and it is deleted
    // only when it holds no controls.
    for (int i = 1, n = bars.Count(); i <= n; ++i) {
        const auto bar = bars.Item(i);
        if (bar->Name() != name) continue;
        if (bar->Controls()->Count() == 0) bar->Delete();
        return;
    }
}

}  // namespace

AddInManager::AddInManager(ComPtr<office::OutlookApplication> application)
    : application_(std::move(application))
{
}

AddInManager::~AddInManager()
{
    ShutDown();
}

void AddInManager::StartUp()
{
    // Every startup add-in is connected before any of them receives the later events.
    for (const office::RegisteredAddIn& addIn : office::RegisteredAddIns(office::OfficeAddInsKey(kHostName)))
        if (addIn.LoadsAtStartup()) Connect(addIn);
    for (const auto& connection : connections_)
        if (const HRESULT hr = connection->AddInsUpdate(); FAILED(hr))
            Report(connection->ProgID(), "OnAddInsUpdate", hr);
    for (const auto& connection : connections_)
        if (const HRESULT hr = connection->StartupComplete(); FAILED(hr))
            Report(connection->ProgID(), "OnStartupComplete", hr);
}

void AddInManager::Connect(const office::RegisteredAddIn& addIn)
{
    try {
        CLSID clsid{};
        std::string guid;
        // When the ProgID has no class, the entry is still added, with an empty identifier.
        if (SUCCEEDED(CLSIDFromProgID(addIn.ProgID, &clsid))) guid = clsid.ToString();
        // When the list lacks ICOMAddInsHost, the connection is made without an entry.
        const auto list = application_->COMAddIns().As<office::ICOMAddInsHost>();
        const ComPtr<office::COMAddIn> entry =
            list ? list->Add(addIn.ProgID, addIn.Description, guid) : nullptr;
        auto connection = std::make_unique<office::AddInConnection>(addIn.ProgID, application_, entry);
        if (const HRESULT hr = connection->Connect(office::ext_cm_Startup); FAILED(hr)) {
            Report(addIn.ProgID, "OnConnection", hr);
            // A connection that fails OnConnection is dropped, so it never receives the later
            // events or the shutdown calls.
            return;
        }
        connections_.push_back(std::move(connection));
        // try_emplace keeps an existing record, so a ProgID connected before keeps its known bars
        // and tags.
        owned_.try_emplace(addIn.ProgID);
    } catch (const std::exception& e) {
        problems_.push_back("The add-in \"" + addIn.ProgID + "\" could not be loaded: " + e.what());
    }
}

void AddInManager::ShutDown()
{
    for (const auto& connection : connections_)
        if (const HRESULT hr = connection->BeginShutdown(); FAILED(hr))
            Report(connection->ProgID(), "OnBeginShutdown", hr);
    for (const auto& connection : connections_)
        if (const HRESULT hr = connection->Disconnect(office::ext_dm_HostShutdown); FAILED(hr))
            Report(connection->ProgID(), "OnDisconnection", hr);
    // Clearing the connections means a second ShutDown, such as the destructor's after an explicit
    // call, sends nothing.
    connections_.clear();
}

void AddInManager::ForgetToolbarsOfUnregistered(office::_CommandBars& bars)
{
    const std::string addInsKey = office::OfficeAddInsKey(kHostName);
    for (auto& [progID, owned] : owned_) {
        TRegistry reg;
        // While the add-in's key exists, its record is refreshed from the CmdBars and CtrlTags
        // values. A missing key means the add-in was unregistered.
        if (reg.OpenKeyReadOnly(addInsKey + "\\" + progID)) {
            owned = {ListItems(reg.ReadString("CmdBars")), ListItems(reg.ReadString("CtrlTags"))};
            continue;
        }
        for (const std::string& item : owned.tags) DeleteControlsTagged(bars, TagOf(item));
        // Controls are removed first, so a bar that this leaves empty can then be deleted.
        for (const std::string& name : owned.bars) DeleteEmptyBar(bars, name);
        owned = {};
    }
}

void AddInManager::Report(const std::string& progID, const char* what, HRESULT hr)
{
    const auto info = GetErrorInfo();
    // The add-in's own error description is preferred over the generic text for the code.
    const std::string reason = info && !info->description.empty() ? info->description : HResultMessage(hr);
    problems_.push_back("The add-in \"" + progID + "\" failed in " + what + ": " + reason);
}

}  // namespace host
