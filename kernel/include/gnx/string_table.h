// CStringTable: a string for texts that exist in several interface languages. It keeps
// only the text of the language that was current when the text was set; requests for
// another language are ignored when setting and answered with nothing when reading.
// A language identifier applies when it is -1 or the current language
// (CAnyObject::GetLangID) at the time of the call.
#pragma once

#include "gnx/language_link.h"
#include "gnx/string.h"

namespace gnx {

class CStringTable : public CString {
 public:
  CStringTable() = default;
  // A table holding a copy of text.
  explicit CStringTable(const CString& text) { SetString(text, kCurrentLanguage); }
  ~CStringTable() override = default;

  // Whether the identifier applies now.
  static bool IsStringExist(TLangID language);
  // The text becomes a copy of text when the identifier applies.
  void SetString(const CString& text, TLangID language);
  // The same as SetString: the text is replaced, not appended to.
  void AppendString(const CString* text, TLangID language);
  // Takes the current language's part of a "Russian;Ukrainian;English" text; an empty
  // or missing part leaves the table as it was.
  void SetComplexString(const CString& text);
  // The table itself when the identifier applies, else null.
  CString* GetString(TLangID language);
  // Empties the text; true.
  bool DeleteString(const CString* text);
  // Empties the text when the identifier applies; true either way.
  bool DeleteString(TLangID language);
};

}  // namespace gnx
