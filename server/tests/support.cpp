/*
 * Gives the tests a real server to talk to over loopback and the databases and limits to run it
 * under. A TestServer opens a store by URL and runs the server on its own thread, and the test
 * thread reaches it through httpRequest; login and signup go the same way and yield the token for
 * later calls. PgCluster starts PostgreSQL through a script once per process and hands out new
 * databases by rewriting the cluster's URL. Temporary directories, the file size limit and the
 * cluster are undone by destructors, so their lifetime sets how long they apply.
 */
#include "support.h"

#include "security/passwords.h"

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace domivo::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

Json HttpResult::json() const
{
    // With exceptions off, a body that isn't JSON gives a discarded value instead of a throw, so
    // tests that look only at the status can still send anything.
    return Json::parse(body, nullptr, false);
}

HttpResult httpRequest(std::uint16_t port, const std::string& method, const std::string& target,
                       const std::string& body, const std::map<std::string, std::string>& headers,
                       const std::string& source)
{
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(30));
    // The socket has to be open before it can be bound, and bound before it connects. Port 0
    // leaves the client's port to the kernel; only the address matters here, and it must be IPv4
    // to match the socket.
    if (!source.empty()) {
        stream.socket().open(tcp::v4());
        stream.socket().bind(tcp::endpoint(asio::ip::make_address(source), 0));
    }
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port)); // as Qt and curl send it
    if (!body.empty() || method == "POST") {
        req.set(http::field::content_type, "application/json; charset=utf-8");
    }
    // set replaces a field of the same name, so a caller's headers win over the Host and
    // Content-Type above.
    for (const auto& [name, value] : headers) {
        req.set(name, value);
    }
    req.body() = body;
    // Sets Content-Length from the body, so it must follow the body's assignment. A POST with an
    // empty body gets a length of 0.
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Replaces the parser's own, smaller limit for responses, so that replies up to 64 MiB can be
    // read.
    parser.body_limit(64 * 1024 * 1024);
    // A reply to HEAD may announce a Content-Length but carries no body; without skip the read
    // would wait for bytes that never come.
    if (method == "HEAD") {
        parser.skip(true);
    }
    http::read(stream, buffer, parser);
    auto& res = parser.get();
    HttpResult result;
    result.status = res.result_int();
    result.body = res.body();
    // Names are lowered so that tests can look them up without caring about the server's spelling.
    // When a field is repeated, the last value stays.
    for (const auto& field : res) {
        std::string name(field.name_string());
        for (auto& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        result.headers[name] = std::string(field.value());
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return result;
}

std::string rawExchange(std::uint16_t port, const std::string& bytes)
{
    asio::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    beast::error_code ec;
    // The error is kept out of the way on purpose: a server may answer and close before it has
    // taken all the bytes, and that answer is still read below.
    asio::write(socket, asio::buffer(bytes), ec);
    // Closing only the sending side tells the server that no more input follows, while the reply
    // can still arrive.
    socket.shutdown(tcp::socket::shutdown_send, ec);
    std::string out;
    std::array<char, 4096> buf{};
    for (;;) {
        const auto n = socket.read_some(asio::buffer(buf), ec);
        // Appended before the error is checked; the loop ends on the server's close or on any
        // other error, and what came before it is returned.
        out.append(buf.data(), n);
        if (ec) {
            break;
        }
    }
    return out;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "domivo-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the string must be writable and is
    // the real path only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// Port 0 lets the kernel pick an unused port. The acceptor closes on return and nothing holds the
// number after that, so use it at once.
std::uint16_t freePort()
{
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

TestServer::TestServer(const std::string& dbUrl, server::ServerOptions options,
                       std::shared_ptr<const server::RequestLog> log,
                       const server::StoreOptions& storeOptions)
{
    // Comes before the hasher is made, since libsodium must be initialised before its functions
    // are used.
    server::initSodium();
    // Host and port are overwritten whatever the caller passed; the other options are kept.
    options.host = "127.0.0.1";
    options.port = 0;
    server::ServerDeps deps;
    deps.storeFactory = server::openStore(dbUrl, storeOptions);
    deps.hasher = std::make_shared<server::Argon2idHasher>();
    // Reads the offset at each call, so advanceClock takes effect on a running server. The offset
    // is atomic because the test moves it from another thread, and it is declared before the
    // server so that it outlives it.
    deps.clock = [this] { return server::systemClock() + m_offset.load(); };
    deps.log = log ? std::move(log) : std::make_shared<server::RequestLog>([](std::string_view) {});
    m_server = std::make_unique<server::Server>(options, deps);
    // Listening comes before the port is read, as port 0 is only then turned into a real number,
    // and before the thread starts, so clients can connect as soon as the constructor returns.
    m_server->listen();
    m_port = m_server->port();
    m_thread = std::thread([this] { m_server->run(); });
}

TestServer::~TestServer()
{
    // run must return before the join can finish, and the join must come before the members go:
    // destroying a joinable thread ends the program.
    m_server->stop();
    m_thread.join();
}

HttpResult TestServer::post(const std::string& endpoint, const Json& body, const std::string& token)
{
    std::map<std::string, std::string> headers;
    if (!token.empty()) {
        headers["Authorization"] = "Bearer " + token;
    }
    return httpRequest(m_port, "POST", "/domivo/zelto/" + endpoint + ".php", body.dump(), headers);
}

Json TestServer::call(const std::string& endpoint, const Json& body, const std::string& token)
{
    return post(endpoint, body, token).json();
}

std::string TestServer::login(const std::string& email, const std::string& password)
{
    const Json reply =
        call("auth", {{"action", "login"}, {"email", email}, {"password", password}});
    // A reply without "success" counts as a failure, and the whole reply goes into the exception
    // to show why.
    if (!reply.value("success", false)) {
        throw std::runtime_error("login failed: " + reply.dump());
    }
    return reply["token"].get<std::string>();
}

std::string TestServer::signupAndLogin(const std::string& email, const std::string& password,
                                       const std::string& name)
{
    // The reply is dropped, so an account that already exists is no obstacle; if signup failed for
    // another reason, the login throws.
    call("auth", {{"action", "signup"}, {"email", email}, {"password", password}, {"name", name}});
    return login(email, password);
}

FileSizeLimit::FileSizeLimit(std::uintmax_t bytes)
{
    // By default SIGXFSZ ends the process. It is ignored before the limit drops, so that an
    // oversized write returns an error instead.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_soft = limit.rlim_cur;
    // Only the soft limit changes. The hard one stays, which lets the destructor raise the soft
    // limit again without privileges; asking for more than the hard limit fails and throws.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
    }
}

FileSizeLimit::~FileSizeLimit()
{
    // Undoes the constructor in reverse: the limit goes back first, and only then the signal's old
    // handler.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_soft;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handler);
}

std::filesystem::path fixturePath(const std::string& name)
{
    return std::filesystem::path(DOMIVO_SERVER_FIXTURES) / name;
}

void expectFixtureDataAfterUpgrade(TestServer& server)
{
    // The checks pass a fixed "today" of 2026-03-10 where dates matter, so the expected numbers
    // don't depend on when the tests run.
    const std::string ada = server.login("ada@example.com", "fixture1");
    const Json properties = server.call(
        "properties",
        {{"action", "get_properties"}, {"user_email", "ada@example.com"}, {"today", "2026-03-10"}},
        ada);
    // ASSERT leaves this function before an index runs past a short list, but the caller carries
    // on after it. The checks below also rely on the order of the list.
    ASSERT_EQ(properties["properties"].size(), 2u) << properties.dump();
    const Json& flats = properties["properties"][0];
    EXPECT_EQ(flats["property_name"], "Marina Flats");
    EXPECT_EQ(flats["renewal_amount"], 1500.0);
    EXPECT_EQ(flats["address"], "1 Marina Road\nLagos");
    EXPECT_EQ(flats["collected_this_month_minor"], 0);
    EXPECT_EQ(flats["arrears_minor"], 300'000); // Chidi: the periods of 31 Jan and 28 Feb
    const Json& yard = properties["properties"][1];
    EXPECT_EQ(yard["renewal_amount"], 100.105);

    const Json lessees = server.call(
        "lessees",
        {{"action", "get_lessees"}, {"property_id", flats["id"]}, {"today", "2026-03-10"}}, ada);
    ASSERT_EQ(lessees["lessees"].size(), 2u) << lessees.dump();
    const Json& chidi = lessees["lessees"][0];
    EXPECT_EQ(chidi["name"], "Chidi Okeke");
    EXPECT_EQ(chidi["renewal_date"], "2026-01-31");
    EXPECT_EQ(chidi["rent_due_date"], "2025-01-31");
    EXPECT_EQ(chidi["credit_minor"], 0);
    // Amounts in minor units are hundredths: two unpaid periods of 1500.00 make 2 x 150'000.
    EXPECT_EQ(chidi["arrears_minor"], 300'000);
    EXPECT_TRUE(chidi["last_paid_on"].is_null());
    EXPECT_EQ(lessees["lessees"][1]["name"], "Zoë Ámà");
    EXPECT_EQ(lessees["lessees"][1]["arrears_minor"], 0);

    // The lessees were given their owner on the way: the portfolio finds them, and only them.
    const Json attention =
        server.call("lessees", {{"action", "get_attention_list"}, {"today", "2026-03-10"}}, ada);
    ASSERT_EQ(attention["lessees"].size(), 2u) << attention.dump();
    EXPECT_EQ(attention["lessees"][0]["name"], "Chidi Okeke");
    // From 31 January to 10 March 2026 is 28 + 10 = 38 days, negative because the date has passed.
    EXPECT_EQ(attention["lessees"][0]["days_left"], -38);
    EXPECT_EQ(attention["lessees"][1]["name"], "Zoë Ámà");
    EXPECT_EQ(attention["lessees"][1]["days_left"], 4);
    const Json summary = server.call(
        "properties", {{"action", "get_portfolio_summary"}, {"today", "2026-03-10"}}, ada);
    EXPECT_EQ(summary["properties"], 2);
    // Three in the portfolio but two in the attention list: the third, at the yard, is paid up to
    // 29 February 2028.
    EXPECT_EQ(summary["lessees"], 3);
    EXPECT_EQ(summary["arrears_minor"], 300'000);

    // The anchor days came from the renewal dates: 31 Jan -> 28 Feb -> 31 Mar.
    auto pay = [&](const Json& lessee, std::int64_t amount, const std::string& request) {
        return server.call("payments",
                           {{"action", "record_payment"},
                            {"lessee_id", lessee},
                            {"amount_minor", amount},
                            {"paid_on", "2026-03-10"},
                            {"method", "Cash"},
                            {"request_id", request}},
                           ada);
    };
    const Json first = pay(chidi["id"], 150'000, "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(first["payment"]["renewal_after"], "2026-02-28") << first.dump();
    EXPECT_EQ(first["payment"]["receipt_number"], "R-2026-000001");
    const Json second = pay(chidi["id"], 150'000, "00000000-0000-4000-8000-000000000002");
    // The second step shows that the day 31 was kept: counted from 28 February alone, it would
    // land on 28 March.
    EXPECT_EQ(second["payment"]["renewal_after"], "2026-03-31") << second.dump();
    // 29 Feb 2028 a year on, with the rent of 100.105 rounded to 100.11.
    const Json yardLessees =
        server.call("lessees", {{"action", "get_lessees"}, {"property_id", yard["id"]}}, ada);
    const Json third =
        pay(yardLessees["lessees"][0]["id"], 10'011, "00000000-0000-4000-8000-000000000003");
    EXPECT_EQ(third["payment"]["renewal_after"], "2029-02-28") << third.dump();
    // 10'011 pays exactly one period at the rounded rent, so nothing is left over as credit.
    EXPECT_EQ(third["payment"]["credit_after"], 0);

    // The other landlord still sees only his own.
    const std::string bola = server.login("bola@example.com", "fixture1");
    // Another owner's property is answered as not found, the same as one that doesn't exist.
    EXPECT_EQ(
        server.post("lessees", {{"action", "get_lessees"}, {"property_id", flats["id"]}}, bola)
            .status,
        404u);
    const Json shop = server.call(
        "properties", {{"action", "get_properties"}, {"user_email", "bola@example.com"}}, bola);
    ASSERT_EQ(shop["properties"].size(), 1u);
    EXPECT_EQ(shop["properties"][0]["property_name"], "Corner shop");
}

int runCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 512> buf{};
    std::string out;
    // fgets hands over at most 511 characters at a time, so longer lines arrive in pieces and are
    // joined here. The pipe is read to its end before pclose waits for the command.
    while (std::fgets(buf.data(), buf.size(), pipe) != nullptr) {
        out += buf.data();
    }
    const int status = pclose(pipe);
    if (output != nullptr) {
        *output = out;
    }
    // A command ended by a signal has no exit status and gives -1, like a pipe that could not be
    // opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PgCluster& PgCluster::instance()
{
    // Built once, at the first call, and destroyed at program exit, which stops the cluster. A
    // failed start is not tried again; its error stays readable.
    static PgCluster cluster;
    return cluster;
}

PgCluster::PgCluster()
{
    // This directory is later createdb's -h, the place of the Unix socket. Linux allows about 107
    // characters for a socket's path, so the base has to stay short.
    std::string pattern = "/tmp/domivo-pg-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        m_error = "mkdtemp failed";
        return;
    }
    // Set before the script runs, so that stop also cleans up after a start that failed halfway.
    m_dir = pattern;
    std::string out;
    const std::string command = std::string(DOMIVO_PG_CLUSTER_SCRIPT) + " start " + m_dir + " " +
                                std::to_string(freePort()) + " 2>&1";
    if (runCommand(command, &out) != 0) {
        m_error = "could not start PostgreSQL: " + out;
        return;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    // The URL is the last line the script prints; trailing line ends were removed above so that
    // rfind finds the break before it. With a single line, the whole output is the URL.
    m_url = out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
}

PgCluster::~PgCluster()
{
    stop();
}

std::string PgCluster::freshDatabase()
{
    if (m_url.empty()) {
        return {};
    }
    const std::string name = "db" + std::to_string(++m_databases);
    // Same cluster, a new database: the URL's path names the database.
    const auto slash = m_url.find("///");
    const auto query = m_url.find('?');
    const std::string url = m_url.substr(0, slash + 3) + name + m_url.substr(query);
    // Takes what lies between "port=" and the next "&", 5433 in that example. With no "&" after
    // it, the count is huge and substr stops at the end of the string.
    const std::string port = m_url.substr(
        m_url.find("port=") + 5, m_url.find('&', m_url.find("port=")) - (m_url.find("port=") + 5));
    // Left for the shell to expand when the command runs. sort -V compares version numbers, so 14
    // comes after 9.6 and tail picks the newest installation.
    const std::string bindir = "$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)";
    runCommand(bindir + "/createdb -h " + m_dir + " -p " + port + " -U domivo " + name);
    return url;
}

bool PgCluster::runScript(const std::string& url, const std::filesystem::path& script)
{
    const std::string bindir = "$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)";
    // Without ON_ERROR_STOP psql would go on after a failed statement and still exit with 0. The
    // quotes keep the shell from acting on the URL's "&" and "?".
    return runCommand(bindir + "/psql -q -v ON_ERROR_STOP=1 '" + url + "' -f '" + script.string() +
                      "' >/dev/null 2>&1") == 0;
}

std::vector<int> PgCluster::processes() const
{
    std::vector<int> pids;
    std::ifstream pidFile(m_dir + "/data/postmaster.pid");
    int postmaster = 0;
    // The first line of postmaster.pid is the process ID. The list is empty when the cluster was
    // stopped or the file is missing or unreadable.
    if (m_dir.empty() || !(pidFile >> postmaster) || postmaster <= 0) {
        return pids;
    }
    pids.push_back(postmaster);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // /proc/PID/stat: "pid (comm) state ppid ..."; comm may hold spaces and parentheses.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        // A process may end between the listing and the read; its line is then empty and it is
        // skipped.
        if (close == std::string::npos) {
            continue;
        }
        // Cutting after the last parenthesis leaves " S 812 ...", for instance, from which the
        // state and the parent's ID are read.
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        int parent = 0;
        if (rest >> state >> parent && parent == postmaster) {
            pids.push_back(std::stoi(name));
        }
    }
    return pids;
}

void PgCluster::stop()
{
    // Clearing the directory makes a second call do nothing, so a test may stop the cluster early
    // and the destructor still runs without harm.
    if (!m_dir.empty()) {
        runCommand(std::string(DOMIVO_PG_CLUSTER_SCRIPT) + " stop " + m_dir + " >/dev/null 2>&1");
        m_dir.clear();
    }
}

} // namespace domivo::test
