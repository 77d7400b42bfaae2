/*
 * Looks up month names, day names and the AM and PM marks in constant tables, one row per
 * language. FromInterfaceLanguage turns the interface number into a Language, and Row turns that
 * into the table row the lookups use. Results point to string literals, so callers never free
 * them. Indexes are not checked, so month and day must be in range.
 */
#include "time_names.h"

namespace gnxsys::time_names {
namespace {

constexpr const char16_t* kMonthAbbr[3][12] = {
    {u"Янв", u"Фев", u"Мар", u"Апр", u"Май", u"Июн", u"Июл", u"Авг", u"Сен", u"Окт", u"Ноя", u"Дек"},
    {u"Січ", u"Лют", u"Бер", u"Кві", u"Тра", u"Чер", u"Лип", u"Сер", u"Вер", u"Жов", u"Лис", u"Грд"},
    {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"},
};

constexpr const char16_t* kMonthName[3][12] = {
    {u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь", u"Июль", u"Август", u"Сентябрь",
     u"Октябрь", u"Ноябрь", u"Декабрь"},
    {u"січень", u"лютий", u"березень", u"квітень", u"травень", u"червень", u"липень", u"серпень",
     u"вересень", u"жовтень", u"листопад", u"грудень"},
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
     u"October", u"November", u"December"},
};

// Has no English row, so MonthNameGenitive must turn English away before indexing.
constexpr const char16_t* kMonthGenitive[2][12] = {
    {u"января", u"февраля", u"марта", u"апреля", u"мая", u"июня", u"июля", u"августа", u"сентября",
     u"октября", u"ноября", u"декабря"},
    {u"січня", u"лютого", u"березня", u"квітня", u"травня", u"червня", u"липня", u"серпня", u"вересня",
     u"жовтня", u"листопада", u"грудня"},
};

// Weeks begin with Sunday at index 0, here and in kDayName.
constexpr const char16_t* kDayAbbr[3][7] = {
    {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"},
    {u"Нд", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"},
    {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
};

constexpr const char16_t* kDayName[3][7] = {
    {u"воскресенье", u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота"},
    {u"неділя", u"понеділок", u"вівторок", u"середа", u"четвер", u"пʼятниця", u"субота"},
    {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
};

// Ties the enum to the tables: kRussian, kUkrainian and kEnglish are 0, 1 and 2, so a change in
// their order needs the same change in the rows of each table.
int Row(Language language) { return static_cast<int>(language); }

}  // namespace

Language FromInterfaceLanguage(int32_t language) {
  if (language == 0) return Language::kRussian;
  if (language == 1) return Language::kUkrainian;
  return Language::kEnglish;
}

// Months count from 1 and columns from 0: month 3 reads column 2, "Mar" in English. Days of the
// week already count from 0 and are used as they are.
const char16_t* MonthAbbreviation(Language l, int32_t month) { return kMonthAbbr[Row(l)][month - 1]; }
const char16_t* MonthName(Language l, int32_t month) { return kMonthName[Row(l)][month - 1]; }
const char16_t* MonthNameGenitive(Language l, int32_t month) {
  return l == Language::kEnglish ? MonthName(l, month) : kMonthGenitive[Row(l)][month - 1];
}
const char16_t* DayAbbreviation(Language l, int32_t dow) { return kDayAbbr[Row(l)][dow]; }
const char16_t* DayName(Language l, int32_t dow) { return kDayName[Row(l)][dow]; }
const char16_t* Designator(Language l, bool afternoon) {
  // Returns an empty string, not a null pointer, so the result can be appended without a check.
  if (l != Language::kEnglish) return u"";
  return afternoon ? u"PM" : u"AM";
}

}  // namespace gnxsys::time_names
