// The test font: exact metrics for an em of h — cell h, ascent h - h/4, descent h/4,
// no leading, every character h/2 wide (at least 1) — drawn as a filled box over the
// character's cell.
#include <algorithm>

#include "text/text_face.h"

namespace platform {

namespace {

class TestFace : public TextFace {
 public:
  TestFace(int32_t em, int32_t angle) : angle_(angle) {
    metrics_.em = em;
    metrics_.descent = em / 4;
    metrics_.ascent = em - metrics_.descent;
    metrics_.ave_char_width = metrics_.max_char_width = std::max<int32_t>(1, em / 2);
    metrics_.underline_offset = metrics_.descent > 1 ? 1 : 0;
    metrics_.strikeout_offset = -metrics_.ascent / 3;
  }

  const FaceMetrics& metrics() const override { return metrics_; }
  int32_t advance(char16_t) override { return metrics_.ave_char_width; }
  bool is_test_font() const override { return true; }

  void draw_glyph(char16_t, double pen_x, double pen_y, TextImage& image) override {
    // The pen sits on the baseline; the cell reaches ascent above it, descent below.
    const Turn t = Turn::Of(angle_);
    const double u = pen_x * t.cos - pen_y * t.sin;
    const double v = pen_x * t.sin + pen_y * t.cos;
    image.add_turned_rect(u, v - metrics_.ascent, u + metrics_.ave_char_width,
                          v + metrics_.descent, angle_);
  }

 private:
  FaceMetrics metrics_;
  int32_t angle_;
};

}  // namespace

std::shared_ptr<TextFace> MakeTestFace(int32_t em, int32_t angle_tenths) {
  return std::make_shared<TestFace>(std::clamp(em, 1, kMaxEm), NormalAngle(angle_tenths));
}

}  // namespace platform
