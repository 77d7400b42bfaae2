/*
 * Checks CPoint's static arithmetic on 16-bit coordinates, then the stored form and change guards
 * of a CPoint object. Rotate, Scale and Move change their arguments in place, clamp a result that
 * does not fit and report it. The fixture's m_Reports collects these reports, so tests of ordinary
 * values also expect it to be empty. Random rotations are compared with a reference computed
 * separately in long double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gnx/stream.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

using PointTest = testing::GraphicsTest;

// Reports are compared as whole strings, so the wording has to match exactly, including "long" for
// Rotate where the other two say "TCoord".
constexpr const char16_t* kRotate = u"Exceeds long limits: Point::Rotate";
constexpr const char16_t* kScale = u"Exceeds TCoord limits: Point::Scale";
constexpr const char16_t* kMove = u"Exceeds TCoord limits: Point::Move";

// Works on its own copy of p and returns it, so that calls can be nested, as in the turn there and
// back below.
TPoint Rotated(TPoint p, TPoint c, double angle) {
  CPoint::Rotate(p.x, p.y, c.x, c.y, angle);
  return p;
}

TEST_F(PointTest, ArithmeticTable) {
  // A positive angle turns the x axis toward the y axis.
  EXPECT_EQ(Rotated({10, 0}, {0, 0}, 90), TPoint(0, 10));
  EXPECT_EQ(Rotated({10, 0}, {0, 0}, -90), TPoint(0, -10));
  EXPECT_EQ(Rotated({3, 4}, {1, 1}, 180), TPoint(-1, -2));
  for (TPoint p : {TPoint(7, -3), TPoint(-32767, 32766), TPoint(0, 0)}) EXPECT_EQ(Rotated(p, {5, 5}, 0), p);

  // Halves go away from zero: 1 + 2 * -1.25 is -1.5 and gives -2, and 1 + 1 * 1.5 is 2.5 and gives
  // 3.
  const struct {
    TCoord x, cx;
    double k;
    TCoord expected;
  } scales[] = {{3, 1, 1.5, 4}, {3, 1, -1.25, -2}, {2, 1, 1.5, 3}, {-3, 0, 0.5, -2}, {100, 100, 7.0, 100}};
  for (const auto& s : scales) {
    TCoord x = s.x, y = 0;
    CPoint::Scale(x, y, s.cx, 0, s.k, 1.0);
    EXPECT_EQ(x, s.expected) << s.x << " about " << s.cx << " by " << s.k;
  }

  TCoord x = 10, y = -10;
  CPoint::Move(x, y, -20, 32000);
  EXPECT_EQ(TPoint(x, y), TPoint(-10, 31990));
  EXPECT_TRUE(m_Reports.empty());
}

TEST_F(PointTest, OutOfRangeResultsSaturateAndAreReported) {
  // A report is expected for each coordinate that overflows, so a move that pushes out both x and
  // y gives two. Adding INT32_MAX to 1 must saturate instead of wrapping. Turning -32768 by 180
  // degrees gives 32768, one past the limit, while NaN becomes 0 with no report.
  const struct {
    std::function<void(TCoord&, TCoord&)> op;
    TPoint from, to;
    std::vector<std::u16string> reports;
  } cases[] = {
      {[](TCoord& x, TCoord& y) { CPoint::Move(x, y, 1000, -1000); }, {32000, -32000}, {32767, -32768}, {kMove, kMove}},
      {[](TCoord& x, TCoord& y) { CPoint::Move(x, y, INT32_MAX, 0); }, {1, 5}, {32767, 5}, {kMove}},
      {[](TCoord& x, TCoord& y) { CPoint::Scale(x, y, 0, 0, 2.0, 1.0); }, {30000, 7}, {32767, 7}, {kScale}},
      {[](TCoord& x, TCoord& y) { CPoint::Scale(x, y, 0, 0, -2.0, -2.0); }, {30000, 30000}, {-32768, -32768}, {kScale, kScale}},
      {[](TCoord& x, TCoord& y) { CPoint::Scale(x, y, 0, 0, NAN, 1.0); }, {5, 5}, {0, 5}, {}},
      {[](TCoord& x, TCoord& y) { CPoint::Rotate(x, y, 0, 0, 45); }, {32767, 32767}, {0, 32767}, {kRotate}},
      {[](TCoord& x, TCoord& y) { CPoint::Rotate(x, y, 0, 0, 180); }, {-32768, 0}, {32767, 0}, {kRotate}},
      // After adding its 0.5 the value passes the limit: reported, though it saturates
      // to the value it would have had.
      {[](TCoord& x, TCoord& y) { CPoint::Scale(x, y, 0, 0, 32767.2 / 32767.0, 1.0); }, {32767, 0}, {32767, 0}, {kScale}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The reports gather over the whole test, so those of the previous case have to go first.
    m_Reports.clear();
    TPoint p = cases[i].from;
    cases[i].op(p.x, p.y);
    EXPECT_EQ(p, cases[i].to) << "case " << i;
    EXPECT_EQ(m_Reports, cases[i].reports) << "case " << i;
  }
}

TEST_F(PointTest, CheckPointBounds) {
  // The offset has to fit in both directions: -32760 - 8 is -32768 and passes, -32760 - 9 does
  // not, and neither does 32760 + 8.
  const struct {
    TCoord x, y;
    int32_t dx, dy;
    bool fits;
  } cases[] = {{-32760, 10, 8, 0, true}, {-32760, 10, 9, 0, false}, {32760, 0, 7, 0, true},
               {32760, 0, 8, 0, false},  {0, -32767, 0, 1, true},    {0, -32767, 0, 2, false},
               {5, 5, INT32_MAX, 0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(CPoint::CheckPointBounds(c.x, c.y, c.dx, c.dy), c.fits) << c.x << "," << c.y << " by " << c.dx << "," << c.dy;
}

// Rotating back by the opposite angle returns within one unit of the start; RotateEx
// agrees with a long double reference except where that reference sits on a half.
TEST_F(PointTest, RotationProperties) {
  std::mt19937 random(28);
  // Centres reach 6000, so a point is at most 18000 away on each axis, about 25456 in a straight
  // line. The results stay below 31457, so nothing is clamped and the final check for no reports
  // can hold.
  std::uniform_int_distribution<int> coord(-12000, 12000);
  std::uniform_real_distribution<double> angle(-720.0, 720.0);
  for (int i = 0; i < 2000; ++i) {
    const TPoint p(coord(random), coord(random)), c(coord(random) / 2, coord(random) / 2);
    const double a = angle(random);
    const TPoint back = Rotated(Rotated(p, c, a), c, -a);
    EXPECT_LE(std::abs(back.x - p.x), 1) << i;
    EXPECT_LE(std::abs(back.y - p.y), 1) << i;

    const double radians = a * 3.141592653589793 / 180.0;
    const double s = std::sin(radians), k = std::cos(radians);
    TPoint q = p;
    // RotateEx takes the sine before the cosine; swapping them would mirror the result.
    CPoint::RotateEx(q.x, q.y, c.x, c.y, s, k);
    const long double dx = p.x - c.x, dy = p.y - c.y;
    const long double rx = c.x + (static_cast<long double>(k) * dx - static_cast<long double>(s) * dy);
    const long double ry = c.y + (static_cast<long double>(s) * dx + static_cast<long double>(k) * dy);
    for (auto [got, ref] : {std::pair{q.x, rx}, std::pair{q.y, ry}}) {
      // Near a half, a tiny difference between double and long double decides the rounding, so
      // such values cannot be compared.
      const long double fraction = std::fabs(ref - std::trunc(ref));
      if (std::fabs(fraction - 0.5L) < 1e-9L) continue;
      EXPECT_EQ(got, static_cast<TCoord>(std::lround(static_cast<double>(ref)))) << i;
    }
  }
  EXPECT_TRUE(m_Reports.empty());
}

TEST_F(PointTest, StoredFormIsFourBytes) {
  CPoint point(-2, 258);
  CStream stream;
  ASSERT_TRUE(point.ObjectToBuffer(&stream));
  ASSERT_EQ(stream.GetSize(), point.GetPreferredSize());
  // This points into the stream's own buffer, and the loop below still copies from it, so the
  // stream must stay alive and unchanged.
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // Coordinates are stored low byte first: -2 is 0xFFFE and gives FE FF, 258 is 0x0102 and gives
  // 02 01.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0x02, 0x01}));

  CPoint back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(TPoint(back.GetX(), back.GetY()), TPoint(-2, 258));

  // A short buffer must be refused as a whole. With 2 bytes x is complete, yet it must not reach
  // the object.
  for (uint32_t cut = 0; cut < 4; ++cut) {
    CStream shorter;
    shorter.Write(bytes, cut);
    shorter.Seek(0);
    CPoint untouched(7, 8);
    EXPECT_FALSE(untouched.ObjectFromBuffer(&shorter)) << cut;
    EXPECT_EQ(TPoint(untouched.GetX(), untouched.GetY()), TPoint(7, 8)) << cut;
  }
}

TEST_F(PointTest, GuardsOnlyOnChange) {
  CPoint* point = new CPoint(1, 2);
  MarkStored(point);
  BeginCounting();
  // The cases run in order on one object, so each depends on the value left by the one before.
  // Setting a value that is already there takes no guard.
  const struct {
    std::function<void()> op;
    testing::TGuardCount guards;
  } cases[] = {
      {[&] { point->SetX(1); }, {}},
      {[&] { point->SetValue(1, 2); }, {}},
      {[&] { point->SetY(3); }, {1, 1, 0}},
      {[&] { point->SetValue(CPoint(0, 0)); }, {1, 1, 0}},
      {[&] { point->Clear(); }, {1, 1, 0}},  // always, even when already (0, 0)
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    m_Counting.Reset();
    cases[i].op();
    EXPECT_EQ(Guards(point), cases[i].guards) << "case " << i;
  }
  // The bounds of a point have zero width and height, and both overloads must agree.
  TRect mbr;
  point->SetValue(4, -4);
  EXPECT_TRUE(point->GetMbr(mbr));
  EXPECT_EQ(mbr, TRect(4, -4, 4, -4));
  CRect rect;
  EXPECT_TRUE(point->GetMbr(rect));
  EXPECT_TRUE(rect.IsEqual(4, -4, 4, -4));
  delete point;
}

}  // namespace
}  // namespace gnx
