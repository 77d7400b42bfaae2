/*
 * Gives a line of vertices its basic behaviour: copying, joining, measuring, painting, labelling
 * and answering whether it meets or covers other shapes. Everything works on the one point list
 * returned by GetPoints, where segment i joins points i and i + 1. The public intersection calls
 * switch on the other shape's type and either run a pairwise test here or hand the question to the
 * other shape with the operands swapped. The pairwise tests rest on LineInters, whose result 1
 * marks collinear contact and whose code tells how the two segments overlap. Clipping results come
 * from the DoIntersect overloads.
 */
#include "gnxgeo/polyline.h"

#include <cmath>
#include <typeinfo>
#include <vector>

#include "geotypes/canvas_access.h"
#include "gnx/array.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"

namespace gnx {
namespace {

// Text along a line is centred on its anchor both ways.
constexpr int32_t kAlongLineAlignment = 18;

// A copy rather than a view, because the callers go on to change a point list that may be the very
// one read here.
std::vector<TPoint> VertexCopy(CPoints* points) {
  const TPoint* p = points->GetPoints();
  return std::vector<TPoint>(p, p + points->GetCount());
}

void Put(CPoints* points, const std::vector<TPoint>& v) { points->SetPoints(v.data(), static_cast<uint32_t>(v.size())); }

}  // namespace

// --- instances and copies ---

CAnyObject* CPolyline::CreateInstance(bool array) {
  if (array) return new CArray<CPolyline>;
  return new CPolyline;
}

CAnyObject* CPolyline::Clone(CAnyObject* target) {
  // The target is reused only when its dynamic type is exactly that of this object. Otherwise a
  // new CPolyline is made and the target stays untouched, so callers must use the returned
  // pointer.
  CPolyline* into = target && typeid(*target) == typeid(*this) ? static_cast<CPolyline*>(target) : new CPolyline;
  if (into != this) into->GetPoints()->SetPoints(GetPoints()->GetPoints(), GetPoints()->GetCount());
  return into;
}

void CPolyline::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20220;
  else if (request == 2) request = 20221;
}

bool CPolyline::TopologyTest(int32_t flags) {
  // Duplicates go first, so the overlap test sees the reduced list. This flag changes the line
  // itself; without flag 0x01 the answer is true whatever the shape.
  if (flags & 0x10) DropDuplicatedPoints();
  if (flags & 0x01) return SelfIntersectionTest();
  return true;
}

// --- appending ---

void CPolyline::Append(CPoints* points) {
  if (!points) return;
  // Copied first so that a line can be appended to itself: growing the list could move the points
  // being read.
  const std::vector<TPoint> add = VertexCopy(points);
  GetPoints()->Append(add.data(), static_cast<uint32_t>(add.size()), false);
}

// Joins at this line's last point only. If the other line starts or ends there, the shared vertex
// is left out so that it is not stored twice; with no shared end all its points are appended,
// which adds a connecting segment.
void CPolyline::Append(CPolyline* other) {
  if (!other) return;
  std::vector<TPoint> add = VertexCopy(other->GetPoints());
  if (add.empty()) return;
  CPoints* mine = GetPoints();
  TCoord lx = 0, ly = 0;
  if (!mine->GetLast(lx, ly)) {
    mine->Append(add.data(), static_cast<uint32_t>(add.size()), false);
    return;
  }
  const TPoint last(lx, ly);
  if (add.front() == last) {
    mine->Append(add.data() + 1, static_cast<uint32_t>(add.size() - 1), false);
  } else if (add.back() == last) {
    mine->Append(add.data(), static_cast<uint32_t>(add.size() - 1), true);
  } else {
    mine->Append(add.data(), static_cast<uint32_t>(add.size()), false);
  }
}

// Joins b to a at whichever ends coincide and stores the result in a; b is not changed. The points
// of a keep their direction in every case, and b is reversed where needed. An empty b counts as
// joined, and false means that no ends meet and a is as before.
bool CPolyline::UniteLinesByEnds(CPolyline* a, CPolyline* b) {
  if (!a || !b) return false;
  std::vector<TPoint> pb = VertexCopy(b->GetPoints());
  if (pb.empty()) return true;
  std::vector<TPoint> pa = VertexCopy(a->GetPoints());
  if (pa.empty()) {
    Put(a->GetPoints(), pb);
    return true;
  }
  std::vector<TPoint> joined;
  if (pb.front() == pa.back()) {
    joined = pa;
    joined.insert(joined.end(), pb.begin() + 1, pb.end());
  } else if (pb.back() == pa.front()) {
    joined.assign(pb.begin(), pb.end() - 1);
    joined.insert(joined.end(), pa.begin(), pa.end());
  } else if (pb.front() == pa.front()) {
    // Reversed b without its first point, which a already supplies: a = P, Q and b = P, R give R,
    // P, Q.
    joined.assign(pb.rbegin(), pb.rend() - 1);
    joined.insert(joined.end(), pa.begin(), pa.end());
  } else if (pb.back() == pa.back()) {
    joined = pa;
    joined.insert(joined.end(), pb.rbegin() + 1, pb.rend());
  } else {
    return false;
  }
  Put(a->GetPoints(), joined);
  return true;
}

// --- measures ---

double CPolyline::GetLength() {
  CPoints* points = GetPoints();
  const TPoint* p = points->GetPoints();
  double length = 0;
  // Starting at 1 keeps an empty or one-point list at length 0 without subtracting from an
  // unsigned count.
  for (uint32_t i = 1; i < points->GetCount(); ++i) length += Distance(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
  return length;
}

// The direction of the chord from the first to the last vertex, whatever the line does between
// them; 0 when there are no points.
double CPolyline::GetAngle(bool forward) {
  TCoord fx = 0, fy = 0, lx = 0, ly = 0;
  CPoints* points = GetPoints();
  if (!points->GetFirst(fx, fy) || !points->GetLast(lx, ly)) return 0;
  return forward ? CGeoAngle::GetSegmentAngle(fx, fy, lx, ly) : CGeoAngle::GetSegmentAngle(lx, ly, fx, fy);
}

// --- drawing ---

bool CPolyline::DoPaint(CCanvas* canvas, TDrawParams* params) {
  // Holds a reference to this object until painting has finished.
  CPtr<CGeoType> hold(this);
  if (CGeoType::DoPaint(canvas, params)) return true;
  Canvas().Polyline(canvas, GetPoints());
  return true;
}

bool CPolyline::DoSignByObject(CCanvas* canvas, CString& text, TDrawParams* params) {
  if (params) {
    CInscriptionTool* tool = nullptr;
    if (params->m_Tools && params->m_Tools->GetInscriptionToolRef().IsExist())
      tool = params->m_Tools->GetInscriptionToolRef().Get();
    // Only the along-line style is handled here; another style, or no tool at all, goes to the
    // base class. Null params skip this check and place the text along the line.
    if (!tool || tool->GetStyle() != CInscriptionTool::isAlongLine)
      return CGeoType::DoSignByObject(canvas, text, params);
  }
  // The converted copy is held only while the text is placed.
  CPtr<CGeoType> converted;
  CPoints* points = GetPoints();
  if (params && params->m_SrcProjection) {
    // Projection writes into a fresh instance, so the stored coordinates of this line stay as they
    // are.
    converted = static_cast<CGeoType*>(CreateInstance(false));
    if (converted.IsExist()) {
      ConvertToProjection(params->m_SrcProjection, params->m_DstProjection, converted.Get());
      points = static_cast<CPoly*>(converted.Get())->GetPoints();
    }
  }
  if (points->GetCount() < 2) return true;
  CCanvasAccess& c = Canvas();
  CScaler* scaler = c.GetScaler(canvas);
  TLongPoint screen[2];
  int32_t count = 2;
  if (scaler) {
    scaler->MapToScreenEx(screen, points->GetPoints(), count);
    // The count is checked again after mapping, since the angle and the midpoint below need both
    // screen points.
    if (count < 2) return true;
  } else {
    // Without a scaler the map points are the screen points.
    points->GetPoint(0, screen[0]);
    points->GetPoint(1, screen[1]);
  }
  double a = CAngle::GetAngle360(-CGeoAngle::GetSegmentAngle(screen[0].x, screen[0].y, screen[1].x, screen[1].y));
  // Turns text that would read upside down by half a circle. An angle of 135.7 becomes 315.7 and
  // is passed on as 3150; exactly 90 and 270 are left alone.
  if (a > 90 && a < 270) a = CAngle::GetAngle360(a - 180);
  c.SetFontAngle(canvas, static_cast<int32_t>(std::trunc(a)) * 10);
  c.SetFontAlignment(canvas, kAlongLineAlignment);
  // The sum is taken in 64 bits because two large screen coordinates could overflow 32. The shift
  // rounds down, so a sum of -3 gives -2.
  const auto x = static_cast<int32_t>((static_cast<int64_t>(screen[0].x) + screen[1].x) >> 1);
  const auto y = static_cast<int32_t>((static_cast<int64_t>(screen[0].y) + screen[1].y) >> 1);
  if (scaler && !scaler->IsInscriptionVisible(y)) return true;
  // The earlier setting is kept and put back after the text, so later drawing on this canvas is
  // not affected.
  const bool before = c.SetPretranslation(canvas, false);
  c.OutText(canvas, x, y, x, y, &text);
  c.SetPretranslation(canvas, before);
  return true;
}

// --- self-overlap and containment ---

bool CPolyline::SelfIntersectionTest() {
  CPoints* points = GetPoints();
  const uint32_t n = points->GetCount();
  if (n < 2) {
    RunError(static_cast<TErrorType>(5), u"Error - too few points in line. <CPolyline::SelfIntersectionTest> ", this);
    return false;
  }
  const TPoint* p = points->GetPoints();
  for (uint32_t i = 0; i + 1 < n; ++i) {
    for (uint32_t j = i + 1; j + 1 < n; ++j) {
      int32_t code = 0;
      const int32_t r = LineInters(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[j].x, p[j].y, p[j + 1].x, p[j + 1].y,
                                   nullptr, nullptr, nullptr, &code);
      if (r == 1 && code != 8) {
        RunError(static_cast<TErrorType>(5), u"Error - line selftouch. <CPolyline::SelfIntersectionTest>", this);
        return false;
      }
    }
  }
  return true;
}

// True when the point lies on some segment, ends included; a line has no interior.
bool CPolyline::IsInside(TCoord x, TCoord y) {
  CPoints* points = GetPoints();
  const uint32_t n = points->GetCount();
  if (n < 2) return false;
  const TPoint* p = points->GetPoints();
  for (uint32_t i = 1; i < n; ++i) {
    const TPoint& a = p[i - 1];
    const TPoint& b = p[i];
    if (CPoints::DotToLine(a.x, a.y, b.x, b.y, x, y) != 0) continue;
    // The point is already known to be collinear, so one coordinate range settles it. A vertical
    // segment has no extent in x and needs the y range; the test on x also stops a zero-length
    // segment from matching beyond its own point.
    if (a.x == b.x ? IsPointInRange(y, a.y, b.y) && x == a.x : IsPointInRange(x, a.x, b.x)) return true;
  }
  return false;
}

// Returns 3 when a -> b is wholly covered by the segments of points, the only result the callers
// accept. The first segment in collinear contact takes away its share, and what remains must be
// covered by later ones. For a -> b from 0 to 10 and points at 0, 4, 10, the first segment leaves
// 4 to 10, which the second covers.
int32_t CPolyline::CGtestSegmentInsidePolyLine(const TPoint* a, const TPoint* b, const TPoint* points, int32_t count) {
  for (int32_t j = 0; j + 1 < count; ++j) {
    const TPoint& p = points[j];
    const TPoint& q = points[j + 1];
    if (p == q) continue;
    int32_t code = 0;
    if (LineInters(a->x, a->y, b->x, b->y, p.x, p.y, q.x, q.y, nullptr, nullptr, nullptr, &code) != 1) continue;
    // The pieces of a -> b the contact segment leaves uncovered.
    TPoint pieces[4];
    int32_t n = 0;
    auto piece = [&](const TPoint& from, const TPoint& to) {
      pieces[n++] = from;
      pieces[n++] = to;
    };
    // Negative codes mean that p -> q runs against a -> b, so p and q swap roles compared with the
    // positive ones.
    switch (code) {
      case 2: case 5: case -2: case -5: return 3;
      case 8: return 0;
      case 3: piece(*a, p); break;
      case 4: piece(q, *b); break;
      case -6: piece(*a, q); break;
      case -7: piece(p, *b); break;
      case 1:
        // An end shared with the contact segment leaves no piece. With a -> b from 0 to 10 and p,
        // q at 3 and 7, the pieces are 0 to 3 and 7 to 10.
        if (!(*a == p)) piece(*a, p);
        if (!(*b == q)) piece(q, *b);
        break;
      case -1:
        if (!(*a == q)) piece(*a, q);
        if (!(*b == p)) piece(p, *b);
        break;
      default: return 0;
    }
    // The search resumes at q, since earlier segments had no collinear contact with a -> b and
    // cannot cover a part of it. The list shrinks with each call, so the recursion ends.
    for (int32_t k = 0; k < n; k += 2)
      if (CGtestSegmentInsidePolyLine(&pieces[k], &pieces[k + 1], points + j + 1, count - j - 1) != 3) return 2;
    return 3;
  }
  return 0;
}

bool CPolyline::IsInside(CPolyline* other) {
  if (!other || (other->GetType() & 0xffff) == kLineCircle) return false;
  CPoints* theirs = other->GetPoints();
  const uint32_t n = theirs->GetCount();
  if (n == 0) return false;
  CRect mine, box;
  if (!GetMbr(mine) || !other->GetMbr(box) || !mine.IsInside(box, true)) return false;
  const TPoint* q = theirs->GetPoints();
  // Needed besides the loop: a line of one point, or of equal points, has no segment for the loop
  // to test.
  if (!IsInside(q[0].x, q[0].y)) return false;
  CPoints* points = GetPoints();
  for (uint32_t i = 1; i < n; ++i) {
    if (q[i - 1] == q[i]) continue;
    if (CGtestSegmentInsidePolyLine(&q[i - 1], &q[i], points->GetPoints(), static_cast<int32_t>(points->GetCount())) != 3)
      return false;
  }
  return true;
}

// --- intersection tests ---

bool CPolyline::IsIntersect(CGeoType* other, TIntersect* kind) {
  if (!other) return false;
  // For answers obtained with the operands swapped: the other shape containing this line means
  // that this line is inside it. The answer is evaluated before the body runs, so kind is already
  // filled in.
  auto turned = [kind](bool answer) {
    if (kind && *kind == itContain) *kind = itInside;
    return answer;
  };
  switch (other->GetType() & 0xffff) {
    case kArea:
      return DoIsIntersect(static_cast<CPolygon*>(other), kind);
    case kAreaCircle: {
      CCircle* circle = static_cast<CAreaCircle*>(other)->GetCircle();
      if (!circle) return false;
      return turned(circle->DoIsIntersect(this, kind));
    }
    case kLine:
      return DoIsIntersect(static_cast<CPolyline*>(other), kind);
    case kPoint: {
      auto* point = static_cast<CGeoPoint*>(other);
      return DoIsIntersect(point->GetX(), point->GetY(), kind);
    }
    case kDirectedPoint: {
      TCoord x = 0, y = 0;
      static_cast<CDirectedPoint*>(other)->GetPoint(x, y);
      return DoIsIntersect(x, y, kind);
    }
    default:
      return turned(other->IsIntersect(this, kind));
  }
}

bool CPolyline::DoIsIntersect(CPolygon* area, TIntersect* kind) {
  // Set in advance, so the early return at the first contact reports a crossing.
  if (kind) *kind = itCross;
  if (!area) return false;
  if (area->GetType() != kArea) {
    const bool answer = area->IsIntersect(this, kind);
    if (kind && *kind == itContain) *kind = itInside;
    return answer;
  }
  CRect lineBox, areaBox;
  if (!GetMbr(lineBox) || !area->GetMbr(areaBox) ||
      !lineBox.IsIntersect(areaBox.GetMinX(), areaBox.GetMinY(), areaBox.GetMaxX(), areaBox.GetMaxY())) {
    if (kind) *kind = itApart;
    return false;
  }
  CRect common;
  common.SetValue(lineBox);
  common.Intersect(areaBox);
  const TRect overlap(common.GetMinX(), common.GetMinY(), common.GetMaxX(), common.GetMaxY());
  CPoints* lp = GetPoints();
  CPoints* ap = area->GetPoints();
  // Each entry is a run of segment numbers, x the first and y the last, both inclusive. When one
  // box holds the other shape's box, that shape gets a single run of all its segments: 5 points
  // give 0 to 3. Otherwise only the runs near the common box are compared.
  CPoints lineRuns, areaRuns;
  if (areaBox.IsInside(lineBox, true))
    lineRuns.Append(0, static_cast<TCoord>(lp->GetCount() - 2));
  else
    FindCriticalIntervals(lineRuns, overlap);
  if (lineBox.IsInside(areaBox, true))
    areaRuns.Append(0, static_cast<TCoord>(ap->GetCount() - 2));
  else
    area->FindCriticalIntervals(areaRuns, overlap);
  const TPoint* l = lp->GetPoints();
  const TPoint* s = ap->GetPoints();
  for (uint32_t i = 0; i < lineRuns.GetCount(); ++i) {
    for (int32_t li = lineRuns.GetPointX(i); li <= lineRuns.GetPointY(i); ++li) {
      if (l[li] == l[li + 1]) continue;
      for (uint32_t j = 0; j < areaRuns.GetCount(); ++j) {
        for (int32_t si = areaRuns.GetPointX(j); si <= areaRuns.GetPointY(j); ++si) {
          if (s[si] == s[si + 1]) continue;
          if (LineInters(l[li].x, l[li].y, l[li + 1].x, l[li + 1].y, s[si].x, s[si].y, s[si + 1].x, s[si + 1].y,
                         nullptr, nullptr, nullptr, nullptr) != 0)
            return true;
        }
      }
    }
  }
  // No boundary contact: the line lies inside the area or apart from it. Asked with or
  // without a kind, a line inside intersects the area.
  if (area->IsInside(l[0].x, l[0].y, nullptr)) {
    if (kind) *kind = itInside;
    return true;
  }
  if (kind) *kind = itNone;
  return false;
}

// Any contact, whether a crossing, a touch or a shared run, is reported as itCross. A line of
// another type answers for itself.
bool CPolyline::DoIsIntersect(CPolyline* other, TIntersect* kind) {
  if (!other) return false;
  if (other->GetType() != kLine) return other->IsIntersect(this, kind);
  if (kind) *kind = itCross;
  CPoints* mine = GetPoints();
  CPoints* theirs = other->GetPoints();
  const TPoint* a = mine->GetPoints();
  const TPoint* b = theirs->GetPoints();
  for (uint32_t i = 0; i + 1 < mine->GetCount(); ++i)
    for (uint32_t j = 0; j + 1 < theirs->GetCount(); ++j)
      if (LineInters(a[i].x, a[i].y, a[i + 1].x, a[i + 1].y, b[j].x, b[j].y, b[j + 1].x, b[j + 1].y, nullptr, nullptr,
                     nullptr, nullptr) != 0)
        return true;
  if (kind) *kind = itNone;
  return false;
}

bool CPolyline::DoIsIntersect(TCoord x, TCoord y, TIntersect* kind) {
  const bool on = IsInside(x, y);
  if (kind) *kind = on ? itContain : itNone;
  return on;
}

CGeoType* CPolyline::Intersect(CGeoType* other) {
  if (!other) return nullptr;
  const int32_t type = other->GetType();
  // Composites are recognised on the full type value, before the switch reduces it to its low 16
  // bits.
  if (type & kComposite) return other->Intersect(this);
  switch (type & 0xffff) {
    case kArea:
    case kAreaCircle:
      // False keeps the parts inside the area; an area circle is clipped as the polygon of its
      // points.
      return DoIntersect(static_cast<CPolygon*>(other), false);
    case kLine:
    case kLineCircle:
      return DoIntersect(static_cast<CPolyline*>(other));
    case kRectangle:
    case kComplexArea:
    case kPoint:
    case kDirectedPoint:
    case kBoundImage:
    case kLabel:
      return other->Intersect(this);
    default:
      return nullptr;
  }
}

}  // namespace gnx
