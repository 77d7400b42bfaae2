// CGeoPoint: the point geometry (type code 0x1000), one position in map coordinates;
// and the coordinate routines the other kinds use to turn and mirror single points.
// CGeoAngle: static angle routines in degrees (directions of directed points, labels
// and bound images).
//
// Stored form: m_X then m_Y, each i16 little-endian (4 bytes). A form cut short reads
// as false with the point unchanged.
//
// Computed coordinates are held at the TCoord limits (gnx::ToCoord), never wrapped.
#pragma once

#include <cstdint>

#include "gnxgeo/geo_type.h"

namespace gnx {

class CGeoPoint : public CGeoType {
 public:
  CGeoPoint() : m_X(0), m_Y(0) {}
  CGeoPoint(TCoord x, TCoord y) : m_X(x), m_Y(y) {}
  ~CGeoPoint() override = default;

  TCoord GetX() const { return m_X; }
  TCoord GetY() const { return m_Y; }
  void GetValue(TCoord& x, TCoord& y) const {
    x = m_X;
    y = m_Y;
  }
  // Each opens a change guard only when a coordinate differs.
  void SetX(TCoord x);
  void SetY(TCoord y);
  void SetValue(TCoord x, TCoord y);
  using CAnyDomain::SetValue;

  // True with itCross when (x, y) is the point, else false with itNone.
  bool DoIsIntersect(TCoord x, TCoord y, TIntersect* kind);

  // Rotation of (x, y) about (cx, cy) by angle degrees (counter-clockwise, y up).
  static void Rotate(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double angle);
  static void RotateEx(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double sinA, double cosA);
  // Mirror image of (x, y) in the line through (x1, y1) and (x2, y2); two equal points
  // mirror in the vertical line through them.
  static void Symmetric(TCoord& x, TCoord& y, TCoord x1, TCoord y1, TCoord x2, TCoord y2);

  // --- kernel slots ---
  // Into a CGeoPoint target (its SetValue); otherwise a new point.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGeoType::GetPreferredSize() + 4; }
  // Code 20203 answers x * 65536 + y (32 bits, sign-extended); the rest to the base.
  bool DoMessage(CMessage* message) override;
  using CGeoType::DoMessage;

  // --- geometry slots ---
  void GenerateMessage(int32_t& request) override;
  bool TopologyTest(int32_t) override { return true; }
  CAnyObject* CreateInstance(bool array) override;
  void Delete() override {}
  using CGeoType::Delete;
  CGeoType* Move(int32_t dx, int32_t dy) override;
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  // A new area circle of radius width about the point; null below 1 or out of range.
  CGeoType* CreateBufferZone(int32_t width, int32_t accuracy) override;
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) override;
  bool GetRedrawMbr(TRect& r, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius) override;
  using CGeoType::GetRedrawMbr;
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kPoint; }
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  CGeoType* Intersect(CGeoType* other) override;
  CGeoType* Subtract(CGeoType* other) override;
  CGeoType* Unite(CGeoType* other) override;
  // Into a CGeoPoint target, else into this point; always true.
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;

  // --- added slots ---
  virtual CGeoType* Rotate(TCoord x, TCoord y, double angle);
  virtual CGeoType* Scale(TCoord x, TCoord y, double kx, double ky);

 protected:
  // The icon's rectangle in screen pixels, centred on the point.
  TRect GetIconRect(CCanvas* canvas, CGeoTools* tools);

 private:
  TCoord m_X;
  TCoord m_Y;

  GNX_MEMBERS(CGeoPoint);
};

class CGeoAngle {
 public:
  CGeoAngle() = delete;

  // Direction of the segment in [0, 360); 0 for a zero-length segment.
  static double GetSegmentAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The angle at (x2, y2) turning from towards (x1, y1) to towards (x3, y3), [0, 360).
  static double GetAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  // The dot product of (1 - 2) and (3 - 2): its sign tells an acute angle at 2.
  static double Angle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  // The direction after the axes are scaled by kx and ky, in (-180, 180]; unchanged for
  // kx = ky and for whole multiples of 90.
  static double Scale(double angle, double kx, double ky);
  // Twice the inclination of the line through the points, [0, 360).
  static double GetSymmetryAngle2(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
};

}  // namespace gnx
