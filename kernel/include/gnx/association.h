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
// This form holds the record's state, its accessors and its stored form; the
// relationship operations, identity and cloning come with the table layer's relations.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/member_table.h"
#include "gnx/metadata.h"
#include "gnx/reference.h"

namespace gnx {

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

  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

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
