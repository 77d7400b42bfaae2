// CLabel: a text in a rectangle turned about its anchor corner (type code 0x8000).
//
// The label rectangle (m_LR*) is the text's rectangle before turning; the anchor is its
// corner (min x, max y), and the label is that rectangle turned about the anchor by
// m_Angle tenths of a degree (counter-clockwise with y up). The bounds (m_Min*, m_Max*)
// are the bounding rectangle of the four turned corners: every change of rectangle or
// angle recomputes them, while reading takes them as stored.
//
// Stored form: the text (the string's form), the label rectangle (4 x i16), the bounds
// (4 x i16), the angle (i32), little-endian. A form cut short reads as false with the
// label unchanged.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxgeo/geo_type.h"

namespace gnx {

class CPoints;

class CLabel : public CGeoType {
 public:
  CLabel() = default;
  ~CLabel() override = default;

  // From the four corners of a turned rectangle (anchor, top right, bottom right,
  // bottom left); the bounds are those of every point of the array.
  // REQUIRES: corners holds at least four points.
  void Create(CString* text, CPoints* corners);
  void Create(CString* text, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, double angle);

  CString* GetText() { return &m_Text; }
  // Copies text when it differs (case counts).
  void SetText(CString& text);
  double GetAngle() const { return m_Angle / 10.0; }
  // Tenths of a degree rounded half away from zero; when they differ from the stored
  // angle, stored reduced to -3599..3599 (sign kept) and the bounds recomputed.
  void SetAngle(double angle);
  // Null pointers are skipped.
  void GetLabelRect(TCoord* minX, TCoord* minY, TCoord* maxX, TCoord* maxY) const;
  void GetLabelRect(CRect& rect) const;
  void SetLabelRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY);
  bool IsValid() const { return m_LRMaxX > m_LRMinX; }
  // Appends the four corners of rect turned by angle degrees to points.
  static void GetRectPoints(CPoints* points, TRect& rect, double angle);

  // --- kernel slots ---
  // Into a label target, else a new label: angle, text, rectangle and bounds.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // --- geometry slots ---
  void GenerateMessage(int32_t& request) override;
  bool TopologyTest(int32_t) override { return true; }
  CAnyObject* CreateInstance(bool array) override;
  void Delete() override {}
  using CGeoType::Delete;
  CGeoType* Move(int32_t dx, int32_t dy) override;
  // The centre is cut to 16 bits.
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  // The label when (x, y) lies in the turned rectangle (distance 0) or within the
  // tolerance of its outline.
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) override;
  // The stored bounds.
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kLabel; }
  // The text in the label rectangle, turned by the angle through the font, whose angle
  // is put back afterwards.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  // A label is never tested against other values: false with itNone.
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  // The rectangle converted as a rectangle, into a label target (with this text and
  // angle) or into this label; the angle is not converted. True.
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;

  // The label's own turn and scale (16-bit centre).
  CGeoType* Rotate(TCoord x, TCoord y, double angle);
  CGeoType* Scale(TCoord x, TCoord y, double kx, double ky);

 private:
  TRect LabelRect() const { return TRect(m_LRMinX, m_LRMinY, m_LRMaxX, m_LRMaxY); }
  // Stores the rectangle and angle (tenths) and recomputes the bounds.
  void Store(const TRect& r, int32_t tenths);
  void UpdateBounds();

  CString m_Text;
  TCoord m_LRMinX = 0;
  TCoord m_LRMinY = 0;
  TCoord m_LRMaxX = 0;
  TCoord m_LRMaxY = 0;
  TCoord m_MinX = 0;
  TCoord m_MinY = 0;
  TCoord m_MaxX = 0;
  TCoord m_MaxY = 0;
  int32_t m_Angle = 0;  // tenths of a degree

  GNX_MEMBERS(CLabel);
};

}  // namespace gnx
