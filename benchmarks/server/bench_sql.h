#pragma once

#include <string>

// Bulk rows for a benchmark's portfolio, written outside the store, which would write them one
// transaction (and one fsync) at a time.
namespace benchsql {

// Runs SQL text on the database a store URL names ("sqlite:PATH" or a PostgreSQL URL); throws
// std::runtime_error with the database's message on failure.
void exec(const std::string& url, const std::string& sql);

// 'text' as an SQL literal; for the benchmark's own names, which hold no quote.
[[nodiscard]] std::string quoted(const std::string& s);

} // namespace benchsql
