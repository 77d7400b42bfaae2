// The map databases the kernel's server knows: every database proxy but the system
// database (base 0), the resource database (254) and base 255. The tools offer the
// database administration ("Administrator...") unless exactly one is registered, and
// the start-up opens a map by itself only then.
#pragma once

#include <cstdint>

namespace gnx {
class CDatabaseProxy;
}

namespace qrl {

// Whether a proxy of that base identifier is a map database.
bool IsMapDatabaseBase(uint16_t base);
// The map databases among the connected client's proxies (0 without a client); with
// single, the one found when there is exactly one (else null).
uint32_t CountMapDatabases(gnx::CDatabaseProxy** single = nullptr);

// False when exactly one map database is registered; true for none or several.
bool HasSeveralMapDatabases();

}  // namespace qrl
