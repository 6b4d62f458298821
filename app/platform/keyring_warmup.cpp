#include "keyring_warmup.h"

#include <cstdlib>
#include <dlfcn.h>
#include <libsecret/secret.h>
#include <string_view>
#include <thread>

namespace {

// QtKeychain's own choice of backend, as far as it can be told without asking the bus: KWallet
// on KDE, otherwise libsecret unless the environment names another.
bool keychainUsesLibsecret()
{
    // No Qt here: GLib's headers name a member "signals", which Qt defines away.
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    if (const std::string_view chosen = env("QTKEYCHAIN_BACKEND"); !chosen.empty())
        return chosen == "libsecret";
    return env("XDG_CURRENT_DESKTOP") != "KDE" && env("DESKTOP_SESSION") != "kde" &&
           env("DESKTOP_SESSION") != "kde4" && env("KDE_FULL_SESSION").empty();
}

// Loaded the way QtKeychain loads it (by name, at run time), so that its load finds the library
// there; it is never unloaded.
void lookUpNothing()
{
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW);
    if (!library)
        return;
    const auto lookup = reinterpret_cast<decltype(&secret_password_lookup_sync)>(
        dlsym(library, "secret_password_lookup_sync"));
    const auto release =
        reinterpret_cast<decltype(&secret_password_free)>(dlsym(library, "secret_password_free"));
    // GLib's own, through the library that brought it.
    const auto freeError =
        reinterpret_cast<decltype(&g_error_free)>(dlsym(library, "g_error_free"));
    if (!lookup || !release || !freeError)
        return;
    // QtKeychain's schema, with a server no entry has: the search finds nothing, so it neither
    // reads a secret nor asks to unlock a collection.
    static const SecretSchema schema = {"org.qt.keychain",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    GError* error = nullptr;
    if (gchar* found =
            lookup(&schema, nullptr, &error, "user", "", "server",
                   "domivo keyring warm-up (never stored)", "type", "plaintext", nullptr))
        release(found);
    if (error)
        freeError(error);
}

} // namespace

void warmUpKeyring()
{
    if (!keychainUsesLibsecret())
        return;
    // Detached: the program never waits for it, not even at exit.
    std::thread(lookUpNothing).detach();
}
