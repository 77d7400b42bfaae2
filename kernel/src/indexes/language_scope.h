// TLanguageScope: the active language switched for the lifetime of a scope and set back
// on every way out, a throw included. A string index compares its texts in the language
// active at the time, so whatever files or finds them switches to the index's own.
#pragma once

#include <cstdint>

#include "gnx/object.h"

namespace gnx {

class TLanguageScope {
 public:
  // Nothing is switched (or set back) when language is active already.
  explicit TLanguageScope(int32_t language)
      : m_Previous(CAnyObject::GetLangID()), m_Switched(language != m_Previous) {
    if (m_Switched) CAnyObject::SetLangID(language);
  }
  ~TLanguageScope() {
    if (m_Switched) CAnyObject::SetLangID(m_Previous);
  }
  TLanguageScope(const TLanguageScope&) = delete;
  TLanguageScope& operator=(const TLanguageScope&) = delete;

 private:
  int32_t m_Previous;
  bool m_Switched;
};

}  // namespace gnx
