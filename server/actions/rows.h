#pragma once

#include "actions/json_writer.h"
#include "store/store.h"

#include <string_view>

namespace domivo::server {

// One property or lessee object of a reply, as the client reads it. List replies call these once
// per row, so they are the server's hottest writing path (see benchmarks/server/bench_rows.cpp).
void writeProperty(JsonWriter& w, const PropertyView& p, std::string_view ownerEmail);
void writeLessee(JsonWriter& w, const LesseeView& l);
// The lessee object with the ledger's members: credit_minor, arrears_minor (on the day the
// request asked about) and last_paid_on (null when nothing was paid).
void writeLesseeWithBalance(JsonWriter& w, const LesseeView& l, std::int64_t arrearsMinor);
void writePayment(JsonWriter& w, const PaymentView& p);

} // namespace domivo::server
