/*
 * These tests check the class registry: ProgID and CLSID lookups both ways, loading and unloading
 * of in-process server libraries, the error codes and messages for bad or missing registrations,
 * event connection points, and the table of active objects. Each test owns a ComSandbox member,
 * which is constructed before SetUp runs. SetUp registers the Counter and Failing classes from the
 * test server library. TearDown frees unused libraries and then expects that library to be
 * unloaded, so any test that still holds an object of the server fails there. A second sandbox
 * hides the first one's registrations while it lives.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/ComRuntime.h"
#include "platform/runtime/Registry.h"
#include "tests/platform/com/ComSandbox.h"
#include "tests/platform/com/RecordingSink.h"
#include "tests/platform/com/TestServerApi.h"

namespace {

using namespace testserver;

bool TestServerLoaded()
{
    // RTLD_NOLOAD only returns a handle if the library is already loaded and never loads it. The
    // dlclose gives back the reference that this check took.
    void* handle = dlopen(TEST_SERVER_PATH, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

class ClassRegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterInprocServer(CLSID_Counter, kCounterProgID, "Counter", TEST_SERVER_PATH);
        RegisterInprocServer(CLSID_Failing, kFailingProgID, "Failing", TEST_SERVER_PATH);
    }
    void TearDown() override
    {
        // Unused libraries must be freed before the check, or a library whose objects were all
        // released would still count as loaded.
        CoFreeUnusedLibraries();
        EXPECT_FALSE(TestServerLoaded()) << "an object of the test server was not released";
    }

    test::ComSandbox sandbox_;
};

TEST_F(ClassRegistryTest, ProgIDToClassAndBack)
{
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(kCounterProgID, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Counter);
    ASSERT_EQ(CLSIDFromString("trovantatest.counter", &clsid), S_OK);  // key names ignore case
    EXPECT_EQ(clsid, CLSID_Counter);
    std::string progID;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_Counter, &progID), S_OK);
    EXPECT_EQ(progID, kCounterProgID);
    // ProgIDToClassID also accepts the CLSID in its string form.
    EXPECT_EQ(ProgIDToClassID(CLSID_Failing.ToString()), CLSID_Failing);
    EXPECT_EQ(InprocServerPath(CLSID_Counter), std::optional<std::string>(TEST_SERVER_PATH));
}

TEST_F(ClassRegistryTest, UnregisteredClassesFailWithClassNotRegistered)
{
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID("QELutils.QELSCU", &clsid), REGDB_E_CLASSNOTREG);
    // An empty name and a registry key path are refused as malformed class strings, not reported
    // as unregistered classes.
    EXPECT_EQ(CLSIDFromProgID("", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID("CLSID\\" + CLSID_Counter.ToString(), &clsid), CO_E_CLASSSTRING);
    std::string progID;
    EXPECT_EQ(ProgIDFromCLSID(GUID_NULL, &progID), REGDB_E_CLASSNOTREG);
    try {
        // CreateOleObject throws a ComError whose message names the ProgID and points to
        // registering its library.
        CreateOleObject<IUnknown>("QELutils.QELSCU");
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.Code(), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(e.Message(), "Class not registered: QELutils.QELSCU (register its library with regsvr)");
    }
    void* object = nullptr;
    // CoCreateInstance reports an unknown CLSID through its return code instead of throwing.
    EXPECT_EQ(CoCreateInstance(MakeGuid("{0B5D6F10-3C2A-4E7B-9D11-5A0C7E2B4FFF}"), nullptr, CLSCTX_ALL,
                               IUnknown::iid, &object),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ClassRegistryTest, BadRegistrationsSayWhat)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // The ProgID's CLSID value is not a GUID, so the lookup fails as a malformed class string.
    reg.OpenKey("\\Broken.ProgID\\CLSID", true);
    reg.WriteString("", "not a class");
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID("Broken.ProgID", &clsid), CO_E_CLASSSTRING);

    // Registering the same CLSID again replaces its server path. A path with no file behind it
    // fails with CO_E_DLLNOTFOUND, and the message names that path.
    RegisterInprocServer(CLSID_Counter, kCounterProgID, "Counter", "/nonexistent/libmissing.so");
    try {
        CreateOleObject<ICounter>(kCounterProgID);
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.Code(), CO_E_DLLNOTFOUND);
        EXPECT_NE(e.Message().find("/nonexistent/libmissing.so"), std::string::npos);
    }
    // This library does load, but the failure is reported as an error in the DLL, with a message
    // that names DllGetClassObject.
    RegisterInprocServer(CLSID_Counter, kCounterProgID, "Counter", COM_LIBRARY_PATH);
    try {
        CreateOleObject<ICounter>(kCounterProgID);
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.Code(), CO_E_ERRORINDLL);
        EXPECT_NE(e.Message().find("DllGetClassObject"), std::string::npos);
    }
}

// The library stays loaded after the first object is released, because the second object still
// lives. It unloads only after both are gone, and the next creation loads it again.
TEST_F(ClassRegistryTest, LibraryStaysLoadedWhileObjectsLive)
{
    EXPECT_FALSE(TestServerLoaded());
    auto counter = CreateOleObject<ICounter>(kCounterProgID);
    EXPECT_EQ(counter->Add(2), 2);
    auto second = CreateComObject<ICounter>(CLSID_Counter);
    EXPECT_EQ(second->Add(5), 5);  // a new object, not the first one
    counter.Reset();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(TestServerLoaded());
    second.Reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(TestServerLoaded());
    // Loaded again on demand.
    EXPECT_EQ(CreateOleObject<ICounter>(kCounterProgID)->Add(1), 1);
}

TEST_F(ClassRegistryTest, ServerFailureTextReachesTheCaller)
{
    try {
        CreateOleObject<IUnknown>(kFailingProgID);
        FAIL();
    } catch (const ComError& e) {
        // The server's own failure code and text reach the caller unchanged.
        EXPECT_EQ(e.Code(), kFailingCode);
        EXPECT_EQ(e.Message(), kFailingText);
    }
}

TEST_F(ClassRegistryTest, EventsOfALoadedServerReachItsSinks)
{
    const auto counter = CreateOleObject<ICounter>(kCounterProgID);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(counter.As<IConnectionPointContainer>()->FindConnectionPoint(DIID_CounterEvents, point.Put()), S_OK);
    const auto sink = MakeCom<test::RecordingSink>();
    std::uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    counter->Add(3);
    counter->Add(4);
    // Events are delivered while the sink is advised. The second event carries the running total,
    // 3 + 4 = 7. After Unadvise, a further Add records nothing.
    ASSERT_EQ(sink->calls.size(), 2u);
    EXPECT_EQ(sink->calls[1].member, kDispidChanged);
    EXPECT_EQ(sink->calls[1].args.at(0).ToInt(), 7);
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    counter->Add(1);
    EXPECT_EQ(sink->calls.size(), 2u);
}

TEST_F(ClassRegistryTest, ActiveObjectByProgID)
{
    // Nothing is active before registration. Afterwards the lookup by ProgID returns the very same
    // object, and revoking it lets TearDown find the library unloaded.
    EXPECT_FALSE(GetActiveOleObject<ICounter>(kCounterProgID));
    const auto counter = CreateOleObject<ICounter>(kCounterProgID);
    std::uint32_t cookie = 0;
    ASSERT_EQ(RegisterActiveObject(counter.Get(), CLSID_Counter, ACTIVEOBJECT_STRONG, &cookie), S_OK);
    EXPECT_EQ(GetActiveOleObject<ICounter>(kCounterProgID).Get(), counter.Get());
    EXPECT_EQ(RevokeActiveObject(cookie), S_OK);
}

TEST_F(ClassRegistryTest, UnregisterLeavesAProgIDThatNamesAnotherClass)
{
    // The Counter ProgID is pointed at the Failing class. Unregistering Counter then removes only
    // Counter's CLSID entry and leaves the ProgID, which now names another class.
    RegisterInprocServer(CLSID_Failing, kCounterProgID, "Now the failing class", TEST_SERVER_PATH);
    UnregisterInprocServer(CLSID_Counter, kCounterProgID);
    EXPECT_FALSE(InprocServerPath(CLSID_Counter));
    EXPECT_EQ(ProgIDToClassID(kCounterProgID), CLSID_Failing);
    UnregisterInprocServer(CLSID_Counter, kCounterProgID);  // twice is no error
}

TEST_F(ClassRegistryTest, LookupsFollowEveryChangeOfTheHive)
{
    // Look up first, so that a kept registry would answer from a stale hive below.
    ASSERT_EQ(ProgIDToClassID(kCounterProgID), CLSID_Counter);
    UnregisterInprocServer(CLSID_Counter, kCounterProgID);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(kCounterProgID, &clsid), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(InprocServerPath(CLSID_Counter));
    // After re-registration with a new path, the lookup returns that path rather than any earlier
    // answer.
    RegisterInprocServer(CLSID_Counter, kCounterProgID, "Counter", "/elsewhere/libcounter.so");
    EXPECT_EQ(InprocServerPath(CLSID_Counter), std::optional<std::string>("/elsewhere/libcounter.so"));

    // A writer of its own, as another process would be, with a value of the same length.
    TRegistry other;
    other.SetRootKey(HKEY_CLASSES_ROOT);
    other.OpenKey("\\CLSID\\" + CLSID_Counter.ToString() + "\\InprocServer32", false);
    other.WriteString("", "/elsewhere/libcounteR.so");
    EXPECT_EQ(InprocServerPath(CLSID_Counter), std::optional<std::string>("/elsewhere/libcounteR.so"));
}

TEST_F(ClassRegistryTest, LookupsFollowTheHomeFolder)
{
    ASSERT_EQ(ProgIDToClassID(kCounterProgID), CLSID_Counter);
    {
        // While the inner sandbox lives, neither direction of lookup finds the classes registered
        // by the outer one. Once it is destroyed, the outer registrations are found again.
        test::ComSandbox other;
        CLSID clsid;
        EXPECT_EQ(CLSIDFromProgID(kCounterProgID, &clsid), REGDB_E_CLASSNOTREG);
        std::string progID;
        EXPECT_EQ(ProgIDFromCLSID(CLSID_Counter, &progID), REGDB_E_CLASSNOTREG);
    }
    EXPECT_EQ(ProgIDToClassID(kCounterProgID), CLSID_Counter);
    EXPECT_EQ(InprocServerPath(CLSID_Counter), std::optional<std::string>(TEST_SERVER_PATH));
}

}  // namespace
