// CAreaCircle: a filled circle kept as an area (type code 0x401). The shape is the
// referenced circle: bounds, drawing, point and intersection tests, transforms and
// buffer zones work on it exactly; the polygon contour that area, identification and
// set operations read is generated from the circle on demand, and made again after
// every change of the circle. Vertex edits are refused.
//
// Stored form: the 8-byte reference to the circle (an object of its own), then the
// multipoint form of the unused, empty vertex array (20 bytes). The generated contour
// is never stored. A form cut short answers false with the value as it was.
#pragma once

#include "gnx/reference.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/polygon.h"

namespace gnx {

template <class T>
struct TCircleShape;

class CAreaCircle : public CPolygon {
 public:
  // Makes its circle: (0, 0) radius 0, or the given one (the radius is not checked).
  CAreaCircle();
  CAreaCircle(TCoord x, TCoord y, int32_t radius);
  ~CAreaCircle() override;
  CAreaCircle(const CAreaCircle&) = delete;
  CAreaCircle& operator=(const CAreaCircle&) = delete;

  // The circle, or null while there is none.
  CCircle* GetCircle() { return m_Circle.IsExist() ? m_Circle.Get() : nullptr; }

  // --- kernel slots ---
  // Into an area circle target (its circle set), else a new area circle.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // --- geometry slots ---
  bool TopologyTest(int32_t) override { return true; }
  CAnyObject* CreateInstance(bool array) override;
  CGeoType* Move(int32_t dx, int32_t dy) override;
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  // A circle of radius r + d about the centre; null when it would pass the coordinate
  // range or vanish (d <= -r). d = 0 gives a copy.
  CGeoType* CreateBufferZone(int32_t d, int32_t accuracy) override;
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kAreaCircle; }
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;
  // Never simplified: result null, true.
  bool Generalize(double tolerance, CPtr<CGeoType>& result) override;

  // --- multipoint slots: vertex edits are refused (raised at type 3) ---
  bool Insert(TCoord x, TCoord y, int32_t tolerance, int32_t& index) override;
  void Insert(int32_t after, TCoord x, TCoord y) override;
  // False with the silent 1014.
  bool Delete(int32_t from, int32_t to) override;
  void Delete(int32_t index) override;
  using CPolygon::Delete;
  bool MoveVertex(int32_t dx, int32_t dy, uint32_t from, int32_t to) override;
  // A new polygon of the generated contour.
  CPoly* ToPolygon(bool flag) override;
  // The contour generated from the circle.
  CPoints* GetPoints() override;
  CGeoType* Rotate(TCoord cx, TCoord cy, double degrees) override;
  // Equal factors scale the circle; unequal ones answer a new polygon, this unchanged.
  CGeoType* Scale(TCoord cx, TCoord cy, double kx, double ky) override;
  bool Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance) override;
  // False below radius 1.
  bool SelfIntersectionTest() override;
  // Inside the disc: the distance to the nearest integer at most the radius (equal:
  // on the boundary).
  bool IsInside(TCoord x, TCoord y, bool* onBoundary) override;
  using CPolygon::IsInside;

  // --- added slots, in slot order ---
  virtual void Append(TCoord x, TCoord y);
  virtual bool SetGap(TCoord x, TCoord y, int32_t a, int32_t b);
  using CPoly::SetGap;
  // The distance to the circle line.
  virtual double Distance(TCoord x, TCoord y);
  using CPoly::Distance;

 private:
  template <class T>
  friend struct TCircleShape;
  // The generated contour no longer matches the circle.
  void DropContour();
  void Refuse(const char16_t* text);

  CRef<CCircle> m_Circle;
  // The generated contour (the inherited vertex array once made), or null.
  CPoints* m_CirclePoints = nullptr;

  GNX_MEMBERS(CAreaCircle);
};

}  // namespace gnx
