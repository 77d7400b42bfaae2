#include "gnx/language_context.h"

#include "gnx/modificator.h"

namespace gnx {

CLanguageContext::CLanguageContext() : CLanguageContext(nullptr) {}

CLanguageContext::CLanguageContext(CAnyObject* owner)
    : m_CurrentFloat(0),
      m_CurrentInteger(0),
      m_Access(kNoAccess),
      m_Nesting(0),
      m_TypeNesting(0),
      m_OwnerObject(owner) {}

CLanguageContext::~CLanguageContext() = default;

int32_t CLanguageContext::GetNesting() { return m_Nesting; }

int32_t CLanguageContext::GetTypeNesting() {
  if (m_TypeNesting < 1) m_TypeNesting = 1;
  return m_TypeNesting;
}

void CLanguageContext::PushBlock() { ++m_Nesting; }
void CLanguageContext::PopBlock() { --m_Nesting; }

void CLanguageContext::SetAccess(CAnyMetadata::TAccess access) {
  if (m_Access == access) return;
  CModificator guard(this);
  m_Access = access;
}

CType* CLanguageContext::PushType(bool fromCurrent) {
  CType* type = fromCurrent ? MemberType() : nullptr;
  if (!type) type = new CType;
  if (m_TypeNesting > 1 && m_CurrTypes.GetCount() > 0)
    m_CurrTypes.GetAt(m_CurrTypes.GetCount() - 1)->GetArguments()->Append(type);
  m_CurrTypes.Append(type);
  ++m_TypeNesting;
  return type;
}

void CLanguageContext::PopType() {
  uint32_t count = m_CurrTypes.GetCount();
  if (count == 0) return;
  m_CurrTypes.DoDelete(count - 1);
  --m_TypeNesting;
}

CType* CLanguageContext::GetCurrType(bool create) {
  uint32_t count = m_CurrTypes.GetCount();
  return count ? m_CurrTypes.GetAt(count - 1) : PushType(create);
}

CType* CLanguageContext::MemberType() { return nullptr; }

}  // namespace gnx
