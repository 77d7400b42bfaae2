// CSet<CString>: a set of field names, kept in lower case, with which a caller names
// the fields a selection keeps. A plain value of the caller's (not stored).
#pragma once

#include <set>
#include <string>

#include "gnx/string.h"

namespace gnx {

template <class T>
class CSet;

template <>
class CSet<CString> {
 public:
  CSet() = default;
  CSet(std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) Add(name);
  }

  // Adds the name in lower case; nothing for null.
  void Add(const char16_t* name) {
    if (!name) return;
    CString lower(name);
    lower.Lower();
    m_Names.insert(std::u16string(lower.GetBuffer(), lower.GetLength()));
  }
  bool IsEmpty() const { return m_Names.empty(); }
  // Whether text, as it stands, is one of the names (callers pass it lower-cased).
  bool IsExist(const CString& text) const {
    return m_Names.count(std::u16string(text.GetBuffer(), text.GetLength())) != 0;
  }

 private:
  std::set<std::u16string> m_Names;
};

}  // namespace gnx
