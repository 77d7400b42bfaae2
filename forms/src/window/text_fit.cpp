/*
 * Shortens text to a pixel width by measuring it in a device context and ending it with an
 * ellipsis, with a variant that shortens only what stands before a closing bracketed part.
 */
#include "gnxforms/text_fit.h"

#include <vector>

#include "platform/gdi/text.h"

namespace gnx {

std::u16string FitText(HDC dc, const char16_t* text, size_t length, int32_t width) {
  const std::u16string whole(text, length);
  SIZE size{0, 0};
  // Text that can't be measured comes back whole, like text that fits.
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

// For "Park Street (Old Town)" open is 11: " (Old Town)" is kept and "Park Street" is fitted into
// the width it leaves, giving something like "Park St… (Old Town)". The last " (" counts, and the
// text must end in a bracket.
std::u16string FitTextKeepingBracketedEnd(HDC dc, const char16_t* text, size_t length, int32_t width) {
  const std::u16string whole(text, length);
  const size_t open = whole.rfind(u" (");
  if (open == std::u16string::npos || open == 0 || whole.back() != u')') return FitText(dc, text, length, width);
  SIZE size{0, 0};
  if (::GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size) && size.cx <= width) return whole;
  const std::u16string end = whole.substr(open);
  SIZE endSize{0, 0};
  ::GetTextExtentPoint32W(dc, end.c_str(), static_cast<int>(end.size()), &endSize);
  const std::u16string start = FitText(dc, text, open, width - endSize.cx);
  // The ellipsis alone, or not even that in the room: the start says nothing.
  if (start.size() < 2 || start.back() != u'\u2026') return FitText(dc, text, length, width);
  return start + end;
}

}  // namespace gnx
