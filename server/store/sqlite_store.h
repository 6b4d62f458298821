#pragma once

#include "store/store.h"

#include <string>

namespace domivo::server {

// Opens (creating if needed) the SQLite file, sets WAL, foreign keys, a busy timeout, and
// brings the schema to the current version. Returns a factory of connections, which share a
// write lock so that their writes queue in memory instead of sleeping in SQLite's busy handler,
// and, while any of them is open, one writer that commits payments in groups (see
// Store::recordPaymentLater).
StoreFactory openSqliteStores(const std::string& path);

} // namespace domivo::server
