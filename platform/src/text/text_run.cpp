#include "text/text_run.h"

namespace platform {

std::vector<int32_t> RunAdvances(TextFace& face, const char16_t* text, size_t count,
                                 const INT* dx) {
  std::vector<int32_t> advances(count);
  for (size_t i = 0; i < count; ++i) advances[i] = dx ? dx[i] : face.advance(text[i]);
  return advances;
}

int64_t RunWidth(const std::vector<int32_t>& advances) {
  int64_t width = 0;
  for (int32_t a : advances) width += a;
  return width;
}

TextImage RunInk(TextFace& face, const char16_t* text, const std::vector<int32_t>& advances,
                 RunLines lines, int32_t angle_tenths) {
  const Turn t = Turn::Of(angle_tenths);
  const FaceMetrics& m = face.metrics();
  // Ink past the cell box (a bold or oblique glyph's overhang) is cut, so that no text
  // reaches beyond what it measures and an opaque redraw covers all of it.
  const TurnedRect cell(0, 0, static_cast<double>(RunWidth(advances)), m.height(), angle_tenths);
  TextImage image = TextImage::Within(cell.box());
  double u = 0;
  for (size_t i = 0; i < advances.size(); ++i) {
    face.draw_glyph(text[i], t.x(u, m.ascent), t.y(u, m.ascent), image);
    u += advances[i];
  }
  if (lines.underline)
    image.add_turned_rect(0, m.ascent + m.underline_offset, u,
                          m.ascent + m.underline_offset + m.underline_thickness, angle_tenths);
  if (lines.strike_out)
    image.add_turned_rect(0, m.ascent + m.strikeout_offset, u,
                          m.ascent + m.strikeout_offset + m.strikeout_thickness, angle_tenths);
  image.mask_with(cell);
  return image;
}

TextImage RunBox(TextFace& face, int64_t width, int32_t angle_tenths) {
  TextImage image;
  image.add_turned_rect(0, 0, static_cast<double>(width), face.metrics().height(), angle_tenths);
  return image;
}

}  // namespace platform
