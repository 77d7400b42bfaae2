/*
 * Checks that a printf-style picture holds exactly one conversion of the wanted kind, so that a
 * caller can format with a single argument. The scan gives up with an unusable result at the first
 * conversion it does not accept, such as a star width, which would consume a second argument.
 */
#include "gnx/number_picture.h"

namespace gnx::values {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsPictureFlag(char16_t c) {
  return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0' || c == u'^';
}
bool IsConversion(char16_t c, TNumberKind kind) {
  if (kind == TNumberKind::kInteger)
    return c == u'd' || c == u'i' || c == u'u' || c == u'o' || c == u'x' || c == u'X';
  return c == u'f' || c == u'e' || c == u'E' || c == u'g' || c == u'G';
}

}  // namespace

TNumberPicture CheckNumberPicture(const char16_t* picture, TNumberKind kind) {
  TNumberPicture result;
  if (!picture) return result;
  int conversions = 0;
  bool wide = false;
  for (const char16_t* p = picture; *p;) {
    if (*p++ != u'%') continue;
    // A doubled percent sign prints as one and takes no argument, so it is not counted.
    if (*p == u'%') {
      ++p;
      continue;
    }
    while (IsPictureFlag(*p)) ++p;
    while (IsDigit(*p)) ++p;
    if (*p == u'.') {
      ++p;
      while (IsDigit(*p)) ++p;
    }
    if (kind == TNumberKind::kInteger && p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      wide = true;
      p += 3;
    }
    if (!IsConversion(*p, kind)) return result;  // "*", sizes, other types, the end
    ++p;
    ++conversions;
  }
  // Plain text has no conversion and "%d of %d" has two, so both are unusable.
  result.usable = conversions == 1;
  result.wide = wide;
  return result;
}

}  // namespace gnx::values
