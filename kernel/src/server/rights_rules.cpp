/*
 * Files 32-bit rights words in a map under a 64-bit key made from an object's identifier; Read and
 * Change both take the key from KeyOf, so they reach the same entry for the same object.
 */
#include "rights_rules.h"

#include "gnx/kernel_state.h"
#include "gnx/server.h"

namespace gnx::rights {
namespace {

int64_t Compose(const CObjectID& id) {
  // Base 2, page 3 and block 4 give 0x200030004.
  return (int64_t(id.GetBaseID()) << 32) | (int64_t(id.GetPageID()) << 16) | id.GetBlockID();
}

// The process's server, as the kernel state holds it.
CAnyObject* ProcessServerObject() { return g_KernelState ? g_KernelState->GetServer() : nullptr; }

int64_t ServerKey() {
  CAnyObject* server = ProcessServerObject();
  if (!server) return 0;
  const CObjectID* id = server->GetObjectID();
  // A server not placed yet has no identifier of its own.
  if ((id->GetFlags() & CAnyObject::kPending) || !id->IsExist()) return 0;
  return Compose(*id);
}

}  // namespace

int64_t KeyOf(const CObjectID* object) {
  if (!object || (object->GetPageID() == 0 && object->GetBlockID() == 0)) return ServerKey();
  return Compose(*object);
}

uint32_t Read(const CAnyMap& map, const CObjectID* object) {
  return static_cast<uint32_t>(static_cast<uint64_t>(map.DoGetInstance(KeyOf(object))));
}

void Change(CAnyMap& map, const CObjectID* object, uint32_t rights, uint32_t mask) {
  const int64_t key = KeyOf(object);
  const uint32_t old = static_cast<uint32_t>(static_cast<uint64_t>(map.DoGetInstance(key)));
  // Bits outside the mask survive: old 0x50, rights 0x01 and mask 0x11 give 0x40 | 0x01 = 0x41.
  const uint32_t word = (old & ~mask) | (rights & mask);
  // Widening from unsigned keeps the upper half 0 even when bit 31 is set.
  map.DoSetInstance(key, static_cast<int64_t>(uint64_t(word)));
}

}  // namespace gnx::rights
