#pragma once

#include <nlohmann/json.hpp>

// Wire and record JSON: ordered so request members go out in the order they were added, and
// numbers keep their integer/float identity (1500.0 stays a float, a "lessee_id" of 12 an integer).
using Json = nlohmann::ordered_json;
