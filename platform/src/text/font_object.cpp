/*
 * Backs font handles with objects that hold a LOGFONTW and answers questions about them.
 * CreateFontIndirectW stores a tidied copy of the description, LookupFont gets the object back
 * from its handle, and face() finds the drawing face on first use. TextMetricsOf then joins the
 * measures of a face with the style flags of a description.
 */
#include "text/font_object.h"

#include <algorithm>
#include <cstring>

#include "platform/utf16.h"

namespace platform {

namespace {

constexpr int kSystemFontPoints = 9;
constexpr int kPointsPerInch = 72;
// Pitch-and-family answers: variable pitch, outline (TrueType), sans serif.
constexpr BYTE kVariablePitch = 0x01;
constexpr BYTE kVector = 0x02;
constexpr BYTE kTrueType = 0x04;
constexpr BYTE kSwiss = 0x20;

}  // namespace

TextFace& FontObject::face() const {
  const int test = TestFontOn() ? 1 : 0;
  // The acquire load pairs with the release store below: a thread that sees the pointer also sees
  // the finished face, and skips the lock.
  if (TextFace* face = ready_[test].load(std::memory_order_acquire)) return *face;
  std::lock_guard<std::mutex> hold(lock_);
  // Checked again under the lock, since another thread may have filled the slot while this one
  // waited.
  if (!faces_[test]) {
    faces_[test] = FaceFor(logfont, test != 0);
    ready_[test].store(faces_[test].get(), std::memory_order_release);
  }
  return *faces_[test];
}

std::shared_ptr<FontObject> LookupFont(HFONT font) {
  return LookupAs<FontObject>(font, HandleKind::kFont);
}

LOGFONTW SystemFontDescription(int dpi) {
  LOGFONTW lf{};
  // Adding half the divisor rounds to the nearest pixel: at 96 dpi, (864 + 36) / 72 gives 12. The
  // minus sign asks for an em height, not a cell height.
  lf.lfHeight = -((dpi * kSystemFontPoints + kPointsPerInch / 2) / kPointsPerInch);
  lf.lfWeight = FW_NORMAL;
  Utf16Copy(lf.lfFaceName, LF_FACESIZE, u"System");
  return lf;
}

int DescribeFont(HFONT font, int size, void* buffer) {
  auto object = LookupFont(font);
  if (!object) return 0;
  if (!buffer) return sizeof(LOGFONTW);
  if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
  std::memcpy(buffer, &object->logfont, sizeof(LOGFONTW));
  return sizeof(LOGFONTW);
}

TEXTMETRICW TextMetricsOf(TextFace& face, const LOGFONTW& logfont) {
  const FaceMetrics& m = face.metrics();
  TEXTMETRICW tm{};
  tm.tmHeight = m.height();
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmInternalLeading = m.height() - m.em;
  tm.tmExternalLeading = m.external_leading;
  tm.tmAveCharWidth = m.ave_char_width;
  tm.tmMaxCharWidth = m.max_char_width;
  tm.tmWeight = logfont.lfWeight >= FW_BOLD ? FW_BOLD : FW_NORMAL;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = u' ';
  tm.tmLastChar = u'\xFFFC';
  tm.tmDefaultChar = u'\xFFFD';
  tm.tmBreakChar = u' ';
  tm.tmItalic = logfont.lfItalic ? 1 : 0;
  tm.tmUnderlined = logfont.lfUnderline ? 1 : 0;
  tm.tmStruckOut = logfont.lfStrikeOut ? 1 : 0;
  tm.tmPitchAndFamily = face.is_test_font() ? kVector | kSwiss
                                            : kVariablePitch | kVector | kTrueType | kSwiss;
  tm.tmCharSet = logfont.lfCharSet;
  return tm;
}

}  // namespace platform

HFONT CreateFontIndirectW(const LOGFONTW* logfont) {
  if (!logfont) return 0;
  LOGFONTW lf = *logfont;
  // Read the name up to its terminator, never past the field; a full field keeps 31.
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n] != 0) ++n;
  if (n == LF_FACESIZE) n = LF_FACESIZE - 1;
  // Zeroing the tail keeps the caller's leftover units out of what DescribeFont copies.
  std::fill(lf.lfFaceName + n, lf.lfFaceName + LF_FACESIZE, u'\0');
  return platform::RegisterHandle(std::make_shared<platform::FontObject>(lf));
}
