/*
 * Gives the answers of a locale that can convert nothing: each number, currency, time, date,
 * character-set and case call returns false and leaves its output as it was. A caller must
 * therefore test the result before using the output. The name and the location are the two answers
 * that carry no failure flag.
 */
#include "gnx/locale.h"

namespace gnx {

CString CAnyLocale::GetName() { return CString(u"Unknown"); }
CString CAnyLocale::GetLocation() { return CString(); }
bool CAnyLocale::GetNumber(double&, const CString&) { return false; }
bool CAnyLocale::GetNumber(CString&, double) { return false; }
bool CAnyLocale::GetCurrency(double&, const CString&) { return false; }
bool CAnyLocale::GetCurrency(CString&, double) { return false; }
bool CAnyLocale::GetTime(CTimestamp&, const CString&) { return false; }
bool CAnyLocale::GetTime(CString&, const CTimestamp&) { return false; }
bool CAnyLocale::GetShortDate(CTimestamp&, const CString&) { return false; }
bool CAnyLocale::GetShortDate(CString&, const CTimestamp&) { return false; }
bool CAnyLocale::GetLongDate(CTimestamp&, const CString&) { return false; }
bool CAnyLocale::GetLongDate(CString&, const CTimestamp&) { return false; }
bool CAnyLocale::GetUnicode(char16_t*, const char*, uint32_t) { return false; }
bool CAnyLocale::GetAnsi(char*, const char16_t*, uint32_t) { return false; }
bool CAnyLocale::UpperString(char16_t*) { return false; }
bool CAnyLocale::LowerString(char16_t*) { return false; }

}  // namespace gnx
