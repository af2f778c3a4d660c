/*
 * Builds the list of Maildir stores to show: a default store taken from the environment comes
 * first, then one store per registry subkey, each address passed through MailboxAddress and each
 * layout through ParseStoreLayout.
 */
#include "platform/outlook/StoreConfig.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

#include "platform/runtime/Registry.h"

namespace outlook {

std::string MailboxAddress(std::string_view mailbox)
{
    const auto trimmed = [](std::string_view text) {
        // Text that is all blanks yields "" instead of a bad substring.
        const auto first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos) return std::string();
        return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
    };
    const std::size_t open = mailbox.rfind('<');
    const std::size_t close = open == std::string_view::npos ? open : mailbox.find('>', open);
    if (close == std::string_view::npos) return trimmed(mailbox);
    return trimmed(mailbox.substr(open + 1, close - open - 1));
}

StoreConfig DefaultStoreConfig()
{
    StoreConfig config;
    config.displayName = "Mailbox";
    // An empty $MAILDIR counts as unset; an empty $HOME falls back to GLib's home directory.
    const char* maildir = std::getenv("MAILDIR");
    if (maildir && *maildir) {
        config.root = maildir;
    } else {
        const char* home = std::getenv("HOME");
        config.root = std::string(home && *home ? home : g_get_home_dir()) + "/Maildir";
    }
    const char* email = std::getenv("EMAIL");
    // An unset $EMAIL leaves the address "", which means no account.
    if (email) config.email = MailboxAddress(email);
    return config;
}

StoreLayout ParseStoreLayout(const std::string& text)
{
    const std::string lower = [&] {
        std::string s = text;
        // ASCII lowering, so "Maildir++" matches; empty or unknown text yields Detect.
        for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
        return s;
    }();
    if (lower == "nested") return StoreLayout::Nested;
    if (lower == "maildir++" || lower == "maildirplusplus") return StoreLayout::MaildirPlusPlus;
    return StoreLayout::Detect;
}

}  // namespace outlook

namespace outlook {

namespace {
constexpr const char* kStoresKey = "\\Software\\VONT-Software\\Trovanta\\Stores";
}  // namespace

ApplicationConfig LoadApplicationConfig(TRegistry& registry)
{
    ApplicationConfig config;
    // The default store goes in first, so a registry store named "Mailbox" counts as taken and is
    // left out.
    config.stores.push_back(DefaultStoreConfig());
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(kStoresKey)) return config;
    // The names are read and the key closed before the loop opens each subkey on the same registry
    // object.
    const auto names = registry.GetKeyNames();
    registry.CloseKey();
    for (const auto& key : names) {
        // A subkey that cannot be opened is skipped, and the rest still load.
        if (!registry.OpenKeyReadOnly(std::string(kStoresKey) + "\\" + key)) continue;
        StoreConfig store;
        store.root = registry.ReadString("Path");
        store.displayName = registry.ReadString("Name");
        store.layout = ParseStoreLayout(registry.ReadString("Layout"));
        store.email = MailboxAddress(registry.ReadString("Email"));
        registry.CloseKey();
        if (store.displayName.empty()) store.displayName = key;
        const bool taken = std::any_of(config.stores.begin(), config.stores.end(),
                                       [&](const StoreConfig& s) { return s.displayName == store.displayName; });
        // Stores are told apart by their names: a second store of the same name is left out.
        if (!store.root.empty() && !taken) config.stores.push_back(std::move(store));
    }
    return config;
}

}  // namespace outlook
