/*
 * Holds a 64-bit integer and converts it to and from text. When writing, the size of the argument
 * must agree with the picture, or the formatter would misread it, so the picture is checked first
 * and plain decimal replaces an unusable one. FromString ignores text that IsDigits refuses, while
 * SetValue converts whatever text it is given.
 */
#include "gnx/integer.h"

#include "gnx/modificator.h"
#include "gnx/string.h"
#include "gnx/number_picture.h"
#include "value_util.h"

namespace gnx {

CInteger::CInteger(const CString& text) { SetValue(text); }

void CInteger::SetValue(int64_t value) {
  if (m_Value == value) return;
  CModificator guard(this);
  m_Value = value;
}

void CInteger::SetValue(const CString& text) {
  SetValue(values::TruncateToInt64(CString::Convert(text.GetBuffer(), 10)));
}

int32_t CInteger::Compare(CAnyDomain* other) {
  // The other value is asked for its integer form, so even a CFloat is compared as a whole number.
  const int64_t theirs = other->GetIntegerValue();
  return m_Value == theirs ? 0 : m_Value > theirs ? 1 : -1;
}

CAnyDomain* CInteger::GetDomainValue() { return values::NewValue<CInteger>(m_Value); }

void CInteger::SetValue(CAnyDomain* other) { SetValue(static_cast<CInteger*>(other)->m_Value); }

bool CInteger::ToString(CString& text, const char16_t* format) {
  // For 4294967297, which is 2 to the power 32 plus 1, %I64d prints the whole number and %d prints
  // 1.
  const values::TNumberPicture picture = values::CheckNumberPicture(format, values::TNumberKind::kInteger);
  if (!picture.usable) {
    text = CString::Format(u"%I64d", static_cast<long long>(m_Value));
  } else if (picture.wide) {
    text = CString::Format(format, static_cast<long long>(m_Value));
  } else {
    // Without the 64-bit size the formatter reads a 32-bit argument: the low half.
    text = CString::Format(format, static_cast<int32_t>(static_cast<uint32_t>(m_Value)));
  }
  return true;
}

void CInteger::FromString(const CString& text, const char16_t*) {
  if (!text.IsDigits()) return;
  SetValue(values::TruncateToInt64(CString::Convert(text.GetBuffer(), 10)));
}

}  // namespace gnx
