/*
 * Describes a link between two classes, with optional fields at its ends, constraints and a few
 * flags. The two class links are what identity rests on, and they are what copying and the stored
 * form handle here themselves; the rest of both goes through the Common helpers. Writing and
 * reading must therefore keep the same order of pieces.
 */
#include "gnx/association.h"

#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {
constexpr int32_t kNotAnAssociation = 1018;
}  // namespace

GNX_MEMBER_TABLE(CAssociation) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAssociation, m_OriginClass),      GNX_MEMBER(CAssociation, m_DestnationClass),
      GNX_MEMBER(CAssociation, m_OriginField),      GNX_MEMBER(CAssociation, m_DestinationField),
      GNX_MEMBER(CAssociation, m_Cardinality),      GNX_MEMBER(CAssociation, m_Composite),
      GNX_MEMBER(CAssociation, m_Attributed),       GNX_MEMBER(CAssociation, m_Constraints)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// The class's side of the record lives here, with the record's class.
CAssociation* CClass::GetAssociation() { return m_Association.Get(); }

CClass* CAssociation::GetOriginClass() { return m_OriginClass.Get(); }
CClass* CAssociation::GetDestinationClass() { return m_DestnationClass.IsExist() ? m_DestnationClass.Get() : nullptr; }
CField* CAssociation::GetOriginField() { return m_OriginField.IsExist() ? m_OriginField.Get() : nullptr; }
CField* CAssociation::GetDestinationField() {
  return m_DestinationField.IsExist() ? m_DestinationField.Get() : nullptr;
}

void CAssociation::SetOriginClass(CClass* origin) { m_OriginClass = origin; }
void CAssociation::SetDestinationClass(CClass* destination) { m_DestnationClass = destination; }
void CAssociation::SetOriginField(CField* origin) { m_OriginField = origin; }
void CAssociation::SetDestinationField(CField* destination) { m_DestinationField = destination; }

// A null constraint is skipped, so the list gains no empty entry from here.
void CAssociation::AddRelationshipConstraint(CConstraint* constraint) {
  if (constraint) m_Constraints.Append(constraint);
}

CAnyRelation* CAssociation::CreateRelationship(CAnyObject*, CAnyObject*) { return nullptr; }
bool CAssociation::DeleteRelationship(CAnyObject*, CAnyObject*) { return false; }
bool CAssociation::DeleteRelationshipConstraint(CConstraint*) { return false; }
bool CAssociation::DeleteRelationshipsForObject(CAnyObject*) { return false; }
bool CAssociation::GetObjectsRelatedToObject(CAnyObject*) { return false; }
CAnyRelation* CAssociation::GetRelationship(CAnyObject*, CAnyObject*) { return nullptr; }
CAnyPtrArray* CAssociation::GetRelationshipsForObject(CAnyObject*) { return nullptr; }
CAnyPtrArray* CAssociation::GetRelationshipRules() { return nullptr; }

// Compares the two class links and nothing else, so associations that differ in fields,
// cardinality or constraints still count as identical. Existence is compared first, which means
// Get runs only on links present on both sides; two associations without classes are identical.
bool CAssociation::IsIdentical(CAnyMetadata* other) {
  auto* that = dynamic_cast<CAssociation*>(other);
  if (!that) return false;
  if (m_OriginClass.IsExist() != that->m_OriginClass.IsExist()) return false;
  if (m_DestnationClass.IsExist() != that->m_DestnationClass.IsExist()) return false;
  if (m_OriginClass.IsExist() && m_OriginClass.Get() != that->m_OriginClass.Get()) return false;
  return !m_DestnationClass.IsExist() || m_DestnationClass.Get() == that->m_DestnationClass.Get();
}

// Fills the given target, or a new association handed to the caller when target is null. Cloning
// onto itself returns at once.
CAnyObject* CAssociation::Clone(CAnyObject* target) {
  if (target == this) return this;
  CAssociation* association = nullptr;
  if (target) {
    CClass* cls = target->GetClass();
    association = dynamic_cast<CAssociation*>(target);
    // Both the C++ type and the kernel class must fit; a target that reports no class passes on
    // the cast alone. The throw comes before the guard opens and before anything is copied, so a
    // rejected target keeps its state.
    if (!association || (cls && !cls->IsClass(u"CAssociation"))) throw gnxsys::CException(kNotAnAssociation);
  } else {
    association = new CAssociation;
  }
  CModificator guard(association);
  CloneCommonInto(association);
  // A class link missing here is not copied, so an existing target keeps whatever this step finds
  // in that link.
  if (m_OriginClass.IsExist()) association->m_OriginClass = m_OriginClass.Get();
  if (m_DestnationClass.IsExist()) association->m_DestnationClass = m_DestnationClass.Get();
  return association;
}

bool CAssociation::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_OriginClass.ObjectToBuffer(stream);
  m_DestnationClass.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

// Takes the pieces in the order ObjectToBuffer wrote them: origin class, destination class, common
// part. The first failure ends the read, since what follows would start at the wrong place.
bool CAssociation::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  if (!m_OriginClass.ObjectFromBuffer(stream) || !m_DestnationClass.ObjectFromBuffer(stream)) return false;
  return CommonFromBuffer(stream);
}

uint32_t CAssociation::GetPreferredSize() { return CommonPreferredSize() + kOwnStoredSize; }

}  // namespace gnx
