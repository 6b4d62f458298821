// The domivo-server program itself: flags, start-up line, signals, restarts and crashes.
#include "support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <regex>
#include <set>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace domivo::test {
namespace {

using namespace std::chrono_literals;

// domivo-server as a child process with its output captured.
class Child
{
public:
    // Forks, and in the new process points standard output and error at two pipes before starting
    // the program; the parent keeps only the read ends. Entries in env are "NAME=value" strings
    // laid over the environment inherited from the test runner. A program that cannot be started
    // is not reported here: it shows up as status 127 from wait() and an empty firstLine().
    explicit Child(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(err[0]);
            for (const auto& e : env) {
                // putenv keeps the pointer instead of copying the text. That holds here because
                // the forked process has its own copy of the vector, which stays untouched until
                // execv replaces the process. The test runner's own environment does not change.
                putenv(const_cast<char*>(e.c_str()));
            }
            std::vector<char*> argv;
            std::string binary = DOMIVO_SERVER_BINARY;
            argv.push_back(binary.data());
            for (const auto& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            // execv finds the end of the argument list by this null pointer. The binary's own path
            // goes first because a program expects its name as argument zero.
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and buffered output
            // copied from the test runner, which would otherwise run or print a second time. 127
            // is the shell's status for a command that could not be run.
            _exit(127);
        }
        // With a write end still open in the parent, the pipes would never report end of file, and
        // firstLine() would wait out its whole timeout after a server that died at once.
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
        // Only standard error is made non-blocking, so that drainErr() can stop when the pipe is
        // empty while the server still runs. Standard output may stay blocking because firstLine()
        // polls before it reads.
        fcntl(m_err, F_SETFL, O_NONBLOCK);
    }

    // Ends a server that is still running, for instance when a failed ASSERT leaves the test
    // early, and waits for it so that no zombie stays behind. SIGKILL cannot be ignored, so this
    // waitpid needs no time limit.
    ~Child()
    {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
        close(m_err);
    }

    // The first line of standard output, or empty if none comes within the time.
    std::string firstLine(std::chrono::milliseconds timeout = 15s)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // Polling in steps of 100 ms lets the loop look at the deadline again even when the
            // server prints nothing. Reading one byte at a time takes nothing beyond the newline
            // from the pipe. A line cut off by the deadline or by the end of the output is
            // returned as far as it came.
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            char c = 0;
            if (read(m_out, &c, 1) != 1) {
                break;
            }
            if (c == '\n') {
                return line;
            }
            line += c;
        }
        return line;
    }

    // The tests listen on port 0, which lets the system pick a free port, so this line is how they
    // learn the real one. The whole line must match, not just a part of it. On a mismatch the
    // failure is recorded with the server's error output and 0 is returned, which callers can test
    // for, since a fatal ASSERT cannot be used in a function that returns a value.
    std::uint16_t waitForPort()
    {
        const std::string line = firstLine();
        std::smatch m;
        static const std::regex kLine(R"(domivo-server listening on 127\.0\.0\.1:(\d+))");
        if (!std::regex_match(line, m, kLine)) {
            ADD_FAILURE() << "unexpected first line: '" << line << "' stderr: " << drainErr();
            return 0;
        }
        return static_cast<std::uint16_t>(std::stoi(m[1]));
    }

    // Reads until the pipe is empty or closed and adds to what earlier calls collected. The result
    // is the whole error output so far, not just the new part, so calling it repeatedly loses
    // nothing.
    std::string drainErr()
    {
        char buf[4096];
        ssize_t n = 0;
        while ((n = read(m_err, buf, sizeof buf)) > 0) {
            m_errText.append(buf, static_cast<std::size_t>(n));
        }
        return m_errText;
    }

    void signal(int sig) { kill(m_pid, sig); }

    // Exit status, or -1 if it did not end in time (or ended by a signal).
    int wait(std::chrono::milliseconds timeout = 20s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // The pipe has to be emptied while waiting: a server that fills it would block in its
            // own write and never get to exit.
            drainErr();
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Once waitpid has collected the process, its number may be given to another one,
                // so the destructor must not signal it any more.
                m_reaped = true;
                // Picks up what the server wrote between the last drain and its exit, so the log
                // is complete when this returns a status.
                drainErr();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_reaped = false;
    std::string m_errText;
};

// Sends the body as JSON and returns the parsed reply. The HTTP status is dropped, so callers
// judge the outcome by the fields of the reply. With an empty token no Authorization header is
// sent, as signup and login need.
Json post(std::uint16_t port, const std::string& endpoint, const Json& body,
          const std::string& token = "")
{
    std::map<std::string, std::string> headers;
    if (!token.empty()) {
        headers["Authorization"] = "Bearer " + token;
    }
    return httpRequest(port, "POST", "/domivo/zelto/" + endpoint + ".php", body.dump(), headers)
        .json();
}

// The signup reply is ignored on purpose of the check that follows: a login can only succeed if
// the account exists. A failed login records a test failure but does not stop the test.
std::string signupAndLogin(std::uint16_t port, const std::string& email)
{
    post(port, "auth",
         {{"action", "signup"}, {"email", email}, {"password", "password1"}, {"name", "N"}});
    const Json r =
        post(port, "auth", {{"action", "login"}, {"email", email}, {"password", "password1"}});
    EXPECT_EQ(r["success"], true) << r.dump();
    return r.value("token", "");
}

// Reads the file through its own SQLite connection, without the server. A sound database gives the
// single row "ok" and a damaged one gives rows describing the problems, so joining the rows and
// comparing with "ok" catches both.
std::string integrityCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    std::string result;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

TEST(Program, ConfigurationErrorsEndWithOneLineAndAFailureStatus)
{
    TempDir dir;
    const std::string db = "--db=sqlite:" + (dir.path() / "x.db").string();
    struct Case
    {
        std::vector<std::string> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--listen"}, "--listen needs a value"},
        {{"--listen", "127.0.0.1"}, "HOST:PORT"},
        {{"--listen", "127.0.0.1:99999"}, "port"},
        {{"--listen", "example.org:80"}, "not an IP address"},
        {{"--listen", "0.0.0.0:0", db}, "refusing to serve plain HTTP on 0.0.0.0"},
        {{"--workers", "0", db}, "--workers"},
        {{"--tls-cert", "/x.pem", db}, "must be given together"},
        {{"--db", "mysql://localhost/x"}, "--db must be"},
        {{"--db", "sqlite:/nonexistent-dir/sub/x.db"}, "cannot open database"},
        {{"--listen", "127.0.0.1:0", "--tls-cert", "/nonexistent.pem", "--tls-key", "/k.pem", db},
         "cannot load TLS certificate"},
    };
    for (const auto& c : cases) {
        Child child(c.args);
        const int status = child.wait();
        const std::string err = child.drainErr();
        EXPECT_NE(status, 0) << err;
        // wait() gives -1 for a server that kept running or died from a signal, so neither a hang
        // nor a crash passes as a proper refusal. A binary that could not be started gives 127,
        // which passes here but fails the text check below.
        EXPECT_NE(status, -1) << err;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // Help is not an error: it goes to standard output, where firstLine() reads it, and the status
    // is 0.
    Child help({"--help"});
    EXPECT_NE(help.firstLine().find("Usage: domivo-server"), std::string::npos);
    EXPECT_EQ(help.wait(), 0);
}

TEST(Program, AnnouncesItsPortLogsWithoutSecretsAndStopsOnSignals)
{
    TempDir dir;
    for (const int sig : {SIGTERM, SIGINT}) {
        Child server(
            {"--listen", "127.0.0.1:0", "--db", "sqlite:" + (dir.path() / "signals.db").string()});
        const auto port = server.waitForPort();
        ASSERT_NE(port, 0);
        const std::string token =
            signupAndLogin(port, "log" + std::to_string(sig) + "@example.com");
        // The token belongs to another account than the user_email sent here, so the request is
        // refused with 403. That puts a refused request into the log as well as a successful
        // login.
        post(port, "properties", {{"action", "get_properties"}, {"user_email", "x"}}, token);
        server.signal(sig);
        // Status 0 shows that the server caught the signal and ended by itself. Dying from the
        // signal's default action would give -1.
        EXPECT_EQ(server.wait(), 0);
        const std::string log = server.drainErr();
        EXPECT_NE(log.find("POST /domivo/zelto/auth.php login 200"), std::string::npos) << log;
        EXPECT_NE(log.find("POST /domivo/zelto/properties.php get_properties 403"),
                  std::string::npos)
            << log;
        // The log was read to its end after the exit, so a secret written late would be found too.
        // An empty token would be found at position 0 and fail the check, so this cannot pass for
        // want of a token.
        EXPECT_EQ(log.find(token), std::string::npos);
        EXPECT_EQ(log.find("password1"), std::string::npos);
    }
}

TEST(Program, DefaultsToADatabaseInTheUsersDataFolder)
{
    TempDir dir;
    // HOME points to a folder that does not exist, so the database can only end up in the expected
    // place by way of XDG_DATA_HOME. The test does not create the domivo-server folder; the server
    // has to.
    Child server({"--listen", "127.0.0.1:0"},
                 {"XDG_DATA_HOME=" + dir.path().string(), "HOME=/nonexistent"});
    ASSERT_NE(server.waitForPort(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "domivo-server" / "domivo.db"));
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(), 0);
}

// A file that cannot be opened reads as empty text, so a missing port file shows up as a failed
// comparison and not as an exception.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Program, EachUsersLocalServerPublishesItsOwnPortInItsRuntimeFolder)
{
    namespace fs = std::filesystem;
    TempDir dir;
    // Two landlords on one computer, each with a runtime folder of their own (0700, as systemd
    // makes them). The second has a file left by a server that crashed, in a folder once opened up.
    struct User
    {
        fs::path runtime;
        // Held by pointer because a Child owns a process and two descriptors and must not be
        // copied. Keeping it in the list also keeps the first server running while the second
        // starts.
        std::unique_ptr<Child> server;
        std::uint16_t port = 0;
    };
    std::vector<User> users(2);
    for (std::size_t i = 0; i < users.size(); ++i) {
        auto& u = users[i];
        u.runtime = dir.path() / ("run-" + std::to_string(i));
        fs::create_directory(u.runtime);
        fs::permissions(u.runtime, fs::perms::owner_all);
        // The second user starts with a folder of mode 0755 and an old port file. The checks
        // further down expect 0700 and the new port, so the server must tighten the folder and
        // replace the file, not just create them when missing.
        if (i == 1) {
            fs::create_directory(u.runtime / "domivo");
            fs::permissions(u.runtime / "domivo",
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
            std::ofstream(u.runtime / "domivo" / "server-port") << "8787\n";
        }
        u.server = std::make_unique<Child>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--publish-port", "--db",
                                     "sqlite:" +
                                         (dir.path() / (std::to_string(i) + ".db")).string()},
            std::vector<std::string>{"XDG_RUNTIME_DIR=" + u.runtime.string()});
        u.port = u.server->waitForPort();
        ASSERT_NE(u.port, 0);
    }
    // Both servers are running at this point, so equal ports would mean that one had published the
    // other's.
    EXPECT_NE(users[0].port, users[1].port);
    for (const auto& u : users) {
        const fs::path file = u.runtime / "domivo" / "server-port";
        EXPECT_EQ(readFile(file), std::to_string(u.port) + "\n") << file;
        EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        // Nothing else is left in the folder (no temporary files).
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
        // Asks over the published port itself, which shows that the number in the file leads to a
        // running server and not merely that it matches the start-up line.
        EXPECT_EQ(httpRequest(u.port, "GET", "/domivo/contact.html", "").status, 200u);
    }
    // A stopped server takes its port back, so nobody is sent to a port someone else may take.
    for (auto& u : users) {
        u.server->signal(SIGTERM);
        EXPECT_EQ(u.server->wait(), 0);
        EXPECT_FALSE(fs::exists(u.runtime / "domivo" / "server-port"));
    }

    // Without a runtime folder, or with one the user does not own, the server does not start.
    const fs::path foreign = dir.path() / "foreign";
    fs::create_directories(foreign / "domivo");
    // Only root may give a folder to another user, so the case of a foreign folder is set up and
    // added to the list just when the tests run as root. User 65534 is by convention "nobody".
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((foreign / "domivo").c_str(), 65534, 65534), 0);
    } else {
        fs::permissions(foreign / "domivo", fs::perms::owner_all); // cannot give it away: skip
    }
    struct Refusal
    {
        std::string runtime;
        std::string expected;
    };
    // A relative path is turned down with the same message as a missing folder, because it would
    // mean a different place depending on where the server was started.
    std::vector<Refusal> refusals = {{"", "needs XDG_RUNTIME_DIR"},
                                     {"relative/run", "needs XDG_RUNTIME_DIR"}};
    if (root) {
        refusals.push_back({foreign.string(), "belongs to another user"});
    }
    for (const auto& r : refusals) {
        Child server({"--listen", "127.0.0.1:0", "--publish-port", "--db",
                      "sqlite:" + (dir.path() / "refused.db").string()},
                     {"XDG_RUNTIME_DIR=" + r.runtime});
        const int status = server.wait();
        const std::string err = server.drainErr();
        // As with the configuration errors, the status must be a real exit with a failure: not 0,
        // and not the -1 of a hang or a crash.
        EXPECT_NE(status, 0) << err;
        EXPECT_NE(status, -1) << err;
        EXPECT_NE(err.find(r.expected), std::string::npos) << err;
    }
}

TEST(Program, DataSurvivesARestart)
{
    TempDir dir;
    const std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db",
                                           "sqlite:" + (dir.path() / "keep.db").string()};
    {
        Child server(args);
        const auto port = server.waitForPort();
        const std::string token = signupAndLogin(port, "keep@example.com");
        post(port, "properties",
             {{"action", "add_property"},
              {"user_email", "keep@example.com"},
              {"property_type", "Vehicle"},
              {"property_name", "Van"},
              {"renewal_period", "Daily"},
              {"renewal_amount", 45.5},
              {"address", "Blue"}},
             token);
        // The first server must be completely gone before the second opens the same file, so that
        // what the second one finds can only have come from disk.
        server.signal(SIGTERM);
        ASSERT_EQ(server.wait(), 0);
    }
    Child server(args);
    // The port has to be read again: the arguments ask for port 0, so the second server may get a
    // different one.
    const auto port = server.waitForPort();
    const Json login =
        post(port, "auth",
             {{"action", "login"}, {"email", "keep@example.com"}, {"password", "password1"}});
    ASSERT_EQ(login["success"], true);
    const Json list =
        post(port, "properties", {{"action", "get_properties"}, {"user_email", "keep@example.com"}},
             login["token"]);
    ASSERT_EQ(list["properties"].size(), 1u) << list.dump();
    EXPECT_EQ(list["properties"][0]["property_name"], "Van");
    // 45.5 has an exact binary form, so comparing for equality is sound here. An amount such as
    // 45.1 would depend on rounding on its way through JSON and the database.
    EXPECT_EQ(list["properties"][0]["renewal_amount"], 45.5);
}

TEST(Program, AKillDuringWritesLosesNoAcknowledgedWrite)
{
    TempDir dir;
    const std::string path = (dir.path() / "crash.db").string();
    const std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", "sqlite:" + path};
    // These sets hold only ids whose success reply reached a writer. They live outside the block
    // because they are compared with the database after the first server is dead.
    std::set<std::int64_t> acknowledged;
    std::set<std::int64_t> paid;
    std::string token;
    std::int64_t property = 0;
    std::int64_t payer = 0;
    {
        Child server(args);
        const auto port = server.waitForPort();
        token = signupAndLogin(port, "crash@example.com");
        property = post(port, "properties",
                        {{"action", "add_property"},
                         {"user_email", "crash@example.com"},
                         {"property_type", "House"},
                         {"property_name", "H"},
                         {"renewal_period", "Monthly"},
                         {"renewal_amount", 10},
                         {"address", ""}},
                        token)["property"]["id"];

        const Json lessee = post(port, "lessees",
                                 {{"action", "add_lessee"},
                                  {"property_id", property},
                                  {"name", "Payer"},
                                  {"occupation", ""},
                                  {"phone", ""},
                                  {"email", ""},
                                  {"unit_info", ""},
                                  {"note", ""},
                                  {"rent_due_date", "2026-01-01"},
                                  {"renewal_date", "2026-01-01"}},
                                 token);
        payer = lessee["lessee"]["id"].get<std::int64_t>();

        // Guards both sets while the writers run. After the joins the sets are read without it.
        std::mutex mutex;
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        // Payments, which are committed in groups: each is answered only once its group is.
        for (int w = 0; w < 8; ++w) {
            writers.emplace_back([&, w] {
                for (int n = 0; !stop; ++n) {
                    char request[40];
                    // Builds an id in the shape of a UUID from the thread and its round, so no two
                    // payments share one and none can be taken for a repeat. Thread 3 in round 26
                    // sends 00000003-0000-4000-8000-00000000001a: 36 characters, which fit the
                    // buffer with their terminator.
                    std::snprintf(request, sizeof request, "%08x-0000-4000-8000-%012x", w, n);
                    try {
                        const Json r = post(port, "payments",
                                            {{"action", "record_payment"},
                                             {"lessee_id", payer},
                                             {"amount_minor", 1},
                                             {"paid_on", "2026-03-10"},
                                             {"method", "Cash"},
                                             {"request_id", request},
                                             {"today", "2026-03-10"}},
                                            token);
                        // The id is noted only after the reply says success. A request that failed
                        // or was cut off leaves no trace here and is not demanded back later.
                        if (r.is_object() && r.value("success", false)) {
                            std::lock_guard lock(mutex);
                            paid.insert(r["payment"]["id"].get<std::int64_t>());
                        }
                    } catch (const std::exception&) {
                    }
                }
            });
        }
        // These threads add lessees while the others record payments, so the kill lands amid two
        // kinds of write. The note of 500 characters makes each row larger.
        for (int w = 0; w < 4; ++w) {
            writers.emplace_back([&] {
                while (!stop) {
                    try {
                        const Json r = post(port, "lessees",
                                            {{"action", "add_lessee"},
                                             {"property_id", std::to_string(property)},
                                             {"name", "L"},
                                             {"occupation", ""},
                                             {"phone", "1"},
                                             {"email", ""},
                                             {"unit_info", "U"},
                                             {"note", std::string(500, 'n')},
                                             {"rent_due_date", "2026-01-01"},
                                             {"renewal_date", "2027-01-01"}},
                                            token);
                        if (r.is_object() && r.value("success", false)) {
                            std::lock_guard lock(mutex);
                            acknowledged.insert(r["lessee"]["lessee_id"].get<std::int64_t>());
                        }
                    } catch (const std::exception&) {
                        // The server is gone mid-request: that write was never acknowledged.
                    }
                }
            });
        }
        std::this_thread::sleep_for(1500ms);
        // SIGKILL cannot be caught, so the server gets no chance to finish a write or close its
        // database.
        server.signal(SIGKILL);
        // Called only to wait for the end of the process; the result is -1 because a signal ended
        // it. stop is set afterwards, so the writers are still sending when the kill arrives.
        server.wait();
        stop = true;
        // The threads use stop, mutex and the other locals by reference, so they must end before
        // this block does. Destroying a thread that was not joined would also terminate the test
        // program.
        for (auto& t : writers) {
            t.join();
        }
    }
    // Without a fair number of acknowledged writes the checks below would pass while proving next
    // to nothing.
    ASSERT_GT(acknowledged.size(), 10u);
    // Runs before the restart, so it judges the file as the kill left it, with only SQLite's own
    // recovery applied.
    EXPECT_EQ(integrityCheck(path), "ok");

    Child server(args);
    const auto port = server.waitForPort();
    // The token from before the kill is used again without a new login, so the session has to
    // survive as well.
    const Json list =
        post(port, "lessees", {{"action", "get_lessees"}, {"property_id", property}}, token);
    std::set<std::int64_t> stored;
    for (const auto& l : list["lessees"]) {
        stored.insert(l["lessee_id"].get<std::int64_t>());
    }
    // Checked in one direction only. The database may hold more than was acknowledged, because a
    // write can be committed just before the kill cuts off its reply.
    for (const auto id : acknowledged) {
        EXPECT_TRUE(stored.count(id)) << "acknowledged lessee " << id << " was lost";
    }
    ASSERT_GT(paid.size(), 10u);
    const Json payments =
        post(port, "payments", {{"action", "get_payments"}, {"lessee_id", payer}}, token);
    std::set<std::int64_t> recorded;
    std::vector<std::string> receipts;
    for (const auto& p : payments["payments"]) {
        recorded.insert(p["id"].get<std::int64_t>());
        receipts.push_back(p["receipt_number"].get<std::string>());
    }
    for (const auto id : paid) {
        EXPECT_TRUE(recorded.count(id)) << "acknowledged payment " << id << " was lost";
    }
    // Whatever the kill cut off, the receipt numbers kept have no gap.
    std::sort(receipts.begin(), receipts.end());
    // The numbers are padded to six digits, so sorting them as text also sorts them by value. If
    // 1, 2 and 4 were kept, the third turn would expect R-2026-000003, find R-2026-000004 and stop
    // there.
    for (std::size_t i = 0; i < receipts.size(); ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "R-2026-%06zu", i + 1);
        ASSERT_EQ(receipts[i], expected);
    }
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(), 0);
}

} // namespace
} // namespace domivo::test
