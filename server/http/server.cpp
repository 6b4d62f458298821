#include "http/server.h"

#include "actions/json_writer.h"
#include "config.h"
#include "http/router.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace domivo::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kJson = "application/json; charset=utf-8";
constexpr std::string_view kHtml = "text/html; charset=utf-8";

constexpr const char* kBusy = "The server is busy. Please try again in a moment.";

// One database connection and dispatcher, owned by exactly one thread. Opened on first use so
// that a database that is down at that moment costs a 503, not the process. `trouble` tells
// every thread whether the database answered the last request that needed it.
class Backend
{
public:
    Backend(const ServerDeps& deps, const Policy& policy, std::atomic<bool>& trouble,
            ReplyCache* replies)
        : m_deps(deps)
        , m_policy(policy)
        , m_trouble(trouble)
        , m_replies(replies)
    {}

    // `done` gets the reply, for a payment possibly later and from the store's writer.
    void handle(Endpoint endpoint, std::string_view body, std::string_view authorization,
                std::string_view client, const std::function<void(Reply)>& done)
    {
        if (!open()) {
            m_trouble = true;
            done(databaseUnavailable());
            return;
        }
        m_dispatcher->handle(endpoint, body, authorization, client,
                             [&trouble = m_trouble, done](Reply reply) {
                                 // The dispatcher answers 503 only when the database failed.
                                 trouble = reply.status == 503;
                                 done(std::move(reply));
                             });
    }

    // Whether a bearer token is valid now; nullopt when the database cannot say.
    std::optional<bool> validToken(const std::string& authorization)
    {
        try {
            if (!open()) {
                m_trouble = true;
                return std::nullopt;
            }
            return m_dispatcher->validToken(authorization);
        } catch (const std::exception&) {
            m_trouble = true;
            return std::nullopt;
        }
    }

    void purge()
    {
        try {
            if (!open()) {
                return;
            }
            const Purged purged = m_dispatcher->purge();
            if (purged.tokens > 0 || purged.loginFailures > 0 || purged.signupCounts > 0) {
                m_deps.log->message("purged " + std::to_string(purged.tokens) +
                                    " expired sessions, " + std::to_string(purged.loginFailures) +
                                    " old login-failure counts and " +
                                    std::to_string(purged.signupCounts) + " old sign-up counts");
            }
        } catch (const std::exception& e) {
            m_deps.log->message(std::string("purge failed: ") + e.what());
        }
    }

private:
    bool open()
    {
        if (m_dispatcher) {
            return true;
        }
        try {
            m_store = m_deps.storeFactory();
            m_dispatcher = std::make_unique<Dispatcher>(*m_store, *m_deps.hasher, m_deps.clock,
                                                        m_policy, m_replies);
            return true;
        } catch (const std::exception& e) {
            m_deps.log->message(std::string("database unavailable: ") + e.what());
            return false;
        }
    }

    const ServerDeps& m_deps;
    const Policy& m_policy;
    std::atomic<bool>& m_trouble;
    ReplyCache* m_replies;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

// The backend of the pool thread running the current job.
thread_local Backend* t_backend = nullptr;

// A byte count as a person reads it: "64 KiB", "2 MiB", else "1,500 bytes".
std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kKiB = 1024;
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) {
        return withThousands(static_cast<std::int64_t>(bytes / (kKiB * kKiB))) + " MiB";
    }
    if (bytes >= kKiB && bytes % kKiB == 0) {
        return withThousands(static_cast<std::int64_t>(bytes / kKiB)) + " KiB";
    }
    return withThousands(static_cast<std::int64_t>(bytes)) + " bytes";
}

// Runs an io_context until it runs out of work or is stopped. An exception that escapes a handler
// ends that handler's work (its connection closes) but not the thread, and so not the process: it
// is logged and the loop goes on serving everything else.
void runGuarded(asio::io_context& ioc, const RequestLog& log, std::string_view role)
{
    for (;;) {
        try {
            ioc.run();
            return;
        } catch (const std::exception& e) {
            try {
                log.message(std::string(role) + ": a handler failed and was dropped: " + e.what());
            } catch (...) {
            }
        } catch (...) {
            try {
                log.message(std::string(role) + ": a handler failed and was dropped");
            } catch (...) {
            }
        }
    }
}

// A thread that serves sockets: reads requests, writes replies, never waits on the database.
struct Worker
{
    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> guard{ioc.get_executor()};
    std::thread thread;
};

// Threads that run the requests' database work (or password hashing), each with a backend of
// its own, fed through one queue.
struct Pool
{
    asio::io_context ioc;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    std::vector<std::unique_ptr<Backend>> backends;
    std::vector<std::thread> threads;
    std::atomic<std::size_t> pending{0}; // jobs queued or running

    void start(int count, const ServerDeps& deps, const Policy& policy, std::atomic<bool>& trouble,
               ReplyCache* replies, std::string_view role)
    {
        guard.emplace(ioc.get_executor());
        for (int i = 0; i < std::max(1, count); ++i) {
            backends.push_back(std::make_unique<Backend>(deps, policy, trouble, replies));
            threads.emplace_back([this, backend = backends.back().get(), &log = *deps.log, role] {
                t_backend = backend;
                runGuarded(ioc, log, role);
            });
        }
    }

    void stop()
    {
        guard.reset();
        ioc.stop();
        for (auto& t : threads) {
            if (t.joinable()) {
                t.join();
            }
        }
    }
};

// One request handed to a pool. Either a pool thread starts it, or the connection gives up
// waiting for one; whichever claims it first decides, so it never runs after its 503 was sent.
struct Job
{
    enum State { kQueued, kRunning, kAbandoned };

    Job(std::string b, std::string a, std::string c)
        : body(std::move(b))
        , authorization(std::move(a))
        , client(std::move(c))
    {}

    bool claim(State to)
    {
        int expected = kQueued;
        return state.compare_exchange_strong(expected, to);
    }

    std::atomic<int> state{kQueued};
    std::string body;
    std::string authorization;
    std::string client;
};

std::optional<Endpoint> endpointOf(Target t)
{
    switch (t) {
    case Target::Auth:
        return Endpoint::Auth;
    case Target::Properties:
        return Endpoint::Properties;
    case Target::Lessees:
        return Endpoint::Lessees;
    case Target::Payments:
        return Endpoint::Payments;
    default:
        return std::nullopt;
    }
}

} // namespace

struct Server::Impl
{
    Impl(ServerOptions o, ServerDeps d)
        : options(std::move(o))
        , deps(std::move(d))
        , replies(options.replyCacheBytes > 0
                      ? std::make_unique<ReplyCache>(options.replyCacheBytes)
                      : nullptr)
    {
        options.policy.smallBodyBytes = options.maxBodyBytes;
        if (!deps.log) {
            deps.log = std::make_shared<RequestLog>();
        }
    }

    ~Impl() { shutdown(); }

    ServerOptions options;
    ServerDeps deps;
    std::unique_ptr<ReplyCache> replies; // shared by the database threads
    std::atomic<std::size_t> connections{0};
    std::atomic<std::size_t> inFlight{0};     // replies being written
    std::atomic<std::size_t> importBodies{0}; // connections holding an import's body
    std::atomic<bool> databaseTrouble{false};
    std::optional<ssl::context> tls;
    // Set by listen() for plain HTTP on loopback: Host headers must name this server.
    std::optional<HostCheck> hostCheck;

    asio::io_context acceptIoc{1};
    tcp::acceptor acceptor{acceptIoc};
    asio::steady_timer acceptRetry{acceptIoc};
    asio::steady_timer purgeTimer{acceptIoc};
    std::vector<std::unique_ptr<Worker>> workers;
    std::size_t nextWorker = 0;

    // Declared after the workers so that they are torn down first: their queued jobs hold
    // sessions whose sockets belong to the workers' io_contexts.
    Pool database; // the actions on properties and lessees, and the purge
    Pool hashing;  // the account actions, which hash or verify passwords

    bool finished = false;
    std::atomic<bool> stopped{false};

    void loadTls();
    void accept();
    void schedulePurge(std::chrono::milliseconds delay);
    template <typename Stream> void launch(tcp::socket socket);
    void shutdown();
};

// One connection. All its handlers run on its worker's single thread.
template <typename Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>>
{
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

public:
    Connection(Server::Impl& server, Stream stream)
        : m_server(server)
        , m_stream(std::move(stream))
        , m_buffer(server.options.maxHeaderBytes + server.options.maxBodyBytes + 4096)
        , m_queueWait(m_stream.get_executor())
    {}

    ~Connection()
    {
        releaseImportBody();
        --m_server.connections;
    }

    void start()
    {
        beast::error_code ec;
        m_peer = lowest().socket().remote_endpoint(ec).address();
        if constexpr (kTls) {
            lowest().expires_after(m_server.options.headerTimeout);
            m_stream.async_handshake(ssl::stream_base::server,
                                     [self = this->shared_from_this()](beast::error_code ec) {
                                         if (!ec) {
                                             self->readIdle();
                                         }
                                     });
        } else {
            readIdle();
        }
    }

private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(m_stream); }

    // Waits for the first byte of the next request under the keep-alive timeout.
    void readIdle()
    {
        if (m_buffer.size() > 0) {
            readHeader();
            return;
        }
        lowest().expires_after(m_server.options.idleTimeout);
        m_stream.async_read_some(m_buffer.prepare(4096), [self = this->shared_from_this()](
                                                             beast::error_code ec, std::size_t n) {
            if (ec) {
                return; // closed, reset or idle: just drop it
            }
            self->m_buffer.commit(n);
            self->readHeader();
        });
    }

    void readHeader()
    {
        m_method.clear();
        m_target.clear();
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_server.options.maxHeaderBytes));
        // Checked once the headers are in (onHeader), where an import may be given more.
        m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        lowest().expires_after(m_server.options.headerTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = this->shared_from_this()](
                                    beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec)
    {
        m_started = std::chrono::steady_clock::now();
        if (ec) {
            failRead(ec);
            return;
        }
        const auto& req = m_parser->get();
        m_method = std::string(req.method_string());
        m_target = std::string(req.target());
        if (auto length = m_parser->content_length();
            length && *length > m_server.options.maxBodyBytes) {
            importBody(*length);
            return;
        }
        // Chunked, or within the limit: no more than the limit however it comes.
        m_parser->body_limit(m_server.options.maxBodyBytes);
        continueToBody(m_server.options.bodyTimeout);
    }

    // ---- An import's body: allowed before a byte of it is read, or refused ----
    void importBody(std::uint64_t length)
    {
        const auto& req = m_parser->get();
        const Target target = resolveTarget(req.target());
        if (req.method() != http::verb::post ||
            (target != Target::Properties && target != Target::Lessees)) {
            tooLarge(m_server.options.maxBodyBytes);
            return;
        }
        if (length > m_server.options.maxImportBodyBytes) {
            tooLarge(m_server.options.maxImportBodyBytes);
            return;
        }
        m_keepAlive = false; // whatever the answer, the connection ends with it
        if (!hostAllowed()) {
            return;
        }
        if (m_server.importBodies.fetch_add(1) >= m_server.options.maxImportBodies) {
            --m_server.importBodies;
            sendJson(503, failureBody(kBusy), "-");
            return;
        }
        m_holdsImportBody = true;
        // The token is looked up where database work runs; the answer comes back here.
        asio::post(m_server.database.ioc,
                   [self = this->shared_from_this(),
                    authorization = std::string(req[http::field::authorization]), length]() {
                       const std::optional<bool> valid = t_backend->validToken(authorization);
                       asio::post(self->m_stream.get_executor(), [self, valid, length] {
                           if (!valid) {
                               const Reply reply = databaseUnavailable();
                               self->sendJson(reply.status, reply.body, "-");
                           } else if (!*valid) {
                               self->sendJson(
                                   401,
                                   failureBody("Your session has expired or is not valid. "
                                               "Please log in again."),
                                   "-");
                           } else {
                               self->m_parser->body_limit(length);
                               self->continueToBody(self->m_server.options.importBodyTimeout);
                           }
                       });
                   });
    }

    void releaseImportBody()
    {
        if (m_holdsImportBody) {
            m_holdsImportBody = false;
            --m_server.importBodies;
        }
    }

    bool m_holdsImportBody = false;
    // ---- end of an import's body ----

    void continueToBody(std::chrono::seconds timeout)
    {
        const auto& req = m_parser->get();
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                           req.version());
            lowest().expires_after(timeout);
            http::async_write(m_stream, *cont,
                              [self = this->shared_from_this(), cont, timeout](beast::error_code ec,
                                                                               std::size_t) {
                                  if (!ec) {
                                      self->readBody(timeout);
                                  }
                              });
            return;
        }
        readBody(timeout);
    }

    void readBody(std::chrono::seconds timeout)
    {
        lowest().expires_after(timeout);
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) {
                                 self->failRead(ec);
                                 return;
                             }
                             self->onRequest();
                         });
    }

    void failRead(beast::error_code ec)
    {
        m_keepAlive = false;
        if (m_parser && m_parser->is_header_done() && m_method.empty()) {
            m_method = std::string(m_parser->get().method_string());
            m_target = std::string(m_parser->get().target());
        }
        if (ec == http::error::body_limit || ec == http::error::buffer_overflow) {
            tooLarge(m_holdsImportBody ? m_server.options.maxImportBodyBytes
                                       : m_server.options.maxBodyBytes);
        } else if (ec == http::error::header_limit) {
            sendJson(431, failureBody("The request headers are too large."), "-");
        } else if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
                   ec == asio::error::eof || ec == asio::error::connection_reset ||
                   ec == asio::error::operation_aborted || ec == ssl::error::stream_truncated) {
            return; // nothing useful to say to a peer that left or stalled
        } else {
            sendJson(400, failureBody("The request is not valid HTTP."), "-");
        }
    }

    void tooLarge(std::size_t limit)
    {
        m_keepAlive = false;
        sendJson(413,
                 failureBody("The request body is too large (at most " + sizeText(limit) + ")."),
                 "-");
    }

    // Answers 421 and returns false when the Host header does not name this server.
    bool hostAllowed()
    {
        const auto& req = m_parser->get();
        if (m_server.hostCheck && (req.count(http::field::host) != 1 ||
                                   !m_server.hostCheck->allows(req[http::field::host]))) {
            m_keepAlive = false;
            sendJson(421,
                     failureBody("This server only answers requests addressed to it as "
                                 "127.0.0.1, [::1] or localhost with its port."),
                     "-");
            return false;
        }
        return true;
    }

    void onRequest()
    {
        auto& req = m_parser->get();
        m_keepAlive = req.keep_alive();
        if (!hostAllowed()) {
            return;
        }
        const Target target = resolveTarget(req.target());
        if (auto endpoint = endpointOf(target)) {
            if (req.method() != http::verb::post) {
                sendJson(405, failureBody("Use POST for this address."), "-", "POST");
                return;
            }
            std::string body = std::move(req.body());
            std::string authorization(req[http::field::authorization]);
            if (*endpoint == Endpoint::Auth) {
                const auto& header = m_server.options.clientAddressHeader;
                const bool forwarded = !header.empty() && req.count(header) == 1;
                inPool(
                    m_server.hashing, m_server.options.maxPendingHashes, *endpoint,
                    std::make_shared<Job>(std::move(body), std::move(authorization),
                                          clientAddressKey(m_peer, forwarded ? req[header] : "")));
                return;
            }
            inPool(m_server.database, std::numeric_limits<std::size_t>::max(), *endpoint,
                   std::make_shared<Job>(std::move(body), std::move(authorization), ""));
            return;
        }
        if (target == Target::Contact) {
            if (req.method() == http::verb::get || req.method() == http::verb::head) {
                send(200, std::string(contactPage()), kHtml, "-", nullptr,
                     req.method() == http::verb::head);
            } else {
                sendJson(405, failureBody("Use GET for this address."), "-", "GET, HEAD");
            }
            return;
        }
        sendJson(404, failureBody("Not found."), "-");
    }

    // Runs a request on one of `pool`'s threads; the reply comes back to this connection's
    // thread. A request that finds no free thread within the queue limit is answered 503 at once
    // and never runs: with the database stopped, every pool thread may be waiting for it.
    void inPool(Pool& pool, std::size_t maxPending, Endpoint endpoint, std::shared_ptr<Job> job)
    {
        if (pool.pending.fetch_add(1) >= maxPending) {
            --pool.pending;
            sendJson(503, failureBody(kBusy), "-");
            return;
        }
        const bool database = &pool == &m_server.database;
        m_queueWait.expires_after(m_server.options.queueTimeout);
        m_queueWait.async_wait(
            [self = this->shared_from_this(), job, database](beast::error_code ec) {
                if (ec || !job->claim(Job::kAbandoned)) {
                    return;
                }
                // Only the hashing threads are busy for reasons of their own.
                Reply reply = database || self->m_server.databaseTrouble
                                  ? databaseUnavailable()
                                  : Reply{503, failureBody(kBusy)};
                self->sendJson(reply.status, std::move(reply.body), "-");
            });
        asio::post(pool.ioc, [self = this->shared_from_this(), job, endpoint, &pool]() mutable {
            // Counted until the reply exists, which for a payment may be after this thread has
            // gone on to other requests, so that stopping waits for it too.
            struct Pending
            {
                std::atomic<std::size_t>& count;
                ~Pending() { --count; }
            };
            auto pending = std::make_shared<Pending>(pool.pending);
            if (!job->claim(Job::kRunning)) {
                return;
            }
            t_backend->handle(endpoint, job->body, job->authorization, job->client,
                              [self = std::move(self), pending](Reply reply) {
                                  auto executor = self->m_stream.get_executor();
                                  asio::post(executor, [self, reply = std::move(reply)]() mutable {
                                      self->m_queueWait.cancel();
                                      self->sendJson(reply.status, std::move(reply.body),
                                                     reply.action);
                                  });
                              });
        });
    }

    void sendJson(unsigned status, std::string body, std::string_view action,
                  const char* allow = nullptr)
    {
        send(status, std::move(body), kJson, action, allow, false);
    }

    void send(unsigned status, std::string body, std::string_view contentType,
              std::string_view action, const char* allow, bool headOnly)
    {
        m_action = action;
        m_response = {};
        m_response.version(11);
        m_response.result(status);
        m_response.set(http::field::server, "domivo-server");
        m_response.set(http::field::content_type, contentType);
        m_response.set("X-Content-Type-Options", "nosniff");
        if (contentType == kJson) {
            m_response.set(http::field::cache_control, "no-store");
        } else {
            m_response.set("Content-Security-Policy",
                           "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
        }
        if (allow != nullptr) {
            m_response.set(http::field::allow, allow);
        }
        m_response.keep_alive(m_keepAlive);
        if (headOnly) {
            m_response.content_length(body.size());
        } else {
            m_response.body() = std::move(body);
            m_response.prepare_payload();
        }
        // Logged before writing, so that a reply the client has seen is always in the log.
        m_server.deps.log->request(m_method, m_target, m_action, m_response.result_int(),
                                   std::chrono::steady_clock::now() - m_started);
        ++m_server.inFlight;
        lowest().expires_after(m_server.options.bodyTimeout);
        http::async_write(m_stream, m_response,
                          [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->onWritten(ec);
                          });
    }

    void onWritten(beast::error_code ec)
    {
        --m_server.inFlight;
        releaseImportBody();
        m_parser.reset();
        if (ec) {
            return;
        }
        if (!m_keepAlive) {
            close();
            return;
        }
        readIdle();
    }

    void close()
    {
        if constexpr (kTls) {
            lowest().expires_after(std::chrono::seconds(5));
            m_stream.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        } else {
            // As HTTP servers close: end the sending side (the client reads the reply and then
            // the end), then read and drop whatever the client is still sending (the rest of a
            // body refused as too large) until it closes too or the linger time is up. Closing
            // with unread data would make TCP reset the connection, and a reset can destroy the
            // reply before the client has read it.
            beast::error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            m_buffer.clear();
            lowest().expires_after(m_server.options.lingerTimeout);
            drain();
        }
    }

    void drain()
    {
        m_stream.async_read_some(
            m_buffer.prepare(16 * 1024),
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                if (!ec) {
                    self->drain(); // nothing is committed: the room is reused
                }
            });
    }

    Server::Impl& m_server;
    Stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    http::response<http::string_body> m_response;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::string m_method;
    std::string m_target;
    std::string_view m_action = "-";
    bool m_keepAlive = false;
    asio::ip::address m_peer;
    asio::steady_timer m_queueWait; // how long a request waits for a pool thread
};

void Server::Impl::loadTls()
{
    if (options.tlsCertFile.empty() && options.tlsKeyFile.empty()) {
        return;
    }
    tls.emplace(ssl::context::tls_server);
    tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                     ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                     ssl::context::single_dh_use);
    try {
        tls->use_certificate_chain_file(options.tlsCertFile);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot load TLS certificate " + options.tlsCertFile + ": " +
                                 e.what());
    }
    try {
        tls->use_private_key_file(options.tlsKeyFile, ssl::context::pem);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot load TLS key " + options.tlsKeyFile + ": " + e.what());
    }
}

template <typename Stream> void Server::Impl::launch(tcp::socket socket)
{
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
        std::make_shared<Connection<Stream>>(*this, Stream(std::move(socket)))->start();
    } else {
        std::make_shared<Connection<Stream>>(*this, Stream(std::move(socket), *tls))->start();
    }
}

void Server::Impl::accept()
{
    Worker& worker = *workers[nextWorker++ % workers.size()];
    acceptor.async_accept(worker.ioc, [this, &worker](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
            return;
        }
        if (ec) {
            // Out of descriptors or similar: pause instead of spinning on the error.
            acceptRetry.expires_after(std::chrono::milliseconds(50));
            acceptRetry.async_wait([this](beast::error_code) {
                if (acceptor.is_open()) {
                    accept();
                }
            });
            return;
        }
        if (connections.fetch_add(1) >= options.maxConnections) {
            --connections;
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            asio::post(worker.ioc, [this, socket = std::move(socket)]() mutable {
                if (tls) {
                    launch<beast::ssl_stream<beast::tcp_stream>>(std::move(socket));
                } else {
                    launch<beast::tcp_stream>(std::move(socket));
                }
            });
        }
        accept();
    });
}

// The purge runs on a database thread like any request; the timer lives with the acceptor so
// that stop() ends it.
void Server::Impl::schedulePurge(std::chrono::milliseconds delay)
{
    purgeTimer.expires_after(delay);
    purgeTimer.async_wait([this](beast::error_code ec) {
        if (ec || stopped) {
            return;
        }
        asio::post(database.ioc, [] { t_backend->purge(); });
        schedulePurge(options.purgeInterval);
    });
}

void Server::Impl::shutdown()
{
    if (finished) {
        return;
    }
    finished = true;
    // Let requests already taken finish (hashing and writing their replies) for a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((hashing.pending > 0 || database.pending > 0 || inFlight > 0) &&
           std::chrono::steady_clock::now() < deadline && !workers.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    hashing.stop();
    database.stop();
    for (auto& w : workers) {
        w->guard.reset();
        w->ioc.stop();
    }
    for (auto& w : workers) {
        if (w->thread.joinable()) {
            w->thread.join();
        }
    }
}

Server::Server(ServerOptions options, ServerDeps deps)
    : m_impl(std::make_unique<Impl>(std::move(options), std::move(deps)))
{}

Server::~Server() = default;

std::string Server::listen()
{
    auto& s = *m_impl;
    s.loadTls();
    beast::error_code ec;
    const auto address = listenAddress(s.options.host);
    if (!address) {
        throw std::runtime_error("--listen: " + s.options.host + " is not an IP address");
    }
    const tcp::endpoint endpoint(*address, s.options.port);
    s.acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        s.acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        throw std::runtime_error("cannot listen on " + s.options.host + ":" +
                                 std::to_string(s.options.port) + ": " + ec.message());
    }
    const auto bound = s.acceptor.local_endpoint();
    const std::string shown = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                                      : bound.address().to_string();
    if (!s.tls && bound.address().is_loopback()) {
        s.hostCheck.emplace(shown, bound.port(), s.options.allowedHosts);
    }
    return shown + ":" + std::to_string(bound.port());
}

std::uint16_t Server::port() const
{
    return m_impl->acceptor.local_endpoint().port();
}

void Server::run()
{
    auto& s = *m_impl;
    const int workerCount = std::max(1, s.options.workers);
    for (int i = 0; i < workerCount; ++i) {
        s.workers.push_back(std::make_unique<Worker>());
    }
    for (auto& w : s.workers) {
        w->thread = std::thread(
            [&ioc = w->ioc, &log = *s.deps.log] { runGuarded(ioc, log, "request thread"); });
    }
    s.database.start(workerCount, s.deps, s.options.policy, s.databaseTrouble, s.replies.get(),
                     "database thread");
    s.hashing.start(s.options.hashThreads, s.deps, s.options.policy, s.databaseTrouble, nullptr,
                    "hashing thread");
    if (!s.stopped) {
        s.accept();
        s.schedulePurge(std::chrono::milliseconds(0));
        runGuarded(s.acceptIoc, *s.deps.log, "accepting thread");
    }
    s.shutdown();
}

void Server::stop()
{
    auto& s = *m_impl;
    s.stopped = true;
    asio::post(s.acceptIoc, [&s] {
        beast::error_code ignored;
        s.acceptor.close(ignored);
        s.acceptRetry.cancel();
        s.purgeTimer.cancel();
    });
}

} // namespace domivo::server
