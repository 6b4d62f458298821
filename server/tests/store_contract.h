#pragma once

#include "store/store.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace domivo::test {

// Each backend gives a fresh, empty database per call, as a URL for openStore.
struct StoreBackend
{
    std::string name;
    std::function<std::string()> freshDatabaseUrl;
};

inline std::string backendName(const testing::TestParamInfo<StoreBackend>& info)
{
    return info.param.name;
}

class StoreContract : public testing::TestWithParam<StoreBackend>
{
};

} // namespace domivo::test
