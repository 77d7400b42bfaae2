#include "gnx/language_context.h"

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

}  // namespace gnx
