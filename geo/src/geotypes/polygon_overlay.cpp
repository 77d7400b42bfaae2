// The crossing-node table of two polygon rings: finding and classifying every contact
// of a segment of A with a segment of B, ordering the nodes along each segment, and
// removing nodes. Every decision is an exact side test or an exact equality of the
// 16-bit points; the only computed points are the snapped crossings of LineInters.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "geotypes/segment_grid.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/points.h"

namespace gnx {
namespace {

int32_t Side(const TPoint& p1, const TPoint& p2, const TPoint& q) {
  return CPoints::DotToLine(p1.x, p1.y, p2.x, p2.y, q.x, q.y);
}

// The next vertex after point index: the first ring point after it whose
// coordinates differ.
TPoint NextVertex(const CPoints* points, uint32_t index) {
  TCoord x = 0, y = 0;
  points->GetNextPoint(index, x, y, true);
  return TPoint(x, y);
}

// Segments in the order of the interval list, each once even where intervals overlap.
std::vector<int32_t> SegmentsOf(const std::vector<TPoint>& intervals, int32_t segments) {
  std::vector<int32_t> out;
  std::vector<char> seen(static_cast<size_t>(std::max(segments, 0)), 0);
  for (const TPoint& run : intervals) {
    const int32_t first = std::max<int32_t>(run.x, 0);
    const int32_t last = std::min<int32_t>(run.y, segments - 1);
    for (int32_t s = first; s <= last; ++s) {
      if (seen[static_cast<size_t>(s)]) continue;
      seen[static_cast<size_t>(s)] = 1;
      out.push_back(s);
    }
  }
  return out;
}

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

// The list links of one ring's lists.
struct TListView {
  TCrossNodes& nodes;
  TNodeHeads& heads;
  bool onA;
  int32_t& Next(int32_t n) { return onA ? nodes[n].nextOnA : nodes[n].nextOnB; }
  int32_t& Prev(int32_t n) { return onA ? nodes[n].prevOnA : nodes[n].prevOnB; }
  int32_t& Head(int32_t n) { return heads[static_cast<uint32_t>(onA ? nodes[n].segA : nodes[n].segB)]; }
  // Links n in before `before` (-1: after `after`, the list's last node, or as the
  // only node when after is -1 too).
  void Link(int32_t n, int32_t after, int32_t before) {
    Prev(n) = after;
    Next(n) = before;
    if (after != -1) Next(after) = n;
    else Head(n) = n;
    if (before != -1) Prev(before) = n;
  }
};

}  // namespace

bool CPolygon::FindContourCrossings(CPolygon* other, TCrossNodes& nodes, TNodeHeads& headA, TNodeHeads& headB,
                                    bool& cross, bool& shared, TSegmentGrid* gridOfB, bool headBClear) {
  cross = false;
  shared = false;
  CPoints* a = GetPoints();
  CPoints* b = other->GetPoints();
  const int32_t nA = static_cast<int32_t>(a->GetCount()), nB = static_cast<int32_t>(b->GetCount());
  if (nA < 2 || nB < 2) return false;
  // 1. Rectangles that do not meet (touching sides meet).
  TRect ra, rb;
  a->GetMbr(ra);
  other->GetMbr(rb);
  if (!ra.IsIntersect(rb)) return false;
  // 2. Critical intervals within the common rectangle; a ring inside the other's
  // rectangle is taken whole.
  const TRect common(std::max(ra.MinX, rb.MinX), std::max(ra.MinY, rb.MinY), std::min(ra.MaxX, rb.MaxX),
                     std::min(ra.MaxY, rb.MaxY));
  std::vector<TPoint> intervalsA, intervalsB;
  if (rb.IsInside(ra)) intervalsA.emplace_back(0, static_cast<TCoord>(nA - 2));
  else FindCriticalIntervals(intervalsA, common);
  if (gridOfB || ra.IsInside(rb)) intervalsB.emplace_back(0, static_cast<TCoord>(nB - 2));
  else other->FindCriticalIntervals(intervalsB, common);
  // 3.
  headA.Resize(static_cast<uint32_t>(nA) * sizeof(int32_t), false);
  headB.Resize(static_cast<uint32_t>(nB) * sizeof(int32_t), false);
  if (intervalsA.empty() || intervalsB.empty()) return false;
  for (int32_t s = 0; s < nA; ++s) headA[static_cast<uint32_t>(s)] = -1;
  if (!headBClear)
    for (int32_t s = 0; s < nB; ++s) headB[static_cast<uint32_t>(s)] = -1;

  const TPoint* pa = a->GetPoints();
  const TPoint* pb = b->GetPoints();
  TListView listA{nodes, headA, true}, listB{nodes, headB, false};

  // Appends a node and links it into the ring and both segment lists.
  auto add = [&](int32_t kind, const TPoint& p, int32_t i, int32_t j) {
    if (kind < cnTouchApart) cross = true;
    else shared = true;
    const int32_t c = static_cast<int32_t>(nodes.GetCount());
    TCrossNode record;
    record.pt = p;
    record.kind = kind;
    record.segA = i;
    record.segB = j;
    if (c > 0) {
      record.ringPrev = c - 1;
      record.ringNext = 0;
    }
    nodes.Append(record);
    if (static_cast<int32_t>(nodes.GetCount()) != c + 1) return;  // no memory: nothing made
    if (c > 0) {
      nodes[static_cast<uint32_t>(c - 1)].ringNext = c;
      nodes[0].ringPrev = c;
    }
    auto place = [&](TListView& list, const TPoint& start, CPolygon* compared) {
      const int32_t head = list.Head(c);
      if (head == -1) {
        list.Link(c, -1, -1);
        return;
      }
      const int32_t dx = std::abs(p.x - start.x), dy = std::abs(p.y - start.y);
      int32_t e = head, before = -1;
      while (e != -1) {
        const TPoint& q = nodes[static_cast<uint32_t>(e)].pt;
        const int32_t ex = std::abs(q.x - start.x), ey = std::abs(q.y - start.y);
        if (dx <= ex && dy <= ey) {
          // Equal distances on both axes from the start are one point only when the
          // points are equal: snapped crossings can lie either side of the segment.
          if (dx == ex && dy == ey && q == p) {
            InsertCoincidentNode(nodes, headA, headB, compared, e, c, start, list.onA);
            return;
          }
          break;
        }
        before = e;
        e = list.Next(e);
      }
      list.Link(c, before, e);
    };
    place(listA, pa[i], other);
    place(listB, pb[j], this);
  };

  bool stretchTurn = false;  // the state T of a partial opposite overlap (code -6)
  // Decides the kind of one contact (0: no node) and its point.
  auto classify = [&](int32_t r, TPoint& p, int32_t k, int32_t c, int32_t i, int32_t j, bool& again) -> int32_t {
    const TPoint &a1 = pa[i], &a2 = pa[i + 1], &b1 = pb[j], &b2 = pb[j + 1];
    auto codeOf = [](const TPoint& p1, const TPoint& p2, const TPoint& p3, const TPoint& p4) {
      int32_t kind = 0, code = 0;
      LineInters(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, nullptr, nullptr, &kind, &code);
      return code;
    };
    // A2 = B2 (P = A2).
    auto sharedEnd = [&](int32_t rr, int32_t code) -> int32_t {
      const TPoint& x = a2;
      const TPoint a3 = NextVertex(a, static_cast<uint32_t>(i + 1)), b3 = NextVertex(b, static_cast<uint32_t>(j + 1));
      const int32_t ta = Side(a1, x, a3), tb = Side(b1, x, b3), sba = Side(b1, x, a3), sab = Side(a1, x, b3),
                    sob = Side(x, a3, b3);
      auto f = [&] { return FollowCommonRun(b, i, j, true, true); };
      if (rr == 3) {
        if (ta == 1) {
          if (sab >= 0 && sob >= 0) {
            if (sab == 0) return cnExitAlong;
            if (sob == 0) return f() ? cnExitAlong : 0;
            return cnExit;
          }
          return (tb == -1 || sab >= 0) ? cnTouchWithin : cnTouchApart;
        }
        if (sba == 1) {
          if (sab == 1 || sob == 1) {
            if (ta == 0 && (sab >= 0 || tb == -1)) return cnTouchWithin;
            if (ta == -1 && (sab >= 0 || tb == -1)) return 0;
            return ta == -1 ? cnTouchAround : cnTouchApart;
          }
          if ((sab == 0) != (sob == 0)) {
            if (sob == 0) return f() ? 0 : cnEnterAlong;
            return 0;
          }
          if (sab == 0 && sob == 0) return tb == 1 ? cnExitAlong : cnTouchWithin;
          return cnEnter;
        }
        if (sba == 0) return (sab == -1 && sob <= 0) ? cnEnterAlong : 0;
        if (sab <= 0 && sob <= 0) {
          if (sab == 0 || sob == 0) return (sob == 0 && (tb <= 0 || sab != 0) && !f()) ? 0 : cnExitAlong;
          return tb >= 0 ? cnTouchApart : cnTouchWithin;
        }
        return cnExit;
      }
      if (rr == 2) {
        if (ta >= 0 && sba == -1) {
          if (sab == -1 || sob == -1) return (tb >= 0 || sob >= 0) ? cnTouchApart : cnTouchWithin;
          if (sab == 0 && sob == 0) return tb >= 0 ? cnTouchApart : cnExitAlong;
          if (sob == 0) return f() ? cnExitAlong : 0;
          if (sab == 0) return cnExitAlong;
          return cnExit;
        }
        if (ta >= 0 && sba == 0) return (sab >= 0 && sob == 1) ? 0 : cnEnterAlong;
        if (ta >= 0) {  // sba = 1
          if (sab == -1 || sob == -1) return cnEnter;
          if (sab == 0 || sob == 0) {
            if (sab == 0 && (tb <= 0 || sob != 0)) return 0;
            return f() ? 0 : cnEnterAlong;
          }
          return tb >= 0 ? cnTouchAround : 0;
        }
        // ta = -1
        if (sab == 1 || sob == 1) return (tb >= 0 || sab <= 0) ? cnTouchAround : 0;
        if (sob == 0) return f() ? 0 : cnEnterAlong;
        return sab != 0 ? cnEnter : 0;
      }
      // rr = 1: collinear segments ending together.
      const int32_t ca = ta == 0 ? codeOf(a1, x, x, a3) : 0, cb = tb == 0 ? codeOf(b1, x, x, b3) : 0;
      if (code == 8) {
        if (ta == 0 && tb == 0) {
          if (ca == 8 && cb == 8) return 0;
          if (ca == 8) return cnEnterAlong;
          if (cb == 8) return cnExitAlong;
          return cnTouchApart;
        }
        if (tb == 0) {
          if (cb == 8) return ta == 1 ? cnExitAlong : 0;
          return ta == 1 ? cnTouchApart : cnTouchAround;
        }
        if (ta == 0) {
          if (ca == 8) return tb == 1 ? cnEnterAlong : 0;
          return tb == 1 ? cnTouchApart : cnTouchWithin;
        }
        if (ta == tb) return ta == 1 ? cnTouchApart : 0;
        if (sob == 0) {
          if (ta == 1) return f() ? cnExitAlong : 0;
          return f() ? 0 : cnEnterAlong;
        }
        if (ta == 1) return sob == 1 ? cnExit : cnTouchWithin;
        return sob == 1 ? cnTouchAround : cnEnter;
      }
      if (sob != 0) {
        if (ta + tb == 2 || ta + tb == -2) return sob == 1 ? cnExitAlong : 0;
        if (ta != 0 && tb != 0) return tb == 1 ? cnExitAlong : 0;
        if (tb == 0) return (cb == 8 && ta == 1) ? 0 : cnExitAlong;
        if (ca == 8) return tb == 1 ? cnExitAlong : 0;
        return cnEnterAlong;
      }
      if (ta != 0) return (ta == tb || tb <= 0) ? 0 : cnExitAlong;
      if ((ca == 8 && cb == 8) || (ca < 0 && cb < 0)) return 0;
      return ca == 8 ? cnExitAlong : cnEnterAlong;
    };

    if (r == 1) {
      shared = true;
      if (c == -7 || c == -5) return 0;
      if ((c == -2 && k == 4) || (c == -1 && k == 3)) return 0;
      if (c == 5) k = 5;
      if (c == 8 && k != 5) return 0;
      if (k == 5) {
        p = a2;
        return sharedEnd(1, c);
      }
      // The end of a common stretch.
      const TPoint a3 = NextVertex(a, static_cast<uint32_t>(i + 1)), b3 = NextVertex(b, static_cast<uint32_t>(j + 1));
      const int32_t sa = Side(a1, a2, a3), sb = Side(a1, a2, b3);
      const int32_t ca = sa == 0 ? codeOf(a1, a2, a2, a3) : 0, cb = sb == 0 ? codeOf(b1, b2, b2, b3) : 0;
      const bool aTurns = sa == 1 || (sa == 0 && ca != 8);
      auto atB2 = [&](int32_t kind, int32_t wanted) -> int32_t {
        if (sb == wanted || (sb == 0 && cb != 8)) {
          p = b2;
          return kind;
        }
        return 0;
      };
      auto atA2 = [&](int32_t kind) -> int32_t {
        if (!aTurns) return 0;
        p = a2;
        return kind;
      };
      switch (c) {
        case 2:
        case 3:
          return atA2(cnEnterAlong);
        case -2:
          return atA2(cnExitAlong);
        case 1:
        case 4:
          return atB2(cnExitAlong, 1);
        case -1:
          return atB2(cnEnterAlong, -1);
        case -6:
          if (!stretchTurn) {
            stretchTurn = true;
            again = true;
            return atB2(cnEnterAlong, -1);
          }
          stretchTurn = false;
          return atA2(cnExitAlong);
        default:
          return 0;
      }
    }
    // One contact point.
    switch (k) {
      case 1:
        return r;
      case 5:
        p = a2;
        return sharedEnd(r, c);
      case 7: {  // A2 strictly inside b
        p = a2;
        const TPoint a3 = NextVertex(a, static_cast<uint32_t>(i + 1));
        int32_t k2 = 0, c2 = 0;
        const int32_t r2 = LineInters(a2.x, a2.y, a3.x, a3.y, b1.x, b1.y, b2.x, b2.y, nullptr, nullptr, &k2, &c2);
        if (r2 == r) return r;
        if (r2 == 1) {
          if (c2 >= 0) {
            const bool g = FollowCommonRun(b, i, j, true, false);
            return r == 2 ? (g ? 0 : cnEnterAlong) : (g ? cnExitAlong : 0);
          }
          return r == 2 ? cnEnterAlong : 0;
        }
        // A turns back at A2: which side of A2-a3 A1 lies on tells whether A's corner
        // is convex (touching B from one side only) or reflex (wrapped round b).
        const int32_t s = Side(a2, a3, a1);
        if (r == 2) return s >= 0 ? cnTouchApart : cnTouchAround;
        return s >= 0 ? cnTouchWithin : 0;
      }
      case 9: {  // B2 strictly inside a
        p = b2;
        const TPoint b3 = NextVertex(b, static_cast<uint32_t>(j + 1));
        int32_t k2 = 0, c2 = 0;
        const int32_t r2 = LineInters(a1.x, a1.y, a2.x, a2.y, b2.x, b2.y, b3.x, b3.y, nullptr, nullptr, &k2, &c2);
        if (r2 == r) return r;
        if (r2 == 1) {
          if (c2 >= 0) {
            const bool g = FollowCommonRun(b, i, j, false, true);
            return r == 2 ? (g ? 0 : cnEnterAlong) : (g ? cnExitAlong : 0);
          }
          return r == 2 ? 0 : cnExitAlong;
        }
        const int32_t s = Side(b1, b2, b3);
        if (r == 2) return s >= 0 ? cnTouchAround : 0;
        return s >= 0 ? cnTouchApart : cnTouchWithin;
      }
      default:
        return 0;  // classified at the end of a neighbouring segment
    }
  };

  const std::vector<int32_t> segmentsA = SegmentsOf(intervalsA, nA - 1);
  // Only pairs whose rectangles meet can touch (LineInters answers 0 for the others), so
  // the grid's candidates, in B's order, stand for all of B. B's runs ascend, so its
  // segments come in index order from either grid.
  std::vector<int32_t> segmentsB;
  std::optional<TSegmentGrid> ownGrid;
  if (!gridOfB) {
    segmentsB = SegmentsOf(intervalsB, nB - 1);
    ownGrid.emplace(pb, segmentsB);
  }
  TSegmentGrid& grid = gridOfB ? *gridOfB : *ownGrid;
  std::vector<int32_t> candidates;
  for (const int32_t i : segmentsA) {
    if (pa[i] == pa[i + 1]) continue;
    grid.Candidates(TSegmentGrid::BoxOf(pa[i], pa[i + 1]), candidates);
    for (const int32_t place : candidates) {
      const int32_t j = gridOfB ? place : segmentsB[static_cast<size_t>(place)];
      if (pb[j] == pb[j + 1]) continue;
      bool again = true;
      while (again) {
        again = false;
        TCoord px = 0, py = 0;
        int32_t k = 0, c = 0;
        const int32_t r = LineInters(pa[i].x, pa[i].y, pa[i + 1].x, pa[i + 1].y, pb[j].x, pb[j].y, pb[j + 1].x,
                                     pb[j + 1].y, &px, &py, &k, &c);
        if (r == 0) continue;
        TPoint p(px, py);
        const int32_t kind = classify(r, p, k, c, i, j, again);
        if (kind != 0) add(kind, p, i, j);
      }
    }
  }
  return nodes.GetCount() > 0;
}

void CPolygon::InsertCoincidentNode(TCrossNodes& nodes, TNodeHeads& headA, TNodeHeads& headB, CPolygon* other,
                                    int32_t first, int32_t node, const TPoint& start, bool onA) {
  (void)start;
  TListView list{nodes, onA ? headA : headB, onA};
  const TPoint* po = other->GetPoints()->GetPoints();
  const TPoint x = nodes[static_cast<uint32_t>(node)].pt;
  auto segmentOf = [&](int32_t n, TPoint& s, TPoint& e) {
    const int32_t seg = onA ? nodes[static_cast<uint32_t>(n)].segB : nodes[static_cast<uint32_t>(n)].segA;
    s = po[seg];
    e = po[seg + 1];
  };
  // Kinds as the list's own ring sees them, along-kinds as plain ones.
  auto senseKind = [&](int32_t n) {
    int32_t k = nodes[static_cast<uint32_t>(n)].kind;
    if (!onA) k = (k == cnEnter || k == cnEnterAlong) ? cnExit : cnEnter;
    return k == cnEnterAlong ? cnEnter : k == cnExitAlong ? cnExit : k;
  };
  const bool touching = nodes[static_cast<uint32_t>(node)].kind >= cnTouchApart;
  // Whether the new node goes before member e.
  auto before = [&](int32_t e) {
    TPoint ns, ne, es, ee;
    segmentOf(node, ns, ne);
    segmentOf(e, es, ee);
    const int32_t kn = senseKind(node), ke = senseKind(e);
    const int32_t senseN = kn == cnEnter ? 1 : -1, senseE = ke == cnEnter ? 1 : -1;
    TCoord qx = 0, qy = 0;
    int32_t k = 0, c = 0;
    const int32_t r = LineInters(ns.x, ns.y, ne.x, ne.y, es.x, es.y, ee.x, ee.y, &qx, &qy, &k, &c);
    if (r == 0) {
      const int32_t d1 = Side(es, ee, ns), d2 = Side(es, ee, ne);
      if (d1 != d2) return Side(ns, ne, es) == senseN;
      return d1 != senseE;
    }
    if ((r == 2 || r == 3) && !(TPoint(qx, qy) == x)) {
      const bool fromStart = k == 4 || k == 5 || k == 6 || (k == 8 && ke != kn) || (k == 9 && ke == kn);
      return (fromStart ? Side(es, ee, ns) : Side(es, ee, ne)) != senseE;
    }
    if ((r == 2 || r == 3) && k != 5) {
      if (ke != kn && (k == 3 || k == 9)) return r == (ke == cnEnter ? cnExit : cnEnter);
      return r == ke;
    }
    // The segments are collinear or both end at the point: exits first.
    return senseN < senseE;
  };

  int32_t e = first, last = -1;
  bool linked = false;
  while (e != -1 && nodes[static_cast<uint32_t>(e)].pt == x) {
    if (!touching && nodes[static_cast<uint32_t>(e)].kind < cnTouchApart && before(e)) {
      list.Link(node, list.Prev(e), e);
      linked = true;
      break;
    }
    last = e;
    e = list.Next(e);
  }
  // Nodes matched by equal distances from the segment's start need not be at one
  // point (snapped crossings on either side of a segment): such a node goes before
  // the first one matched.
  if (!linked && last == -1) list.Link(node, list.Prev(first), first);
  else if (!linked) list.Link(node, last, list.Next(last));
  // The group mark moves to the new node.
  const uint32_t mark = onA ? 0x1u : 0x100u, clear = onA ? 0xFFu : 0xFFFFFF00u;
  int32_t g = node;
  while (list.Prev(g) != -1 && nodes[static_cast<uint32_t>(list.Prev(g))].pt == x) g = list.Prev(g);
  for (; g != -1 && nodes[static_cast<uint32_t>(g)].pt == x; g = list.Next(g))
    nodes[static_cast<uint32_t>(g)].groupFlags &= ~clear;
  nodes[static_cast<uint32_t>(node)].groupFlags |= mark;
}

bool CPolygon::FollowCommonRun(CPoints* bPoints, int32_t i, int32_t j, bool advanceA, bool advanceB) {
  CPoints* a = GetPoints();
  const uint32_t nA = a->GetCount(), nB = bPoints->GetCount();
  struct TSegment {
    uint32_t from, to;
  };
  uint32_t movesA = 0, movesB = 0;
  auto moveOn = [](CPoints* points, TSegment& s, uint32_t& moves) {
    TCoord x = 0, y = 0;
    s.from = s.to;
    s.to = points->GetNextPoint(s.to, x, y, true);
    ++moves;
  };
  TSegment sa{static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1)};
  TSegment sb{static_cast<uint32_t>(j), static_cast<uint32_t>(j + 1)};
  if (advanceA) moveOn(a, sa, movesA);
  if (advanceB) moveOn(bPoints, sb, movesB);
  const TPoint* pa = a->GetPoints();
  const TPoint* pb = bPoints->GetPoints();
  bool answer = false;
  // Rings that coincide all the way round would run for ever: one round of either
  // ring is the most a common stretch can hold.
  while (movesA < nA && movesB < nB) {
    int32_t k = 0, c = 0;
    const TPoint &a1 = pa[sa.from], &a2 = pa[sa.to], &b1 = pb[sb.from], &b2 = pb[sb.to];
    if (LineInters(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, nullptr, nullptr, &k, &c) != 1) break;
    if ((c == 1 && k == 5) || c == 5 || (c == 2 && k == 5)) {
      answer = false;
      moveOn(a, sa, movesA);
      moveOn(bPoints, sb, movesB);
    } else if (c == 1 || c == 4) {
      answer = false;
      moveOn(bPoints, sb, movesB);
    } else if (c == 2 || c == 3) {
      answer = true;
      moveOn(a, sa, movesA);
    } else {
      break;
    }
  }
  return answer;
}

bool CPolygon::IsCrossingByAngles(const TPoint& r, const TPoint& x, const TPoint& p1, const TPoint& p2,
                                  const TPoint& p3, const TPoint& p4) {
  struct TDir {
    int64_t x, y;
  };
  auto dir = [&](const TPoint& p) { return TDir{int64_t(p.x) - x.x, int64_t(p.y) - x.y}; };
  const TDir u[5] = {{0, 0}, dir(p1), dir(p2), dir(p3), dir(p4)};
  const TDir ref = dir(r);
  if (Cross(u[2].x, u[2].y, u[4].x, u[4].y) == 0) return true;
  // The pair of directions (one of each ring) that run along each other, the last found.
  int32_t p = 0, q = 0;
  for (int32_t s = 1; s <= 2; ++s)
    for (int32_t t = 3; t <= 4; ++t) {
      const bool nonZero = (u[s].x != 0 || u[s].y != 0) && (u[t].x != 0 || u[t].y != 0);
      if (nonZero && Cross(u[s].x, u[s].y, u[t].x, u[t].y) == 0 && u[s].x * u[t].x + u[s].y * u[t].y > 0) {
        p = s;
        q = t;
      }
    }
  // Angles counter-clockwise from the reference, compared exactly: first by half
  // ([0, pi) or [pi, 2 pi)), then by the turn from one to the other.
  auto half = [&](const TDir& d) {
    const int64_t c = Cross(ref.x, ref.y, d.x, d.y);
    return (c < 0 || (c == 0 && ref.x * d.x + ref.y * d.y < 0)) ? 1 : 0;
  };
  auto less = [&](const TDir& d1, const TDir& d2) {
    const int h1 = half(d1), h2 = half(d2);
    if (h1 != h2) return h1 < h2;
    return Cross(d1.x, d1.y, d2.x, d2.y) > 0;
  };
  auto isZeroAngle = [&](const TDir& d) {
    return Cross(ref.x, ref.y, d.x, d.y) == 0 && ref.x * d.x + ref.y * d.y > 0;
  };
  int32_t m = 0, big = 0;
  for (int32_t s = 1; s <= 4; ++s) {
    const TDir& d = u[s];
    if ((d.x == 0 && d.y == 0) || (ref.x == 0 && ref.y == 0)) continue;
    const bool belowMin = m == 0 ? half(d) == 0 : less(d, u[m]);
    if (belowMin) {
      m = s;
    } else {
      const bool aboveMax = big == 0 ? !isZeroAngle(d) : less(u[big], d);
      if (aboveMax) big = s;
    }
  }
  if (m == p || m == q) return big <= 2;
  return m <= 2;
}

void CPolygon::UnlinkNode(int32_t node, TCrossNodes& nodes, TNodeHeads& headA, TNodeHeads& headB) {
  const TCrossNode n = nodes[static_cast<uint32_t>(node)];
  if (n.nextOnA != -1) nodes[static_cast<uint32_t>(n.nextOnA)].prevOnA = n.prevOnA;
  if (n.prevOnA != -1) nodes[static_cast<uint32_t>(n.prevOnA)].nextOnA = n.nextOnA;
  else if (headA[static_cast<uint32_t>(n.segA)] == node) headA[static_cast<uint32_t>(n.segA)] = n.nextOnA;
  if (n.nextOnB != -1) nodes[static_cast<uint32_t>(n.nextOnB)].prevOnB = n.prevOnB;
  if (n.prevOnB != -1) nodes[static_cast<uint32_t>(n.prevOnB)].nextOnB = n.nextOnB;
  else if (headB[static_cast<uint32_t>(n.segB)] == node) headB[static_cast<uint32_t>(n.segB)] = n.nextOnB;
  if (n.ringPrev == -1) return;
  if (n.ringPrev != n.ringNext) {
    nodes[static_cast<uint32_t>(n.ringPrev)].ringNext = n.ringNext;
    nodes[static_cast<uint32_t>(n.ringNext)].ringPrev = n.ringPrev;
  } else {
    nodes[static_cast<uint32_t>(n.ringPrev)].ringNext = -1;
    nodes[static_cast<uint32_t>(n.ringPrev)].ringPrev = -1;
  }
}

}  // namespace gnx
