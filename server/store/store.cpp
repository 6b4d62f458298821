#include "store/store.h"

#include "store/postgres_store.h"
#include "store/sqlite_store.h"

namespace domivo::server {

StoreFactory openStore(const std::string& url)
{
    constexpr std::string_view kSqlite = "sqlite:";
    if (url.starts_with(kSqlite)) {
        std::string path = url.substr(kSqlite.size());
        if (path.empty()) {
            throw StoreError("--db sqlite: needs a file path");
        }
        auto lock = std::make_shared<std::mutex>();
        openSqliteStore(path, lock, true);
        return [path, lock] { return openSqliteStore(path, lock, false); };
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        openPostgresStore(url, true);
        return [url] { return openPostgresStore(url, false); };
    }
    throw StoreError("--db must be sqlite:PATH or postgresql://...");
}

} // namespace domivo::server
