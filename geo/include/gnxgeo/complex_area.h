// CComplexArea: an area with holes (type code 0x600): element 0 of the contour array is
// the outer contour, the rest are holes, each a polygon or an area circle. Producers
// keep every hole inside the outer contour and the holes apart; the class neither
// checks nor reorders them. An area without contours is the empty area.
//
// Stored form: u32 count, then one 8-byte reference per contour, outer first (each
// contour an object of its own). A form cut short answers false, the area unchanged.
//
// Clone makes new contours; CopyContentFrom, Restruct, Simplify and ExtractPrimitives
// hand out the contour objects themselves.
//
// Set operations reduce to operations on single contours and put the pieces together
// again as outer contours with holes; their results are built from copies, so neither
// operand changes and no result shares a contour with an operand.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/buffer.h"
#include "gnxgeo/geo_type.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CAnyCollection;
class CPoints;
class CPolygon;
class CPolyline;

class CComplexArea : public CGeoType {
 public:
  CComplexArea() = default;
  ~CComplexArea() override = default;

  // The contours: element 0 the outer one, the rest holes.
  CAnyArray* GetPolygons() { return &m_Polygons; }
  bool IsEmpty() const { return m_Polygons.GetCount() == 0; }
  double GetPerim();

  // Point in area: on the outline of the outer contour or a hole counts as inside,
  // with onBoundary set.
  bool IsInside(TCoord x, TCoord y, bool* onBoundary);
  bool IsInside(CPolygon* polygon);
  bool IsInside(CPolyline* line);
  bool IsInside(CComplexArea* area);

  // Appends to collection: a polygon (first 0), the contours first..last (last < 0: to
  // the end) of an area with holes, or those of a composite's area group; nothing for
  // other kinds (area circles included).
  static void ExtractPolygons(CAnyCollection* collection, CGeoType* value, int32_t first, int32_t last);

  // --- kernel slots ---
  // Into a target of this class (its contours replaced), else into a new area; the
  // contours are new copies.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGeoType::GetPreferredSize() + m_Polygons.GetPreferredSize(); }
  // 20215 removes the very contour the whole 64-bit parameter points to (false when it
  // is not one); the rest to the base.
  bool DoMessage(CMessage* message) override;
  using CGeoType::DoMessage;

  // --- geometry slots ---
  // Each contour into the target's contour of the same index; null, nothing written,
  // when the target is not an area with holes of at least as many contours.
  CAnyObject* StrictClone(CGeoType* target) override;
  void GenerateMessage(int32_t& request) override;
  bool TopologyTest(int32_t level) override;
  CAnyObject* CreateInstance(bool array) override;
  bool ExtractPrimitives(CAnyCollection* collection) override;
  bool CopyContentFrom(CGeoType* other) override;
  void Delete() override {}
  CGeoType* Delete(CGeoType* part, bool restruct) override;
  // Null without contours, the outer contour when it is the only one, else this.
  CGeoType* Simplify() override;
  // The contours sorted again by containment: null without contours, the single
  // contour, a composite when they form separate areas (this area unchanged), else
  // this area with the sorted contours.
  CGeoType* Restruct(int32_t flags) override;
  CGeoType* Move(int32_t dx, int32_t dy) override;
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  // The outer outline near the point, a hole whose outline is within the tolerance,
  // this area when the point lies in it, else null (distance the largest double).
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) override;
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kComplexArea; }
  // The outer contour's area less the holes' (each signed by its direction).
  double GetArea(CAnyProjection* projection) override;
  // The area filled with its holes left open (no pen on the fill), then every contour
  // outlined with the pen.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  CGeoType* Intersect(CGeoType* other) override;
  // Areas, area circles and rectangles (as their polygons) take away what they cover;
  // lines, points, labels and bound images leave a copy.
  CGeoType* Subtract(CGeoType* other) override;
  CGeoType* Unite(CGeoType* other) override;
  using CGeoType::DoSubtract;
  // The outer contour grown and the holes shrunk by width (width < 0: the inner zone).
  CGeoType* CreateBufferZone(int32_t width, int32_t accuracy) override;
  // Into the target's contours (missing ones made of each contour's own kind); false,
  // nothing written, for a target that is not an area with holes.
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;
  bool Generalize(double tolerance, CPtr<CGeoType>& result) override;
  bool IsMultipart() override { return true; }

  // --- added slots, in slot order ---
  virtual CGeoType* Rotate(TCoord cx, TCoord cy, double angle);
  virtual CGeoType* Scale(TCoord cx, TCoord cy, double kx, double ky);
  virtual bool Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance);

  // --- set operations ---
  // A top vertex of a hole: the hole's index among the contours and the vertex's.
  struct _eventpnt {
    TPoint pnt;
    uint16_t contour;
    uint16_t vertex;
  };
  // A contact of a horizontal sweep line with segment seg of a ring.
  struct _dotandseg {
    TPoint dot;
    int32_t seg;
  };

  CGeoType* DoIntersect(CGeoType* g);
  CGeoType* DoSubtract(CPolygon* p);
  CGeoType* DoSubtract(CComplexArea* b);
  CGeoType* DoSubtract(CGeoType* g);
  // g minus this area.
  CGeoType* DoSubtractFrom(CGeoType* g);
  // The union with a value that is neither a polygon nor an area with holes.
  CGeoType* DoUnite(CGeoType* g);
  CGeoType* DoUnite(CPolygon* p);
  CGeoType* DoUnite(CComplexArea* b);
  // One polygon whose ring runs along the outer contour and, through a horizontal
  // bridge from each hole's top vertex to the ring on its left, around every hole;
  // a hole with no contact on its left is left out.
  CPolygon* UniteAreaHolesWithExtContour();

 private:
  CGeoType* Contour(uint32_t i) const { return static_cast<CGeoType*>(m_Polygons.DoGetInstance(i)); }

  CGeoType* CreateInnerBufferZone(int32_t d, int32_t accuracy);
  class CSubtraction;
  CGeoType* UniteHoleWithAreaHoles(CPolygon* h, CSubtraction& work);
  CGeoType* IntersectExtContourWithHoles(CComplexArea* b, CSubtraction& work);
  int32_t SubtractAreaHolesFromParts(CSubtraction& work);
  static void FindHorizontalCrossings(CPoints* points, int32_t count, TCoord y, CBuffer<_dotandseg>& out);

  CAnyArray m_Polygons;

  GNX_MEMBERS(CComplexArea);
};

}  // namespace gnx
