#pragma once

#include "store/store.h"

#include <memory>
#include <string>

namespace domivo::server {

// One libpq connection. With `migrate`, brings the schema to the current version under an
// advisory lock, so several servers starting at once against one database agree.
std::unique_ptr<Store> openPostgresStore(const std::string& url, bool migrate,
                                         const StoreOptions& options);

} // namespace domivo::server
