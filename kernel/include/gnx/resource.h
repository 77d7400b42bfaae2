// CResource: a resource of a catalogued module, at one of two levels. A type node is
// named after a resource type, owned by the library entry and listed in its
// resources; a resource is named after the resource, owned by its type node and
// listed in the node's resources (its own list stays empty).
//
// Stored form: offset, size (u32 each), the resources array, common part.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/metadata.h"

namespace gnx {

class CResource : public CAnyMetadata {
 public:
  // Bytes of the resource's own fixed stored items.
  static constexpr uint32_t kOwnFixedSize = 8;

  CResource() = default;
  ~CResource() override = default;

  uint32_t GetOffset() const { return m_Offset; }
  uint32_t GetSize() const { return m_Size; }
  CArray<CResource>* GetResources() { return &m_Resources; }
  // Each setter stores under a change guard, only when the value differs.
  void SetOffset(uint32_t value);
  void SetSize(uint32_t value);

  // The handle of the loaded resource, kept in the kernel state's resource table for
  // the life of the process (the kernel never releases it): a cursor, icon or bitmap
  // of this name from the module of the library entry that owns the type node, by the
  // node's name "CURSOR", "ICON" or "BITMAP" (without regard to case). 0 for a type
  // node, a resource without such owners, a module that is not connected and any
  // other type.
  int32_t Connect();

  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated or malformed stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CResource);

 private:
  uint32_t m_Offset = 0;
  uint32_t m_Size = 0;
  CArray<CResource> m_Resources;
};

}  // namespace gnx
