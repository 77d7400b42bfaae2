#include "gnx/query_context.h"

#include "gnx/modificator.h"

namespace gnx {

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

int32_t* CQueryContext::OperandTypeSlot(int32_t n) {
  switch (n) {
    case 0: return &m_OperandType1;
    case 1: return &m_OperandType2;
    case 2: return &m_OperandType3;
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

void CQueryContext::SetOperationType(TOperationType code) {
  CModificator guard(this);
  m_OperationType = code;
}

CQueryContext::TOperandType CQueryContext::GetOperandType(int32_t n) const {
  int32_t* slot = const_cast<CQueryContext*>(this)->OperandTypeSlot(n);
  return slot ? static_cast<TOperandType>(*slot) : otNone;
}

void CQueryContext::SetOperandType(int32_t n, TOperandType kind) {
  int32_t* slot = OperandTypeSlot(n);
  if (!slot) return;
  CModificator guard(this);
  *slot = kind;
}

CString* CQueryContext::GetOperandField(int32_t n) {
  CRef<CString>* slot = FieldSlot(n);
  return slot && slot->IsExist() ? slot->Get() : nullptr;
}

void CQueryContext::SetOperandField(int32_t n, const CString& name) {
  CRef<CString>* slot = FieldSlot(n);
  if (!slot) return;
  CModificator guard(this);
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

}  // namespace gnx
