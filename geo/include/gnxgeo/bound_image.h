// CBoundImage: a bitmap stretched over a rectangle turned about its anchor corner (type
// code 0x4000), with the geometry of the label (gnxgeo/label.h): the anchor is (min x,
// max y), the turn m_Angle tenths of a degree counter-clockwise with y up. The bitmap's
// upper-left corner goes to the anchor, its upper-right to the turned (max x, max y)
// and its lower-left to the turned (min x, min y). The bounds are computed from the
// corners whenever they are asked for.
//
// The bitmap is a database object of its own, shared by every value that refers to it
// (clones included).
//
// Stored form: the bitmap reference (8 bytes), the rectangle (4 x i16), the angle
// (i32), little-endian. A form cut short reads as false with the value unchanged.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/reference.h"
#include "gnxgeo/geo_type.h"
#include "gnxgraphics/bitmap.h"

namespace gnx {

class CPoints;

class CBoundImage : public CGeoType {
 public:
  CBoundImage() = default;
  ~CBoundImage() override = default;

  // From the four corners of a turned rectangle, as a label's.
  // REQUIRES: corners holds at least four points.
  void Create(CBitmap* image, CPoints* corners);
  void Create(CBitmap* image, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, double angle);

  // The bitmap (an empty reference gives a new empty bitmap, as references do).
  CBitmap* GetImage() { return m_Image.Get(); }
  bool HasImage() const { return m_Image.IsExist(); }
  void SetImage(CBitmap* image);
  void GetBoundRect(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) const;
  void SetBoundRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY);
  double GetAngle() const { return m_Angle / 10.0; }
  // Tenths of a degree rounded half away from zero, reduced to -3599..3599 (sign
  // kept); always stored.
  void SetAngle(double angle);

  // --- kernel slots ---
  // Into a bound-image target, else a new one: rectangle, angle and the same bitmap.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 20 + CGeoType::GetPreferredSize(); }

  // --- geometry slots ---
  void GenerateMessage(int32_t& request) override;
  // Nothing to test; the composite runs it over its image group.
  bool TopologyTest(int32_t) override { return true; }
  CAnyObject* CreateInstance(bool array) override;
  void Delete() override {}
  using CGeoType::Delete;
  CGeoType* Move(int32_t dx, int32_t dy) override;
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) override;
  // The bounding rectangle of the turned corners.
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kBoundImage; }
  // The bitmap over the turned rectangle; in the inverting mode only the outline.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  // The rectangle converted as a rectangle, into a bound-image target (with this
  // bitmap and angle) or into this value; the angle is not converted. True.
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;

  // The value's own turn and scale (16-bit centre).
  CGeoType* Rotate(TCoord x, TCoord y, double angle);
  CGeoType* Scale(TCoord x, TCoord y, double kx, double ky);

 private:
  TRect Rect() const { return TRect(m_MinX, m_MinY, m_MaxX, m_MaxY); }
  void Store(const TRect& r);

  CRef<CBitmap> m_Image;
  TCoord m_MinX = 0;
  TCoord m_MinY = 0;
  TCoord m_MaxX = 0;
  TCoord m_MaxY = 0;
  int32_t m_Angle = 0;  // tenths of a degree about (m_MinX, m_MaxY)

  GNX_MEMBERS(CBoundImage);
};

}  // namespace gnx
