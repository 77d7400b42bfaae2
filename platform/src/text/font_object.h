// The GDI object behind a font handle: the description it was made from.
//
// The face that draws it follows the "TestFont" setting at each use, so that switching
// the test font on or off takes effect on fonts already made; the face for each state
// is found once and kept.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "gdi/object.h"
#include "platform/gdi/font.h"
#include "platform/gdi/text.h"
#include "text/text_face.h"

namespace platform {

class FontObject : public GdiObject {
 public:
  explicit FontObject(const LOGFONTW& logfont) : GdiObject(HandleKind::kFont), logfont(logfont) {}
  const LOGFONTW logfont;
  // The face that draws the font now; it lives as long as this object.
  TextFace& face() const;

 private:
  mutable std::mutex lock_;
  mutable std::shared_ptr<TextFace> faces_[2];  // with the test font off, on
  mutable std::atomic<TextFace*> ready_[2] = {nullptr, nullptr};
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
