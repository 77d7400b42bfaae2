// Comparison, case mapping, trimming and number parsing of gnxsys::CString.
#include "gnxsys/string.h"

#include "gnxsys/exception.h"

namespace gnxsys {
namespace {

// The Cyrillic block's extended letters alternate capital (even) and small (odd)
// in these runs; U+04C1-U+04CE alternate the other way round.
bool InEvenUpperRun(char16_t c) {
  return (c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x04FF);
}
bool InOddUpperRun(char16_t c) { return c >= 0x04C1 && c <= 0x04CE; }

char16_t UpperUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x0178;
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
  if (InEvenUpperRun(c) && (c & 1)) return static_cast<char16_t>(c - 1);
  if (InOddUpperRun(c) && !(c & 1)) return static_cast<char16_t>(c - 1);
  if (c == 0x04CF) return 0x04C0;
  return c;
}

char16_t LowerUnit(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if (c == 0x0178) return 0xFF;
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);
  if (InEvenUpperRun(c) && !(c & 1)) return static_cast<char16_t>(c + 1);
  if (InOddUpperRun(c) && (c & 1)) return static_cast<char16_t>(c + 1);
  if (c == 0x04C0) return 0x04CF;
  return c;
}

const char16_t kEmpty[] = u"";

const char16_t* OrEmpty(const char16_t* s) { return s ? s : kEmpty; }

// Compares at most n units; folding maps each unit before it is ordered.
template <class Unit, class Fold>
int CompareUnits(const Unit* a, const Unit* b, uint64_t n, Fold fold) {
  for (uint64_t i = 0; i < n; ++i) {
    uint32_t x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

constexpr uint64_t kUnbounded = ~uint64_t{0};

uint32_t Exact16(char16_t c) { return c; }
uint32_t Folded16(char16_t c) { return LowerUnit(c); }
uint32_t Exact8(char c) { return CString::ToUnicode(static_cast<unsigned char>(c)); }
uint32_t Folded8(char c) { return LowerUnit(CString::ToUnicode(static_cast<unsigned char>(c))); }

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The value of c as a digit, or a value >= 16 when it is none.
uint32_t DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 16;
}

constexpr uint32_t kMinRadix = 2, kMaxRadix = 16;

// Each comparison runs with its folding known where it is compiled (a lambda of its own),
// so that the folding is inlined instead of called through a pointer at every unit: the
// language matcher compares rule words with every word it tries.
template <class Unit>
int CompareFolded(const Unit* a, const Unit* b, uint64_t n, bool caseSensitive) {
  if constexpr (sizeof(Unit) == 2) {
    if (caseSensitive) return CompareUnits(a, b, n, [](char16_t c) { return Exact16(c); });
    return CompareUnits(a, b, n, [](char16_t c) { return Folded16(c); });
  } else {
    if (caseSensitive) return CompareUnits(a, b, n, [](char c) { return Exact8(c); });
    return CompareUnits(a, b, n, [](char c) { return Folded8(c); });
  }
}

}  // namespace

int CString::Compare(const char16_t* a, const char16_t* b, bool caseSensitive) {
  return CompareFolded(OrEmpty(a), OrEmpty(b), kUnbounded, caseSensitive);
}

int CString::Compare(const char16_t* a, const char16_t* b, uint32_t n, bool caseSensitive) {
  return CompareFolded(OrEmpty(a), OrEmpty(b), n, caseSensitive);
}

int CString::Compare(const char* a, const char* b, bool caseSensitive) {
  return CompareFolded(a ? a : "", b ? b : "", kUnbounded, caseSensitive);
}

bool CString::IsEqual(const char16_t* a, const char16_t* b, uint32_t n) {
  return CompareFolded(OrEmpty(a), OrEmpty(b), n, true) == 0;
}

bool CString::IsEqual(const char* a, const char* b, uint32_t n) {
  return CompareUnits(a ? a : "", b ? b : "", n, [](char c) { return static_cast<uint32_t>(static_cast<unsigned char>(c)); }) == 0;
}

char16_t CString::Upper(char16_t c) { return UpperUnit(c); }
char16_t CString::Lower(char16_t c) { return LowerUnit(c); }

void CString::Upper(char16_t* s) {
  for (; s && *s; ++s) *s = UpperUnit(*s);
}

void CString::Lower(char16_t* s) {
  for (; s && *s; ++s) *s = LowerUnit(*s);
}

void CString::Trim(char16_t* s) {
  if (!s) return;
  char16_t* begin = s;
  while (IsSpace(*begin)) ++begin;
  char16_t* end = begin;
  while (*end) ++end;
  while (end > begin && IsSpace(end[-1])) --end;
  char16_t* out = s;
  while (begin < end) *out++ = *begin++;
  *out = 0;
}

void CString::DebugOutput(const char16_t* s) { CException::Debug(OrEmpty(s)); }

double CString::Convert(const char16_t* s, uint32_t radix) {
  if (!s) return 0;
  if (radix < kMinRadix) radix = kMinRadix;
  if (radix > kMaxRadix) radix = kMaxRadix;
  uint64_t integer = 0;
  double fraction = 0, scale = radix, sign = 1;
  bool inFraction = false, signSeen = false;
  for (; *s; ++s) {
    char16_t c = *s;
    if (c == u',' || c == u'.') {
      if (inFraction) break;
      inFraction = true;
    } else if (c == u'-' || c == u'+') {
      if (signSeen) break;
      signSeen = true;
      sign = c == u'-' ? -1 : 1;
    } else if (uint32_t d = DigitValue(c); d < radix) {
      if (inFraction) {
        fraction += d / scale;
        scale *= radix;
      } else {
        integer = integer * radix + d;  // unsigned: a long run wraps, never overflows
      }
    } else {
      break;
    }
  }
  return sign * (static_cast<double>(integer) + fraction);
}

}  // namespace gnxsys
