/*
 * Checks the CPoints point array against hand-written tables, a std::vector that receives the same
 * edits, and byte images of its stored form. The helpers copy the array's points and bounds into
 * plain values, so that a test edits, copies out and compares. Bounds are compared as often as
 * points, because the array carries them along with its edits and stores them instead of working
 * them out on reading. The holder tests also count the guards that edits open on an enclosing
 * object, which needs counting to begin after the holders are marked as stored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gnx/array.h"
#include "gnx/stream.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/rect.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

using PointsTest = testing::GraphicsTest;

// Minimum and maximum are swapped to the ends of the 16-bit range, so the first point taken in by
// min and max replaces all four sides: with (5, 7) the result is (5, 7, 5, 7). An empty CPoints is
// expected to report this same box.
const TRect kEmpty(32767, 32767, -32768, -32768);

// A new array has a null pointer and a count of 0, which makes an empty range here, so empty
// arrays need no special case.
std::vector<TPoint> Points(const CPoints& a) { return std::vector<TPoint>(a.GetPoints(), a.GetPoints() + a.GetCount()); }
TRect Mbr(const CPoints& a) {
  TRect r;
  a.GetMbr(r);
  return r;
}
// Works the box out from nothing at each call, so it can't share a mistake with bounds that the
// array keeps up to date edit by edit.
TRect BoundsOf(const std::vector<TPoint>& v) {
  TRect r = kEmpty;
  for (const TPoint& p : v) {
    r.MinX = std::min(r.MinX, p.x);
    r.MinY = std::min(r.MinY, p.y);
    r.MaxX = std::max(r.MaxX, p.x);
    r.MaxY = std::max(r.MaxY, p.y);
  }
  return r;
}
// Adds the points one at a time through Append, so bounds and capacity grow as they would with
// separate calls.
void Fill(CPoints& a, std::initializer_list<TPoint> points) {
  for (const TPoint& p : points) a.Append(p.x, p.y);
}

// A holder on the kernel heap, so that the array's changes are reported for it.
struct THolder : CAnyObject {
  // The flag goes straight to the array: with true its edits open guards on this holder, with
  // false they open none.
  explicit THolder(bool report) : points(report) {}
  CPoints points;
};

TEST_F(PointsTest, BoundsAndGrowth) {
  CPoints a;
  TCoord x, y;
  EXPECT_EQ(a.GetCount(), 0u);
  EXPECT_FALSE(a.GetFirst(x, y));
  EXPECT_FALSE(a.GetLast(x, y));
  EXPECT_EQ(Mbr(a), kEmpty);
  EXPECT_EQ(a.GetPoints(), nullptr);

  // The limits fit a capacity in bytes, four to a point, rounded up to a power of two: 3 points
  // need 12 bytes and get 16, 5 need 20 and get 32. The fourth and sixth points lie inside the
  // bounds and fit the capacity, so neither value changes for them.
  const struct {
    TPoint p;
    uint32_t limit;
    TRect mbr;
  } steps[] = {{{5, 7}, 4, {5, 7, 5, 7}},   {{-3, 9}, 8, {-3, 7, 5, 9}}, {{0, 0}, 16, {-3, 0, 5, 9}},
               {{1, 1}, 16, {-3, 0, 5, 9}}, {{6, 1}, 32, {-3, 0, 6, 9}}, {{2, 2}, 32, {-3, 0, 6, 9}}};
  for (const auto& s : steps) {
    a.Append(s.p.x, s.p.y);
    EXPECT_EQ(a.GetLimit(), s.limit) << a.GetCount() << " points";
    EXPECT_EQ(Mbr(a), s.mbr) << a.GetCount() << " points";
  }
  uint32_t last = 0;
  // The optional third argument receives the index of the last point, 5 with six points held.
  ASSERT_TRUE(a.GetLast(x, y, &last));
  EXPECT_EQ(last, 5u);
  a.Delete(0);
  a.Clear();
  // Clear drops the points but keeps the memory, so the limit is still that of six points.
  EXPECT_EQ(a.GetLimit(), 32u);
  EXPECT_EQ(Mbr(a), kEmpty);

  // Moving or scaling nothing leaves the empty bounds.
  a.Move(10, 10);
  a.Scale(0, 0, 2.0, 2.0);
  // Shifting the empty box by 10 would spoil it as a start for min and max, so Move and Scale have
  // to leave it alone when there are no points.
  EXPECT_EQ(Mbr(a), kEmpty);
}

TEST_F(PointsTest, EditingTable) {
  CPoints a;
  Fill(a, {{3, 3}, {2, 2}});
  const TLongPoint wide[] = {{65537, -1}};
  // Long coordinates are narrowed to 16 bits by wrapping and not by clamping: 65537 - 65536 = 1,
  // while -1 fits as it is. After this call the bounds are out of date until UpdateMbr runs.
  a.Append(wide, 1, false);
  EXPECT_EQ(Points(a), (std::vector<TPoint>{{3, 3}, {2, 2}, {1, -1}}));
  EXPECT_EQ(Mbr(a), TRect(2, 2, 3, 3));  // not updated
  a.UpdateMbr();
  EXPECT_EQ(Mbr(a), TRect(1, -1, 3, 3));

  CPoints r;
  const TPoint three[] = {{1, 1}, {2, 2}, {3, 3}};
  r.Append(three, 3, true);
  EXPECT_EQ(Points(r), (std::vector<TPoint>{{3, 3}, {2, 2}, {1, 1}}));
  // The source is the array's own buffer. Five points need 20 bytes, so the buffer may have to
  // grow while it is being read, and the old points must outlive that. The first two, (3, 3) and
  // (2, 2), arrive in reverse order.
  r.Append(r.GetPoints(), 2, true);  // its own points
  EXPECT_EQ(Points(r), (std::vector<TPoint>{{3, 3}, {2, 2}, {1, 1}, {2, 2}, {3, 3}}));
  // An index equal to the count appends. One past that is ignored, which is why (8, 8) is absent
  // from the expected list.
  r.Insert(r.GetCount(), 9, 9);
  r.Insert(r.GetCount() + 1, 8, 8);
  r.Insert(0, -1, 0);
  EXPECT_EQ(Points(r), (std::vector<TPoint>{{-1, 0}, {3, 3}, {2, 2}, {1, 1}, {2, 2}, {3, 3}, {9, 9}}));
  EXPECT_EQ(Mbr(r), TRect(-1, 0, 9, 9));

  CPoints five;
  Fill(five, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
  // The second index may be -1, which limits the call to the one point named first. Index 5 is out
  // of range for five points, and so is the end of the range 3 to 5 in the Move below, which must
  // then move nothing.
  EXPECT_FALSE(five.Delete(5, -1));
  EXPECT_FALSE(five.Move(1, 1, 3, 5));
  EXPECT_TRUE(five.Move(10, 0, 1, -1));
  EXPECT_EQ(Points(five)[1], TPoint(11, 1));
  // The two ends may come in either order and both are included: points 0, 1 and 2 go.
  EXPECT_TRUE(five.Delete(2, 0));
  EXPECT_EQ(Points(five), (std::vector<TPoint>{{3, 3}, {4, 4}}));
  EXPECT_EQ(Mbr(five), TRect(3, 3, 4, 4));
  five.Delete(7);  // nothing removed
  EXPECT_EQ(five.GetCount(), 2u);

  CPoints s;
  Fill(s, {{1, 2}, {3, -4}});
  // A negative factor turns the bounds over as well. The old y range -4 to 2 becomes 4 to -2, and
  // has to be put back in order as -2 to 4.
  s.Scale(0, 0, 2.0, -1.0);
  EXPECT_EQ(Points(s), (std::vector<TPoint>{{2, -2}, {6, 4}}));
  EXPECT_EQ(Mbr(s), TRect(2, -2, 6, 4));
  CPoints half;
  Fill(half, {{2, 0}});
  // Scaling is about the centre (1, 1): x is (2 - 1) * 1.5 + 1 = 2.5, which rounds to 3, and y
  // stays (0 - 1) * 1 + 1 = 0.
  half.Scale(1, 1, 1.5, 1.0);
  EXPECT_EQ(Points(half)[0], TPoint(3, 0));

  CPoints rev;
  Fill(rev, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
  rev.Reverse();
  EXPECT_EQ(Points(rev), (std::vector<TPoint>{{5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}}));
  // Growing from five to seven points fills the new ones with (0, 0). The bounds still begin at x
  // = 1 afterwards, so a caller of Resize has to bring them up to date.
  rev.Resize(7);
  EXPECT_EQ(Points(rev)[6], TPoint(0, 0));
  EXPECT_EQ(Mbr(rev), TRect(1, 0, 5, 0));  // Resize leaves the bounds
  // Seven points take 7 * 4 = 28 bytes, so the request for two is raised to that. Unlike Append,
  // Reserve doesn't round to a power of two.
  rev.Reserve(2, false);
  EXPECT_EQ(rev.GetLimit(), 28u);  // never below the points held
  // With true the points are given up first, so the capacity can shrink to 3 * 4 = 12 bytes and
  // the bounds become empty.
  rev.Reserve(3, true);
  EXPECT_EQ(rev.GetCount(), 0u);
  EXPECT_EQ(rev.GetLimit(), 12u);
  EXPECT_EQ(Mbr(rev), kEmpty);
}

TEST_F(PointsTest, SearchAndNeighbours) {
  CPoints a;
  Fill(a, {{0, 0}, {12, 11}, {10, 10}});
  int32_t index = -1;
  // The first point within the tolerance wins, not the nearest: (12, 11) at index 1 comes before
  // the exact match at index 2. It is 2 and 1 away on the two axes but about 2.24 in a straight
  // line, so the tolerance isn't a straight-line distance.
  EXPECT_TRUE(a.Find(10, 10, index, 2));
  EXPECT_EQ(index, 1);
  // A failed search must leave the caller's index alone, so it is set to a value that no result
  // here could give.
  index = 7;
  EXPECT_FALSE(a.Find(30, 30, index, 2));
  EXPECT_EQ(index, 7);

  // The search goes round the ends of the array and skips points equal to the starting one.
  // Backwards from 0 in the second row, index 2 holds the same (0, 0), so the answer is 1. Where
  // no other position exists, as in the third and fifth rows, the answer is the start.
  const struct {
    std::initializer_list<TPoint> points;
    uint32_t from;
    bool forward;
    uint32_t next;
  } cases[] = {
      {{{0, 0}, {0, 0}, {5, 5}}, 0, true, 2},
      {{{0, 0}, {5, 5}, {0, 0}}, 0, false, 1},
      {{{4, 4}, {4, 4}}, 0, true, 0},
      {{{1, 1}, {2, 2}, {3, 3}}, 2, true, 0},
      {{{7, 7}}, 0, false, 0},
  };
  for (const auto& c : cases) {
    CPoints p;
    Fill(p, c.points);
    TCoord x = -9, y = -9;
    EXPECT_EQ(p.GetNextPoint(c.from, x, y, c.forward), c.next);
    // The coordinates are filled in even when the answer is the starting point itself, so the -9
    // must be gone in each row.
    EXPECT_EQ(TPoint(x, y), Points(p)[c.next]);
  }

  CPoints b, c;
  Fill(b, {{0, 0}, {12, 11}, {10, 10}});
  Fill(c, {{0, 0}, {12, 11}});
  EXPECT_TRUE(a.IsEqual(b));
  // The shorter array matches as far as it goes, so the count has to be part of the comparison.
  EXPECT_FALSE(a.IsEqual(c));
}

TEST_F(PointsTest, PointObjectsAndHandles) {
  auto* objects = new CArray<CPoint>;
  CPoints a;
  Fill(a, {{1, 2}, {-3, 4}});
  a.GetPoints(objects);
  a.GetPoints(objects);  // appends again
  ASSERT_EQ(objects->GetCount(), 4u);
  EXPECT_EQ(objects->GetAt(3)->GetX(), -3);
  CPoints b;
  b.SetPoints(objects);
  EXPECT_EQ(Points(b), (std::vector<TPoint>{{1, 2}, {-3, 4}, {1, 2}, {-3, 4}}));
  EXPECT_EQ(Mbr(b), TRect(-3, 2, 1, 4));
  const TPoint block[] = {{5, 5}, {6, -6}};
  // Replaces the four earlier points and takes the bounds afresh: the old left side of -3 must not
  // survive.
  b.SetPoints(block, 2);
  EXPECT_EQ(Points(b), (std::vector<TPoint>{{5, 5}, {6, -6}}));
  EXPECT_EQ(Mbr(b), TRect(5, -6, 6, 5));

  // The corners and the middles of the sides come out in order round the rectangle from (0, 0),
  // replacing what b held. The middles are at 4 / 2 = 2 and 10 / 2 = 5.
  CRect(0, 0, 10, 4).GetHotPoints(b);
  EXPECT_EQ(Points(b), (std::vector<TPoint>{{0, 0}, {0, 2}, {0, 4}, {5, 4}, {10, 4}, {10, 2}, {10, 0}, {5, 0}}));
  delete objects;
}

// Random edits against a vector, the bounds recomputed after every step.
TEST_F(PointsTest, ModelRun) {
  // The fixed seed repeats the same edits on each run, so the step number in a failure message is
  // enough to find the edit again.
  std::mt19937 random(131);
  std::uniform_int_distribution<int> coord(-500, 500), pick(0, 11);
  CPoints a;
  std::vector<TPoint> model;
  for (int step = 0; step < 3000; ++step) {
    const TPoint p(coord(random), coord(random));
    // An extra of 1 lets an insertion go behind the last point. With 0 and an empty model this
    // would be a remainder by zero, so the cases that use it leave first when the model is empty.
    const auto index = [&](size_t extra) { return static_cast<uint32_t>(random() % (model.size() + extra)); };
    switch (pick(random)) {
      case 0:
      case 1:
        a.Append(p.x, p.y);
        model.push_back(p);
        break;
      case 2: {
        const uint32_t i = index(1);
        a.Insert(i, p.x, p.y);
        model.insert(model.begin() + i, p);
        break;
      }
      case 3:
        if (model.empty()) break;
        {
          const uint32_t i = index(0);
          a.Delete(i);
          model.erase(model.begin() + i);
        }
        break;
      case 4:
        if (model.empty()) break;
        {
          // The ends are drawn in either order. CPoints takes them as they come, while the vector
          // needs a sorted half-open range: 4 and 2 erase from 2 up to, but not including, 5.
          const int32_t i = static_cast<int32_t>(index(0)), j = static_cast<int32_t>(index(0));
          EXPECT_TRUE(a.Delete(i, j));
          model.erase(model.begin() + std::min(i, j), model.begin() + std::max(i, j) + 1);
        }
        break;
      case 5:
        if (model.empty()) break;
        {
          const uint32_t i = index(0);
          a.SetPoint(i, p.x, p.y);
          model[i] = p;
        }
        break;
      case 6: {
        const TPoint more[] = {p, {p.y, p.x}};
        const bool reverse = random() & 1;
        a.Append(more, 2, reverse);
        model.push_back(reverse ? more[1] : more[0]);
        model.push_back(reverse ? more[0] : more[1]);
        break;
      }
      case 7:
        a.Reverse();
        std::reverse(model.begin(), model.end());
        break;
      case 8:
        if (model.empty()) break;
        a.Move(3, -2);
        for (TPoint& q : model) q.Set(q.x + 3, q.y - 2);
        break;
      case 9:
        if (model.empty()) break;
        {
          const int32_t i = static_cast<int32_t>(index(0));
          // Only point i moves. If it was the one holding a side of the bounds, that side may have
          // to shrink, which can't be known without looking at the other points.
          EXPECT_TRUE(a.Move(-1, 1, i, -1));
          model[i].Set(model[i].x - 1, model[i].y + 1);
        }
        break;
      case 10:
        // Clearing only one time in eight leaves the array room to grow long between clears.
        if (random() % 8 == 0) {
          a.Clear();
          model.clear();
        }
        break;
      default:
        if (model.empty()) break;
        // Mirrors about the vertical line x = p.x: with p.x = 10, a point at 4 goes to -1 * (4 -
        // 10) + 10 = 16. Left and right sides of the bounds change places.
        a.Scale(p.x, p.y, -1.0, 1.0);
        for (TPoint& q : model) q.Set(ToCoord(-1.0 * (q.x - p.x) + p.x), ToCoord(1.0 * (q.y - p.y) + p.y));
        break;
    }
    // A fatal assertion, because after the first difference the later steps would only repeat it.
    ASSERT_EQ(Points(a), model) << "step " << step;
    ASSERT_EQ(Mbr(a), BoundsOf(model)) << "step " << step;
  }
}

TEST_F(PointsTest, OutOfRangeMovesSaturate) {
  CPoints a;
  Fill(a, {{32000, 0}, {-32000, 5}});
  a.Move(1000, 0);
  // 32000 + 1000 is beyond the 16-bit range and stops at 32767, while -32000 + 1000 fits. One
  // point was clamped, so one report is expected, and none for the clamped side of the bounds.
  EXPECT_EQ(Points(a), (std::vector<TPoint>{{32767, 0}, {-31000, 5}}));
  EXPECT_EQ(Mbr(a), TRect(-31000, 0, 32767, 5));
  EXPECT_EQ(m_Reports, std::vector<std::u16string>{u"Exceeds TCoord limits: Point::Move"});
  m_Reports.clear();
  a.Scale(0, 0, -2.0, 1.0);
  // 32767 * -2 is held at -32768 and -31000 * -2 at 32767, so both points are reported.
  EXPECT_EQ(Points(a), (std::vector<TPoint>{{-32768, 0}, {32767, 5}}));
  EXPECT_EQ(Mbr(a), TRect(-32768, 0, 32767, 5));
  EXPECT_EQ(m_Reports, (std::vector<std::u16string>{u"Exceeds TCoord limits: Point::Scale",
                                                    u"Exceeds TCoord limits: Point::Scale"}));
}

TEST_F(PointsTest, ChangesReachTheHolder) {
  auto* reporting = new THolder(true);
  auto* silent = new THolder(false);
  MarkStored(reporting);
  MarkStored(silent);
  BeginCounting();
  // The order matters, as the operations run one after another on the same arrays: Append supplies
  // the point that SetPoint changes, and Delete leaves one for Clear to remove.
  const std::function<void(CPoints&)> ops[] = {
      [](CPoints& a) { a.Append(1, 1); },
      [](CPoints& a) { a.SetPoint(0, 2, 2); },
      [](CPoints& a) { a.Insert(0, 0, 0); },
      [](CPoints& a) { a.Reverse(); },
      [](CPoints& a) { a.Move(1, 1); },
      [](CPoints& a) { a.Delete(0); },
      [](CPoints& a) { a.Clear(); },
  };
  for (size_t i = 0; i < std::size(ops); ++i) {
    // Counts are reset before each operation, so that a guard is put down to the call that opened
    // it.
    m_Counting.Reset();
    ops[i](reporting->points);
    ops[i](silent->points);
    EXPECT_GT(Guards(reporting).opened, 0) << "op " << i;
    EXPECT_EQ(Guards(reporting).withdrawn, 0) << "op " << i;
    EXPECT_EQ(Guards(silent), testing::TGuardCount{}) << "op " << i;
  }
  // An equal point, and a point inside the bounds, change nothing that needs a guard
  // beyond the point's own.
  reporting->points.Append(5, 5);
  // Clear ended the loop above, so (5, 5) is the only point and setting index 0 to it again
  // changes nothing.
  m_Counting.Reset();
  reporting->points.SetPoint(0, 5, 5);
  EXPECT_EQ(Guards(reporting), testing::TGuardCount{});

  // Loading marks nothing changed.
  CStream stream;
  reporting->points.ObjectToBuffer(&stream);
  // Writing leaves the position at the end, so the stream must go back to the start before it can
  // be read.
  stream.Seek(0);
  m_Counting.Reset();
  ASSERT_TRUE(reporting->points.ObjectFromBuffer(&stream));
  EXPECT_EQ(Guards(reporting), testing::TGuardCount{});
  delete silent;
  delete reporting;
}

TEST_F(PointsTest, StoredForm) {
  CPoints a;
  Fill(a, {{1, 2}, {-1, -2}});
  CStream stream;
  ASSERT_TRUE(a.ObjectToBuffer(&stream));
  EXPECT_EQ(a.GetPreferredSize(), 20u);
  ASSERT_EQ(stream.GetSize(), 20u);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // A 32-bit length in bytes, 8 for two points, comes first, then the points as 16-bit pairs, then
  // the bounds as minimum x and y and maximum x and y, low bytes first: 4 + 8 + 8 = 20.
  const std::vector<uint8_t> golden = {8, 0, 0, 0, 1, 0, 2, 0, 0xFF, 0xFF, 0xFE, 0xFF,
                                       0xFF, 0xFF, 0xFE, 0xFF, 1, 0, 2, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 20), golden);

  // The stored bounds are read as they stand.
  std::vector<uint8_t> odd = golden;
  // Byte 16 is the low byte of the maximum x, behind 4 bytes of length, 8 of points and 4 of
  // minimum. Working the bounds out again would give 1 and not 9.
  odd[16] = 9;
  CStream in;
  in.Write(odd.data(), static_cast<uint32_t>(odd.size()));
  in.Seek(0);
  CPoints b;
  ASSERT_TRUE(b.ObjectFromBuffer(&in));
  EXPECT_EQ(Points(b), (std::vector<TPoint>{{1, 2}, {-1, -2}}));
  EXPECT_EQ(Mbr(b), TRect(-1, -2, 9, 2));
}

// Past the stretch of points read at once, every point reads back where it was written.
TEST_F(PointsTest, ALongArrayReadsBackPointForPoint) {
  CPoints a;
  std::vector<TPoint> points;
  // Both coordinates stay in the 16-bit range: the last point, i = 149, is (15439, -14453). As x
  // grows with each step no two points are equal, so a block read to the wrong place would show.
  for (int i = 0; i < 150; ++i) points.emplace_back(static_cast<TCoord>(i * 211 - 16000), static_cast<TCoord>(-i * 97));
  a.SetPoints(points.data(), static_cast<uint32_t>(points.size()));
  CStream stream;
  ASSERT_TRUE(a.ObjectToBuffer(&stream));
  stream.Seek(0);
  CPoints b;
  ASSERT_TRUE(b.ObjectFromBuffer(&stream));
  EXPECT_EQ(Points(b), points);
  EXPECT_EQ(Mbr(b), Mbr(a));
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

// Short, inconsistent and random stored forms fail cleanly and leave the array as it was.
TEST_F(PointsTest, DamagedStoredForms) {
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      {8, 0, 0},
      {7, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0},  // not whole points
      {8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 1, 0, 2, 0, 3, 0},      // bounds cut short
      {0xFC, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0},                        // a length beyond the bytes
  };
  std::mt19937 random(7);
  std::vector<std::vector<uint8_t>> all = cases;
  for (int i = 0; i < 400; ++i) {
    std::vector<uint8_t> bytes(random() % 40);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // Four random bytes would nearly always claim more than is there. Giving about half of the
    // inputs a length below 48 lets some of them be read, for example a claim of 16 with 28 bytes
    // or more.
    if (bytes.size() >= 4 && (random() & 1)) {
      const uint32_t claim = static_cast<uint32_t>(random() % 48);
      for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(claim >> (8 * k));
    }
    all.push_back(bytes);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const std::vector<uint8_t>& bytes = all[i];
    CStream in;
    in.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    in.Seek(0);
    CPoints a;
    // One known point shows whether a failed read touched the array.
    Fill(a, {{4, 4}});
    const bool read = a.ObjectFromBuffer(&in);
    uint32_t claim = 0;
    for (int k = 0; k < 4 && k < static_cast<int>(bytes.size()); ++k) claim |= uint32_t{bytes[k]} << (8 * k);
    // A readable form has a length divisible by 4 and at least 12 bytes besides the points: 4 of
    // length and 8 of bounds. Bytes left over are allowed. The sum needs 64 bits: the claim
    // 0xFFFFFFFC plus 12 would wrap to 8 in 32 bits, just the size of that table entry.
    const bool whole = bytes.size() >= 4 && claim % 4 == 0 && bytes.size() >= 12 + uint64_t{claim};
    ASSERT_EQ(read, whole) << "case " << i;
    if (!read) {
      EXPECT_EQ(Points(a), (std::vector<TPoint>{{4, 4}})) << "case " << i;
      EXPECT_EQ(Mbr(a), TRect(4, 4, 4, 4)) << "case " << i;
    } else {
      EXPECT_EQ(a.GetCount(), claim / 4) << "case " << i;
    }
  }
}

}  // namespace
}  // namespace gnx
