/*
 * These tests run the regsvr program as a child process inside a ComSandbox and check its exit
 * code, its output and the text of the classes root hive. On success it registers or unregisters
 * the test server's classes, which this process can then create or no longer find. Going by the
 * cases, the exit codes are 1 for bad usage, 2 for a library that cannot be loaded, 3 for a
 * missing entry point and 4 for an entry point that returns an error. Every failure case also
 * checks that no class was written to the hive.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/ComRuntime.h"
#include "tests/platform/com/ComSandbox.h"
#include "tests/platform/com/TestServerApi.h"
#include "tests/support/TempDir.h"

namespace {

using namespace testserver;

// The path of the program and its arguments are joined with a single space, so an empty `args`
// leaves a trailing space.
std::string Regsvr(const std::string& args) { return std::string(REGSVR_PATH) + " " + args; }

TEST(RegSvr, RegistersAndUnregistersTheTestServer)
{
    test::ComSandbox sandbox;
    const auto registered = test::RunProgram(Regsvr(TEST_SERVER_PATH));
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    EXPECT_EQ(registered.output, std::string("DllRegisterServer in \"") + TEST_SERVER_PATH + "\" succeeded.\n");
    EXPECT_EQ(ProgIDToClassID(kCounterProgID), CLSID_Counter);
    EXPECT_EQ(InprocServerPath(CLSID_Failing), std::optional<std::string>(TEST_SERVER_PATH));
    const std::string hive = sandbox.ClassesRootText();
    // The registration entries include a ThreadingModel value.
    EXPECT_NE(hive.find("ThreadingModel"), std::string::npos);
    EXPECT_EQ(CreateOleObject<ICounter>(kCounterProgID)->Add(2), 2);

    const auto unregistered = test::RunProgram(Regsvr(std::string("/u ") + TEST_SERVER_PATH));
    ASSERT_EQ(unregistered.exitCode, 0) << unregistered.output;
    EXPECT_NE(unregistered.output.find("DllUnregisterServer"), std::string::npos);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(kCounterProgID, &clsid), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(InprocServerPath(CLSID_Counter));
    // After unregistering, no text of the test ProgIDs remains in the hive.
    EXPECT_EQ(sandbox.ClassesRootText().find("TrovantaTest"), std::string::npos);
    // This releases the test server, which CreateOleObject loaded into this process above.
    CoFreeUnusedLibraries();
}

// The test name suffix is built from `name`, and `message` only has to appear somewhere in the
// output.
struct FailureCase {
    const char* name;
    std::string args;
    int exitCode;
    std::string message;
};

class RegSvrFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RegSvrFailure, SaysWhatWentWrong)
{
    test::ComSandbox sandbox;
    const auto result = test::RunProgram(Regsvr(GetParam().args));
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.output;
    EXPECT_NE(result.output.find(GetParam().message), std::string::npos) << result.output;
    // No failing case writes any CLSID entry into the hive.
    EXPECT_EQ(sandbox.ClassesRootText().find("CLSID"), std::string::npos);
}

// Bad arguments, a missing file, and a library without the register or unregister entry point each
// fail with their own exit code and wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegSvrFailure,
    testing::Values(
        FailureCase{"NoArguments", "", 1, "Usage: regsvr [/u] LIBRARY"},
        FailureCase{"TwoLibraries", "a.so b.so", 1, "Usage: regsvr [/u] LIBRARY"},
        FailureCase{"UnknownOption", "/x a.so", 1, "Usage: regsvr [/u] LIBRARY"},
        FailureCase{"MissingLibrary", "/nonexistent/libnothing.so", 2,
                    "The library \"/nonexistent/libnothing.so\" failed to load"},
        FailureCase{"NoEntryPoint", COM_LIBRARY_PATH, 3, "the entry point DllRegisterServer was not found"},
        FailureCase{"NoUnregisterEntryPoint", std::string("/u ") + COM_LIBRARY_PATH, 3,
                    "the entry point DllUnregisterServer was not found"}),
    [](const auto& info) { return info.param.name; });

// A library cut short (a copy that did not finish) maps pages past its end: loading it would
// end the process with SIGBUS. regsvr and the object runtime refuse it with a message.
TEST(RegSvr, ALibraryCutShortIsRefusedNotLoaded)
{
    test::ComSandbox sandbox;
    const test::TempDir dir;
    const std::filesystem::path copy = dir.Path() / "libcopy.so";
    std::filesystem::copy_file(TEST_SERVER_PATH, copy);
    const auto registered = test::RunProgram(Regsvr(copy.string()));
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    // The file is cut to half its size after registration, so the hive still names it as the
    // Counter's server.
    std::filesystem::resize_file(copy, std::filesystem::file_size(copy) / 2);

    // Unregistering the shortened copy is refused with exit code 2 before the library is loaded.
    const auto refused = test::RunProgram(Regsvr("/u " + copy.string()));
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.output.find("is not loaded: the file is cut short"), std::string::npos)
        << refused.output;
    try {
        CreateOleObject<ICounter>(kCounterProgID);
        ADD_FAILURE() << "a library cut short was loaded";
    } catch (const ComError& e) {
        // Creating an object in this process is refused too, with the same reason in the exception
        // text.
        EXPECT_NE(std::string(e.what()).find("the file is cut short"), std::string::npos) << e.what();
    }
}

TEST(RegSvr, ARegistryThatCannotBeWrittenFailsTheCall)
{
    test::ComSandbox sandbox;
    // The hive file is replaced with text that cannot be parsed. Registration then fails with
    // E_FAIL and exit code 4, and the file is left exactly as it was.
    test::WriteFile(sandbox.Home() / "HKEY_CLASSES_ROOT.reg", "this is no registry file\n");
    const auto result = test::RunProgram(Regsvr(TEST_SERVER_PATH));
    EXPECT_EQ(result.exitCode, 4) << result.output;
    EXPECT_NE(result.output.find("the call to DllRegisterServer failed with error code 0x80004005"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(sandbox.ClassesRootText(), "this is no registry file\n");
}

}  // namespace
