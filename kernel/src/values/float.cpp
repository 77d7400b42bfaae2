/*
 * Holds a double and converts it to and from text. ToString writes the two missing-number values
 * as empty text, and FromString ignores empty text, so reading such an output back leaves the
 * target's number as it was.
 */
#include "gnx/float.h"

#include <limits>

#include "gnx/modificator.h"
#include "gnx/string.h"
#include "gnx/number_picture.h"
#include "value_util.h"

namespace gnx {
namespace {

// The two values that stand for a missing number.
constexpr double kMissingSingle = 3.4028234663852886e38;
constexpr double kMissingDouble = std::numeric_limits<double>::max();

}  // namespace

CFloat::CFloat(const CString& text) { SetValue(text); }

// Only positive infinity exceeds the largest finite double; NaN and the missing-number values give
// false.
bool CFloat::IsInfiniteMax() const { return m_Value > std::numeric_limits<double>::max(); }
bool CFloat::IsInfiniteMin() const { return m_Value < std::numeric_limits<double>::lowest(); }

void CFloat::SetValue(double value) {
  if (m_Value == value) return;
  CModificator guard(this);
  m_Value = value;
}

void CFloat::SetValue(const CString& text) { SetValue(CString::Convert(text.GetBuffer(), 10)); }

int32_t CFloat::Compare(CAnyDomain* other) {
  // The other value is asked for its double, so it may be of another value class, whereas SetValue
  // casts and needs a CFloat.
  const double theirs = other->GetDoubleValue();
  if (m_Value == theirs) return 0;
  return m_Value < theirs ? -1 : 1;
}

CAnyDomain* CFloat::GetDomainValue() { return values::NewValue<CFloat>(m_Value); }

void CFloat::SetValue(CAnyDomain* other) { SetValue(static_cast<CFloat*>(other)->m_Value); }

bool CFloat::IsValidString(const CString& text, const char16_t*) { return !text.IsEmpty(); }

bool CFloat::ToString(CString& text, const char16_t* format) {
  if (m_Value == kMissingSingle || m_Value == kMissingDouble) {
    text.Clear();
    return true;
  }
  // The picture is handed to a printf-style formatter with one double, so it must hold exactly one
  // floating conversion; otherwise %f is used.
  const bool usable = values::CheckNumberPicture(format, values::TNumberKind::kFloat).usable;
  text = CString::Format(usable ? format : u"%f", m_Value);
  return true;
}

void CFloat::FromString(const CString& text, const char16_t*) {
  if (text.IsEmpty()) return;
  SetValue(text);
}

int64_t CFloat::GetIntegerValue() { return values::TruncateToInt64(m_Value); }

}  // namespace gnx
