// CLineCircle: the outline of a circle kept as a line (type code 0x802). The shape is
// the referenced circle; the chain the line operations read is generated from it on
// demand and made again after every change of the circle. Its intersection tests are
// the circle's disc tests (a line wholly inside meets it). Vertex edits are refused.
//
// Stored form, 20 bytes: the 8-byte reference to the circle (an object of its own),
// then the multipoint form of the unused, empty vertex array. The generated chain is
// never stored. A form cut short answers false with the value as it was.
#pragma once

#include "gnx/array.h"
#include "gnx/reference.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/polyline.h"

namespace gnx {

template <class T>
struct TCircleShape;

class CGeoPoint;

class CLineCircle : public CPolyline {
 public:
  // Makes its circle: (0, 0) radius 0, or the given one (the radius is not checked).
  CLineCircle();
  CLineCircle(TCoord x, TCoord y, int32_t radius);
  ~CLineCircle() override;
  CLineCircle(const CLineCircle&) = delete;
  CLineCircle& operator=(const CLineCircle&) = delete;

  // The circle, or null while there is none.
  CCircle* GetCircle() { return m_Circle.IsExist() ? m_Circle.Get() : nullptr; }

  // --- kernel slots ---
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // --- geometry slots ---
  // With bit 0x01 the radius test; without it true, as for any line.
  bool TopologyTest(int32_t flags) override;
  CAnyObject* CreateInstance(bool array) override;
  CGeoType* Move(int32_t dx, int32_t dy) override;
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kLineCircle; }
  // The outline only: the brush type is 0 while the circle draws, then restored.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;
  bool Generalize(double tolerance, CPtr<CGeoType>& result) override;

  // --- multipoint slots: vertex edits are refused (raised at type 3) ---
  bool Insert(TCoord x, TCoord y, int32_t tolerance, int32_t& index) override;
  void Insert(int32_t after, TCoord x, TCoord y) override;
  // False with the silent 1013.
  bool Delete(int32_t from, int32_t to) override;
  void Delete(int32_t index) override;
  using CPolyline::Delete;
  bool MoveVertex(int32_t dx, int32_t dy, uint32_t from, int32_t to) override;
  // A new plain line of the generated chain.
  CPoly* ToPolygon(bool flag) override;
  CPoints* GetPoints() override;
  CGeoType* Rotate(TCoord cx, TCoord cy, double degrees) override;
  // Equal factors scale the circle; unequal ones answer a new plain line.
  CGeoType* Scale(TCoord cx, TCoord cy, double kx, double ky) override;
  bool Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance) override;

  // --- line slots ---
  void Append(TCoord x, TCoord y) override;
  using CPolyline::Append;
  bool SelfIntersectionTest() override;
  // Another line circle of the same centre and radius.
  bool IsInside(CPolyline* other) override;
  // Clipping by an area: apart, a copy for the outside and null for the inside; else
  // the generated chain clipped.
  CGeoType* DoIntersect(CPolygon* area, bool outside) override;
  using CPolyline::DoIntersect;
  // The ring r + w about the centre with the hole r - w (w = radius + halfBand); the
  // disc r + w when the hole would vanish; null out of range or for a radius below 1.
  CGeoType* CreateBufferBandZone(int32_t radius, int32_t halfBand, int32_t accuracy) override;

  // --- added slots, in slot order ---
  // The common points with another line: a copy in lines for the same circle, else
  // new points; true when something was added.
  virtual bool Intersect(CPolyline* other, CArray<CPolyline>& lines, CArray<CGeoPoint>& points);
  using CPolyline::Intersect;
  virtual bool SetGap(TCoord x, TCoord y, int32_t a, int32_t b);
  using CPoly::SetGap;
  // On the circle line (distance to the nearest integer equals the radius).
  virtual bool IsInside(TCoord x, TCoord y, bool* onBorder);
  using CPolyline::IsInside;
  virtual double Distance(TCoord x, TCoord y);
  using CPoly::Distance;

 private:
  template <class T>
  friend struct TCircleShape;
  void DropContour();
  void Refuse(const char16_t* text);

  CRef<CCircle> m_Circle;
  // The generated contour (the inherited vertex array once made), or null.
  CPoints* m_CirclePoints = nullptr;

  GNX_MEMBERS(CLineCircle);
};

}  // namespace gnx
