// Whether the kernel's server knows other than exactly one map database: the tools
// offer the database administration ("Administrator...") only then.
#pragma once

namespace qrl {

// False when exactly one map database is registered; true for none or several. The
// system database (base 0), the resource database (254) and base 255 do not count.
bool HasSeveralMapDatabases();

}  // namespace qrl
