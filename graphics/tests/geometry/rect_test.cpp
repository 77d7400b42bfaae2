/*
 * Checks CRect's tests, zones, changes and stored form, largely through tables. Sides may be
 * inverted, with Min above Max, and stay so until Normalize or the last argument of SetValue puts
 * them in order. Values beyond 16 bits are clamped to the coordinate range. Intersect, Unite and
 * Inflate are also compared with a 64-bit model over random rectangles, and GuardPerOperation
 * checks which calls count as changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "gnx/stream.h"
#include "gnxgraphics/rect.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

using RectTest = testing::GraphicsTest;

// Gives the four sides as a plain TRect, which can be compared and printed whole; inverted sides
// are not sorted.
TRect Bounds(const CRect& r) {
  TRect t;
  r.GetValue(t);
  return t;
}

TEST_F(RectTest, OrderAndEmptiness) {
  CRect inverted(5, 5, 1, 1);
  EXPECT_EQ(Bounds(inverted), TRect(5, 5, 1, 1));
  // Emptiness means that two opposite sides coincide, as in the zero-width rectangle below;
  // inverted sides do not count as empty.
  EXPECT_FALSE(inverted.IsEmpty());
  inverted.Normalize();
  EXPECT_EQ(Bounds(inverted), TRect(1, 1, 5, 5));
  CRect set;
  set.SetValue(5, 5, 1, 1, true);
  EXPECT_EQ(Bounds(set), TRect(1, 1, 5, 5));
  EXPECT_TRUE(CRect(0, 0, 0, 10).IsEmpty());

  // Each side is clamped separately without reordering, so the inverted y sides stay inverted.
  EXPECT_EQ(Bounds(CRect(TLongRect(-40000, 70000, 40000, -70000))), TRect(-32768, 32767, 32767, -32768));
  set.SetValue(TLongRect(-40000, -5, 40000, 5));
  EXPECT_EQ(Bounds(set), TRect(-32768, -5, 32767, 5));
  set.SetValue(TLongRect(40000, 0, -40000, 0));  // the unclamped sides saturate too
  EXPECT_EQ(Bounds(set), TRect(32767, 0, -32768, 0));

  TCoord x, y;
  // The middle of -3 and 0 is -1.5 and goes down to -2, not toward zero.
  CRect(-3, -3, 0, 0).GetCenterPoint(x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(-2, -2));
  // The size is the plain difference of the sides, with nothing added for the last unit.
  EXPECT_EQ(CRect(-3, 1, 7, 6).GetSize(), TSize(10, 5));
  // The largest area, 4294836225, does not fit a signed 32-bit number.
  EXPECT_EQ(CRect(-32768, -32768, 32767, 32767).GetArea(), int64_t{65535} * 65535);
}

TEST_F(RectTest, TestsAgainstAnotherRectangle) {
  const CRect r(0, 0, 10, 10);
  // Touching is about sides on a common line. The rectangle (10, 50, 20, 60) shares the line x =
  // 10 and so touches, although the two are apart in y and do not intersect. In (1, 1, 9, 9) it is
  // the reverse: they intersect but no side coincides.
  const struct {
    TRect other;
    bool intersect, touch, insideTouching, insideStrict, insideOfTouching;
  } cases[] = {
      {{10, 10, 20, 20}, true, true, false, false, false},
      {{20, 20, 30, 30}, false, false, false, false, false},
      {{0, 0, 10, 10}, true, true, true, false, true},
      {{1, 1, 9, 9}, true, false, true, true, false},
      {{10, 50, 20, 60}, false, true, false, false, false},
      {{-5, -5, 15, 15}, true, false, false, false, true},
      {{0, 2, 5, 8}, true, true, true, false, false},
  };
  for (const auto& c : cases) {
    const TRect& o = c.other;
    // Adds the other rectangle to the message of any of the five expectations below that fails.
    SCOPED_TRACE(::testing::PrintToString(o));
    EXPECT_EQ(r.IsIntersect(o.MinX, o.MinY, o.MaxX, o.MaxY), c.intersect);
    EXPECT_EQ(r.IsTouch(o.MinX, o.MinY, o.MaxX, o.MaxY), c.touch);
    EXPECT_EQ(r.IsInside(o.MinX, o.MinY, o.MaxX, o.MaxY, true), c.insideTouching);
    EXPECT_EQ(r.IsInside(CRect(o), false), c.insideStrict);
    EXPECT_EQ(r.IsInsideOf(o.MinX, o.MinY, o.MaxX, o.MaxY, true), c.insideOfTouching);
  }
  // The strict form fails on a single shared side, here MaxY = 10; at 11 there is a gap on all
  // four sides.
  EXPECT_FALSE(r.IsInsideOf(-5, -5, 15, 10, false));
  EXPECT_TRUE(r.IsInsideOf(-5, -5, 15, 11, false));
}

TEST_F(RectTest, ZonesCornersAndBounds) {
  const CRect r(0, 0, 10, 10);
  // The zones run round the rectangle from 1, beyond MinX and MaxY, to 8, beside MinX. Points on
  // the sides and corners count as inside and give 10.
  const struct {
    TCoord x, y;
    TDotToRect zone;
  } zones[] = {{-1, 11, 1}, {0, 11, 2}, {11, 11, 3}, {11, 5, 4}, {11, -1, 5},
               {5, -1, 6},  {-1, -1, 7}, {-1, 5, 8}, {10, 10, 10}, {0, 0, 10}};
  for (const auto& z : zones) EXPECT_EQ(r.AnalizePoint(z.x, z.y), z.zone) << z.x << ", " << z.y;

  // The corners are numbered 0 at (MinX, MinY), 1 at (MinX, MaxY) and 3 at (MaxX, MinY). With a
  // last argument of 2, a point 2 away on both axes is still found.
  int32_t index = -1;
  EXPECT_TRUE(r.Find(11, -1, index, 2));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(r.Find(-2, 12, index, 2));
  EXPECT_EQ(index, 1);
  // A search that finds nothing must leave the index as it was.
  index = 99;
  EXPECT_FALSE(r.Find(5, 5, index, 2));
  EXPECT_EQ(index, 99);
  EXPECT_TRUE(CRect(-32768, -32768, 0, 0).Find(-32768, -32767, index, INT32_MAX));  // squares saturate
  EXPECT_EQ(index, 0);

  // The corners (10, 0) and (0, 10) are given with x reversed, and the point (10, 10) still
  // belongs, sides included.
  EXPECT_TRUE(CRect::IsBelong(10, 0, 0, 10, 10, 10));
  EXPECT_FALSE(CRect::IsBelong(10, 0, 0, 10, 11, 5));
  // 32760 + 7 reaches 32767 and fits, while 32760 + 8 does not; in y, 5 + 32763 gives 32768 and is
  // refused.
  EXPECT_TRUE(CRect(-32760, 0, 32760, 5).CheckCoordBounds(7, 0));
  EXPECT_FALSE(CRect(-32760, 0, 32760, 5).CheckCoordBounds(8, 0));
  EXPECT_FALSE(CRect(-32760, 0, 32760, 5).CheckCoordBounds(7, 32763));
  EXPECT_TRUE(CRect(-32760, 0, 32760, 5).CheckCoordBounds(INT32_MIN, 0));  // 64-bit sums
}

TEST_F(RectTest, ChangeTable) {
  // Rectangles that share one corner intersect in that point, while an intersection with a
  // rectangle that lies apart changes nothing. Uniting with (0, 0, 0, 0) is no exception: the
  // point takes part, so (1, 1, 2, 2) grows to (0, 0, 2, 2).
  const struct {
    TRect start;
    std::function<void(CRect&)> op;
    TRect result;
  } cases[] = {
      {{0, 0, 10, 10}, [](CRect& r) { r.Intersect(CRect(10, 10, 20, 20)); }, {10, 10, 10, 10}},
      {{0, 0, 10, 10}, [](CRect& r) { r.Intersect(20, 20, 30, 30); }, {0, 0, 10, 10}},
      {{0, 0, 10, 10}, [](CRect& r) { r.Unite(CRect(-5, 3, 4, 12)); }, {-5, 0, 10, 12}},
      {{1, 1, 2, 2}, [](CRect& r) { r.Unite(0, 0, 0, 0); }, {0, 0, 2, 2}},
      {{-32767, 0, 32766, 5}, [](CRect& r) { r.Inflate(3, 3); }, {-32768, -3, 32767, 8}},
      {{0, 0, 4, 10}, [](CRect& r) { r.Inflate(-3, 0); }, {2, 0, 2, 10}},
      {{0, 0, 6, 10}, [](CRect& r) { r.Inflate(-3, 0); }, {3, 0, 3, 10}},
      {{0, 0, 10, 10}, [](CRect& r) { r.Inflate(-3, 0); }, {3, 0, 7, 10}},
      {{-3, 0, 0, 10}, [](CRect& r) { r.Inflate(INT32_MIN, INT32_MAX); }, {-2, -32768, -2, 32767}},
      {{0, 0, 10, 2}, [](CRect& r) { r.Rotate(5, 5, 90); }, {4, 0, 15, 10}},
      {{0, 0, 10, 10}, [](CRect& r) { r.Rotate(0, 0, 45); }, {-7, 0, 7, 14}},
      {{0, 0, 10, 2}, [](CRect& r) { r.Rotate(5, 5, 0); }, {0, 0, 10, 2}},
      {{1, -2, 3, 4}, [](CRect& r) { r.Move(-1, 2); }, {0, 0, 2, 6}},
      {{1, -2, 3, 4}, [](CRect& r) { r.Scale(1, 0, -2.0, 0.5); }, {1, -1, -3, 2}},
      {{5, 5, 9, 9}, [](CRect& r) { r.SetMaxY(-1); }, {5, 5, 9, -1}},
      {{5, 5, 9, 9}, [](CRect& r) { r.Clear(); }, {0, 0, 0, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each case has its own rectangle, and its sides are read as the operation left them. Scaling
    // x by -2 about 1 keeps 1 and sends 3 to -3, and this inverted pair is not sorted.
    CRect r(cases[i].start);
    cases[i].op(r);
    EXPECT_EQ(Bounds(r), cases[i].result) << "case " << i;
  }
}

TEST_F(RectTest, GetProportional) {
  // The rectangle grows along one axis until it has the ratio. For 4:3 a height of 100 needs a
  // width of 133; the extra 33 is split into 17 on the low side and 16 on the high side.
  const struct {
    int32_t w, h;
    TLongRect start, result;
  } cases[] = {
      {4, 3, {0, 0, 100, 100}, {-17, 0, 116, 100}},
      {3, 4, {0, 0, 100, 100}, {0, -17, 100, 116}},
      {2, 1, {0, 0, 1000, 500}, {0, 0, 1000, 500}},
      {1, 1, {0, 0, 3, 2}, {0, -1, 3, 2}},
      {0, 3, {0, 0, 10, 10}, {0, 0, 10, 10}},  // degenerate sizes change nothing
      {4, 3, {5, 5, 5, 9}, {5, 5, 5, 9}},
  };
  for (const auto& c : cases) {
    TLongRect r = c.start;
    CRect::GetProportional(c.w, c.h, r.MinX, r.MinY, r.MaxX, r.MaxY);
    EXPECT_EQ(r, c.result) << c.w << ":" << c.h;
  }
}

// Intersect, Unite and Inflate over random rectangles, inverted ones included, against
// a 64-bit model with the clamps of each operation.
TEST_F(RectTest, SetOperationsMatchAWideModel) {
  std::mt19937 random(146);
  // The coordinates cover the whole 16-bit range, so inverted sides are common. A delta of 70000
  // exceeds the widest possible extent, 65535, so clamping and collapsing both occur.
  std::uniform_int_distribution<int> coord(-32768, 32767), delta(-70000, 70000);
  auto draw = [&] { return TRect(coord(random), coord(random), coord(random), coord(random)); };
  for (int i = 0; i < 3000; ++i) {
    const TRect a = draw(), b = draw();
    const int32_t dx = delta(random), dy = delta(random);

    CRect inter(a);
    inter.Intersect(CRect(b));
    // Equal sides count as meeting, because the comparisons are strict. The sides are used as
    // drawn, without sorting, and when they do not meet the first rectangle is expected unchanged.
    const bool meet = !(b.MinX > a.MaxX || a.MinX > b.MaxX || b.MinY > a.MaxY || a.MinY > b.MaxY);
    const TRect wantInter = meet ? TRect(std::max(a.MinX, b.MinX), std::max(a.MinY, b.MinY),
                                         std::min(a.MaxX, b.MaxX), std::min(a.MaxY, b.MaxY))
                                 : a;
    EXPECT_EQ(Bounds(inter), wantInter) << i;

    CRect unite(a);
    unite.Unite(CRect(b));
    EXPECT_EQ(Bounds(unite), TRect(std::min(a.MinX, b.MinX), std::min(a.MinY, b.MinY), std::max(a.MaxX, b.MaxX),
                                   std::max(a.MaxY, b.MaxY)))
        << i;

    // Growing clamps both ends. Shrinking needs an extent of at least twice the amount: 0 to 10 by
    // -3 gives 3 to 7, but 0 to 4 is too short and both ends fall on the middle, 2. The shift
    // rounds the middle down, so -3 and 0 give -2.
    auto axis = [](int64_t lo, int64_t hi, int64_t d) {
      if (d >= 0) return std::pair{std::max<int64_t>(lo - d, -32768), std::min<int64_t>(hi + d, 32767)};
      if (hi - lo >= -2 * d) return std::pair{lo - d, hi + d};
      const int64_t mid = (hi + lo) >> 1;
      return std::pair{mid, mid};
    };
    CRect grown(a);
    grown.Inflate(dx, dy);
    const auto [x0, x1] = axis(a.MinX, a.MaxX, dx);
    const auto [y0, y1] = axis(a.MinY, a.MaxY, dy);
    EXPECT_EQ(Bounds(grown), TRect(x0, y0, x1, y1)) << i;
  }
}

TEST_F(RectTest, StoredFormIsEightBytes) {
  CRect rect(1, -1, 256, -256);
  CStream stream;
  ASSERT_TRUE(rect.ObjectToBuffer(&stream));
  ASSERT_EQ(stream.GetSize(), rect.GetPreferredSize());
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // The order is MinX, MinY, MaxX, MaxY, each low byte first: 256 is 00 01 and -256 is 00 FF.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0, 1, 0, 0xFF}));

  CRect back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(Bounds(back), TRect(1, -1, 256, -256));

  // Even with 6 bytes, which hold three complete sides, none of them may be taken over.
  for (uint32_t cut = 0; cut < 8; ++cut) {
    CStream shorter;
    shorter.Write(bytes, cut);
    shorter.Seek(0);
    CRect untouched(9, 9, 9, 9);
    EXPECT_FALSE(untouched.ObjectFromBuffer(&shorter)) << cut;
    EXPECT_EQ(Bounds(untouched), TRect(9, 9, 9, 9)) << cut;
  }
}

TEST_F(RectTest, GuardPerOperation) {
  CRect* rect = new CRect(0, 0, 10, 10);
  MarkStored(rect);
  BeginCounting();
  using G = testing::TGuardCount;
  // In the cases below, none goes with calls that find nothing to do, and withdrawn with an
  // Intersect or Unite that meets or covers the other rectangle but leaves the sides equal.
  const G none{}, changed{1, 1, 0}, withdrawn{1, 0, 1};
  // The cases share one rectangle, so their order matters: Intersect(5, 5, 20, 20) leaves (5, 5,
  // 10, 10), and the Unite after it brings (0, 0, 10, 10) back. Inflate, Move and Scale count as
  // changes even when their arguments alter nothing, and so does a second Clear.
  const struct {
    std::function<void()> op;
    G guards;
  } cases[] = {
      {[&] { rect->SetMinX(0); }, none},
      {[&] { rect->SetValue(0, 0, 10, 10, true); }, none},
      {[&] { rect->SetValue(CRect(0, 0, 10, 10)); }, none},
      {[&] { rect->Intersect(-5, -5, 20, 20); }, withdrawn},
      {[&] { rect->Intersect(50, 50, 60, 60); }, none},
      {[&] { rect->Unite(2, 2, 3, 3); }, withdrawn},
      {[&] { rect->Rotate(5, 5, 0); }, none},
      {[&] { rect->Inflate(0, 0); }, changed},
      {[&] { rect->Move(0, 0); }, changed},
      {[&] { rect->Scale(0, 0, 1.0, 1.0); }, changed},
      {[&] { rect->SetValue(TLongRect(0, 0, 10, 10)); }, changed},
      {[&] { rect->Intersect(5, 5, 20, 20); }, changed},
      {[&] { rect->Unite(0, 0, 10, 10); }, changed},
      {[&] { rect->SetMaxY(11); }, changed},
      {[&] { rect->Normalize(); }, none},
      {[&] { rect->Clear(); }, changed},
      {[&] { rect->Clear(); }, changed},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The expected counts are for one operation, so the counter starts afresh each time.
    m_Counting.Reset();
    cases[i].op();
    EXPECT_EQ(Guards(rect), cases[i].guards) << "case " << i;
  }
  delete rect;
}

TEST_F(RectTest, AnswersGetMbrMessage) {
  CRect* rect = new CRect(-1, -2, 3, 4);
  TRect mbr;
  int64_t result = 0;
  // The address of mbr travels as an integer parameter, and the rectangle fills the record through
  // it.
  EXPECT_TRUE(rect->RunMessage(u"GetMbr", nullptr, &result, static_cast<int64_t>(reinterpret_cast<uintptr_t>(&mbr))));
  EXPECT_EQ(mbr, TRect(-1, -2, 3, 4));
  EXPECT_FALSE(rect->RunMessage(u"getmbr", nullptr, &result, 0));  // names compare with case
  CRect copy;
  EXPECT_TRUE(rect->GetMbr(copy));
  EXPECT_TRUE(copy.IsEqual(*rect));
  delete rect;
}

}  // namespace
}  // namespace gnx
