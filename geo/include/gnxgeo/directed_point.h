// CDirectedPoint: a point symbol with an orientation (type code 0x2000): an icon (a
// composite drawing of its own, CGeoObject) placed with its pivot on the reference
// point, turned by the direction and sized by the scale ratio. A scaled icon is in map
// units and follows the map's scale, held between half and twice its size; an
// unscaled one is in screen pixels and keeps its size.
//
// Stored form, little-endian: reference x, y, pivot x, y (i16 each), direction (i32,
// tenths of a degree), ratio (i32, x 10,000,000), the icon reference (8 bytes), the
// scaled flag (u8): 25 bytes. A form cut short reads as false with the value unchanged.
//
// Without an icon nothing is drawn or marked.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/reference.h"
#include "gnxgeo/geo_type.h"

namespace gnx {

class CGeoObject;

class CDirectedPoint : public CGeoType {
 public:
  static constexpr int32_t kUnitRatio = 10000000;  // the stored ratio of 1.0

  CDirectedPoint() = default;
  // direction in degrees (tenths stored, rounded half away from zero, not reduced);
  // scaleRatio stored x 10,000,000, truncated.
  CDirectedPoint(TCoord x, TCoord y, CGeoObject* icon, double direction, double scaleRatio, TCoord pivotX,
                 TCoord pivotY);
  ~CDirectedPoint() override = default;

  void GetPoint(TCoord& x, TCoord& y) const {
    x = m_ReferenceX;
    y = m_ReferenceY;
  }
  TCoord GetReferenceX() const { return m_ReferenceX; }
  TCoord GetReferenceY() const { return m_ReferenceY; }
  void GetPivotPoint(TCoord& x, TCoord& y) const {
    x = m_PivotX;
    y = m_PivotY;
  }
  void SetPoint(TCoord x, TCoord y);
  void SetPivotPoint(TCoord x, TCoord y);
  double GetDirection() const { return m_Direction / 10.0; }
  // Tenths rounded half away from zero; stored reduced to -3599..3599 (sign kept) when
  // they differ from the stored value.
  void SetDirection(double degrees);
  double GetScaleRatio() const { return m_ScaleRatio / static_cast<double>(kUnitRatio); }
  void SetScaleRatio(double ratio);
  // Null when the reference holds no icon.
  CGeoObject* GetIcon();
  void SetIcon(CGeoObject* icon);
  bool IsScaled() const { return m_IsScaled; }
  // The factor a scaled icon is drawn with at the map ratio: 1 / ratio, with the
  // ratio held so that factor x mapRatio lies in 0.5 .. 2.
  double GetIconFactor(double mapRatio) const;

  // --- kernel slots ---
  // Into a directed-point target, else a new one: every field, the icon reference
  // (empty without an icon) and the scaled flag.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 25 + CGeoType::GetPreferredSize(); }
  // Code 20211 sets the result x * 65536 + y (sign-widened); every message then goes
  // on to the base.
  bool DoMessage(CMessage* message) override;
  using CGeoType::DoMessage;

  // --- geometry slots ---
  void GenerateMessage(int32_t& request) override;
  bool TopologyTest(int32_t) override { return true; }
  CAnyObject* CreateInstance(bool array) override;
  void Delete() override {}
  using CGeoType::Delete;
  // The reference point moves; the pivot is an icon coordinate and stays.
  CGeoType* Move(int32_t dx, int32_t dy) override;
  // Centres cut to 16 bits.
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  // A new area circle of radius width about the point; null below 1 or out of range.
  CGeoType* CreateBufferZone(int32_t width, int32_t accuracy) override;
  // Never found by pointing: null.
  CGeoType* Identify(TCoord, TCoord, int32_t, double*) override { return nullptr; }
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kDirectedPoint; }
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  // The placed icon's marks (check mode 1); the caller's mode is put back.
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  CGeoType* Intersect(CGeoType* other) override;
  CGeoType* Subtract(CGeoType* other) override;
  CGeoType* Unite(CGeoType* other) override;
  // The reference point converted; into a directed-point target, which also takes the
  // pivot, direction, ratio, icon and scaled flag. True.
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;

  // --- added slots ---
  virtual CGeoType* Rotate(TCoord x, TCoord y, double angle);
  // Only the icon's size changes: the ratio is divided by sx (by sy when sx > sy and
  // sy is not 1); a factor of 0 or below is refused.
  virtual CGeoType* Scale(TCoord x, TCoord y, double sx, double sy);

  // The icon in screen pixels at the reference point's screen place (the map point
  // itself without a scaler).
  bool DoPaintNotScaled(CCanvas* canvas);

 private:
  // A copy of the icon placed in map units at the map ratio of the canvas; null
  // without an icon. The caller removes it.
  CGeoObject* PlacedIcon(CCanvas* canvas);
  // Holds the icon that o refers to (or none).
  void TakeIconOf(CDirectedPoint& o);

  TCoord m_ReferenceX = 0;
  TCoord m_ReferenceY = 0;
  TCoord m_PivotX = 0;
  TCoord m_PivotY = 0;
  int32_t m_Direction = 0;
  int32_t m_ScaleRatio = kUnitRatio;
  CRef<CGeoObject> m_Icon;
  bool m_IsScaled = false;

  GNX_MEMBERS(CDirectedPoint);
};

}  // namespace gnx
