#pragma once

#include "actions/fields.h"
#include "store/store.h"

namespace domivo::server {

// The members of a lessee or property as add_lessee / add_property take them. Shared by every
// action that writes one (the imports check each row with these), so the rules live once.
// Both stop at the first failure, so the reader's error names one member.
bool readLessee(RequestReader& f, LesseeFields& out);
bool readProperty(RequestReader& f, PropertyFields& out);

} // namespace domivo::server
