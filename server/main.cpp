// domivo-server: the rent book's backend.
#include "config.h"
#include "http/server.h"
#include "port_file.h"
#include "security/passwords.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace domivo::server;

namespace {

// A process may raise its own soft limit as far as the hard one without privileges. Each open
// connection takes a descriptor, so the soft limit would otherwise cap the connections early. A
// failure is ignored: the server then runs with the limit it had.
void raiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int fail(const std::string& message)
{
    std::cerr << "domivo-server: " << message << std::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The database holds password hashes: nobody else may read what this process creates.
    umask(077);
    // Argon2idHasher, created further down, uses libsodium, so this has to come first.
    initSodium();

    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = parseArgs(args, [](const char* name) { return std::getenv(name); });
    // A bad command line ends with status 2, a failure at start with the 1 that fail() returns.
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "domivo-server: " << *error << std::endl;
        return 2;
    }
    const Config config = std::get<Config>(parsed);
    if (config.help) {
        std::cout << usage();
        return 0;
    }
    raiseFileLimit();
    // Writing to a socket the client has closed then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // Every thread started from here on inherits the blocked set; one thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    StoreFactory factory;
    try {
        factory =
            openStore(config.db, StoreOptions{config.dbConnectTimeout, config.dbQueryTimeout});
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    ServerOptions options;
    options.host = config.host;
    options.port = config.port;
    options.workers = config.workers;
    options.tlsCertFile = config.tlsCert;
    options.tlsKeyFile = config.tlsKey;
    options.allowedHosts = config.allowHosts;
    options.clientAddressHeader = config.clientIpHeader;
    options.policy.maxSignupsPerAddress = config.signupsPerHour;
    // MiB to bytes: 64 becomes 67108864.
    options.replyCacheBytes = config.replyCacheMiB * 1024 * 1024;
    auto log = std::make_shared<RequestLog>();
    Server server(options,
                  ServerDeps{factory, std::make_shared<Argon2idHasher>(), systemClock, log});
    std::string bound;
    try {
        bound = server.listen();
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    // Read after listen(), because with a configured port of 0 the real one is known only then.
    const std::uint16_t port = server.port();
    if (!config.portFile.empty()) {
        try {
            publishPort(config.portFile, port);
        } catch (const std::exception& e) {
            return fail(e.what());
        }
    }

    // Started after the last early return: destroying a std::thread that was not joined calls
    // std::terminate.
    std::thread signalWaiter([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    });

    std::printf("domivo-server listening on %s\n", bound.c_str());
    // Stdout is fully buffered when it is a pipe, so a program waiting for this line would not see
    // it without the flush.
    std::fflush(stdout);
    log->message("serving " + std::string(config.tlsCert.empty() ? "HTTP" : "HTTPS") + " with " +
                 std::to_string(config.workers) + " workers");

    server.run();
    if (!config.portFile.empty()) {
        withdrawPort(config.portFile, port);
    }
    log->message("stopped");
    // The waiter is still blocked in sigwait when run() ends for another reason; wake it.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    return 0;
}
