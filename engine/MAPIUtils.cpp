/*
 * Connects to a COM server that reads and writes MAPI properties and, when asked, subscribes to
 * its new-mail event. Every property call goes through Intf(), which connects on first use, so
 * callers need not call Connect themselves. TEventSink is registered with the server's connection
 * point and passes each new-mail item to FireNewMail, which calls OnNewMail. Disconnect
 * unsubscribes, detaches the sink so that a late event reaches no client, and drops the interface;
 * the destructor calls it.
 */
#include "engine/MAPIUtils.h"

#include "platform/com/ComRuntime.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"

#include "platform/qelutils/MAPIUtils.h"

namespace {

// The server's class, its event interface and the dispatch id of its new-mail event.
constexpr const CLSID& kClassMAPIUtils = qelutils::CLSID_MAPIUtils;
constexpr const IID& kEventsMAPIUtils = qelutils::DIID_IMAPIUtilsEvents;
constexpr DISPID kNewMailEvent = qelutils::DISPID_NewMail;

}  // namespace

/// Receives the server's events and hands the new-mail event to its client while connected.
class TMAPIUtils::TEventSink final : public DispatchObject<IDispatch> {
public:
    // The server's reference from Advise can keep the sink alive after Disconnect, so Detach
    // clears owner_ before the sink is released.
    explicit TEventSink(TMAPIUtils* owner) : owner_(owner) {}
    void Detach() { owner_ = nullptr; }

    HRESULT QueryInterface(const IID& riid, void** object) override
    {
        // A connection point may query the sink for the event interface's IID; the sink's
        // IDispatch answers for it.
        if (riid == kEventsMAPIUtils) return DispatchObject<IDispatch>::QueryInterface(IDispatch::iid, object);
        return DispatchObject<IDispatch>::QueryInterface(riid, object);
    }

    HRESULT Invoke(DISPID member, const IID&, std::uint32_t, std::uint16_t, DISPPARAMS* params, Variant*,
                   EXCEPINFO*, std::uint32_t*) override
    {
        // A detached sink also answers S_OK, so an event after Disconnect is dropped quietly.
        if (member != kNewMailEvent || !owner_) return S_OK;  // other events are ignored
        const Variant* arg = ArgAt(params, 0);
        if (!arg) return DISP_E_BADPARAMCOUNT;
        try {
            // The handlers work on the item: an event without one never reaches them.
            const auto item = arg->ToUnknown().As<outlook::IOutlookItem>();
            if (!item) return DISP_E_TYPEMISMATCH;
            owner_->FireNewMail(item);
        } catch (...) {
            return E_FAIL;  // the handler shows its own errors; none crosses the server's call
        }
        return S_OK;
    }

private:
    TMAPIUtils* owner_;
};

TMAPIUtils::TMAPIUtils(TNewMailEvents NewMailEvents) : FNewMailEvents(NewMailEvents) {}

TMAPIUtils::~TMAPIUtils() { Disconnect(); }

void TMAPIUtils::Connect()
{
    // Already connected: nothing is done, so repeated calls are cheap.
    if (FIntf) return;
    ComPtr<IUnknown> server;
    // A running server instance is used first; only when there is none is a new one created,
    // in-process or local. ClassCheck raises with the ProgID when that fails.
    if (FAILED(GetActiveObject(kClassMAPIUtils, nullptr, server.Put())) || !server) {
        ClassCheck(CoCreateInstance(kClassMAPIUtils, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                    IUnknown::iid, server.PutVoid()),
                   qelutils::kMAPIUtilsProgID);
    }
    ComPtr<qelutils::IMAPIUtils> intf;
    OleCheck(server->QueryInterface(qelutils::IMAPIUtils::iid, intf.PutVoid()));
    // The sink is advised before FIntf is set: if Advise raises, FIntf stays empty and the next
    // call tries to connect again.
    if (FNewMailEvents == TNewMailEvents::Listen) AdviseSink(server);
    FIntf = std::move(intf);
}

void TMAPIUtils::AdviseSink(const ComPtr<IUnknown>& Server)
{
    const auto container = Server.As<IConnectionPointContainer>();
    // A server without connection points stays usable, only without events.
    if (!container) return;
    ComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(kEventsMAPIUtils, point.Put())) || !point) return;
    ComPtr<TEventSink> sink = MakeCom<TEventSink>(this);
    // FCookie identifies this subscription for Unadvise in Disconnect.
    OleCheck(point->Advise(static_cast<IDispatch*>(sink.Get()), &FCookie));
    FSink = std::move(sink);
}

void TMAPIUtils::Disconnect()
{
    // Unadvise needs the connection point, which is found again through FIntf, the same server
    // object.
    if (FSink && FIntf) {
        if (const auto container = FIntf.As<IConnectionPointContainer>()) {
            ComPtr<IConnectionPoint> point;
            if (SUCCEEDED(container->FindConnectionPoint(kEventsMAPIUtils, point.Put())) && point) {
                point->Unadvise(FCookie);
            }
        }
    }
    if (FSink) FSink->Detach();  // an event already on its way finds no client
    FSink.Reset();
    FCookie = 0;
    FIntf.Reset();
}

void TMAPIUtils::FireNewMail(const ComPtr<outlook::IOutlookItem>& Item)
{
    if (OnNewMail) OnNewMail(*this, Item);
}

qelutils::IMAPIUtils& TMAPIUtils::Intf()
{
    // Connects when needed; a failed connection raises here, before any property call.
    Connect();
    return *FIntf;
}

std::string TMAPIUtils::GetMAPIProperty(const ComPtr<IUnknown>& Object, std::uint32_t Tag)
{
    Variant value;
    OleCheck(Intf().GetMAPIProperty(Object.Get(), Tag, &value));
    return value.ToString();
}

std::int32_t TMAPIUtils::SetMAPIProperty(const ComPtr<IUnknown>& Object, std::uint32_t Tag,
                                         const std::string& Value, bool Save)
{
    std::int32_t result = 0;
    // Save is passed to the server unchanged, and its result code is returned as the server
    // reports it.
    OleCheck(Intf().SetMAPIProperty(Object.Get(), Tag, Variant(Value), Save, &result));
    return result;
}

// On an object that is not connected, Shutdown first connects, and may create a server instance.
void TMAPIUtils::Shutdown() { OleCheck(Intf().Shutdown()); }

