#pragma once

#include "store/store.h"

#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace domivo::server {

// Opens (creating if needed) the SQLite file, sets WAL, foreign keys, a busy timeout, and
// brings the schema to the current version. Connections of one process share `writeLock` so
// that their writes queue in memory instead of sleeping in SQLite's busy handler.
std::unique_ptr<Store> openSqliteStore(const std::string& path,
                                       std::shared_ptr<std::mutex> writeLock, bool migrate);

} // namespace domivo::server
