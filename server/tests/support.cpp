#include "support.h"

#include "security/passwords.h"

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace domivo::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

Json HttpResult::json() const
{
    return Json::parse(body, nullptr, false);
}

HttpResult httpRequest(std::uint16_t port, const std::string& method, const std::string& target,
                       const std::string& body, const std::map<std::string, std::string>& headers,
                       const std::string& source)
{
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(30));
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
    for (const auto& [name, value] : headers) {
        req.set(name, value);
    }
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    if (method == "HEAD") {
        parser.skip(true);
    }
    http::read(stream, buffer, parser);
    auto& res = parser.get();
    HttpResult result;
    result.status = res.result_int();
    result.body = res.body();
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
    asio::write(socket, asio::buffer(bytes), ec);
    socket.shutdown(tcp::socket::shutdown_send, ec);
    std::string out;
    std::array<char, 4096> buf{};
    for (;;) {
        const auto n = socket.read_some(asio::buffer(buf), ec);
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
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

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
    server::initSodium();
    options.host = "127.0.0.1";
    options.port = 0;
    server::ServerDeps deps;
    deps.storeFactory = server::openStore(dbUrl, storeOptions);
    deps.hasher = std::make_shared<server::Argon2idHasher>();
    deps.clock = [this] { return server::systemClock() + m_offset.load(); };
    deps.log = log ? std::move(log) : std::make_shared<server::RequestLog>([](std::string_view) {});
    m_server = std::make_unique<server::Server>(options, deps);
    m_server->listen();
    m_port = m_server->port();
    m_thread = std::thread([this] { m_server->run(); });
}

TestServer::~TestServer()
{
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
    if (!reply.value("success", false)) {
        throw std::runtime_error("login failed: " + reply.dump());
    }
    return reply["token"].get<std::string>();
}

std::string TestServer::signupAndLogin(const std::string& email, const std::string& password,
                                       const std::string& name)
{
    call("auth", {{"action", "signup"}, {"email", email}, {"password", password}, {"name", name}});
    return login(email, password);
}

int runCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 512> buf{};
    std::string out;
    while (std::fgets(buf.data(), buf.size(), pipe) != nullptr) {
        out += buf.data();
    }
    const int status = pclose(pipe);
    if (output != nullptr) {
        *output = out;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PgCluster& PgCluster::instance()
{
    static PgCluster cluster;
    return cluster;
}

PgCluster::PgCluster()
{
    std::string pattern = "/tmp/domivo-pg-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        m_error = "mkdtemp failed";
        return;
    }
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
    const std::string port = m_url.substr(
        m_url.find("port=") + 5, m_url.find('&', m_url.find("port=")) - (m_url.find("port=") + 5));
    const std::string bindir = "$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)";
    runCommand(bindir + "/createdb -h " + m_dir + " -p " + port + " -U domivo " + name);
    return url;
}

std::vector<int> PgCluster::processes() const
{
    std::vector<int> pids;
    std::ifstream pidFile(m_dir + "/data/postmaster.pid");
    int postmaster = 0;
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
        if (close == std::string::npos) {
            continue;
        }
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
    if (!m_dir.empty()) {
        runCommand(std::string(DOMIVO_PG_CLUSTER_SCRIPT) + " stop " + m_dir + " >/dev/null 2>&1");
        m_dir.clear();
    }
}

} // namespace domivo::test
