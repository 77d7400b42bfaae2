/*
 * Wraps one value that is limited to the items declared on its class. Assignment and text
 * validation ask DoGetItems first: false, given when there is no class, means that no list
 * applies, while true with an empty list allows nothing. Conversion to and from text is handed to
 * the held value, so an empty enumeration does neither.
 */
#include "gnx/enum.h"

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/string.h"
#include "value_util.h"

namespace gnx {

CAnyDomain* CEnum::GetValue() {
  if (!m_Value.IsExist()) return nullptr;
  return m_Value.Get();
}

int32_t CEnum::Compare(CAnyDomain* other) {
  auto* theirs = static_cast<CEnum*>(other);
  const bool mine = m_Value.IsExist(), their = theirs->m_Value.IsExist();
  if (!mine && !their) return 0;
  // An empty enumeration sorts after one that holds a value, and two empty ones are equal.
  if (!mine) return 1;
  if (!their) return -1;
  return GetValue()->Compare(theirs->GetValue());
}

CAnyDomain* CEnum::GetDomainValue() {
  CEnum* copy = values::NewValue<CEnum>();
  if (copy && m_Value.IsExist()) copy->m_Value = GetValue();
  return copy;
}

void CEnum::SetValue(CAnyDomain* value) {
  std::vector<CAnyDomain*> items;
  if (!DoGetItems(items)) {
    m_Value = value;
    return;
  }
  // Items are tried from last to first, skipping null entries. A match assigns the given value,
  // not the item it equals; without a match the old value stays.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (*it && (*it)->Compare(value) == 0) {
      m_Value = value;
      return;
    }
  }
}

bool CEnum::IsValidString(const CString& text, const char16_t* format) {
  std::vector<CAnyDomain*> items;
  if (!DoGetItems(items)) {
    CAnyDomain* item = GetValue();
    // With no list to search, the held value judges the text, and when nothing is held no text is
    // valid.
    return item && item->IsValidString(text, format);
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (*it && (*it)->IsValidString(text, format)) return true;
  return false;
}

bool CEnum::ToString(CString& text, const char16_t* format) {
  CAnyDomain* item = GetValue();
  return item && item->ToString(text, format);
}

void CEnum::FromString(const CString& text, const char16_t* format) {
  if (CAnyDomain* item = GetValue()) item->FromString(text, format);
}

bool CEnum::DoGetItems(std::vector<CAnyDomain*>& items) {
  CClass* cls = GetClass();
  if (!cls) return false;
  // A class that declares no items allows none.
  if (CArray<CAnyDomain>* declared = cls->GetEnumerations())
    for (uint32_t i = 0; i < declared->GetCount(); ++i) items.push_back(declared->GetAt(i));
  return true;
}

}  // namespace gnx
