#include "store/store.h"

#include "store/postgres_store.h"
#include "store/sqlite_store.h"

namespace domivo::server {

StoreFactory openStore(const std::string& url, const StoreOptions& options)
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
        openPostgresStore(url, true, options);
        return [url, options] { return openPostgresStore(url, false, options); };
    }
    throw StoreError("--db must be sqlite:PATH or postgresql://...");
}

void applyMigrations(std::span<const char* const> migrations,
                     const std::function<void(const std::string&)>& exec,
                     const std::function<int()>& readVersion)
{
    exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    int version = readVersion();
    if (version < 0) {
        exec("INSERT INTO schema_version(version) VALUES(0)");
        version = 0;
    }
    if (version > static_cast<int>(migrations.size())) {
        throw StoreError("database schema version " + std::to_string(version) +
                         " is newer than this server understands (" +
                         std::to_string(migrations.size()) + ")");
    }
    for (auto i = static_cast<std::size_t>(version); i < migrations.size(); ++i) {
        exec(migrations[i]);
        exec("UPDATE schema_version SET version = " + std::to_string(i + 1));
    }
}

} // namespace domivo::server
