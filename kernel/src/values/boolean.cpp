/*
 * Stores a truth value and converts it to and from text through a picture of two words with a
 * slash between them. The word before the first slash stands for true and the rest for false; a
 * picture without a slash falls back to the words true and false. Writes after construction take
 * place under a CModificator guard.
 */
#include "gnx/boolean.h"

#include "gnx/modificator.h"
#include "gnx/string.h"
#include "gnxsys/string.h"
#include "value_util.h"

namespace gnx {
namespace {

constexpr const char16_t* kDefaultPicture = u"true/false";

// The position of the first "/" in the picture, -1 without one.
int32_t SeparatorOf(const char16_t* picture) {
  for (int32_t i = 0; picture[i]; ++i)
    if (picture[i] == u'/') return i;
  return -1;
}

}  // namespace

CBoolean::CBoolean(const CString& text) { SetValue(text); }

void CBoolean::SetValue(bool value) {
  // An equal value returns before the guard exists, so it does not count as a modification.
  if (m_Value == value) return;
  CModificator guard(this);
  m_Value = value;
}

// Text equal to TRUE gives true; everything else, empty text included, gives false.
void CBoolean::SetValue(const CString& text) { SetValue(text.IsEqual(u"TRUE", false)); }

int32_t CBoolean::Compare(CAnyDomain* other) {
  const bool theirs = static_cast<CBoolean*>(other)->m_Value;
  if (m_Value == theirs) return 0;
  return m_Value ? 1 : -1;
}

CAnyDomain* CBoolean::GetDomainValue() { return values::NewValue<CBoolean>(m_Value); }

void CBoolean::SetValue(CAnyDomain* other) { SetValue(static_cast<CBoolean*>(other)->m_Value); }

bool CBoolean::ToString(CString& text, const char16_t* format) {
  const char16_t* picture = values::PictureOr(format, kDefaultPicture);
  const int32_t separator = SeparatorOf(picture);
  if (separator < 0) {
    text = m_Value ? u"true" : u"false";
  } else if (m_Value) {
    // With the picture yes/no the slash is at index 3: true takes the first 3 characters, yes, and
    // false the text from index 4, no.
    text = CString(picture).Left(static_cast<uint32_t>(separator));
  } else {
    text = picture + separator + 1;
  }
  return true;
}

// Only the word for true is compared. Text that does not match it becomes false without an error,
// whether or not it is the word for false.
void CBoolean::FromString(const CString& text, const char16_t* format) {
  const char16_t* picture = format ? format : kDefaultPicture;
  const int32_t separator = SeparatorOf(picture);
  bool value;
  if (separator < 0)
    value = gnxsys::CString::IsEqual(text.GetBuffer(), u"true", 4);
  else
    value = gnxsys::CString::IsEqual(text.GetBuffer(), picture, static_cast<uint32_t>(separator));
  CModificator guard(this);
  m_Value = value;
}

}  // namespace gnx
