/*
 * Compares, copies and stores a class's parent and its list of interfaces. Clone chooses the
 * target and hands it to MergeInto, which writes the common metadata first and then works the
 * parent and interfaces into what the target already has. IsIdentical starts from the common
 * comparison and goes on to both members. The two buffer methods have to agree on one order:
 * parent, interfaces, common part.
 */
#include "gnx/inheritance.h"

#include "gnx/class.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CInheritance) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CInheritance, m_Parent),
                                           GNX_MEMBER(CInheritance, m_Interfaces)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// The parent must be the very same object on both sides, while interfaces are compared pair by
// pair at the same index, so their order counts.
bool CInheritance::IsIdentical(CAnyMetadata* other, bool /*strict*/) {
  if (!IsIdenticalCommon(other)) return false;
  if (other == this) return true;
  auto* record = dynamic_cast<CInheritance*>(other);
  if (!record) return false;
  CPtr<CInheritance> hold(record);
  uint32_t count = m_Interfaces.GetCount();
  if (count != record->m_Interfaces.GetCount()) return false;
  // An absent parent would be a new empty class on each side: never the same object.
  // Read without attaching, so the comparison leaves nothing behind.
  if (!m_Parent.IsExist() || !record->m_Parent.IsExist()) return false;
  if (m_Parent.Get() != record->m_Parent.Get()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CClass* mine = m_Interfaces.GetAt(i);
    CClass* theirs = record->m_Interfaces.GetAt(i);
    // Two null entries at one index are equal; a null here against an object there is a
    // difference.
    if (mine != theirs && (!mine || !mine->IsIdentical(theirs, true))) return false;
  }
  return true;
}

// The target must be neither null nor this object, which Clone ensures. Interfaces are matched by
// exact name: {A, B} merged into {B, C} updates B, keeps C and appends A, giving {B, C, A}.
// Without a parent here the target's parent stays as it was.
void CInheritance::MergeInto(CInheritance* target) {
  CloneCommonInto(target);
  if (m_Parent.IsExist()) {
    CClass* parent = m_Parent.Get();
    // A target without parent gets a new empty class through its reference first.
    CClass* into = target->m_Parent.Get();
    if (parent != into) parent->Clone(into);
  }
  if (uint32_t count = m_Interfaces.GetCount()) {
    for (uint32_t i = 0; i < count; ++i) {
      CClass* source = m_Interfaces.GetAt(i);
      if (!source) continue;
      CClass* match = nullptr;
      for (uint32_t j = 0; j < target->m_Interfaces.GetCount() && !match; ++j) {
        CClass* candidate = target->m_Interfaces.GetAt(j);
        if (candidate && candidate->GetName()->IsEqual(*source->GetName(), true)) match = candidate;
      }
      if (match)
        source->Clone(match);
      else
        target->m_Interfaces.Append(static_cast<CClass*>(source->Clone(nullptr)));
    }
  } else {
    // Having no interfaces is itself copied: the target's list is emptied, not kept.
    target->m_Interfaces.Clear();
  }
}

CAnyObject* CInheritance::Clone(CAnyObject* target) {
  if (target == this) return this;
  if (!target) {
    // Not held: a fresh target's only holder is the caller (see CAnyMetadata::Clone).
    CInheritance* fresh = new CInheritance;
    MergeInto(fresh);
    return fresh;
  }
  auto* record = dynamic_cast<CInheritance*>(target);
  // A target of another kind is refused before anything in it changes.
  if (!record) return nullptr;
  CPtr<CInheritance> hold(record);
  MergeInto(record);
  return record;
}

bool CInheritance::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Parent.ObjectToBuffer(stream);
  m_Interfaces.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CInheritance::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  if (!m_Parent.ObjectFromBuffer(stream) || !m_Interfaces.ObjectFromBuffer(stream)) return false;
  return CommonFromBuffer(stream);
}

uint32_t CInheritance::GetPreferredSize() {
  return m_Interfaces.GetPreferredSize() + CommonPreferredSize() + kOwnFixedSize;
}

}  // namespace gnx
