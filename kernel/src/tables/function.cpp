/*
 * Provides the base of query functions, the aggregate functions that work on one field, and the
 * field type that stands for an aggregate in a record. An aggregate function keeps its field as
 * its sole parameter and holds a result object whose type follows that field. CAggregateField
 * sends object access to the DoGetField and DoSetField routines.
 */
#include "gnx/function.h"

#include "gnx/float.h"
#include "gnx/integer.h"
#include "gnx/modificator.h"

namespace gnx {

GNX_MEMBER_TABLE(CFunction) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CFunction, m_Parameters)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

GNX_MEMBER_TABLE(CAggregateFunction) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CAggregateFunction, m_FieldIndex),
                                           GNX_MEMBER(CAggregateFunction, m_Field),
                                           GNX_MEMBER(CAggregateFunction, m_Result)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// The source field is no descriptor field: it is not listed.
GNX_MEMBER_TABLE(CAggregateField) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CAggregateField, m_Function)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

CAnyObject* CFunction::Execute(CQueryContext*, CAnyObject*, CAnyObject*) { return nullptr; }

// CreateResult reads the field's type from m_Field, so it has to come after the assignment.
void CAggregateFunction::SetField(CField* field, uint32_t index) {
  CModificator guard(this);
  m_Field = field;
  m_FieldIndex = index;
  m_Parameters.Clear();
  if (field) m_Parameters.DoAppend(field);
  CreateResult();
}

void CAggregateFunction::CreateResult() {
  CField* field = m_Field.Get();
  if (!field) return;
  if (field->GetType()->IsInteger())
    m_Result = new CInteger;
  else if (field->GetType()->IsFloat())
    m_Result = new CFloat;
}

// Creates a missing result on demand. That still yields null when no field is set or its type is
// neither integer nor float.
CAnyDomain* CAggregateFunction::GetResultValue() {
  if (!m_Result.IsExist()) CreateResult();
  return m_Result.Get();
}

void CAggregateFunction::ResetResult() {}

CAnyObject* CAggregateField::Clone(CAnyObject* target) {
  if (target == this) return this;
  if (!target) target = new CAggregateField;
  // A target of another class skips this block and gets only what CField::Clone copies.
  if (auto* aggregate = dynamic_cast<CAggregateField*>(target)) {
    aggregate->m_SourceField = m_SourceField.Get();
    aggregate->m_Function = m_Function.Get();
  }
  return CField::Clone(target);
}

bool CAggregateField::GetField(CAnyObject* object, CAnyPtr& value) { return DoGetField(object, value); }
bool CAggregateField::SetField(CAnyObject* object, CAnyObject* value) { return DoSetField(object, value); }
CType::TOriginal CAggregateField::GetOriginal() { return StoredOriginal(); }
// The integer overloads ignore their arguments and report failure, so values have to go through
// the object overloads above.
bool CAggregateField::GetField(CAnyObject*, int64_t&) { return false; }
bool CAggregateField::SetField(CAnyObject*, int64_t) { return false; }

}  // namespace gnx
