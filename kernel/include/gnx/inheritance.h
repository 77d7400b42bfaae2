// CInheritance: the link of a class to its parent class (non-owning) and to the classes
// it implements as interfaces. The access level of the common part is the access of the
// inheritance itself.
//
// Stored form: parent (8-byte reference), interfaces (array form), common part.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/metadata.h"

namespace gnx {

class CClass;

class CInheritance : public CAnyMetadata {
 public:
  static constexpr uint32_t kOwnFixedSize = 8;

  CInheritance() = default;
  ~CInheritance() override = default;

  // The reference itself.
  CSoftRef<CClass>& GetParent() { return m_Parent; }
  CArray<CClass>* GetInterfaces() { return &m_Interfaces; }

  // Common part, interface count, the same parent object, then each interface
  // (CClass::IsIdentical). An absent parent matches nothing and nothing is attached:
  // two records without parents are not identical.
  bool IsIdentical(CAnyMetadata* other, bool strict) override;
  // Merges this record into target (a new CInheritance when null): the parent class is
  // cloned into the target's parent (made when missing), interfaces merged by class
  // name. Null when target is not an inheritance record.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CInheritance);

 private:
  void MergeInto(CInheritance* target);

  CSoftRef<CClass> m_Parent;
  CArray<CClass> m_Interfaces;
};

}  // namespace gnx
