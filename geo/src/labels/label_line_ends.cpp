// Names along one line kept apart: the streets of a ring, or a street and the one
// straight on from it, carry their names along one line, and two names a space apart
// there read as one name of four words. Each line label placed leaves the two ends of
// its text; a later one whose end faces one of them along the line keeps a few letters
// away from it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gnx/string.h"
#include "gnxgeo/text_label_position.h"

namespace gnx {

namespace {

// How far apart two names along one line stand at least, in letters of the wider.
constexpr double kLettersApart = 3.0;
// Ends face each other along one line when their directions out of the texts turn by
// at most this from opposite, in degrees (a ring street's arc turns between them) ...
constexpr double kMostFacingTurn = 45.0;
// ... and one stands within this share of the taller text's height of the other's
// middle line: farther, they are names of two lines side by side.
constexpr double kOneLine = 0.5;

}  // namespace

bool CTextLabelPosition::StandsApart(const TLineEnd (&ends)[2]) const {
  const double facing = -std::cos(kMostFacingTurn * std::numbers::pi / 180);
  // Whether f lies ahead of e on e's line nearer than three letters.
  auto tooNear = [](const TLineEnd& e, const TLineEnd& f) {
    const double dx = f.x - e.x, dy = f.y - e.y;
    const double along = dx * e.ux + dy * e.uy, across = std::abs(dx * e.uy - dy * e.ux);
    return along >= 0 && across <= kOneLine * std::max(e.height, f.height) &&
           along < kLettersApart * std::max(e.letter, f.letter);
  };
  // Seen from either end: where the line bends between them, the one placed first
  // must not decide.
  for (const TLineEnd& e : ends)
    for (const TLineEnd& f : m_LineEnds)
      if (e.ux * f.ux + e.uy * f.uy <= facing && (tooNear(e, f) || tooNear(f, e))) return false;
  return true;
}

void CTextLabelPosition::AddLineEnds(const TLineEnd (&ends)[2]) { m_LineEnds.insert(m_LineEnds.end(), ends, ends + 2); }

double CTextLabelPosition::LetterWidth(CString* text) const {
  const char16_t* units = text->GetBuffer();
  int32_t letters = 0;
  // The second unit of a surrogate pair is no letter of its own.
  for (uint32_t i = 0; i < text->GetLength(); ++i) letters += units[i] >= 0xDC00 && units[i] < 0xE000 ? 0 : 1;
  return letters > 0 ? static_cast<double>(m_TextWidth) / letters : 0.0;
}

}  // namespace gnx
