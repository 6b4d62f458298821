#pragma once

// What a handler of Dispatcher gets; shared by the files that define handlers.
#include "actions/dispatcher.h"
#include "actions/fields.h"

namespace domivo::server {

struct Dispatcher::Request
{
    const Json& object;
    RequestReader fields;
    std::string_view action;
    // Where a handler that answers later sends its reply; null: answer now. A handler that
    // took it sets `deferred`.
    const ReplySink* later = nullptr;
    bool deferred = false;
};

} // namespace domivo::server
