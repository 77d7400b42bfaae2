// CCanvas: the drawing surface of the whole system, over one device context of the
// platform (a window's, a printer's, or a memory context holding a bitmap).
//
// The canvas carries the current drawing objects (an embedded pen, brush, font,
// background and clip region, a palette, the selected bitmap, a gradient) and a
// reference to the scaler that maps map coordinates to pixels. Two rules:
//   - Lazy validation: each primitive validates just before its device call the
//     drawing objects it needs; they make device objects only when marked.
//   - Pretranslation: while it is on and a scaler is set, the coordinates a primitive
//     receives are map coordinates, mapped to device pixels through the scaler; else
//     they are device pixels. At rotation angle 0.0 points go through the 32-bit
//     MapToScreen and arrays through MapToScreenTrunc; otherwise a point is first held
//     to the TCoord range and both go through MapToScreenEx.
//
// Every primitive puts back what it selects into the device context, also when an
// error is raised on the way. The current position is kept in 32 bits.
//
// Stored form: the pen's, brush's, font's and background's forms, then the scaler and
// gradient references (8 bytes each). A canvas read back is detached.
//
// Thread safety: the user-interface thread only.
#pragma once

#include <cstdint>

#include "gnx/memory_buffer.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/gradient.h"
#include "gnxgraphics/palette.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/region.h"
#include "gnxgraphics/scaler.h"

namespace gnx {

class CPoints;
class CRect;

class CCanvas : public CAnyObject {
 public:
  using TMapMode = int32_t;
  // 0 horizontal dpi, 1 vertical dpi, 2 width mm, 3 height mm, 4 width px, 5 height px.
  using TCaps = int32_t;
  using TEdge = int32_t;
  using TEdgeFlags = int32_t;
  using TFillStyle = int32_t;

  static constexpr TMapMode kMapText = 1;
  static constexpr TMapMode kMapAnisotropic = 8;

  // The platform's DrawEdge values of TEdge 0..7 and TEdgeFlags 0..6.
  static const int32_t m_Edge[8];
  static const int32_t m_EdgeFlags[7];

  CCanvas();
  // Release(true).
  ~CCanvas() override;
  CCanvas(const CCanvas&) = delete;
  CCanvas& operator=(const CCanvas&) = delete;

  // --- kernel object ---
  bool ObjectToBuffer(CStream* stream) override;
  // False when the stream is short; the canvas stays detached.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // --- members ---
  CPen* GetPen() { return &m_Pen; }
  CBrush* GetBrush() { return &m_Brush; }
  CFont* GetFont() { return &m_Font; }
  CBackground* GetBackground() { return &m_Background; }
  CRegion* GetRegion() { return &m_Region; }
  uint32_t GetDevice() const { return m_Device; }
  // The scaler; an empty reference gets a new default scaler here.
  CScaler* GetScaler() { return m_Scaler.Get(); }
  bool HasScaler() const { return m_Scaler.IsExist(); }
  void SetScaler(CScaler* scaler) { m_Scaler = scaler; }
  CPalette* GetPalette() const { return m_Palette.Get(); }
  CGradient* GetGradient() { return m_Gradient.Get(); }
  void SetIcon(CBitmap* icon) { m_Icon = icon; }
  CBitmap* GetIcon() const { return m_Icon.Get(); }
  // The vector icon a directed point's tool loads (a composite geometry), or null.
  void SetVectIcon(CAnyObject* icon) { m_VectIcon = icon; }
  CAnyObject* GetVectIcon() const { return m_VectIcon.Get(); }
  CBitmap* GetBitmap() const { return m_Bitmap.Get(); }
  // The current position, device pixels.
  TLongPoint GetCurPosition() const { return TLongPoint(m_CurPositionX, m_CurPositionY); }

  // --- device ---
  // Releases the device held so far (deleting a memory one when deletePrevious), then
  // binds to device: the background is marked whole, the assigned bitmap is selected.
  void AttachToDevice(uint32_t device, bool memoryDC, bool deletePrevious, bool ownDevice);
  // Gives the device back what the drawing objects selected; deletes an owned device,
  // or a memory one when deleteMemoryDC. Nothing while detached.
  void Release(bool deleteMemoryDC);
  // Attaches a new memory device context compatible with the screen.
  void CreateMemoryCanvas();
  // Selects the bitmap's handle into the device (the context's own first bitmap is
  // kept); null selects that one back.
  void AssignBitmap(CBitmap* bitmap);
  bool IsDisplayCanvas() const;
  bool IsPrinterDevice() const { return m_PrinterDevice; }
  bool IsMemoryDC() const { return m_MemoryDC; }
  // The device's text colour now; the font sets its own again at its next validation.
  void SetTextColor(int32_t color);
  void ApplyCanvas(CCanvas* source, bool withScaler);

  // --- modes (each answers the previous value) ---
  bool SetPretranslation(bool on);
  bool SetLinesOnlyMode(bool on);
  bool SetBlackLinesMode(bool on);
  bool IsLinesOnlyMode() const { return m_LinesOnly; }
  bool IsBlackLinesMode() const { return m_BlackLines; }
  // Pretranslation is on and a scaler is set.
  bool IsTranslating() const { return m_PretranslateCoords && m_Scaler.IsExist(); }

  // --- coordinates ---
  void PreparePoint(int32_t& x, int32_t& y);
  // Maps count points of in into out (out holds capacity points). count becomes the
  // number written; the answer is the number the whole result needs (above capacity:
  // the output was cut short).
  int32_t PreparePoint(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count);
  int32_t PrepareLength(int32_t length);

  // --- map mode: this platform keeps device pixels ---
  void SetWindowExtents(int32_t, int32_t, int32_t* = nullptr, int32_t* = nullptr) {}
  void SetViewportExtents(int32_t, int32_t, int32_t* = nullptr, int32_t* = nullptr) {}
  void SetWindowOrigin(int32_t, int32_t, int32_t* = nullptr, int32_t* = nullptr) {}
  void SetViewportOrigin(int32_t, int32_t, int32_t* = nullptr, int32_t* = nullptr) {}
  void GetWindowExtents(int32_t&, int32_t&) const {}
  void GetViewportExtents(int32_t&, int32_t&) const {}
  void GetWindowOrigin(int32_t&, int32_t&) const {}
  void GetViewportOrigin(int32_t&, int32_t&) const {}
  TMapMode SetMapMode(TMapMode mode) { return mode; }
  TMapMode GetMapMode() const { return kMapText; }
  bool IsAnisotropicMode() const { return GetMapMode() == kMapAnisotropic; }

  // --- device information ---
  // The device's value for the index (an index outside 0..5 asks platform index 0).
  int32_t GetDeviceCaps(TCaps caps) const;
  bool GetDeviceSize(int32_t& width, int32_t& height) const;
  bool GetResolution(int32_t& width, int32_t& height) const;
  bool GetPhysicalOffset(int32_t& x, int32_t& y) const;
  bool GetPhysicalSize(int32_t& width, int32_t& height) const;
  int32_t GetDPI() const;
  int32_t GetBitsPixel() const;
  static int32_t GetSysColor(CBrush::TSysType which);

  // --- lines and shapes (translated) ---
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
  }
  // Both corners inside: the platform's rectangle over (x1, y1, x2 + 1, y2 + 1).
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Circle(int32_t x, int32_t y, int32_t radius);
  // 16-bit arrays are clipped to the scaler's clip rectangle when they leave it.
  void Polyline(CPoints* points);
  void Polyline(const TPoint* points, int32_t count);
  // Device points, drawn as they are; validates nothing.
  void Polyline(TLongPoint* points, int32_t count);
  void Polygon(CPoints* points);
  void Polygon(const TPoint* points, int32_t count);
  void Polygon(TLongPoint* points, int32_t count);
  // Every polygon of the list with its own count.
  void PolyPolygon(CPoints** polygons, uint32_t count);
  void PolyPolygon(TLongPoint* points, const int32_t* counts, uint32_t count);

  // --- pixels (device coordinates) ---
  int32_t GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, int32_t color);
  // The background's colour.
  void Pixel(int32_t x, int32_t y);

  // --- rubber bands: exclusive-or with a white pen, drawn twice they erase ---
  void XorLine(TLongPoint a, TLongPoint b, bool translate);
  void XorSector(TLongPoint a, TLongPoint b, TLongPoint c, bool translate);
  // Fewer than 2 points draw nothing.
  void XorPolygon(CPoints* points, bool closed, bool translate);
  void XorRectangle(TLongPoint a, TLongPoint b, bool dashed, bool translate);
  void XorEllipse(TLongPoint a, TLongPoint b, bool translate);

  // --- fills ---
  // The given brush's device brush (made without a canvas), else the canvas's.
  void FillRect(CRect& rect, CBrush* brush = nullptr);
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CBrush* brush = nullptr);
  void PatBlt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CBitmap::TRop rop);
  void DrawEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TEdge edge, TEdgeFlags flags);
  // Not drawn on this platform (reported with error type 4).
  void FloodFill(int32_t x, int32_t y, int32_t color, TFillStyle style);
  void GradientFill(CGradient* gradient, int32_t* vertices, int32_t count, CGradient::TMode mode);
  // Not drawn: raise through RunError type 3.
  void Arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  void AngleArc(int32_t, int32_t, int32_t, double, double);
  void Pie(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  void Chord(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  void PolyBezier(TLongPoint*, int32_t);

  // --- copies (device coordinates) ---
  void BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, CCanvas* source, int32_t sourceX,
              int32_t sourceY, CBitmap::TRop rop);
  // From this canvas into the bitmap.
  void BitBlt(CBitmap* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
              int32_t sourceY, CBitmap::TRop rop);
  void StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, CCanvas* source, int32_t sourceX,
                  int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, CBitmap::TRop rop);
  void StretchBlt(CBitmap* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                  int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, CBitmap::TRop rop);
  void Transparent(int32_t x, int32_t y, int32_t width, int32_t height, CCanvas* source, int32_t sourceX,
                   int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, int32_t transparentColor);
  // The source rectangle onto the parallelogram points[0..2] (upper-left, upper-right,
  // lower-left), through the mask's 1 bits when a mask is given.
  void PlgBlt(TLongPoint* points, CCanvas* source, int32_t sourceX, int32_t sourceY, int32_t width,
              int32_t height, CBitmap* mask, int32_t maskX, int32_t maskY);
  void AlphaBlend(int32_t, int32_t, int32_t, int32_t, CCanvas*, int32_t, int32_t, int32_t, int32_t,
                  CGradient::TBlend);

  // --- text ---
  // Extents in the canvas's font, device pixels; a null or empty text answers 0 without
  // asking the platform, and so does a failed measure. GetTextHeight(CString*) of a
  // non-empty text raises "internal" / "Device == NULL" on a detached canvas.
  int32_t GetTextHeight(CString* text);
  int32_t GetTextWidth(CString* text);
  void GetTextSize(CString* text, int32_t& width, int32_t& height);
  // The first length units of text.
  int32_t GetTextHeight(const char16_t* text, int32_t length);
  int32_t GetTextWidth(const char16_t* text, int32_t length);
  void GetTextSize(const char16_t* text, int32_t length, int32_t& width, int32_t& height);
  // The text with (x, y) (translated) as its reference point, after its halo.
  void OutText(CString* text, int32_t x, int32_t y);
  // The polygon of device points filled in the font's halo colour, without an outline:
  // the band a halo lays under a text's run, so that nothing under the text shows
  // between its words. Nothing without a halo, in black-lines mode, or for fewer than
  // three points.
  void FillHalo(const TLongPoint* points, int32_t count);
  // The lines of text laid out in the rectangle by the font's alignment: fitted, framed,
  // clipped and turned as the font's style and angle and the scaler's rotation say. The
  // font's height and the clip region are as before afterwards.
  void OutText(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CString* text);

  // --- view and objects ---
  bool PlaceToCenter(TCoord x, TCoord y);
  bool Zoom(TCoord x1, TCoord y1, TCoord x2, TCoord y2, bool zoomIn);
  // Moves the device's pixels inside rect by (dx, dy).
  void Scroll(int32_t dx, int32_t dy, TLongRect& rect);
  // Sends object the message "Draw" with this canvas and parameter.
  void Draw(CAnyObject* object, void* parameter);

 private:
  // Grows m_Buffer to hold count device points and answers it.
  TLongPoint* WorkPoints(uint32_t count);
  // The 16-bit points mapped into m_Buffer, grown until it holds what the transform
  // yields; count becomes the number of device points.
  TLongPoint* MapIntoBuffer(const TPoint* points, int32_t& count, uint32_t room);
  // The array as it is when its bounds lie in the scaler's clip rectangle; otherwise
  // clipped into clipped (as a polygon or as a line).
  CPoints* ClipToView(CPoints* points, CPoints& clipped, bool polygon);
  // The platform's polyline of device points, with the current position at the end.
  void PlainPolyline(TLongPoint* points, int32_t count);
  // The halo (unless black-lines: the band of the text's cell, turned with the font,
  // then the rings round its glyphs) and the text at device point (x, y).
  void DrawTextAt(const char16_t* text, uint32_t length, int32_t x, int32_t y);
  // The halo's band: the text's cell at device point (x, y), turned with the font about it.
  void FillHaloBand(const char16_t* text, uint32_t length, int32_t x, int32_t y);
  // The outline of a text's rectangle, turned by the text angle a (tenths of a degree)
  // about its lower-left corner and by the map's rotation r about the pivot.
  void TextFrame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a, double r);
  // The extent of a copy of the units; false when the platform cannot measure.
  bool MeasureText(const char16_t* text, int32_t length, int32_t& width, int32_t& height);

  CPen m_Pen;
  CBrush m_Brush;
  CFont m_Font;
  CBackground m_Background;
  CRegion m_Region;
  CPtr<CPalette> m_Palette;
  CRef<CScaler> m_Scaler;
  CPtr<CBitmap> m_Bitmap;
  CPtr<CBitmap> m_Icon;
  CPtr<CAnyObject> m_VectIcon;
  CRef<CGradient> m_Gradient;
  uint32_t m_Device = 0;
  uint32_t m_DefaultBitmap = 0;
  CAnyMemoryBuffer m_Buffer;
  bool m_MemoryDC = false;
  bool m_OwnDevice = false;
  bool m_Anisotropic = false;
  bool m_PretranslateCoords = true;
  bool m_PrinterDevice = false;
  bool m_LinesOnly = false;
  bool m_BlackLines = false;
  int32_t m_CurPositionX = 0;
  int32_t m_CurPositionY = 0;

  GNX_MEMBERS(CCanvas);
};

}  // namespace gnx
