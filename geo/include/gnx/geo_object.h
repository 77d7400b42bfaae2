// CGeoObject: the composite geometry, primitives grouped by kind (type code: the OR of
// its parts' codes with 0x100). Its model and operations land with the composites.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/geo_type.h"
#include "gnx/reference.h"

namespace gnx {

class CGeoTools;

class CGeoObject : public CGeoType {
 public:
  // The merging flag of Add.
  static constexpr int32_t kMerge = 0x40;

  CGeoObject() = default;
  ~CGeoObject() override = default;

  CAnyObject* CreateInstance(bool array) override;
  void GenerateMessage(int32_t& request) override;
  int32_t GetType() override { return m_GroupsSet | kComposite; }
  bool IsMultipart() override { return true; }

  // Adds a part (held by reference); answers whether it was added. The add family
  // lands with the composites: until then nothing is added.
  bool Add(CGeoType* part, int32_t flags);
  // The group list (an array of arrays of parts), or null while it was never made.
  CAnyArray* GetGroups() { return m_Groups.IsExist() ? m_Groups.Get() : nullptr; }

 private:
  CRef<CAnyArray> m_Groups;
  CRef<CGeoTools> m_CustomTools;
  int32_t m_GroupsSet = kComposite;
  int32_t m_TestLevel = 0;
  int32_t m_State = 0;

  GNX_MEMBERS(CGeoObject);
};

}  // namespace gnx
