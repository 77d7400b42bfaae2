// The GDI object behind a font handle: the description it was made from.
//
// The face that draws it is looked up at each use (FaceFor), so that switching the
// test font on or off takes effect on fonts already made.
#pragma once

#include <memory>

#include "gdi/object.h"
#include "platform/gdi/font.h"
#include "platform/gdi/text.h"
#include "text/text_face.h"

namespace platform {

class FontObject : public GdiObject {
 public:
  explicit FontObject(const LOGFONTW& logfont) : GdiObject(HandleKind::kFont), logfont(logfont) {}
  const LOGFONTW logfont;
  std::shared_ptr<TextFace> face() const { return FaceFor(logfont); }
};

std::shared_ptr<FontObject> LookupFont(HFONT font);

// The description of the stock system font for a screen of dpi pixels per inch: face
// "System", 9 points high, normal weight.
LOGFONTW SystemFontDescription(int dpi);

// The font description as GetObjectW gives it: with a null buffer the bytes needed,
// else the bytes written (0 when size is too small or font unknown).
int DescribeFont(HFONT font, int size, void* buffer);

// Text metrics of face drawn for logfont.
TEXTMETRICW TextMetricsOf(TextFace& face, const LOGFONTW& logfont);

}  // namespace platform
