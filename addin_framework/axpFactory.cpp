/*
 * Implements the add-in factory. The constructor derives the ProgID from the type library name and
 * the class name, then adds the factory to the COM server. When asked, UpdateRegistry first waits
 * until no served host runs. Registration then writes the in-process server entry and each host's
 * add-in key. Removal takes out the controls, the keys and the server entry, in reverse order.
 * Every registry step opens its own current-user registry object, and hosts are walked by index
 * over HostTable, filtered by HostSet.
 */
#include "addin_framework/axpFactory.h"

#include <fmt/format.h>

#include "addin_framework/axpAddIn.h"
#include "addin_framework/axpComServer.h"
#include "addin_framework/axpErrors.h"
#include "addin_framework/axpProcessList.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ErrorInfo.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/Text.h"

namespace {

/// The current user's registry, as the add-in keys need it.
std::unique_ptr<TRegistry> CurrentUser()
{
    auto reg = std::make_unique<TRegistry>();
    reg->SetRootKey(HKEY_CURRENT_USER);
    return reg;
}

std::string ExcelOptionsKey(int Version)
{
    // Example: version 16 gives "\Software\Microsoft\Office\16.0\Excel\Options".
    return fmt::format("\\Software\\Microsoft\\Office\\{}.0\\Excel\\Options", Version);
}

}  // namespace

TaxpFactory::TaxpFactory(TaxpComServer& ComServer, TaxpAddInClass AddInClass, const CLSID& ClassID,
                         THostSet HostSet, std::string FriendlyName, std::string Description,
                         int LoadBehavior, bool AskCloseHosts, bool ExcelOpen)
    : FriendlyName(std::move(FriendlyName)),
      Description(std::move(Description)),
      HostSet(HostSet),
      LoadBehavior(LoadBehavior),
      AskCloseHosts(AskCloseHosts),
      ExcelOpen(ExcelOpen),
      FComServer(ComServer),
      FAddInClass(std::move(AddInClass)),
      FClassID(ClassID),
      FProgID(ComServer.TypeLibraryName() + "." + FAddInClass.Name)
{
    FComServer.AddFactory(*this);
}

ComPtr<TaxpAddIn> TaxpFactory::CreateAddIn(ServerModule& Module)
{
    return FAddInClass.Create(*this, Module);
}

void TaxpFactory::UpdateRegistry(bool Register)
{
    // Runs for both directions, so the keys are not changed while a served host is open.
    if (AskCloseHosts) ConfirmNoHostRuns();
    if (Register) {
        RegisterInprocServer(FClassID, FProgID, Description, TaxpComServer::ServerFileName());
        RegisterAddIn();
    } else {
        RemoveControls(nullptr);
        UnregisterAddIn();
        UnregisterInprocServer(FClassID, FProgID);
    }
}

// Asks until no enabled, installed host runs, or the user answers Ignore.
void TaxpFactory::ConfirmNoHostRuns()
{
    // The process list is rebuilt on every pass, so Retry sees hosts closed in the meantime.
    // Cancel raises and ends the registration.
    for (;;) {
        std::string list;
        {
            const TProcessList processes;
            for (std::uint8_t host = 0; host < HostCount; ++host) {
                if (HostInSet(HostSet, host) && IsHostInstalled(host) &&
                    processes.Contains(HostTable[host].ExeName))
                    list += std::string(HostTable[host].Name) + " ";
            }
        }
        if (list.empty()) return;
        const TaxpModalResult answer = ConfirmHostsClosed(list, FriendlyName);
        if (answer == mrCancel) RaiseRegistrationCanceled();
        if (answer == mrIgnore) return;
    }
}

TaxpModalResult ConfirmHostsClosed(const std::string& List, const std::string& Caption)
{
    return AddInUserInterface().AskCancelRetryIgnore(
        "Please close all running host application instances:\r\n" + List, Caption);
}

// A host of the set that is not installed is skipped; the registration still succeeds, and
// leaves a note in the error information for the program that registers the library.
void TaxpFactory::RegisterAddIn()
{
    for (std::uint8_t host = 0; host < HostCount; ++host) {
        if (!HostInSet(HostSet, host)) continue;
        if (!IsHostInstalled(host)) {
            NoteHostNotInstalled(host);
            continue;
        }
        // Each host has its own registry object and transaction, committed per host, even when
        // OpenKey fails.
        auto reg = CurrentUser();
        TRegistryTransaction transaction(*reg);
        if (reg->OpenKey(GetAddInKey(host), true)) {
            reg->WriteString("FriendlyName", FriendlyName);
            reg->WriteString("Description", Description);
            reg->WriteInteger("LoadBehavior", LoadBehavior);
            // A new key starts in the first-start mode with empty toolbar and control lists, which
            // AddCommandBarName and AddControlTag fill later.
            reg->WriteInteger("CommandLineSafe", 0);
            reg->WriteString("CmdBars", "");
            reg->WriteString("CtrlTags", "");
            reg->WriteString("ADXStartMode", StartModeNames[smFirstStart]);
            reg->CloseKey();
        }
        transaction.Commit();
        if (host == hiExcel && ExcelOpen) RegisterExcelOpen();
    }
}

void TaxpFactory::RegisterExcelOpen()
{
    const int version = GetHostVersion(HostTable[hiExcel].ProgID);
    auto reg = CurrentUser();
    // Versions 9 and below, or a missing options key, register nothing; the options key is never
    // created.
    if (version <= 9 || !reg->OpenKey(ExcelOptionsKey(version), false)) return;
    const std::string name = NextExcelOpenName(reg->GetValueNames());
    reg->WriteString(name, "/A \"" + FProgID + "\"");
}

void TaxpFactory::NoteHostNotInstalled(std::uint8_t Host) const
{
    // at() throws for a host index past the table.
    const THostInfo& info = HostTable.at(Host);
    SetErrorInfo({fmt::format("The add-in key of {} was not written: the class \"{}\" is not registered yet.",
                              info.Name, info.ProgID),
                  FProgID,
                  {}});
}

// The key goes whether or not the host is still installed: a key left behind would make the
// host try to load an add-in that is no more at every start.
void TaxpFactory::UnregisterAddIn()
{
    for (std::uint8_t host = 0; host < HostCount; ++host) {
        if (!HostInSet(HostSet, host)) continue;
        auto reg = CurrentUser();
        reg->DeleteKey(GetAddInKey(host));
        if (host == hiExcel && ExcelOpen) UnregisterExcelOpen();
    }
}

void TaxpFactory::UnregisterExcelOpen()
{
    const int version = GetHostVersion(HostTable[hiExcel].ProgID);
    auto reg = CurrentUser();
    if (version <= 9 || !reg->OpenKey(ExcelOptionsKey(version), false)) return;
    for (const auto& name : reg->GetValueNames()) {
        // Deletes only values whose names start with OPEN, in any letter case, and whose text
        // contains the ProgID; other start-up entries stay.
        if (UpperCase(name).rfind("OPEN", 0) == 0 && reg->ReadString(name).find(FProgID) != std::string::npos)
            reg->DeleteValue(name);
    }
}

void TaxpFactory::AddCommandBarName(std::uint8_t Host, const std::string& Name)
{
    AppendToList(Host, "CmdBars", Name);
}

void TaxpFactory::AddControlTag(std::uint8_t Host, const std::string& Item)
{
    AppendToList(Host, "CtrlTags", Item);
}

// The test for an item already listed is a test for its text anywhere in the list.
void TaxpFactory::AppendToList(std::uint8_t Host, const char* ValueName, const std::string& Item)
{
    // A missing add-in key is not created, and nothing is appended.
    auto reg = CurrentUser();
    if (!reg->OpenKey(GetAddInKey(Host), false)) return;
    const std::string list = reg->ReadString(ValueName);
    // Example: the list "Bar1\" and the item "Bar2" give "Bar1\Bar2\"; adding "Bar1" again writes
    // nothing.
    if (list.find(Item + "\\") == std::string::npos) reg->WriteString(ValueName, list + Item + "\\");
}

std::string TaxpFactory::GetAddInKey(std::uint8_t Host) const
{
    const THostInfo& info = HostTable.at(Host);
    // The host's key form picks one of the two paths; the host's Name and the ProgID fill the
    // placeholders.
    const char* form = info.KeyForm == TAddInKeyForm::Office ? "\\Software\\Microsoft\\Office\\{}\\AddIns\\{}"
                                                             : "\\Software\\Microsoft\\{}\\AddIns\\{}";
    // fmt::runtime is needed because the format string is chosen at run time.
    return fmt::format(fmt::runtime(form), info.Name, FProgID);
}

std::string TaxpFactory::ReadAddInValue(std::uint8_t Host, const std::string& Name) const
{
    auto reg = CurrentUser();
    if (!reg->OpenKeyReadOnly(GetAddInKey(Host))) return {};
    return reg->ReadString(Name);
}

void TaxpFactory::WriteAddInValue(std::uint8_t Host, const std::string& Name, const std::string& Value) const
{
    auto reg = CurrentUser();
    if (reg->OpenKey(GetAddInKey(Host), false)) reg->WriteString(Name, Value);
}

bool TaxpFactory::IsHostInstalled(std::uint8_t Host)
{
    CLSID clsid;
    return SUCCEEDED(CLSIDFromProgID(HostTable.at(Host).ProgID, &clsid)) && clsid != GUID_NULL;
}
