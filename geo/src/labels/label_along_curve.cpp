// A line's label along a bent stretch of the line, glyph by glyph: where no straight
// stretch holds the text (a ring street's arc, a winding lane), each glyph stands on
// the line at its own place, turned to the line's direction there, and the text reads
// left to right as a whole. Each glyph's turned cell, with the halo round it, takes
// the mask cells it meets, so the label keeps to its street and off other labels.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "gnx/string.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/font.h"
#include "platform/gdi/text_record.h"

namespace gnx {

namespace {

// How far the line may turn from one glyph to the next, in degrees: sharper, the
// glyphs' inner corners would run into one another.
constexpr double kMostGlyphTurn = 20.0;
// How far a glyph may turn from the label's chord, in degrees: further, the text
// would no longer read as one line from left to right.
constexpr double kMostFromChord = 50.0;
// Candidates on the screen tried along one line at most.
constexpr int kMostCandidates = 48;

// The line as lengths along it.
struct TCurve {
  const TLongPoint* points;
  std::vector<double> at;  // the length along the line to each point

  double Total() const { return at.back(); }
  // The point at length s along the line, s kept to the line.
  void PointAt(double s, double& x, double& y) const {
    s = std::clamp(s, 0.0, Total());
    int32_t i = static_cast<int32_t>(std::upper_bound(at.begin(), at.end(), s) - at.begin()) - 1;
    i = std::clamp<int32_t>(i, 0, static_cast<int32_t>(at.size()) - 2);
    const double piece = at[i + 1] - at[i];
    const double t = piece > 0 ? (s - at[i]) / piece : 0;
    x = points[i].x + (points[i + 1].x - points[i].x) * t;
    y = points[i].y + (points[i + 1].y - points[i].y) * t;
  }
};

// One glyph of the text: where it starts in the text's units, how many units it has
// (two for a surrogate pair) and its advance in pixels.
struct TGlyph {
  uint32_t unit;
  uint32_t units;
  double width;
  double offset;  // from the text's start
};

// A glyph set on the line: its turned block and where its text cell's corner goes.
struct TSetGlyph {
  double x, y, ux, uy;  // the block's centre and the text's direction
  double a, b;          // the block's half length and half height
  double left, top;     // the text cell's top-left corner, about which the font turns
};

}  // namespace

bool CTextLabelPosition::PlaceCurved(const TLongPoint* points, int32_t count, CString* text) {
  if (count < 2 || m_Divisor <= 0) return false;
  TCurve curve{points, std::vector<double>(static_cast<size_t>(count), 0.0)};
  for (int32_t i = 1; i < count; ++i)
    curve.at[i] =
        curve.at[i - 1] + std::hypot(double(points[i].x) - points[i - 1].x, double(points[i].y) - points[i - 1].y);
  // The glyphs and their advances, as the font measures them one by one.
  const char16_t* units = text->GetBuffer();
  const uint32_t length = text->GetLength();
  std::vector<TGlyph> glyphs;
  double width = 0;
  for (uint32_t i = 0; i < length;) {
    const uint32_t n = (units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < length) ? 2 : 1;
    const double advance = m_Canvas->GetTextWidth(units + i, static_cast<int32_t>(n));
    glyphs.push_back({i, n, advance, width});
    width += advance;
    i += n;
  }
  const double height = m_TextHeight, halo = m_Halo, space = m_Space;
  if (glyphs.empty() || width <= 0 || curve.Total() < width + 2 * halo + space) return false;
  const double half = width / 2, reach = half + halo + space / 2;
  const double step = m_Divisor;
  const double cosGlyphTurn = std::cos(kMostGlyphTurn * std::numbers::pi / 180),
               cosFromChord = std::cos(kMostFromChord * std::numbers::pi / 180);
  const double right = static_cast<double>(m_Width) * m_Divisor, bottom = static_cast<double>(m_Height) * m_Divisor;
  std::vector<TSetGlyph> set(glyphs.size());
  std::vector<int32_t> cells;
  int tried = 0;
  for (int k = 0; tried < kMostCandidates; ++k) {
    // From the middle, alternately onward and back.
    const double offset = ((k + 1) / 2) * step;
    if (offset + reach > curve.Total() / 2) break;
    const double s = curve.Total() / 2 + (k % 2 == 1 ? offset : -offset);
    double cx = 0, cy = 0;
    curve.PointAt(s, cx, cy);
    if (cx < 0 || cy < 0 || cx > right || cy > bottom) continue;
    ++tried;
    // The text reads along the chord of its stretch, left to right (a vertical one
    // from the bottom up): against the line's own direction when that runs back.
    double ax = 0, ay = 0, bx = 0, by = 0;
    curve.PointAt(s - half, ax, ay);
    curve.PointAt(s + half, bx, by);
    const double chord = std::hypot(bx - ax, by - ay);
    if (chord < half) continue;
    const double chordX = (bx - ax) / chord, chordY = (by - ay) / chord;
    const bool backward = chordX < -1e-9 || (std::abs(chordX) <= 1e-9 && chordY > 0);
    const double sign = backward ? -1 : 1;
    bool fits = true;
    for (size_t g = 0; g < glyphs.size() && fits; ++g) {
      const double middle = s + sign * (glyphs[g].offset + glyphs[g].width / 2 - half);
      // The direction over the glyph's width, or its height where that is more: a
      // corner of the line under a narrow glyph turns it by the corner's mean.
      const double around = std::max(glyphs[g].width, height) / 2;
      double px = 0, py = 0, qx = 0, qy = 0;
      curve.PointAt(middle - around, px, py);
      curve.PointAt(middle + around, qx, qy);
      const double d = std::hypot(qx - px, qy - py);
      if (d <= 0) {
        fits = false;
        break;
      }
      TSetGlyph& at = set[g];
      at.ux = sign * (qx - px) / d;
      at.uy = sign * (qy - py) / d;
      fits = at.ux * chordX * sign + at.uy * chordY * sign >= cosFromChord &&
             (g == 0 || at.ux * set[g - 1].ux + at.uy * set[g - 1].uy >= cosGlyphTurn);
      double x = 0, y = 0;
      curve.PointAt(middle, x, y);
      // The text's downward direction.
      const double vx = -at.uy, vy = at.ux;
      at.left = x - at.ux * glyphs[g].width / 2 - vx * height / 2;
      at.top = y - at.uy * glyphs[g].width / 2 - vy * height / 2;
      // The block: the cell with its halo, and half a space beyond the label's ends.
      double before = glyphs[g].width / 2 + halo, after = before;
      if (g == 0) before += space / 2;
      if (g + 1 == glyphs.size()) after += space / 2;
      at.a = (before + after) / 2;
      at.b = height / 2 + halo;
      at.x = x + at.ux * (after - before) / 2;
      at.y = y + at.uy * (after - before) / 2;
    }
    if (!fits) continue;
    // The text's run starts at the first glyph's cell and ends at the last one's, on
    // the middle line.
    const TSetGlyph &first = set.front(), &last = set.back();
    const double lastWidth = glyphs.back().width;
    const TLineEnd ends[2] = {
        {first.left - first.uy * height / 2, first.top + first.ux * height / 2, -first.ux, -first.uy, height,
         m_LetterWidth},
        {last.left + last.ux * lastWidth - last.uy * height / 2, last.top + last.uy * lastWidth + last.ux * height / 2,
         last.ux, last.uy, height, m_LetterWidth}};
    if (!StandsApart(ends)) continue;
    // Inside the window, on free cells only.
    cells.clear();
    const double e = m_Divisor / 2.0;
    for (const TSetGlyph& at : set) {
      const double vx = -at.uy, vy = at.ux;
      const double reachX = at.a * std::abs(at.ux) + at.b * std::abs(vx);
      const double reachY = at.a * std::abs(at.uy) + at.b * std::abs(vy);
      if (at.x - reachX < 0 || at.y - reachY < 0 || at.x + reachX > right || at.y + reachY > bottom) {
        fits = false;
        break;
      }
      const int32_t c0 = static_cast<int32_t>((at.x - reachX) / m_Divisor);
      const int32_t r0 = static_cast<int32_t>((at.y - reachY) / m_Divisor);
      const int32_t c1 = std::min(m_Width - 1, static_cast<int32_t>((at.x + reachX) / m_Divisor));
      const int32_t r1 = std::min(m_Height - 1, static_cast<int32_t>((at.y + reachY) / m_Divisor));
      for (int32_t r = r0; r <= r1 && fits; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
          // A cell meets the turned block unless one of the four axes parts them.
          const double dx = (c + 0.5) * m_Divisor - at.x, dy = (r + 0.5) * m_Divisor - at.y;
          const bool meets = std::abs(dx * at.ux + dy * at.uy) < at.a + e * (std::abs(at.ux) + std::abs(at.uy)) &&
                             std::abs(dx * vx + dy * vy) < at.b + e * (std::abs(vx) + std::abs(vy));
          if (!meets) continue;
          if (Occupied(c, r)) {
            fits = false;
            break;
          }
          cells.push_back(r * m_Width + c);
        }
      if (!fits) break;
    }
    if (!fits) continue;
    for (int32_t cell : cells) Occupied(cell % m_Width, cell / m_Width) = 1;
    AddLineEnds(ends);
    std::vector<TGlyphAt> drawn;
    for (size_t g = 0; g < glyphs.size(); ++g)
      drawn.push_back(
          {glyphs[g].unit, glyphs[g].units, set[g].left, set[g].top, set[g].ux, set[g].uy, glyphs[g].width});
    DrawGlyphs(text, drawn);
    TPlacedLabel placed;
    placed.text = std::u16string(units, length);
    double minX = right, minY = bottom, maxX = 0, maxY = 0;
    for (const TSetGlyph& at : set) {
      const double reachX = at.a * std::abs(at.ux) + at.b * std::abs(at.uy);
      const double reachY = at.a * std::abs(at.uy) + at.b * std::abs(at.ux);
      minX = std::min(minX, at.x - reachX), maxX = std::max(maxX, at.x + reachX);
      minY = std::min(minY, at.y - reachY), maxY = std::max(maxY, at.y + reachY);
      placed.cells.push_back({at.x, at.y, -std::atan2(at.uy, at.ux) * 180 / std::numbers::pi, 2 * at.a, 2 * at.b});
    }
    placed.box = TLongRect(static_cast<int32_t>(std::floor(minX)), static_cast<int32_t>(std::floor(minY)),
                           static_cast<int32_t>(std::ceil(maxX)), static_cast<int32_t>(std::ceil(maxY)));
    placed.angle = -std::atan2(chordY * sign, chordX * sign) * 180 / std::numbers::pi;
    placed.centreX = cx, placed.centreY = cy;
    placed.length = width + 2 * halo + space;
    placed.height = height + 2 * halo;
    placed.halo = m_Halo;
    placed.space = m_Space;
    RecordPlaced(std::move(placed));
    return true;
  }
  return false;
}

void CTextLabelPosition::DrawBand(const std::vector<TGlyphAt>& glyphs) {
  const double height = m_TextHeight;
  // The corners of a glyph's cell: u along the text from its top-left, v down across it.
  auto corner = [](const TGlyphAt& g, double u, double v) {
    return TLongPoint(static_cast<int32_t>(std::lround(g.left + u * g.ux - v * g.uy)),
                      static_cast<int32_t>(std::lround(g.top + u * g.uy + v * g.ux)));
  };
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const TGlyphAt& g = glyphs[i];
    const TLongPoint cell[4] = {corner(g, 0, 0), corner(g, g.width, 0), corner(g, g.width, height),
                                corner(g, 0, height)};
    m_Canvas->FillHalo(cell, 4);
    if (i + 1 == glyphs.size()) continue;
    // Where the line bends the cells part on its outer side: the joint fills the wedge.
    const TGlyphAt& next = glyphs[i + 1];
    const TLongPoint joint[4] = {corner(g, g.width, 0), corner(next, 0, 0), corner(next, 0, height),
                                 corner(g, g.width, height)};
    m_Canvas->FillHalo(joint, 4);
  }
}

void CTextLabelPosition::DrawGlyphs(CString* text, const std::vector<TGlyphAt>& glyphs) {
  CFont* font = m_Canvas->GetFont();
  const int32_t angle = font->GetAngle(), halo = font->GetOreol(), colour = font->GetTextColor();
  const bool before = m_Canvas->SetPretranslation(false);
  const char16_t* units = text->GetBuffer();
  // A reader of the screen's texts sees the name, not its letters.
  platform::TextPieces pieces(m_Canvas->GetDevice(), std::u16string(units, text->GetLength()));
  // Every glyph's halo before any glyph's ink: a neighbour's halo would cover ink.
  DrawBand(glyphs);
  font->SetOreol(0);
  for (const bool ink : {false, true}) {
    if (!ink && (halo <= 0 || m_Canvas->IsBlackLinesMode())) continue;
    font->SetTextColor(ink ? colour : font->GetOreolColor());
    for (const TGlyphAt& g : glyphs) {
      char16_t one[3] = {units[g.unit], g.units > 1 ? units[g.unit + 1] : u'\0', u'\0'};
      CString glyph(one);
      // Counter-clockwise on the screen, whose y grows downward.
      font->SetAngle(static_cast<int32_t>(std::lround(-std::atan2(g.uy, g.ux) * 1800 / std::numbers::pi)));
      const int32_t x = static_cast<int32_t>(std::lround(g.left)), y = static_cast<int32_t>(std::lround(g.top));
      if (ink) {
        m_Canvas->OutText(&glyph, x, y);
        continue;
      }
      for (int32_t k = 1; k <= halo; ++k)
        for (const auto& [dx, dy] : {std::pair{-k, 0}, {k, 0}, {0, -k}, {0, k}})
          m_Canvas->OutText(&glyph, x + dx, y + dy);
    }
  }
  font->SetOreol(halo);
  font->SetTextColor(colour);
  font->SetAngle(angle);
  m_Canvas->SetPretranslation(before);
}

}  // namespace gnx
