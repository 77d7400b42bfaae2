#include "gnxforms/text_fit.h"

#include <vector>

#include "platform/gdi/text.h"

namespace gnx {

std::u16string FitText(HDC dc, const char16_t* text, size_t length, int32_t width) {
  const std::u16string whole(text, length);
  SIZE size{0, 0};
  if (length == 0 || !::GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size) || size.cx <= width)
    return whole;
  constexpr char16_t kEllipsis[] = u"\u2026";
  SIZE dots{0, 0};
  ::GetTextExtentPoint32W(dc, kEllipsis, 1, &dots);
  INT fit = 0;
  std::vector<INT> ends(length);
  ::GetTextExtentExPointW(dc, text, static_cast<int>(length), width - dots.cx, &fit, ends.data(), &size);
  // No blank before the ellipsis: "Park Street (Old…", not "Park Street …".
  size_t keep = static_cast<size_t>(fit > 0 ? fit : 0);
  while (keep > 0 && text[keep - 1] == u' ') --keep;
  return whole.substr(0, keep) + kEllipsis;
}

}  // namespace gnx
