// CPoly: the base of every geometry that is a chain of vertices: lines (CPolyline, the
// line circle) and single-contour areas (CPolygon, the area circle). It owns the
// vertex array, the stored form they share, vertex editing, the transforms, projection
// conversion, generalisation and identification, and the coordinate primitives the
// line and area algorithms rest on (distances, LineInters, FromCircle,
// FindCriticalIntervals, CGcontEmbrace, findEquiDxDy).
//
// A line keeps at least 2 vertices, an area at least 4 (a closed triangle); an area's
// last vertex repeats its first. The cached bounds of the vertex array equal the
// vertices' bounds after every public operation. CPoly itself is abstract: GetType
// reports the abstract error and IsArea answers false with the silent notice 1014.
//
// Stored form: u32 L = 4 x count, the vertices as i16 x then i16 y, then the stored
// bounds MinX, MinY, MaxX, MaxY as i16 (12 + 4 x count bytes). The reader takes the
// bounds as stored and fails, the value left empty, on a form that does not fit.
//
// Orientation is y up (the left of a direction is its counter-clockwise side);
// orientation and side tests are exact 64-bit integer products. Computed vertices are
// stored through gnx::ToCoord (half away from zero, held at the limits).
//
// Thread safety: none, except the generalisation counters, which are relaxed atomics.
#pragma once

#include <cstdint>
#include <vector>

#include "gnxgeo/geo_type.h"
#include "gnxgraphics/points.h"

namespace gnx {

class CAnyMemoryBuffer;

class CPoly : public CGeoType {
 public:
  CPoly() = default;
  ~CPoly() override = default;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGeoType::GetPreferredSize() + m_Points.GetPreferredSize(); }

  // --- geometry slots ---
  CGeoType* Move(int32_t dx, int32_t dy) override;
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  // An area that holds the point answers itself with distance 0; otherwise this value
  // when its distance is within the tolerance (the distance written in any case).
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) override;
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  // Reports "Abstract error <CPoly::GetType - undefined method>".
  int32_t GetType() override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  // Into target's vertices (sized to these) when given, else into these; only the
  // value written is guarded. True.
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;
  // A simplified copy (CPolygon for an area, CPolyline for a line) in result; false for
  // a line of 2 or an area of 3 vertices or fewer. A copy that fails its topology test
  // is made again at tolerance - 0.5. The value itself never changes.
  bool Generalize(double tolerance, CPtr<CGeoType>& result) override;

  // --- added slots, in slot order ---
  virtual bool IsArea();
  // min(a, b) <= value <= max(a, b).
  virtual bool IsPointInRange(int32_t value, int32_t a, int32_t b);
  // Into the nearest segment within the tolerance; index is the new vertex's.
  virtual bool Insert(TCoord x, TCoord y, int32_t tolerance, int32_t& index);
  // (x, y) becomes vertex after + 1.
  virtual void Insert(int32_t after, TCoord x, TCoord y);
  // Vertices from..to (to < 0: from); false, with the silent 1013, when fewer than 2
  // would remain.
  virtual bool Delete(int32_t from, int32_t to);
  // Refused (reported at the internal level, no effect) below 2 vertices for a line or
  // 4 for an area; an area stays closed.
  virtual void Delete(int32_t index);
  virtual bool MoveVertex(int32_t dx, int32_t dy, uint32_t from, int32_t to);
  // Appends vertices from..to (grown by a neighbour on each side on request) to out.
  virtual bool ExtractVertex(CPoints& out, int32_t from, int32_t to, bool withNeighbours);
  // Gaps have no storage: refused.
  virtual bool SetGap(TCoord, TCoord, int32_t, int32_t*, int32_t) { return false; }
  // Reports "Abstract error <CGeoType::ToPolygon - undefined method>".
  virtual CPoly* ToPolygon(bool flag);
  virtual CPoints* GetPoints() { return &m_Points; }
  // The distance to the nearest segment (the first of equally near ones): its first
  // vertex through segment, the nearest point through nearX and nearY (both needed).
  // REQUIRES: at least one vertex.
  virtual double Distance(int32_t x, int32_t y, int32_t* segment, int32_t* nearX, int32_t* nearY);
  virtual CGeoType* Rotate(TCoord cx, TCoord cy, double degrees);
  virtual CGeoType* Scale(TCoord cx, TCoord cy, double kx, double ky);
  virtual bool Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance);
  // Marks vertices from..to (to < 0: from) with big vertex markers.
  virtual void HighlightVertexes(CCanvas* canvas, uint32_t from, int32_t to);

  using CGeoType::Delete;

  // --- vertices ---
  // A copy of src's vertices; an area of more than 2 is then closed and turned
  // clockwise (direction 1).
  void SetPoints(CPoints* src);
  void ReversePoints();
  // Collapses runs of equal vertices to one.
  void DropDuplicatedPoints();
  // The first vertex of the segment nearest to (x, y) when within the tolerance.
  bool FindSegment(TCoord x, TCoord y, int32_t& segment, int32_t tolerance);

  bool IsGaps() const { return false; }
  int32_t GapsCount() const { return 0; }
  CAnyMemoryBuffer* GetGaps() const { return nullptr; }
  CAnyMemoryBuffer* GetGapsBuffer() const { return nullptr; }
  bool TestGaps() const { return true; }

  // --- primitives ---
  static double Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // From P to segment AB.
  static double Distance(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by);
  // The same; other receives |PB| when the answer is |PA|, |PA| when it is |PB|, and
  // the larger of the two for a perpendicular distance.
  static double Distance(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by, double* other);
  // From (x, y) to the line y = k x + b.
  static double Distance(int32_t x, int32_t y, double k, double b);
  // The point of segment AB nearest to P.
  static void GetNearestDot(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t& x,
                            int32_t& y);
  // The vector of length distance at the left of (dx, dy), rounded / not rounded.
  // REQUIRES: (dx, dy) is not zero.
  static void findEquiDxDy(double dx, double dy, double distance, int32_t& ex, int32_t& ey);
  static void findEquiDxDy(double dx, double dy, double distance, double& ex, double& ey);
  // The clockwise polygonal circle about (cx, cy), first and last vertex (cx + r, cy),
  // 4 GetOptimalAccuracy(9, r)-based steps per quarter (5 to 37 vertices).
  static void FromCircle(TCoord cx, TCoord cy, int32_t radius, CPoints& out);
  // Appends the runs of this value's segments that may meet rect, each as (first
  // segment, last segment).
  void FindCriticalIntervals(CPoints& intervals, const TRect& rect);
  // The same runs as (first, last) points in process memory, for a caller that keeps
  // them for one operation and spares the object heap their block.
  void FindCriticalIntervals(std::vector<TPoint>& intervals, const TRect& rect);
  // Ray parity of vertex from of a closed contour against the edges strictly between
  // from and to in ring order (indices modulo the m distinct vertices), each once:
  // true for an odd count of crossings. Fewer than 5 distinct vertices: false.
  static bool CGcontEmbrace(CPoints* contour, int32_t from, int32_t to);

  // --- generalisation counters (process-wide) ---
  static uint32_t GetPointsCountBeforeGeneralization();
  static uint32_t GetPointsCountAfterGeneralization();
  static void ClearGeneralizationCounters();

 protected:
  // Segment A = (x1, y1)-(x2, y2) against B = (x3, y3)-(x4, y4): 0 no common point,
  // 1 collinear overlap, 2 / 3 one common point with B crossing A from right to left /
  // left to right. kind and code are written once the bounding boxes meet (kind 1,
  // code 0 first). Collinear: kind 2 A1=B1, 3 A1=B2, 4 A2=B1, 5 A2=B2, else 1; code the
  // arrangement along A (+ same way, - other way: 1 B in A, 2 A in B, 5 same ends, 3,
  // 4, -6, -7 partial overlaps, 8 one shared end point written to px, py). One point:
  // kind 2-5 the shared ends as above, 8 / 9 B1 / B2 inside A, 6 / 7 A1 / A2 inside B,
  // 1 a proper crossing; the point (a proper crossing snapped to the grid) written.
  // The point of a collinear overlap longer than a point, and the kinds of zero-length
  // segments, are not specified: callers skip zero-length segments.
  static int32_t LineInters(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord x3, TCoord y3, TCoord x4, TCoord y4,
                            TCoord* px, TCoord* py, int32_t* kind, int32_t* code);
  // The grid point for the exact crossing (x, y) of A and B whose joins to the ends do
  // not pass on one side of the other segment.
  static void FindIntrsDotApproxim(double x, double y, const TPoint& a1, const TPoint& a2, const TPoint& b1,
                                   const TPoint& b2, TCoord* px, TCoord* py);

  CPoints m_Points;

  GNX_MEMBERS(CPoly);
};

}  // namespace gnx
