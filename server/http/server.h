#pragma once

#include "actions/dispatcher.h"
#include "http/request_log.h"
#include "security/passwords.h"
#include "store/store.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility> // Boost 1.74 asio uses std::exchange without including it
#include <vector>

namespace domivo::server {

struct ServerOptions
{
    std::string host = "127.0.0.1";
    std::uint16_t port = 8787;
    int workers = 2;
    // Password hashing runs on its own few threads: it is slow and needs 64 MiB each time, so
    // it must neither stall the request threads nor run unbounded in parallel.
    int hashThreads = 2;
    std::size_t maxPendingHashes = 64;
    std::string tlsCertFile; // both empty: plain HTTP (loopback only)
    std::string tlsKeyFile;
    // Host names a plain-HTTP loopback listener answers besides its own loopback names, with any
    // port: those a reverse proxy on the same host passes on. See HostCheck.
    std::vector<std::string> allowedHosts;
    // The header a reverse proxy on this host names the client in (X-Real-IP); empty: none is
    // trusted. Only the sign-up limit uses the client's address.
    std::string clientAddressHeader;
    std::size_t maxConnections = 4096;
    std::size_t maxBodyBytes = 64 * 1024;
    // An import's body (docs/import.md §5): larger bodies are read only on properties.php and
    // lessees.php, with a Content-Length up to this and a valid bearer token, decided before
    // the body is read; and only this many at once, since each costs several times its size
    // in memory while it is parsed and imported (server/README.md).
    std::size_t maxImportBodyBytes = 48 * 1024 * 1024;
    std::size_t maxImportBodies = 2;
    std::chrono::seconds importBodyTimeout{120}; // to read an import's whole body
    std::size_t maxHeaderBytes = 8 * 1024;
    std::chrono::seconds idleTimeout{30};   // keep-alive wait for the next request
    std::chrono::seconds headerTimeout{10}; // from the first byte to the end of the headers
    std::chrono::seconds bodyTimeout{15};   // to read the whole body
    // How long a request may wait for a free database (or password-hashing) thread before it is
    // answered 503: with the database stopped, every thread may be waiting for it.
    std::chrono::milliseconds queueTimeout{5000};
    // How often expired sessions and stale login-failure counts are deleted (first at start).
    std::chrono::milliseconds purgeInterval{std::chrono::hours(1)};
    // After a reply that ends the connection, what the client still sends is read and dropped for
    // at most this long, so that closing does not reset the connection under the reply.
    std::chrono::seconds lingerTimeout{5};
    // Bytes of replies to reads kept by the caller's book version (ReplyCache); 0: none kept.
    std::size_t replyCacheBytes = 64 * 1024 * 1024;
    Policy policy;
};

struct ServerDeps
{
    StoreFactory storeFactory;
    std::shared_ptr<const PasswordHasher> hasher;
    Clock clock = systemClock;
    std::shared_ptr<const RequestLog> log;
};

class Server
{
public:
    Server(ServerOptions options, ServerDeps deps);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens; returns "HOST:PORT" as bound (the real port when 0 was asked).
    // Throws std::runtime_error with a one-line reason.
    std::string listen();
    // Serves until stop(); the calling thread runs the acceptor.
    void run();
    // Thread-safe; run() returns once in-flight handlers have finished.
    void stop();
    [[nodiscard]] std::uint16_t port() const;

    struct Impl; // public only so that the connection classes in server.cpp can name it

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace domivo::server
