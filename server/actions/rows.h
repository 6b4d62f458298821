#pragma once

#include "actions/json_writer.h"
#include "store/store.h"

#include <string_view>

namespace domivo::server {

// One property or lessee object of a reply, as the client reads it. List replies call these once
// per row, so they are the server's hottest writing path (see benchmarks/server/bench_rows.cpp).
void writeProperty(JsonWriter& w, const PropertyView& p, std::string_view ownerEmail);
void writeLessee(JsonWriter& w, const LesseeView& l);

} // namespace domivo::server
