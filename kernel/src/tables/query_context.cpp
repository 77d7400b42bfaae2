/*
 * Holds one node of a query expression: an operation code and up to three operands, each with a
 * type code and separate places for a constant, a field name, a nested node and a function. Nested
 * nodes make the expression a tree. Slot functions turn an operand number into the matching
 * member, and the accessors, Clear and StoredRef all go through them. StoredRef numbers the
 * operand and clause references in one sequence, which copying, writing and reading share.
 */
#include "gnx/query_context.h"

#include "gnx/field.h"
#include "gnx/function.h"
#include "gnx/modificator.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"

namespace gnx {

namespace {
// The references that follow the four codes in the stored form.
constexpr int32_t kStoredRefs = 16;
}  // namespace

GNX_MEMBER_TABLE(CQueryContext) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CQueryContext, m_Owner),            GNX_MEMBER(CQueryContext, m_Result),
      GNX_MEMBER(CQueryContext, m_Query),            GNX_MEMBER(CQueryContext, m_OperationType),
      GNX_MEMBER(CQueryContext, m_OperandType1),     GNX_MEMBER(CQueryContext, m_OperandType2),
      GNX_MEMBER(CQueryContext, m_OperandType3),     GNX_MEMBER(CQueryContext, m_OperandConst1),
      GNX_MEMBER(CQueryContext, m_OperandConst2),    GNX_MEMBER(CQueryContext, m_OperandConst3),
      GNX_MEMBER(CQueryContext, m_OperandField1),    GNX_MEMBER(CQueryContext, m_OperandField2),
      GNX_MEMBER(CQueryContext, m_OperandField3),    GNX_MEMBER(CQueryContext, m_OperandEquation1),
      GNX_MEMBER(CQueryContext, m_OperandEquation2), GNX_MEMBER(CQueryContext, m_OperandEquation3),
      GNX_MEMBER(CQueryContext, m_OperandFunction1), GNX_MEMBER(CQueryContext, m_OperandFunction2),
      GNX_MEMBER(CQueryContext, m_OperandFunction3), GNX_MEMBER(CQueryContext, m_HavingExpression),
      GNX_MEMBER(CQueryContext, m_DistinctFields),   GNX_MEMBER(CQueryContext, m_OrderFields),
      GNX_MEMBER(CQueryContext, m_GroupFields)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// ---------------------------------------------------------------- copying

namespace {
// to refers to what from refers to; nothing when from is empty.
template <class TRef>
void Share(TRef& to, TRef& from) {
  if (from.IsExist()) to.DoSetInstance(from.DoGetInstance(nullptr, false));
}
}  // namespace

CQueryContext::CQueryContext(const CQueryContext& other) : CAnyObject() { *this = other; }

// The copy is shallow: operands, clauses, owner and result are shared with the source, so a nested
// node edited through one context is seen through the other. Only m_Query is assigned by value.
CQueryContext& CQueryContext::operator=(const CQueryContext& source) {
  if (&source == this) return *this;
  auto& other = const_cast<CQueryContext&>(source);
  CModificator guard(this);
  Share(m_Owner, other.m_Owner);
  Share(m_Result, other.m_Result);
  if (other.m_Query.IsExist()) *m_Query.Get() = *other.m_Query.Get();
  m_OperationType = other.m_OperationType;
  m_OperandType1 = other.m_OperandType1;
  m_OperandType2 = other.m_OperandType2;
  m_OperandType3 = other.m_OperandType3;
  for (int32_t i = 0; i < kStoredRefs; ++i) Share(*StoredRef(i), *other.StoredRef(i));
  return *this;
}

// ---------------------------------------------------------------- slots

int32_t* CQueryContext::OperandTypeSlot(int32_t n) {
  // Operand numbers start at 0 while the members are numbered from 1, so operand 0 is
  // m_OperandType1. Any number outside 0 to 2 gives null, which the accessors take as "no such
  // operand".
  switch (n) {
    case 0: return &m_OperandType1;
    case 1: return &m_OperandType2;
    case 2: return &m_OperandType3;
    default: return nullptr;
  }
}

CRef<CAnyDomain>* CQueryContext::ConstSlot(int32_t n) {
  switch (n) {
    case 0: return &m_OperandConst1;
    case 1: return &m_OperandConst2;
    case 2: return &m_OperandConst3;
    default: return nullptr;
  }
}

CRef<CString>* CQueryContext::FieldSlot(int32_t n) {
  switch (n) {
    case 0: return &m_OperandField1;
    case 1: return &m_OperandField2;
    case 2: return &m_OperandField3;
    default: return nullptr;
  }
}

CRef<CQueryContext>* CQueryContext::EquationSlot(int32_t n) {
  switch (n) {
    case 0: return &m_OperandEquation1;
    case 1: return &m_OperandEquation2;
    case 2: return &m_OperandEquation3;
    default: return nullptr;
  }
}

CRef<CFunction>* CQueryContext::FunctionSlot(int32_t n) {
  switch (n) {
    case 0: return &m_OperandFunction1;
    case 1: return &m_OperandFunction2;
    case 2: return &m_OperandFunction3;
    default: return nullptr;
  }
}

// Constants take 0 to 2, field names 3 to 5, nested nodes 6 to 8, functions 9 to 11 and the
// clauses 12 to 15. Index 7, for example, becomes EquationSlot(1), which is m_OperandEquation2.
// This order is also the stored order, so changing it makes existing streams read into the wrong
// members.
CAnyRef* CQueryContext::StoredRef(int32_t i) {
  if (i < 3) return ConstSlot(i);
  if (i < 6) return FieldSlot(i - 3);
  if (i < 9) return EquationSlot(i - 6);
  if (i < 12) return FunctionSlot(i - 9);
  switch (i) {
    case 12: return &m_HavingExpression;
    case 13: return &m_DistinctFields;
    case 14: return &m_OrderFields;
    case 15: return &m_GroupFields;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- accessors

void CQueryContext::SetOperationType(TOperationType code) {
  CModificator guard(this);
  m_OperationType = code;
}

CQueryContext::TOperandType CQueryContext::GetOperandType(int32_t n) const {
  int32_t* slot = const_cast<CQueryContext*>(this)->OperandTypeSlot(n);
  return slot ? static_cast<TOperandType>(*slot) : otNone;
}

// Sets the type code alone. The operand itself is set by its own call, and neither call adjusts
// the other: a constant operand needs otConstant here and its value through SetOperandConst. A
// number outside 0 to 2 is ignored.
void CQueryContext::SetOperandType(int32_t n, TOperandType kind) {
  int32_t* slot = OperandTypeSlot(n);
  if (!slot) return;
  CModificator guard(this);
  *slot = kind;
}

// The slot is asked whether it holds anything before Get is called, so an empty operand and a bad
// number both come back as null.
CAnyDomain* CQueryContext::GetOperandConst(int32_t n) {
  CRef<CAnyDomain>* slot = ConstSlot(n);
  return slot && slot->IsExist() ? slot->Get() : nullptr;
}

void CQueryContext::SetOperandConst(int32_t n, CAnyDomain* value) {
  CRef<CAnyDomain>* slot = ConstSlot(n);
  if (!slot) return;
  CModificator guard(this);
  *slot = value;
}

CString* CQueryContext::GetOperandField(int32_t n) {
  CRef<CString>* slot = FieldSlot(n);
  return slot && slot->IsExist() ? slot->Get() : nullptr;
}

void CQueryContext::SetOperandField(int32_t n, const CString& name) {
  CRef<CString>* slot = FieldSlot(n);
  if (!slot) return;
  CModificator guard(this);
  // An empty name empties the slot, so GetOperandField then returns null and not an empty string.
  if (name.IsEmpty())
    *slot = nullptr;
  else
    *slot->Get() = name;
}

CQueryContext* CQueryContext::GetOperandEquation(int32_t n) {
  CRef<CQueryContext>* slot = EquationSlot(n);
  return slot && slot->IsExist() ? slot->Get() : nullptr;
}

void CQueryContext::SetOperandEquation(int32_t n, CQueryContext* node) {
  CRef<CQueryContext>* slot = EquationSlot(n);
  if (!slot) return;
  CModificator guard(this);
  *slot = node;
}

CFunction* CQueryContext::GetOperandFunction(int32_t n) {
  CRef<CFunction>* slot = FunctionSlot(n);
  return slot && slot->IsExist() ? slot->Get() : nullptr;
}

void CQueryContext::SetOperandFunction(int32_t n, CFunction* function) {
  CRef<CFunction>* slot = FunctionSlot(n);
  if (!slot) return;
  CModificator guard(this);
  *slot = function;
}

// Creates an array on first request, so a caller can collect rows without calling SetResult first.
// The guard is taken only when the member really changes.
CAnyCollection* CQueryContext::GetResult() {
  if (!m_Result.IsExist()) {
    CModificator guard(this);
    m_Result = new CAnyPtrArray;
  }
  return m_Result.Get();
}

void CQueryContext::SetResult(CAnyCollection* result) {
  CModificator guard(this);
  m_Result = result;
}

namespace {
// Returns the first field in the list with a matching name. Entries that are not fields are
// skipped, and an absent list counts as one without a match.
CField* FindNamed(CRef<CAnyArray>& list, const char16_t* name) {
  if (!list.IsExist()) return nullptr;
  CAnyArray* fields = list.Get();
  for (uint32_t i = 0; i < fields->GetCount(); ++i) {
    auto* field = dynamic_cast<CField*>(fields->DoGetInstance(i));
    if (field && field->GetNameText().IsEqual(name, true)) return field;
  }
  return nullptr;
}
}  // namespace

CField* CQueryContext::FindGroupField(const char16_t* name) { return FindNamed(m_GroupFields, name); }
CField* CQueryContext::FindOrderField(const char16_t* name) { return FindNamed(m_OrderFields, name); }
CField* CQueryContext::FindDistinctField(const char16_t* name) { return FindNamed(m_DistinctFields, name); }

// Resets the operation and the operands only. The owner, result, query, having expression and the
// distinct, order and group lists stay as they are.
void CQueryContext::Clear() {
  CModificator guard(this);
  m_OperationType = opSelectAll;
  m_OperandType1 = m_OperandType2 = m_OperandType3 = otNone;
  // The slots are dereferenced unchecked, so kOperandCount must not exceed the three operands the
  // slot functions know.
  for (int32_t n = 0; n < kOperandCount; ++n) {
    *ConstSlot(n) = nullptr;
    *FieldSlot(n) = nullptr;
    *EquationSlot(n) = nullptr;
    *FunctionSlot(n) = nullptr;
  }
}

// ---------------------------------------------------------------- stored form

bool CQueryContext::ObjectToBuffer(CStream* stream) {
  // ObjectFromBuffer reads in exactly this order: three references, four codes, then the numbered
  // references. A change here needs the same change there.
  m_Owner.ObjectToBuffer(stream);
  m_Result.ObjectToBuffer(stream);
  m_Query.ObjectToBuffer(stream);
  stream->WriteI32(m_OperationType);
  stream->WriteI32(m_OperandType1);
  stream->WriteI32(m_OperandType2);
  stream->WriteI32(m_OperandType3);
  for (int32_t i = 0; i < kStoredRefs; ++i) StoredRef(i)->ObjectToBuffer(stream);
  return true;
}

bool CQueryContext::ObjectFromBuffer(CStream* stream) {
  CModificator guard(this);
  // Checked before the first read, so a stream refused here leaves the context untouched.
  if (!stream->Expect(168)) return false;
  if (!m_Owner.ObjectFromBuffer(stream) || !m_Result.ObjectFromBuffer(stream) || !m_Query.ObjectFromBuffer(stream))
    return false;
  // The codes are gathered locally first, so a stream that ends among them does not leave the
  // operation and operand types half replaced.
  int32_t codes[4] = {};
  for (int32_t& code : codes)
    if (!stream->ReadI32(code)) return false;
  m_OperationType = codes[0];
  m_OperandType1 = codes[1];
  m_OperandType2 = codes[2];
  m_OperandType3 = codes[3];
  for (int32_t i = 0; i < kStoredRefs; ++i)
    if (!StoredRef(i)->ObjectFromBuffer(stream)) return false;
  return true;
}

uint32_t CQueryContext::GetPreferredSize() { return 188; }

}  // namespace gnx
