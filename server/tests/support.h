#pragma once

#include "http/server.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector> // Boost 1.74 asio uses std::exchange without including it

namespace domivo::test {

using Json = nlohmann::ordered_json;

struct HttpResult
{
    unsigned status = 0;
    std::string body;
    std::map<std::string, std::string> headers; // names in lower case
    [[nodiscard]] Json json() const;
};

// A plain blocking HTTP/1.1 client: one connection per request, like the desktop client.
// `source` binds the client's end to another loopback address (127.0.0.2, ...), so that the
// server sees another client.
HttpResult httpRequest(std::uint16_t port, const std::string& method, const std::string& target,
                       const std::string& body,
                       const std::map<std::string, std::string>& headers = {},
                       const std::string& source = {});
// Sends bytes as they are and returns whatever the server answers before closing.
std::string rawExchange(std::uint16_t port, const std::string& bytes);

// A temporary directory removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::uint16_t freePort();

// The real server, in this process, on a free loopback port, with a clock the test can move.
class TestServer
{
public:
    // `log` receives the server's log lines; by default they are dropped.
    explicit TestServer(const std::string& dbUrl, server::ServerOptions options = {},
                        std::shared_ptr<const server::RequestLog> log = nullptr,
                        const server::StoreOptions& storeOptions = {});
    ~TestServer();

    [[nodiscard]] std::uint16_t port() const { return m_port; }
    void advanceClock(std::int64_t seconds) { m_offset += seconds; }

    // POSTs a JSON value to one of the three endpoints ("auth", "properties", "lessees").
    HttpResult post(const std::string& endpoint, const Json& body, const std::string& token = "");
    Json call(const std::string& endpoint, const Json& body, const std::string& token = "");

    // Signs up (when needed) and logs in; returns the token.
    std::string signupAndLogin(const std::string& email, const std::string& password,
                               const std::string& name);
    std::string login(const std::string& email, const std::string& password);

private:
    std::atomic<std::int64_t> m_offset{0};
    std::unique_ptr<server::Server> m_server;
    std::thread m_thread;
    std::uint16_t m_port = 0;
};

// A PostgreSQL cluster of its own for the whole test program, started on first use.
class PgCluster
{
public:
    static PgCluster& instance();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;
    // Empty when the cluster could not start; error() then says why.
    [[nodiscard]] const std::string& url() const { return m_url; }
    [[nodiscard]] const std::string& error() const { return m_error; }
    // A fresh, empty database in the cluster; returns its URL.
    std::string freshDatabase();
    // Runs an SQL script (psql) in the database `url` names; false when any statement fails.
    bool runScript(const std::string& url, const std::filesystem::path& script);
    // The cluster's server processes: the postmaster and everything it started.
    [[nodiscard]] std::vector<int> processes() const;
    void stop();

private:
    PgCluster();
    std::string m_dir;
    std::string m_url;
    std::string m_error;
    int m_databases = 0;
};

// The databases a server from before the rent ledger wrote (fixtures/make-fixtures.sh).
std::filesystem::path fixturePath(const std::string& name);
// Checks, through a server that has just upgraded such a database, that its data reads as it
// was written and takes payments by the lessees' anchor days.
void expectFixtureDataAfterUpgrade(TestServer& server);

// Until destroyed, every write of this process that would make a file longer than `bytes`
// fails (EFBIG), as on a full disk: RLIMIT_FSIZE, with SIGXFSZ ignored.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::uintmax_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uintmax_t m_soft = 0;
    void (*m_handler)(int) = nullptr;
};

// Runs a shell command; returns its exit status and standard output.
int runCommand(const std::string& command, std::string* output = nullptr);

} // namespace domivo::test
