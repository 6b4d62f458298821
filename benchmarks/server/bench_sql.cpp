/*
 * Runs SQL text on a connection opened for that one call, through SQLite or libpq depending on the
 * URL's prefix, and turns a failed statement into an exception.
 */
#include "bench_sql.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>

namespace benchsql {

void exec(const std::string& url, const std::string& sql)
{
    if (url.starts_with("sqlite:")) {
        sqlite3* db = nullptr;
        sqlite3_open(url.substr(7).c_str(), &db);
        // Waits up to five seconds for another connection's lock instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error != nullptr ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK) {
            throw std::runtime_error("sqlite: " + message);
        }
        return;
    }
    PGconn* conn = PQconnectdb(url.c_str());
    PGresult* r = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    // Copied while the connection exists, since PQfinish frees the text.
    const std::string message = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (!ok) {
        throw std::runtime_error("postgresql: " + message);
    }
}

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

} // namespace benchsql
