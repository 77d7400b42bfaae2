// CScaler: the transform between map coordinates and screen pixels, and the view
// navigation the map window drives.
//
// The transform is a uniform scale k (m_ScreenToVisible, screen pixels per map unit)
// with a flipped y axis: screen (0, 0) shows the map point (m_SpanLeft, m_SpanBottom),
// the top-left corner of the visible box. The Ex forms first turn map points about the
// pivot by m_Angle degrees (counter-clockwise on the map). After every repositioning the
// spans are the visible box's left and top edges, the box has the screen's proportions
// and k = m_PixelsPerSm x m_MetresInUnit / m_MetresInSm.
//
// Rounding is half away from zero and every conversion to an integer saturates
// (gnxgraphics/coord.h). Until the scaler is fitted (k <= 0) the screen-to-map transforms
// answer 0.
//
// The scaler is a stored kernel object (a map view keeps its last view); changes run
// under a change guard. Stored form, 96 bytes: map bounds and visible box (8 x int32),
// m_MetresInSm, k, m_BaseFraction, m_PixelsPerSm, m_MetresInUnit, m_MinScale,
// m_MaxScale (IEEE doubles), m_SpanLeft, m_SpanBottom (int32); the screen size,
// offsets, unwrapped size, clip rectangle, pivot, angle and printer state are not
// stored.
//
// Thread safety: none; a scaler belongs to the thread of its canvas.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CCanvas;
class CRect;

class CScaler : public CAnyObject {
 public:
  // Message codes of DoMessage; parameter 1 is an address in the caller's memory.
  static constexpr int32_t kGetMaxScale = 10069;     // double*
  static constexpr int32_t kSetMaxScale = 10070;     // double*
  static constexpr int32_t kGetMinScale = 10071;     // double*
  static constexpr int32_t kSetMinScale = 10072;     // double*
  static constexpr int32_t kGetScale = 10073;        // double*
  static constexpr int32_t kGetVisibleBox = 10074;   // int32_t*[4]
  static constexpr int32_t kGetMapBounds = 10077;    // int32_t[4]
  static constexpr int32_t kSetVisibleBox = 10078;   // int32_t[4]
  static constexpr int32_t kSetTransform = 10179;    // {int16 x, int16 y, double k at byte 4}

  CScaler() = default;
  ~CScaler() override = default;
  CScaler(const CScaler&) = delete;
  CScaler& operator=(const CScaler&) = delete;

  // --- kernel object ---
  bool ObjectToBuffer(CStream* stream) override;
  // False, with the scaler as it was, when the stream holds fewer than 96 bytes.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredSize; }
  bool DoMessage(CMessage* message) override;

  // --- virtual operations, in slot order ---
  // The visible box prepared for a query (PrepareQueryRect with no extra pixels).
  virtual void GetQueryRect(TLongRect& rect, int32_t unused);
  // With a rotation, the rectangle's bounding box turned about the pivot; then, for
  // extra pixels, grown on every side by their map length (at least 2).
  virtual void PrepareQueryRect(TLongRect& rect, int32_t extra);
  // The angle by which drawn texts turn: m_Angle.
  virtual double GetFontAngle() { return m_Angle; }
  // True: every row may carry inscriptions.
  virtual bool IsInscriptionVisible(int32_t) { return true; }
  // Nothing here.
  virtual void SetInscriptionClippingFraction(double) {}
  // Fits the whole map while never scaled; afterwards keeps the scale and extends the
  // visible box from its top-left corner (after the rotated half of the size change).
  virtual void SetScreenSize(int32_t width, int32_t height);
  // Sets the visible box (a zero width or height is stored and nothing else); with
  // rescale fits it and brings the scale into its limits, otherwise only the spans
  // follow (the caller keeps the extent).
  virtual void SetVisibleBox(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, bool rescale);
  // Shows depth metres ahead of the point (null: the middle of the bottom edge), the
  // point on the bottom edge.
  virtual void SetReviewDepth(int32_t depth, const TPoint* point);
  // m_Angle = angle; the clip rectangle (and, for a rotation, the pivot) follows.
  virtual void SetRotationAngle(double angle);
  // Takes the map bounds, pixels per cm, metres per unit and unwrapped size, fits the
  // whole map to the screen (its scale becomes the most distant allowed) and sets the
  // closest allowed scale from closestFraction (0 means 0.005).
  virtual void InitScaler(const TLongRect& bounds, TSize screen, TSize maxUnwrapped, double pixelsPerSm,
                          double metresInUnit, double closestFraction);
  // round(length x k).
  virtual int32_t MapToScreen(int32_t length);
  // Unrotated: ((x - m_SpanLeft) k, (m_SpanBottom - y) k), rounded.
  virtual void MapToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy);
  // The array transforms map count points of in into out, an area of capacity
  // points: count becomes the number written, never more than capacity. They answer
  // the number of points the whole result needs: a transform that cuts or clips (the
  // perspective scaler's) may need more than its input, and when the answer is above
  // capacity the output was cut short, so the caller calls again with an area of that
  // size. The forms without a capacity take an area of the input's count.
  //
  // Each point as MapToScreen (point); nothing is dropped.
  virtual int32_t MapToScreen(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count);
  // As above, but a point that falls on the screen position of the previous point
  // written is dropped (the first is always written).
  virtual int32_t MapToScreenTrunc(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count);
  // Each point turned about the pivot (also at angle 0), then truncated toward zero.
  virtual int32_t MapToScreenEx(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count);
  void MapToScreen(TLongPoint* out, const TPoint* in, int32_t& count) { MapToScreen(out, count, in, count); }
  void MapToScreenTrunc(TLongPoint* out, const TPoint* in, int32_t& count) { MapToScreenTrunc(out, count, in, count); }
  void MapToScreenEx(TLongPoint* out, const TPoint* in, int32_t& count) { MapToScreenEx(out, count, in, count); }
  // The point turned about the pivot when m_Angle is not 0, then MapToScreen.
  virtual void MapToScreenEx(TCoord x, TCoord y, int32_t& sx, int32_t& sy);
  // round(length / k); 0 while not fitted.
  virtual int32_t ScreenToMap(int32_t length);
  // Unrotated: (sx / k + m_SpanLeft, m_SpanBottom - sy / k), rounded.
  virtual void ScreenToMap(int32_t sx, int32_t sy, TCoord& x, TCoord& y);
  // The same in place over count TLongPoint records.
  virtual void ScreenToMap(void* points, int32_t count);
  // The same with 32-bit results in place (screen in, map out).
  virtual void ScreenToMapL(int32_t& x, int32_t& y);
  // ScreenToMapEx(long&, long&) stored as TCoord.
  virtual void ScreenToMapEx(int32_t sx, int32_t sy, TCoord& x, TCoord& y);
  // ScreenToMapL, then turned back about the pivot by -m_Angle.
  virtual void ScreenToMapEx(int32_t& x, int32_t& y);
  // The same for each point in place.
  virtual void ScreenToMapEx(TLongPoint* points, int32_t count);
  // Moves the view by pixels (positive dx east, positive dy north) within the map
  // bounds; dx and dy become the pixels actually moved. True when it moved. The
  // canvas's brush origin follows (canvas may be null).
  virtual bool Scroll(CCanvas* canvas, int32_t& dx, int32_t& dy);
  // The same in map units.
  virtual bool ScrollInMapCoords(CCanvas* canvas, int32_t& dx, int32_t& dy);
  // Zoom in: the rectangle becomes the view; zoom out: the view shrinks into it. Held
  // within the scale limits; false when already at the limit or for a rectangle
  // without width or height (nothing changes then).
  virtual bool Zoom(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool zoomIn);
  // (x, y) becomes the centre of the view and the pivot.
  virtual void CenterMap(int32_t x, int32_t y);

  // --- state ---
  // Copies the other's map bounds, view, scale, limits, spans, offsets, sizes and clip
  // rectangle; not its pivot, angle or printer state.
  void ApplyScaler(const CScaler* other);
  // The map bounds held at the TCoord limits.
  void GetMapBounds(CRect& rect) const;
  TLongRect GetVisibleBox() const { return TLongRect(m_VSMinX, m_VSMinY, m_VSMaxX, m_VSMaxY); }
  TLongRect GetMapBounds() const { return TLongRect(m_MBMinX, m_MBMinY, m_MBMaxX, m_MBMaxY); }
  const TRect& GetClipRect() const { return m_ClipRect; }
  void GetScreenSize(int32_t& width, int32_t& height) const {
    width = m_ScreenWidth;
    height = m_ScreenHeight;
  }
  void GetMaximumUnwrappedSize(int32_t& width, int32_t& height) const {
    width = m_MaxUnwrappedWidth;
    height = m_MaxUnwrappedHeight;
  }
  void GetPivotPoint(TCoord& x, TCoord& y) const {
    x = m_PivotX;
    y = m_PivotY;
  }
  double GetMinScale() const { return m_MinScale; }
  double GetMaxScale() const { return m_MaxScale; }
  // Metres of ground per centimetre of screen.
  double GetScale() const { return m_MetresInSm; }
  // k: screen pixels per map unit (0 or less while not fitted).
  double GetScreenToVisible() const { return m_ScreenToVisible; }
  double GetMetresInUnit() const { return m_MetresInUnit; }
  double GetRotationAngle() const { return m_Angle; }
  void SetAddAngleToFontAngle(bool value) { m_AddAngleToFontAngle = value; }
  bool GetAddAngleToFontAngle() const { return m_AddAngleToFontAngle; }

  // Per-mille ratio: 1000 when the maximum unwrapped size covers the whole map, less
  // for closer views; the printer's factor while it is in use.
  int32_t GetRatio() const;
  // The ratio of metresInSm metres per cm, and the metres per cm of a ratio.
  int32_t GetPercentRatio(int32_t metresInSm) const;
  int32_t GetMetersInSm(int32_t ratio) const;
  // The printer's factor is used as the ratio when it is below the current one.
  void SetPrinterScaleFactor(int32_t factor);
  void ClearPrinterScaleFactor() { m_UsePrinterScaleFactor = false; }

  // Range reports (error type 5) of points outside the map bounds.
  void TestPoint(int32_t x, int32_t y) const;
  void TestPoints(const void* points, int32_t count) const;
  // Bits: 1 sx off the screen, 2 sy off the screen, 4 the map x clamped to the map
  // bounds, 8 the map y clamped; (x, y) receive the map point. 0 while not fitted, x
  // and y then untouched.
  int32_t HitTest(int32_t sx, int32_t sy, TCoord& x, TCoord& y);

  // --- navigation ---
  // New map bounds: the whole new map is fitted to the screen.
  void SetMapBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
  // The whole-map view.
  void SetBaseScale();
  void SetMaximumUnwrappedSize(int32_t width, int32_t height);
  // New scale limits; a view beyond the new limit moves to it about its centre.
  void SetMinScale(double metresInSm);
  void SetMaxScale(double metresInSm);
  // Moves the view so that the map point becomes its centre, within the map bounds;
  // answers whether it moved.
  bool PlaceToCenter(CCanvas* canvas, TCoord x, TCoord y);
  // Keeps a map smaller than the screen centred; true when the view moved.
  bool CheckVisible();
  // Scroll-bar range and position in steps of a quarter of the visible extent.
  void GetScrollParams(int32_t& range, int32_t& position, bool vertical) const;

 protected:
  static constexpr uint32_t kStoredSize = 96;

  // The fitting: the visible box takes the screen's proportions, k and the scale
  // follow, the spans, base fraction and clip rectangle. No guard of its own.
  void CalculateScaleFactor();
  void CalculateBaseFraction();
  // The metres per cm at which the maximum unwrapped size spans fraction of the map.
  double CalculateMaxScale(double fraction) const;
  void CalculateClipRect();
  // The view moved by (dx, dy) map units from the spans, at the screen's extent.
  void CalculateVisible(int32_t dx, int32_t dy);
  // The visible box offset by (dx, dy) with the spans following.
  void OffsetVisible(int64_t dx, int64_t dy);
  // The visible box offset by (dx, dy) alone.
  void ShiftBox(int64_t dx, int64_t dy);
  // Spans (left, top) and the visible box of width x height below and right of them.
  void PlaceView(int64_t left, int64_t top, int64_t width, int64_t height);
  // The fitting, then the box scaled about its centre into the scale limits and fitted
  // again.
  void RescaleVisible();
  // The view shows units map units ahead of the point (null: the middle of the bottom
  // edge), through the virtual SetVisibleBox.
  void ShowAhead(double units, const TPoint* point);
  // The scale and k for metres per cm.
  void SetScaleValue(double metresInSm);
  // A new scale limit: the view moves to it when it lies beyond.
  void MoveToScale(double metresInSm);

  int32_t m_MBMinX = 0, m_MBMinY = 0, m_MBMaxX = 0, m_MBMaxY = 0;
  int32_t m_VSMinX = 0, m_VSMinY = 0, m_VSMaxX = 0, m_VSMaxY = 0;
  TRect m_ClipRect;
  double m_PixelsPerSm = 0.0;
  double m_ScreenToVisible = 0.0;
  double m_BaseFraction = 0.0;
  double m_MetresInSm = -1.0;
  double m_MinScale = 1500.0;
  double m_MaxScale = 10.0;
  double m_MetresInUnit = 1.0;
  int32_t m_SpanLeft = 0;
  int32_t m_SpanBottom = 0;
  int32_t m_OffsX = 0;
  int32_t m_OffsY = 0;
  int32_t m_ScreenWidth = 0;
  int32_t m_ScreenHeight = 0;
  int32_t m_MaxUnwrappedWidth = 0;
  int32_t m_MaxUnwrappedHeight = 0;
  int32_t m_PrinterScaleFactor = 0;
  TCoord m_PivotX = 0;
  TCoord m_PivotY = 0;
  double m_Angle = 0.0;
  bool m_AddAngleToFontAngle = false;
  bool m_UsePrinterScaleFactor = false;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CScaler);
};

}  // namespace gnx
