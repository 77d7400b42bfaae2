/*
 * Measures text and draws it, either as one string at a point or as lines laid out in a rectangle
 * with alignment, rotation, frame, halo and clipping. The layout works in map units while the
 * canvas is translating and in pixels otherwise, and turns each line's origin into device pixels
 * just before drawing. Strings end up in DrawTextAt, which sets text colours only, so font and
 * background must be validated before it. The layout may change the font height and the clip
 * region for a while; a scope object puts both back.
 */
#include <cmath>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/string.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/point.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/text.h"

namespace gnx {
namespace {

// One line of a text: where it starts in the string and how many units it has.
struct TLine {
  uint32_t position;
  uint32_t size;
};

// The lines hold positions, not copies of the text, so the string must stay unchanged while they
// are in use.
std::vector<TLine> LinesOf(const CString& text) {
  std::vector<TLine> lines;
  CString::TIterator it;
  for (bool more = text.FindFirstLine(it); more; more = text.FindNextLine(it))
    lines.push_back(TLine{it.m_Position, it.m_Size});
  return lines;
}

int32_t Wide(int64_t value) { return SaturateLong(value); }

// Puts the font's height and the canvas's clip back however the layout ends.
class CLayoutScope {
 public:
  CLayoutScope(CCanvas* canvas) : m_Canvas(canvas) {}
  // Undoes only what was reported through HeightChanged or RegionSaved, so a layout that touched
  // neither leaves the canvas alone.
  ~CLayoutScope() {
    if (m_RegionSaved) m_Canvas->GetRegion()->RestoreRegion(m_Canvas);
    if (m_HeightChanged) m_Canvas->GetFont()->SetHeight(m_Height);
  }
  CLayoutScope(const CLayoutScope&) = delete;
  CLayoutScope& operator=(const CLayoutScope&) = delete;
  // Takes the height from before the change; it is the value that the destructor sets again.
  void HeightChanged(int32_t original) {
    m_HeightChanged = true;
    m_Height = original;
  }
  void RegionSaved() { m_RegionSaved = true; }

 private:
  CCanvas* m_Canvas;
  bool m_HeightChanged = false;
  bool m_RegionSaved = false;
  int32_t m_Height = 0;
};

}  // namespace

// --- measures ---

bool CCanvas::MeasureText(const char16_t* text, int32_t length, int32_t& width, int32_t& height) {
  // Cleared first, so null or empty text and a failed measure all leave 0 by 0.
  width = height = 0;
  if (!text || length <= 0) return false;
  // The platform measures with the font selected in the device, so a pending font change must
  // reach it first.
  m_Font.Validate(this);
  // The platform reads the count of units it is given: no terminated copy is needed.
  SIZE size{0, 0};
  // With no place given for a fitted count, the platform ignores the maximum width of 0 and
  // measures the whole string.
  if (!::GetTextExtentExPointW(m_Device, text, length, 0, nullptr, nullptr, &size)) return false;
  width = size.cx;
  height = size.cy;
  return true;
}

int32_t CCanvas::GetTextHeight(CString* text) {
  // Empty text returns 0 before the device is looked at, so only text with content can raise the
  // exception below.
  if (!text || text->IsEmpty()) return 0;
  if (m_Device == 0) CClient::RaiseException(this, u"internal", u"Device == NULL");
  int32_t width = 0, height = 0;
  MeasureText(text->GetBuffer(), static_cast<int32_t>(text->GetLength()), width, height);
  return height;
}

int32_t CCanvas::GetTextWidth(CString* text) {
  if (!text) return 0;
  return GetTextWidth(text->GetBuffer(), static_cast<int32_t>(text->GetLength()));
}

void CCanvas::GetTextSize(CString* text, int32_t& width, int32_t& height) {
  width = height = 0;
  if (!text) return;
  GetTextSize(text->GetBuffer(), static_cast<int32_t>(text->GetLength()), width, height);
}

int32_t CCanvas::GetTextHeight(const char16_t* text, int32_t length) {
  int32_t width = 0, height = 0;
  MeasureText(text, length, width, height);
  return height;
}

int32_t CCanvas::GetTextWidth(const char16_t* text, int32_t length) {
  int32_t width = 0, height = 0;
  MeasureText(text, length, width, height);
  return width;
}

void CCanvas::GetTextSize(const char16_t* text, int32_t length, int32_t& width, int32_t& height) {
  MeasureText(text, length, width, height);
}

// --- drawing ---

void CCanvas::FillHalo(const TLongPoint* points, int32_t count) {
  if (!points || count < 3 || m_Font.GetOreol() == 0 || m_BlackLines || m_Device == 0) return;
  // This temporary brush has to be deselected before it is deleted, which sets the order of the
  // calls below. The null pen keeps an outline from widening the filled area.
  const uint32_t brush = ::CreateSolidBrush(static_cast<COLORREF>(m_Font.GetOreolColor()));
  const uint32_t brushBefore = ::SelectObject(m_Device, brush);
  const uint32_t penBefore = ::SelectObject(m_Device, ::GetStockObject(NULL_PEN));
  ::Polygon(m_Device, reinterpret_cast<const POINT*>(points), count);
  // The canvas's own pen and brush go back, so their validated state still holds.
  ::SelectObject(m_Device, penBefore);
  ::SelectObject(m_Device, brushBefore);
  ::DeleteObject(brush);
}

void CCanvas::FillHaloBand(const char16_t* text, uint32_t length, int32_t x, int32_t y) {
  int32_t width = 0, height = 0;
  if (!MeasureText(text, static_cast<int32_t>(length), width, height)) return;
  // Font angles are in tenths of a degree, so 450 stands for 45 degrees.
  const double radians = CAngle::DegreeToRadian(m_Font.GetAngle() / 10.0);
  const double c = std::cos(radians), s = std::sin(radians);
  // Turns an offset in the text's own box around (x, y). Screen y grows downward, hence the minus:
  // at 90 degrees corner(width, 0) lands on (x, y - width), so the text runs upward.
  auto corner = [&](double u, double v) {
    return TLongPoint(static_cast<int32_t>(std::lround(x + u * c + v * s)),
                      static_cast<int32_t>(std::lround(y - u * s + v * c)));
  };
  const TLongPoint band[4] = {corner(0, 0), corner(width, 0), corner(width, height), corner(0, height)};
  FillHalo(band, 4);
}

void CCanvas::DrawTextAt(const char16_t* text, uint32_t length, int32_t x, int32_t y) {
  const int32_t halo = m_Font.GetOreol();
  if (halo != 0 && !m_BlackLines) {
    // The rings round the glyphs leave the gaps between words open; the band closes them.
    FillHaloBand(text, length, x, y);
    ::SetTextColor(m_Device, static_cast<COLORREF>(m_Font.GetOreolColor()));
    // Each ring draws the text four times, shifted left, right, up and down, so a halo of 2 makes
    // 8 copies. The text itself comes last and lies on top. The font's colour is set back before
    // that, or the text would vanish into its halo.
    for (int32_t k = 1; k <= halo; ++k) {
      const int32_t around[4][2] = {{x - k, y}, {x + k, y}, {x, y - k}, {x, y + k}};
      for (const auto& at : around) ::ExtTextOutW(m_Device, at[0], at[1], 0, nullptr, text, length, nullptr);
    }
    ::SetTextColor(m_Device, static_cast<COLORREF>(m_Font.GetTextColor()));
  }
  ::ExtTextOutW(m_Device, x, y, 0, nullptr, text, length, nullptr);
}

void CCanvas::OutText(CString* text, int32_t x, int32_t y) {
  if (!text || text->IsEmpty()) return;
  m_Background.Validate(this);
  m_Font.Validate(this);
  // Only the starting point is mapped. This overload neither splits lines nor aligns.
  PreparePoint(x, y);
  DrawTextAt(text->GetBuffer(), text->GetLength(), x, y);
}

void CCanvas::TextFrame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a, double r) {
  // This changes the canvas's own brush, and the type stays 0 after the frame is drawn.
  m_Brush.SetType(0);
  // Without pretranslation, or with both angles zero, the frame is an upright rectangle and no
  // corner is turned.
  if (!m_PretranslateCoords || (a == 0 && r == 0.0)) {
    Rectangle(x1, y1, x2, y2);
    return;
  }
  TPoint corners[4] = {{SaturateCoord(x1), SaturateCoord(y1)},
                       {SaturateCoord(x1), SaturateCoord(y2)},
                       {SaturateCoord(x2), SaturateCoord(y2)},
                       {SaturateCoord(x2), SaturateCoord(y1)}};
  if (a != 0) {
    const double radians = CAngle::DegreeToRadian(a / 10.0);
    const double sine = std::sin(radians), cosine = std::cos(radians);
    // Corner 1, (x1, y2), is the pivot and is left out. OutText turns its line origins around the
    // same corner of its rectangle.
    for (int i : {0, 2, 3}) CPoint::RotateEx(corners[i].x, corners[i].y, corners[1].x, corners[1].y, sine, cosine);
  }
  // The turn of the map comes second, is given in whole degrees rather than tenths, and moves all
  // four corners around the scaler's pivot.
  if (r != 0.0) {
    TCoord px = 0, py = 0;
    GetScaler()->GetPivotPoint(px, py);
    const double radians = CAngle::DegreeToRadian(r);
    const double sine = std::sin(radians), cosine = std::cos(radians);
    for (TPoint& corner : corners) CPoint::RotateEx(corner.x, corner.y, px, py, sine, cosine);
  }
  Polygon(corners, 4);
}

void CCanvas::OutText(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CString* text) {
  if (!text || text->IsEmpty()) return;
  const int32_t style = m_Font.GetStyle();
  // Framed alone draws a frame fitted round the text, later in the loop; framed together with
  // inscribed frames the given rectangle instead.
  const bool framed = (style & CFont::kFramed) && !(style & CFont::kInscribed);
  const std::vector<TLine> lines = LinesOf(*text);
  const int64_t n = static_cast<int64_t>(lines.size());
  if (n == 0) return;
  size_t longest = 0;
  // Longest means most units, not greatest width, and the first of equal lines wins.
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].size > lines[longest].size) longest = i;
  const char16_t* units = text->GetBuffer();
  auto lineUnits = [&](const TLine& line) { return units + line.position; };

  m_Background.Validate(this);
  const bool translating = IsTranslating();
  // A null scaler doubles as the sign that the layout is in pixels.
  CScaler* scaler = translating ? GetScaler() : nullptr;
  // Extents of a line, in map units when translating.
  auto extent = [&](const TLine& line, int64_t& width, int64_t& height) {
    int32_t cx = 0, cy = 0;
    GetTextSize(lineUnits(line), static_cast<int32_t>(line.size), cx, cy);
    width = scaler ? scaler->ScreenToMap(cx) : cx;
    height = scaler ? scaler->ScreenToMap(cy) : cy;
  };

  const int64_t w = int64_t{x2} - x1, h = int64_t{y2} - y1;
  int32_t a = m_Font.GetAngle();
  // Without pretranslation y grows downward, so the angle changes sign to keep the same sense of
  // rotation.
  if (!m_PretranslateCoords) a = -a;
  const double r = scaler ? scaler->GetFontAngle() : 0.0;
  const int32_t rop = m_Background.GetRop();

  if (rop == 1 || ((style & CFont::kFramed) && (style & CFont::kInscribed))) TextFrame(x1, y1, x2, y2, a, r);
  // Rop 1, which the background maps to XOR drawing, shows the frame only and leaves the text out.
  if (rop == 1) return;

  int64_t tw = 0, th = 0;
  extent(lines[longest], tw, th);

  CLayoutScope scope(this);
  if (style & CFont::kInscribed) {
    const int64_t h0 = m_Font.GetHeight();
    const int64_t total = th * n;
    if (tw != 0 && total != 0) {
      // Scales by the tighter direction. With height 20, a 200 by 50 rectangle and text of 100 by
      // 40, the ratios are 2 and 1.25, so the new height is 20 * 50 / 40 = 25.
      const int64_t fitted = static_cast<double>(w) / tw > static_cast<double>(h) / total ? (h0 * h) / total
                                                                                          : (h0 * w) / tw;
      if (fitted != h0) {
        // Recorded before the font is changed, so the original height returns on any exit.
        scope.HeightChanged(static_cast<int32_t>(h0));
        m_Font.SetHeight(Wide(fitted));
        // Measuring validates the font, so th now reflects the new height; the steps below rely on
        // that.
        const int32_t height = GetTextHeight(lineUnits(lines[longest]), static_cast<int32_t>(lines[longest].size));
        th = scaler ? scaler->ScreenToMap(height) : height;
      }
    }
  }

  const int32_t align = m_Font.GetAlignment();
  int64_t cx = (int64_t{x1} + x2) >> 1, cy = (int64_t{y1} + y2) >> 1;
  // The rectangle, moved with its centre when the map is turned.
  int64_t rx1 = x1, rx2 = x2, ry1 = y1, ry2 = y2;
  if (scaler && r != 0.0) {
    TCoord px = 0, py = 0, centreX = SaturateCoord(cx), centreY = SaturateCoord(cy);
    scaler->GetPivotPoint(px, py);
    CPoint::Rotate(centreX, centreY, px, py, r);
    cx = centreX;
    cy = centreY;
    // The rectangle keeps its size and stays upright around the turned centre: a centre of 50 and
    // a width of 31 give 35 to 66.
    rx1 = cx - (w >> 1);
    rx2 = rx1 + w;
    ry1 = cy - (h >> 1);
    ry2 = ry1 + h;
  }

  const int64_t block = th * n;
  int64_t x = 0, y = 0;
  if (translating) {
    // Finds the top of the first line. In map units y grows upward, so the top edge is ry2: for 0
    // to 100 and three lines of 10, top gives 100, bottom 30 and centre 65. In pixels the same
    // centred text starts at 35.
    y = (align & CFont::kTop) ? ry2 : (align & CFont::kBottom) ? ry1 + block : cy + (block >> 1);
  } else {
    y = (align & CFont::kTop) ? ry1 : (align & CFont::kBottom) ? ry2 - block : (ry2 - block) - ((h - block) >> 1);
  }
  // Left-aligned lines share this x; the others get theirs in the loop from their own width.
  if (align & CFont::kLeft) x = rx1;
  if (a % 900 != 0) {
    // Angles that are not a multiple of 90 degrees raise the text by 5/32 of the line height, so
    // 64 gives 8 + 2 = 10.
    const int64_t lift = (th >> 3) + (th >> 5);
    y += translating ? lift : -lift;
  }

  // A rectangle of one point (the place of a text along a line) has no inside to clip
  // to: clipping there would hide the whole text.
  if (a == 0 && !framed && m_Font.IsClipping() && w != 0 && h != 0) {
    // The old region is saved before the new one replaces it, and the scope is told so that it
    // gets restored.
    m_Region.SaveRegion(this);
    scope.RegionSaved();
    m_Region.Create(Wide(rx1), Wide(ry1), Wide(rx2), Wide(ry2), this, 1);
  }

  // Sign of the upward direction: lines advance by subtracting th * d, which lowers y in map units
  // and raises it in pixels.
  const int64_t d = translating ? 1 : -1;
  for (int64_t i = 0; i < n; ++i) {
    const TLine& line = lines[static_cast<size_t>(i)];
    if (!(align & CFont::kLeft)) {
      int64_t lw = 0, lh = 0;
      extent(line, lw, lh);
      x = (align & CFont::kRight) ? rx2 - lw : cx - (lw >> 1);
    }
    int64_t px = x, py = y;
    // The frame is drawn once, at the longest line, whose x and width set its sides.
    if (i == static_cast<int64_t>(longest) && framed) {
      int64_t m = m_Font.GetHeight() / 2;
      int64_t bw = 0, bh = 0;
      extent(line, bw, bh);
      if (scaler && !m_Font.IsScaled()) m = scaler->ScreenToMap(Wide(m));
      const int64_t fx1 = px - m, fx2 = fx1 + bw + 2 * m;
      const int64_t fy1 = y + d * (i * bh + m), fy2 = fy1 - d * (n * bh + 2 * m);
      TextFrame(Wide(fx1), Wide(fy1), Wide(fx2), Wide(fy2), a, r);
    }
    if (a != 0) {
      TCoord rx = SaturateCoord(px), ry = SaturateCoord(py);
      // Only the copies px and py are turned, so y keeps stepping along the unrotated layout.
      CPoint::Rotate(rx, ry, SaturateCoord(rx1), SaturateCoord(ry2), a / 10.0);
      px = rx;
      py = ry;
    }
    int32_t qx = Wide(px), qy = Wide(py);
    if (scaler) scaler->MapToScreen(qx, qy, qx, qy);
    // Ends the whole loop, not just this line; the scope object still restores height and clip.
    if (HasScaler() && !GetScaler()->IsInscriptionVisible(qy)) break;
    DrawTextAt(lineUnits(line), line.size, qx, qy);
    y -= th * d;
  }
}

}  // namespace gnx
