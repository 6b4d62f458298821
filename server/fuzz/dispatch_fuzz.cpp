// libFuzzer target: arbitrary request bodies through the action dispatcher, against a real
// SQLite store holding one landlord with a property and a lessee, so that the authenticated
// actions and their ownership checks are reached too.
//
// Input layout: byte 0 picks the endpoint, byte 1 the Authorization header (none, the
// landlord's valid token, or a well-formed unknown token); the rest is the body.
#include "actions/dispatcher.h"
#include "security/passwords.h"
#include "security/tokens.h"
#include "store/store.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sodium.h>
#include <string>
#include <unistd.h>

using namespace domivo::server;

namespace {

// Argon2id would make every login input take a fifth of a second; the fuzzer needs thousands of
// runs a second. This stand-in keeps the same contract with a cheap keyed hash.
class FastHasher final : public PasswordHasher
{
public:
    std::string hash(std::string_view password) const override { return "fast$" + hex(password); }
    bool verify(std::string_view hash, std::string_view password) const override
    {
        return hash == "fast$" + hex(password);
    }
    void verifyNothing(std::string_view) const override {}
    bool needsRehash(std::string_view) const override { return false; }

private:
    static std::string hex(std::string_view s)
    {
        unsigned char digest[16];
        crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(s.data()),
                           s.size(), nullptr, 0);
        char out[33];
        sodium_bin2hex(out, sizeof out, digest, sizeof digest);
        return out;
    }
};

struct World
{
    std::string path;
    std::unique_ptr<Store> store;
    FastHasher hasher;
    std::unique_ptr<Dispatcher> dispatcher;
    std::string token;
    int runs = 0;

    World()
    {
        initSodium();
        char dir[] = "/tmp/domivo-fuzz-XXXXXX";
        path = std::string(mkdtemp(dir)) + "/fuzz.db";
        reset();
    }

    ~World()
    {
        dispatcher.reset();
        store.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            unlink((path + suffix).c_str());
        }
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }

    // A fresh database now and then, so that rows added by earlier inputs do not pile up.
    void reset()
    {
        dispatcher.reset();
        store.reset();
        unlink(path.c_str());
        unlink((path + "-wal").c_str());
        unlink((path + "-shm").c_str());
        store = openStore("sqlite:" + path)();
        const auto user =
            store->createUser(NewUser{"fuzz@example.com", "fuzz@example.com", "Fuzz",
                                      hasher.hash("password1"), "2026-01-01 00:00:00"});
        token = newToken();
        store->insertToken(NewToken{tokenDigest(token), *user, 0, 4'000'000'000, 4'000'000'000});
        const auto property =
            store->addProperty(*user, PropertyFields{"House", "Home", "Monthly", 100, "Street"},
                               "2026-01-01 00:00:00", 10);
        store->addLessee(*user, *property,
                         LesseeFields{"L", "", "1", "", "U", "", "2026-01-01", "2027-01-01"},
                         "2026-01-01 00:00:00", 10);
        const auto other =
            store->createUser(NewUser{"other@example.com", "other@example.com", "Other",
                                      hasher.hash("password1"), "2026-01-01 00:00:00"});
        store->addProperty(*other, PropertyFields{"Vehicle", "Van", "Daily", 5, ""},
                           "2026-01-01 00:00:00", 10);
        dispatcher = std::make_unique<Dispatcher>(*store, hasher, [] { return 1'800'000'000; });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    if (size < 2) {
        return 0;
    }
    if (++world.runs % 20000 == 0) {
        world.reset();
    }
    const auto endpoint = static_cast<Endpoint>(data[0] % 4);
    std::string authorization;
    switch (data[1] % 3) {
    case 1:
        authorization = "Bearer " + world.token;
        break;
    case 2:
        authorization = "Bearer " + std::string(kTokenLength, 'A');
        break;
    default:
        break;
    }
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
    const Reply reply = world.dispatcher->handle(endpoint, body, authorization);
    // Every reply must be a JSON object with a boolean "success", whatever came in.
    if (reply.body.size() < 2 || reply.body.front() != '{' || reply.body.back() != '}' ||
        reply.body.find("\"success\":") == std::string::npos || reply.status < 200 ||
        reply.status > 599) {
        __builtin_trap();
    }
    const bool succeeded = reply.body.rfind("{\"success\":true", 0) == 0;
    if (succeeded != (reply.status < 300)) {
        __builtin_trap();
    }
    return 0;
}
