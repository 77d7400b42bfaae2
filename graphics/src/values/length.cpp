#include "gnxgraphics/length.h"

#include "gnx/number_picture.h"
#include "gnx/string.h"

namespace gnx {
namespace {

// Whether the format's last two characters are "KM" in any case.
bool EndsWithKm(const char16_t* format, uint32_t length) {
  if (length < 2) return false;
  const char16_t k = format[length - 2], m = format[length - 1];
  return (k == u'K' || k == u'k') && (m == u'M' || m == u'm');
}

}  // namespace

bool CLength::ToString(CString& text, const char16_t* format) {
  const uint32_t length = format ? CString::GetLength(format) : 0;
  if (!EndsWithKm(format, length)) return CFloat::ToString(text, format);
  const double km = GetValue() / 1000.0;
  if (length == 2) {
    text = CString::Format(u"%f", km);
    return true;
  }
  // The format may come from stored field metadata: only a picture that reads exactly
  // one double may reach the formatter.
  if (!values::CheckNumberPicture(format, values::TNumberKind::kFloat).usable) return CFloat::ToString(text, format);
  const CString printed = CString::Format(format, km);
  text = printed.Left(printed.GetLength() >= 2 ? printed.GetLength() - 2 : 0);
  return true;
}

}  // namespace gnx
