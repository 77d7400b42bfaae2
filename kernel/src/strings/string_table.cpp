/*
 * Keeps one text, the table's own buffer, and answers for a single language: the one the installed
 * language source reports, or 0 without a source. Writes for another language are dropped and
 * reads of one give null.
 */
#include "gnx/string_table.h"

namespace gnx {

namespace {
constexpr const char16_t* kLanguageDelimiter = u";";
ILanguageSource* g_LanguageSource = nullptr;
}  // namespace

void SetLanguageSource(ILanguageSource* source) { g_LanguageSource = source; }
ILanguageSource* GetLanguageSource() { return g_LanguageSource; }

int32_t CAnyObject::GetLangID() { return g_LanguageSource ? g_LanguageSource->GetLangID() : 0; }

void CAnyObject::SetLangID(int32_t language) {
  if (g_LanguageSource) g_LanguageSource->SetLangID(language);
}

bool CStringTable::IsStringExist(TLangID language) {
  return language == kCurrentLanguage || language == GetLangID();
}

void CStringTable::SetString(const CString& text, TLangID language) {
  if (IsStringExist(language)) SetBuffer(text.GetBuffer());
}

void CStringTable::AppendString(const CString* text, TLangID language) {
  if (IsStringExist(language)) SetBuffer(text);
}

// The language id doubles as the index of the part to take from the delimited text, so a negative
// id stops here before the cast would turn it into a huge index. An empty part leaves the present
// text alone.
void CStringTable::SetComplexString(const CString& text) {
  TLangID language = GetLangID();
  if (language < 0) return;
  CString part = text.GetPartOfString(uint32_t(language), kLanguageDelimiter);
  if (!part.IsEmpty()) SetString(part, language);
}

CString* CStringTable::GetString(TLangID language) { return IsStringExist(language) ? this : nullptr; }

bool CStringTable::DeleteString(const CString*) {
  Clear();
  return true;
}

bool CStringTable::DeleteString(TLangID language) {
  if (IsStringExist(language)) Clear();
  return true;
}

}  // namespace gnx
