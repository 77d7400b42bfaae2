// Date and time pictures: reading a picture into fields, parsing a text against it, and
// writing parts under it through the system layer's locale formatting.
#include "picture.h"

#include <vector>

#include "gnx/client.h"
#include "gnx/date.h"
#include "gnx/object.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"
#include "gnxsys/timestamp.h"

namespace gnx {
namespace values {
namespace {

// The letters that form fields; D/d and Y/y are one letter each.
enum TLetter { kLetterDay, kLetterMonth, kLetterYear, kLetterHour, kLetterMinute, kLetterSecond, kLetterCount, kNoLetter };

TLetter LetterOf(char16_t c) {
  switch (c) {
    case u'D': case u'd': return kLetterDay;
    case u'M': return kLetterMonth;
    case u'Y': case u'y': return kLetterYear;
    case u'h': return kLetterHour;
    case u'm': return kLetterMinute;
    case u's': return kLetterSecond;
    default: return kNoLetter;
  }
}

// The most of each letter a picture may hold.
constexpr int kLetterLimit[kLetterCount] = {2, 4, 4, 2, 2, 2};

TFieldKind KindOf(TLetter letter, int count) {
  switch (letter) {
    case kLetterDay: return TFieldKind::kDay;
    case kLetterMonth:
      return count <= 2 ? TFieldKind::kMonthNumber : count == 3 ? TFieldKind::kMonthAbbreviation : TFieldKind::kMonthName;
    case kLetterYear: return count <= 2 ? TFieldKind::kShortYear : TFieldKind::kLongYear;
    case kLetterHour: return TFieldKind::kHour;
    case kLetterMinute: return TFieldKind::kMinute;
    default: return TFieldKind::kSecond;
  }
}

}  // namespace

bool ReadPicture(const char16_t* picture, TPicture& out) {
  int totals[kLetterCount] = {};
  TLetter current = kNoLetter;
  out.count = 0;
  for (const char16_t* p = picture; p && *p; ++p) {
    const TLetter letter = LetterOf(*p);
    if (letter == kNoLetter) continue;  // separators and other letters start no field
    if (letter != current) {
      if (out.count == kMaxPictureFields) return false;
      ++out.count;
      current = letter;
    }
    if (++totals[letter] > kLetterLimit[letter]) return false;
    out.fields[out.count - 1] = KindOf(letter, totals[letter]);
  }
  return out.count >= kMinPictureFields;
}

}  // namespace values

namespace {

using values::TFieldKind;

// The field buffer: 19 units and the terminator.
constexpr uint32_t kFieldBufferUnits = 20;

constexpr const char16_t* kMonthAbbreviations[3][12] = {
    {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"},
    {u"Янв", u"Фев", u"Мар", u"Апр", u"Май", u"Июн", u"Июл", u"Авг", u"Сен", u"Окт", u"Ноя", u"Дек"},
    {u"Січ", u"Лют", u"Бер", u"Кві", u"Тра", u"Чер", u"Лип", u"Сер", u"Вер", u"Жов", u"Лис", u"Грд"},
};
constexpr const char16_t* kMonthNames[12] = {u"January", u"February", u"March",     u"April",
                                             u"May",     u"June",     u"July",      u"August",
                                             u"September", u"October", u"November", u"December"};
// The English row is searched only for a word whose first unit is below this.
constexpr char16_t kEnglishLimit = 255;

bool IsSeparator(char16_t c) { return !CString::IsNormal(c); }

int32_t FindAbbreviation(const char16_t* word) {
  for (int row = 0; row < 3; ++row) {
    if (row == 0 && word[0] >= kEnglishLimit) continue;
    for (int m = 0; m < 12; ++m)
      if (CString::IsEqual(word, kMonthAbbreviations[row][m], false)) return m + 1;
  }
  return 0;
}

int32_t FindMonthName(const char16_t* word) {
  for (int m = 0; m < 12; ++m)
    if (CString::IsEqual(word, kMonthNames[m], false)) return m + 1;
  return 0;
}

int32_t CurrentYear() {
  CDate today;
  today.SetCurrent();
  return today.GetYear();
}

struct TOutputs {
  int32_t& year;
  int32_t& month;
  int32_t& day;
  int32_t& hour;
  int32_t& minute;
  int32_t& second;
};

// Converts a complete field and stores it; false when it is out of range or unknown.
bool StoreField(TFieldKind kind, const char16_t* buffer, TOutputs& out) {
  const auto number = [&] { return static_cast<int32_t>(CString::Convert(buffer, 10)); };
  switch (kind) {
    case TFieldKind::kShortYear: out.year = CurrentYear() / 100 * 100 + number(); return true;
    case TFieldKind::kLongYear: out.year = number(); return true;
    case TFieldKind::kMonthNumber: {
      const int32_t m = number();
      if (m < 1 || m > 12) return false;
      out.month = m;
      return true;
    }
    case TFieldKind::kMonthAbbreviation: {
      const int32_t m = FindAbbreviation(buffer);
      if (m == 0) return false;
      out.month = m;
      return true;
    }
    case TFieldKind::kMonthName: {
      const int32_t m = FindMonthName(buffer);
      if (m == 0) return false;
      out.month = m;
      return true;
    }
    case TFieldKind::kDay: {
      const int32_t d = number();
      if (d < 1 || d > 31) return false;
      out.day = d;
      return true;
    }
    case TFieldKind::kHour: {
      const int32_t h = number();
      if (h < 0 || h > 23) return false;
      out.hour = h;
      return true;
    }
    case TFieldKind::kMinute:
    case TFieldKind::kSecond: {
      const int32_t v = number();
      if (v < 0 || v > 59) return false;
      (kind == TFieldKind::kMinute ? out.minute : out.second) = v;
      return true;
    }
  }
  return false;
}

// The digits a fixed-width field needs.
uint32_t WidthOf(TFieldKind kind) { return kind == TFieldKind::kLongYear ? 4 : 2; }

}  // namespace

bool CTimestamp::StringToValue(const CString& text, const CString& picture, int32_t& year, int32_t& month,
                               int32_t& day, int32_t& hour, int32_t& minute, int32_t& second,
                               int32_t& millisecond) {
  values::TPicture fields;
  if (!values::ReadPicture(picture.GetBuffer(), fields)) return false;
  millisecond = 0;
  TOutputs out{year, month, day, hour, minute, second};
  int field = 0;
  char16_t buffer[kFieldBufferUnits] = {};
  uint32_t collected = 0;
  const char16_t* t = text.GetBuffer();
  const uint32_t length = text.GetLength();

  // Completes the current field; true when parsing goes on with the next one.
  bool done = false, result = true;
  const auto complete = [&]() {
    buffer[collected] = 0;
    if (!StoreField(fields.fields[field], buffer, out)) {
      result = false;
      done = true;
    } else if (++field == fields.count) {
      done = true;
    }
    collected = 0;
  };
  const auto collect = [&](char16_t c) -> bool {
    if (collected + 1 >= kFieldBufferUnits) return false;  // a word longer than the buffer
    buffer[collected++] = c;
    return true;
  };

  for (uint32_t i = 0; i < length && !done;) {
    const char16_t c = t[i];
    const TFieldKind kind = fields.fields[field];
    switch (kind) {
      case TFieldKind::kShortYear:
      case TFieldKind::kLongYear:
      case TFieldKind::kMonthNumber:
      case TFieldKind::kMinute:
      case TFieldKind::kSecond:
        ++i;
        if (CString::IsDigit(c)) {
          collect(c);
          if (collected == WidthOf(kind)) complete();
        } else if (!IsSeparator(c)) {
          return false;  // a letter inside a number
        }
        break;
      case TFieldKind::kDay:
      case TFieldKind::kHour:
        if (CString::IsDigit(c)) {
          ++i;
          collect(c);
          if (collected == 2) complete();
        } else if (collected == 0) {
          ++i;
        } else {
          complete();  // the character is read again by the next field
        }
        break;
      case TFieldKind::kMonthAbbreviation:
        ++i;
        if (!IsSeparator(c)) {
          collect(c);
          if (collected == 3) complete();
        }
        break;
      case TFieldKind::kMonthName:
        if (!IsSeparator(c)) {
          ++i;
          if (!collect(c)) return false;
        } else if (collected == 0) {
          ++i;
        } else {
          complete();
        }
        break;
    }
  }
  // The end of the text ends a field that a separator would have ended.
  if (!done && collected > 0) {
    const TFieldKind kind = fields.fields[field];
    if (kind == TFieldKind::kDay || kind == TFieldKind::kHour || kind == TFieldKind::kMonthName) complete();
  }
  return result;
}

CString CTimestamp::ValueToString(const CString& picture, int32_t year, int32_t month, int32_t day, int32_t hour,
                                  int32_t minute, int32_t second) {
  // The interface language is the connected client's: without one, the client's own
  // refusal of its user.
  CClient* client = internal::GetProcessClient();
  if (!client || !client->IsConnected())
    CClient::RaiseException(nullptr, u"internal.gnx.CClient.GetUser.autorization_error", u"Client not connected");
  const int32_t language = CAnyObject::GetLangID();
  std::vector<char16_t> copy(picture.GetBuffer(), picture.GetBuffer() + picture.GetLength() + 1);
  for (char16_t& c : copy) {
    if (c == u'Y') c = u'y';
    else if (c == u'D') c = u'd';
    else if (c == u'h') c = u'H';
  }
  const uint32_t n = picture.GetLength();
  const uint32_t size = n + n / 2 + 4;
  std::vector<char16_t> output(size, 0);
  if (!gnxsys::CTimestamp::ToString(copy.data(), output.data(), size, language, year, month, day, hour, minute,
                                    second, 0))
    return CString();
  return CString(output.data());
}

}  // namespace gnx
