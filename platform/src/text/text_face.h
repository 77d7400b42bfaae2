// TextFace: a face at one pixel size and one escapement, as text calls use it.
//
// Two kinds stand behind it: DejaVu through FreeType, and the test font, whose metrics
// are exact functions of its height so that layouts can be checked to the pixel (the
// "TestFont" setting). FaceFor picks and caches them; faces are shared and safe to use
// from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/font.h"
#include "text/ink_cache.h"
#include "text/text_image.h"

namespace platform {

// Whole-pixel metrics of a face at its size. Line positions are offsets from the
// baseline, down positive.
struct FaceMetrics {
  int32_t em = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t external_leading = 0;
  int32_t ave_char_width = 0;
  int32_t max_char_width = 0;
  double underline_offset = 0;  // top of the underline
  double underline_thickness = 1;
  double strikeout_offset = 0;  // top of the strike-out line (negative: above the baseline)
  double strikeout_thickness = 1;
  int32_t height() const { return ascent + descent; }
};

class TextFace {
 public:
  TextFace() : serial_(NextSerial()) {}
  virtual ~TextFace() = default;
  TextFace(const TextFace&) = delete;
  TextFace& operator=(const TextFace&) = delete;
  virtual const FaceMetrics& metrics() const = 0;
  // The whole-pixel advance of unit (its missing-glyph box's when the face lacks it).
  virtual int32_t advance(char16_t unit) = 0;
  // Adds the glyph of unit to image, its baseline origin at (pen_x, pen_y) (device
  // offsets from the text's reference point), turned by the face's escapement.
  virtual void draw_glyph(char16_t unit, double pen_x, double pen_y, TextImage& image) = 0;
  // True for the fixed-metric test font.
  virtual bool is_test_font() const = 0;
  // The inks of the runs drawn in this face lately.
  InkCache& inks() { return inks_; }
  // Tells this face from every other made in the process, including later ones at the
  // same address.
  uint64_t serial() const { return serial_; }

 private:
  static uint64_t NextSerial();
  const uint64_t serial_;
  InkCache inks_;
};

// The ink of the run with key in face (see InkCache::Key), made by make() (a CachedInk)
// when face keeps none. Good until the calling thread's next call.
template <class Make>
const CachedInk& InkOf(TextFace& face, const std::u16string& key, Make&& make) {
  InkMemo* memo = InkMemo::Mine();
  InkMemo::Slot* slot = memo ? &memo->slots[InkMemo::SlotOf(face.serial(), key)] : nullptr;
  if (slot && slot->face == face.serial() && slot->key == key) return *slot->ink;
  std::shared_ptr<const CachedInk> ink = face.inks().find(key);
  if (!ink) ink = face.inks().keep(key, make());
  if (!slot) {
    // No memo on an ending thread: the answer lives in a last slot of its own.
    thread_local std::shared_ptr<const CachedInk> last;
    last = std::move(ink);
    return *last;
  }
  slot->face = face.serial();
  slot->key = key;
  slot->ink = std::move(ink);
  return *slot->ink;
}

// The face for font: its style from weight and italic, its size from lfHeight, its
// escapement from lfEscapement; the test font while the "TestFont" setting is on.
// Never null: when a DejaVu file cannot be read, the test font stands in.
std::shared_ptr<TextFace> FaceFor(const LOGFONTW& font);
// The same with the test font on or off as test says.
std::shared_ptr<TextFace> FaceFor(const LOGFONTW& font, bool test);
// True while the "TestFont" setting is on (read afresh whenever the settings change).
bool TestFontOn();

// The em height in pixels that lfHeight asks of a face whose cell is cell_per_em ems
// high, within [1, kMaxEm].
constexpr int32_t kDefaultEm = 16;
constexpr int32_t kMaxEm = 1024;
int32_t EmForHeight(LONG height, double cell_per_em);

// Makes faces (tests reach the two kinds directly).
std::shared_ptr<TextFace> MakeTestFace(int32_t em, int32_t angle_tenths);
// Null when the face file cannot be read.
std::shared_ptr<TextFace> MakeDejaVuFace(bool bold, bool italic, LONG height, int32_t angle_tenths);

}  // namespace platform
