#pragma once

#include "store_contract.h"

namespace domivo::test {

// The imports (docs/import.md §5) on each backend, through the dispatcher.
class ImportContract : public testing::TestWithParam<StoreBackend>
{
};

} // namespace domivo::test
