// How rights words are kept in the rights maps of users and groups: the key of an
// object, the word read back and a word changed under a mask.
#pragma once

#include <cstdint>

#include "gnx/map.h"
#include "gnx/object_id.h"

namespace gnx::rights {

// The right to administer users, groups and rights.
constexpr uint32_t kAdminister = 0x10;
// The right to read a database's objects (checked on the database object).
constexpr uint32_t kRead = 0x40;
// Every right: the word of the predefined users and of the predefined group of type 0.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// The map key of object: its base, page and block (the fourth word plays no part).
// Null, or an identifier whose page and block are both 0, means the process's server,
// keyed by its own identifier (0 while the server has no stored identity or there is
// none).
int64_t KeyOf(const CObjectID* object);

// The word on object: the low 32 bits of its value, 0 without an entry.
uint32_t Read(const CAnyMap& map, const CObjectID* object);

// The word on object becomes (old & ~mask) | (rights & mask), stored with the upper 32
// bits 0 under the map's change guard.
void Change(CAnyMap& map, const CObjectID* object, uint32_t rights, uint32_t mask);

}  // namespace gnx::rights
