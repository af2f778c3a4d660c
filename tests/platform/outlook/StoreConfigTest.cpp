// Which stores the application shows: $MAILDIR and the registry's Stores key; the mail accounts
// offered from their addresses; the installation folder recorded at registration.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/outlook/InstallFolder.h"
#include "platform/outlook/MailAccounts.h"
#include "platform/outlook/StoreConfig.h"
#include "platform/runtime/Registry.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

using namespace outlook;

namespace {

// Three subkeys are written under the Stores key, but only two stores are expected. The default
// store from $MAILDIR comes first and is named Mailbox. Archive follows with its Path and the
// Maildir++ layout. Dup is absent because its Name repeats the default store's name, and NoPath is
// absent because it has no Path value.
TEST(StoreConfigTest, DefaultStoreThenRegistryStores)
{
    test::TempDir dir;
    // $MAILDIR gives the default store's root. It is unset again near the end, before the $HOME
    // fallback is checked.
    setenv("MAILDIR", "/srv/mail/ann", 1);
    // The registry keeps its files in the temporary directory, as the hive file checked in the
    // next test shows.
    TRegistry registry(dir.Path());
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("\\Software\\VONT-Software\\Trovanta\\Stores\\Archive", true));
    registry.WriteString("Path", "/srv/mail/archive");
    registry.WriteString("Layout", "Maildir++");
    registry.CloseKey();
    ASSERT_TRUE(registry.OpenKey("\\Software\\VONT-Software\\Trovanta\\Stores\\Dup", true));
    registry.WriteString("Path", "/srv/mail/dup");
    registry.WriteString("Name", "Mailbox");  // the default store's name is taken
    registry.CloseKey();
    ASSERT_TRUE(registry.OpenKey("\\Software\\VONT-Software\\Trovanta\\Stores\\NoPath", true));
    registry.WriteString("Name", "Nothing");
    registry.CloseKey();

    // Store order is the default store first, then the registry stores that are kept.
    const auto config = LoadApplicationConfig(registry);
    ASSERT_EQ(config.stores.size(), 2u);
    EXPECT_EQ(config.stores[0].displayName, "Mailbox");
    EXPECT_EQ(config.stores[0].root, "/srv/mail/ann");
    EXPECT_EQ(config.stores[1].displayName, "Archive");
    EXPECT_EQ(config.stores[1].root, "/srv/mail/archive");
    EXPECT_EQ(config.stores[1].layout, StoreLayout::MaildirPlusPlus);
    unsetenv("MAILDIR");
    // With $MAILDIR unset, the default root falls back to $HOME/Maildir, so HOME=/home/someone
    // gives /home/someone/Maildir. HOME is saved first because setenv changes the whole process
    // for the tests that run after this one.
    const char* home = getenv("HOME");
    // getenv returns null when HOME is unset, so an empty string is saved then.
    const std::string savedHome = home ? home : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DefaultStoreConfig().root, "/home/someone/Maildir");
    setenv("HOME", savedHome.c_str(), 1);
}

// The key under which mail accounts are published, one numbered subkey per account.
constexpr const char* kAccounts = "\\Software\\Microsoft\\Office\\Outlook\\OMI Account Manager\\Accounts";

/// "subkey=name <address>" for every account stored, in stored order.
std::vector<std::string> StoredAccounts(TRegistry& registry)
{
    // The result is empty when the Accounts key cannot be opened, so a registry with nothing
    // published compares equal to an empty list.
    std::vector<std::string> lines;
    if (!registry.OpenKeyReadOnly(kAccounts)) return lines;
    const auto keys = registry.GetKeyNames();
    for (const auto& key : keys) {
        // Each subkey is opened by its full path from the root, not relative to the Accounts key.
        registry.OpenKeyReadOnly(std::string(kAccounts) + "\\" + key);
        lines.push_back(key + "=" + registry.ReadString("Account Name") + " <" +
                        registry.ReadString("SMTP Email Address") + ">");
    }
    registry.CloseKey();
    return lines;
}

// Work has an address and Old has none, and a stale account 00000009 exists before publishing. The
// default store is offered with the $EMAIL address and Work with its own, numbered from 00000001
// in store order. Old and the stale account are not in the result.
TEST(StoreConfigTest, StoresWithAddressesAreOfferedAsMailAccounts)
{
    test::TempDir dir;
    test::ScopedEnvironment env;
    env.Set("MAILDIR", "/srv/mail/ann");
    env.Set("EMAIL", "Ann.Lee@example.org");
    TRegistry registry(dir.Path());
    // `*email` is false only for the empty string, so Old gets no Email value at all.
    for (const auto& [key, email] : {std::pair{"Work", "ann@work.example"}, std::pair{"Old", ""}}) {
        ASSERT_TRUE(
            registry.OpenKey(std::string("\\Software\\VONT-Software\\Trovanta\\Stores\\") + key, true));
        registry.WriteString("Path", std::string("/srv/mail/") + key);
        if (*email) registry.WriteString("Email", email);
        registry.CloseKey();
    }
    // An account left from an earlier configuration goes.
    ASSERT_TRUE(registry.OpenKey(std::string(kAccounts) + "\\00000009", true));
    registry.WriteString("SMTP Email Address", "gone@example.org");
    registry.CloseKey();

    PublishMailAccounts(registry, LoadApplicationConfig(registry));
    const std::vector<std::string> expected{"00000001=Mailbox <Ann.Lee@example.org>",
                                            "00000002=Work <ann@work.example>"};
    EXPECT_EQ(StoredAccounts(registry), expected);
    // The hive file's write time before a second publish with the same input. An equal time
    // afterwards shows that identical accounts cause no write.
    const auto stamp = std::filesystem::last_write_time(dir.Path() / "HKEY_CURRENT_USER.reg");
    PublishMailAccounts(registry, LoadApplicationConfig(registry));
    EXPECT_EQ(std::filesystem::last_write_time(dir.Path() / "HKEY_CURRENT_USER.reg"), stamp)
        << "unchanged accounts are not written again";

    // A display name before the address, as mutt and Debian's tools take $EMAIL, is not part of it.
    env.Set("EMAIL", "Jane Doe <jane@example.org>");
    // Only the address inside the angle brackets is used, so "Jane Doe <jane@...>" gives the bare
    // address.
    PublishMailAccounts(registry, LoadApplicationConfig(registry));
    EXPECT_EQ(StoredAccounts(registry).front(), "00000001=Mailbox <jane@example.org>");

    // Without $EMAIL the default store has no address and drops out. Work is then renumbered
    // 00000001, so numbers follow the accounts offered, not the stores' positions.
    env.Unset("EMAIL");
    PublishMailAccounts(registry, LoadApplicationConfig(registry));
    EXPECT_EQ(StoredAccounts(registry), std::vector<std::string>{"00000001=Work <ann@work.example>"});
}

// The library lies at prefix/lib/trovanta, and the recorded folder is prefix/share/trovanta, but
// only once that folder exists. Called with false, the value is cleared only for a library of the
// same installation.
TEST(StoreConfigTest, RegistrationRecordsTheInstallationFolderOfAnInstalledLibrary)
{
    test::TempDir dir;
    const std::filesystem::path prefix = dir.Path() / "prefix";
    std::filesystem::create_directories(prefix / "lib/trovanta");
    const std::string library = (prefix / "lib/trovanta/libtrovanta_outlook.so").string();
    TRegistry registry(dir.Path());
    // The lambda returns an empty string when the application's key cannot be opened, so "nothing
    // recorded" and "no key" read the same.
    const auto installDir = [&registry] {
        if (!registry.OpenKeyReadOnly("\\Software\\VONT-Software\\Trovanta")) return std::string();
        const std::string value = registry.ReadString("InstallDir");
        registry.CloseKey();
        return value;
    };

    RecordInstallDir(registry, library, true);
    EXPECT_EQ(installDir(), "") << "a library outside an installation records nothing";
    std::filesystem::create_directories(prefix / "share/trovanta");
    std::filesystem::create_directories(dir.Path() / "other/share/trovanta");
    // The expected value is the weakly canonical path, so the comparison holds even when the
    // temporary directory is reached through a symbolic link.
    const std::string data = std::filesystem::weakly_canonical(prefix / "share/trovanta").string();
    RecordInstallDir(registry, library, true);
    EXPECT_EQ(installDir(), data);
    // This library belongs to a different prefix, whose share folder exists but whose library does
    // not.
    RecordInstallDir(registry, (dir.Path() / "other/lib/trovanta/libtrovanta_outlook.so").string(), false);
    EXPECT_EQ(installDir(), data) << "another installation's value stays";
    RecordInstallDir(registry, library, false);
    EXPECT_EQ(installDir(), "");
}

}  // namespace
