// Month and day names of the three interface languages, for date pictures.
//
// The three-letter month abbreviations equal, case aside, the rows that the kernel's
// picture parser searches, so that every written date parses back.
#pragma once

#include <cstdint>

namespace gnxsys::time_names {

enum class Language { kRussian, kUkrainian, kEnglish };

// 0 Russian, 1 Ukrainian, anything else English (the interface language numbers).
Language FromInterfaceLanguage(int32_t language);

// REQUIRES: month 1-12, day of week 0-6.
const char16_t* MonthAbbreviation(Language language, int32_t month);
const char16_t* MonthName(Language language, int32_t month);
// The form that follows a day number ("5 марта"); the plain name in English.
const char16_t* MonthNameGenitive(Language language, int32_t month);
const char16_t* DayAbbreviation(Language language, int32_t dayOfWeek);
const char16_t* DayName(Language language, int32_t dayOfWeek);
// The morning and afternoon designators; empty where the language writes 24-hour time.
const char16_t* Designator(Language language, bool afternoon);

}  // namespace gnxsys::time_names
