// CAssociation: the record that one class refers to another through a field: the
// origin class (the one that refers), the destination class, the referring field of
// the origin class and the field of the destination class it refers to. Every class
// owns one, made empty on first request (CClass::GetAssociation); the descriptor
// language fills it from a class's related-with element and writes it back as one.
//
// Stored form: origin class, destination class (8-byte references), then the common
// metadata part. The two fields, the cardinality, the flags and the constraints are
// memory only.
//
// The operations that would create, find or delete relationships and constraints are
// declared and empty.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/member_table.h"
#include "gnx/metadata.h"
#include "gnx/reference.h"

namespace gnx {

class CAnyPtrArray;
class CAnyRelation;
class CClass;
class CField;

class CAssociation : public CAnyMetadata {
 public:
  static constexpr uint32_t kOwnStoredSize = 16;

  // No classes or fields, cardinality 0, neither composite nor attributed.
  CAssociation() = default;
  ~CAssociation() override = default;

  // The origin class; a new empty class is made when none was set.
  CClass* GetOriginClass();
  // The reference itself, which asks nothing into being.
  CRef<CClass>& GetOriginClassRef() { return m_OriginClass; }
  // Null when none was set.
  CClass* GetDestinationClass();
  CField* GetOriginField();
  CField* GetDestinationField();
  // Each sets its reference (null empties it).
  void SetOriginClass(CClass* origin);
  void SetDestinationClass(CClass* destination);
  void SetOriginField(CField* origin);
  void SetDestinationField(CField* destination);

  int32_t GetCardinality() const { return m_Cardinality; }
  bool IsComposite() const { return m_Composite; }
  bool IsAttributed() const { return m_Attributed; }
  void AddRelationshipConstraint(CConstraint* constraint);

  // Declared and empty: each changes nothing and answers null or false.
  CAnyRelation* CreateRelationship(CAnyObject* origin, CAnyObject* destination);
  bool DeleteRelationship(CAnyObject* origin, CAnyObject* destination);
  bool DeleteRelationshipConstraint(CConstraint* constraint);
  bool DeleteRelationshipsForObject(CAnyObject* object);
  bool GetObjectsRelatedToObject(CAnyObject* object);
  CAnyRelation* GetRelationship(CAnyObject* origin, CAnyObject* destination);
  CAnyPtrArray* GetRelationshipsForObject(CAnyObject* object);
  CAnyPtrArray* GetRelationshipRules();

  // target == this: this. Null: a new association. Otherwise target must be an
  // association, else gnxsys::CException 1018 (no text) is thrown. The metadata part
  // and the two class references (when set) are copied; fields, cardinality, flags
  // and constraints are not. The target is returned.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  using CAnyMetadata::IsIdentical;
  // Both have an origin class or neither, both a destination class or neither, and
  // those that exist are the same class objects. False for anything but an association.
  virtual bool IsIdentical(CAnyMetadata* other);

 protected:
  GNX_MEMBERS(CAssociation);

 private:
  CRef<CClass> m_OriginClass;
  CRef<CClass> m_DestnationClass;
  CRef<CField> m_OriginField;
  CRef<CField> m_DestinationField;
  // No value of it is named or set anywhere.
  int32_t m_Cardinality = 0;
  bool m_Composite = false;
  bool m_Attributed = false;
  CArray<CConstraint> m_Constraints;
};

}  // namespace gnx
