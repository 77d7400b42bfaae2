// What the geometry values ask of a canvas, in one place: the scaler, the point icon,
// pretranslation, the drawing calls and the pen, brush and background state that the
// check marks save and restore.
//
// Every drawing of the library goes through Canvas(), so the values draw only through
// the graphics library's canvas. The built-in access hands every call to gnx::CCanvas
// (a null canvas draws nothing); tests may install a recording access of their own.
#pragma once

#include <cstdint>

namespace gnx {

class CBitmap;
class CCanvas;
class CPoints;
class CScaler;
class CString;
struct TPoint;

class CCanvasAccess {
 public:
  // The pen fields the check frame keeps and restores.
  struct TPenState {
    int32_t m_Type = 0;
    int32_t m_Width = 0;
    uint32_t m_Color = 0;
    bool operator==(const TPenState&) const = default;
  };

  virtual ~CCanvasAccess() = default;

  virtual CScaler* GetScaler(CCanvas* canvas) = 0;
  // The icon bitmap the point tool set, or null.
  virtual CBitmap* GetIcon(CCanvas* canvas) = 0;
  // The bitmap's size in pixels (a picture stored top-down is as tall as any).
  virtual void GetBitmapSize(CBitmap* bitmap, int32_t& width, int32_t& height) = 0;
  // Answers the previous setting.
  virtual bool SetPretranslation(CCanvas* canvas, bool on) = 0;
  // Map coordinates to screen pixels when the canvas pretranslates through a scaler.
  virtual void PreparePoint(CCanvas* canvas, int32_t& x, int32_t& y) = 0;

  virtual void Pixel(CCanvas* canvas, int32_t x, int32_t y) = 0;
  virtual void Rectangle(CCanvas* canvas, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) = 0;
  virtual void Circle(CCanvas* canvas, int32_t x, int32_t y, int32_t radius) = 0;
  virtual void Polyline(CCanvas* canvas, CPoints* points) = 0;
  virtual void Polygon(CCanvas* canvas, CPoints* points) = 0;
  virtual void OutText(CCanvas* canvas, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, CString* text) = 0;
  // A raster operation (2: destination inversion) on the pixels of the rectangle after
  // PreparePoint of both corners.
  virtual void PatBlt(CCanvas* canvas, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t rop) = 0;
  virtual void BitBlt(CBitmap* bitmap, CCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                      int32_t sy, int32_t rop) = 0;
  // The whole bitmap (w x h) onto the parallelogram of three map points: its
  // upper-left corner, upper-right corner and lower-left corner.
  virtual void PlgBlt(CBitmap* bitmap, CCanvas* canvas, const TPoint* corners, int32_t w, int32_t h) = 0;

  virtual void CreatePen(CCanvas* canvas, int32_t type, int32_t style, int32_t width, uint32_t color,
                         int32_t endType, int32_t dashLength, uint32_t extraColor) = 0;
  // Pen type 1, the width, colour 0xFFFFFF.
  virtual void CreateXorPen(CCanvas* canvas, int32_t width) = 0;
  virtual TPenState GetPen(CCanvas* canvas) = 0;
  virtual void SetPen(CCanvas* canvas, const TPenState& pen) = 0;
  virtual void CreateBrush(CCanvas* canvas, int32_t type, int32_t value, int32_t style) = 0;
  virtual int32_t GetBrushType(CCanvas* canvas) = 0;
  virtual void SetBrushType(CCanvas* canvas, int32_t type) = 0;
  virtual void DefaultBackground(CCanvas* canvas) = 0;
  // 0 draws with the pen's colours, 1 inverts (XOR).
  virtual int32_t GetRop(CCanvas* canvas) = 0;
  virtual void SetRop(CCanvas* canvas, int32_t rop) = 0;
  // The canvas font's angle in tenths of a degree, and its alignment bits.
  virtual int32_t GetFontAngle(CCanvas* canvas) = 0;
  virtual void SetFontAngle(CCanvas* canvas, int32_t tenths) = 0;
  virtual void SetFontAlignment(CCanvas* canvas, int32_t alignment) = 0;
  // The width of the text in the canvas font, screen pixels (0 without a canvas).
  virtual int32_t GetTextWidth(CCanvas* canvas, const char16_t* text, int32_t length) = 0;
};

// The built-in access: every call goes to the canvas and the bitmaps of the graphics
// library (a null canvas draws nothing and has no scaler and no icon; a null bitmap
// measures 0 x 0 and copies nothing).
class CGraphicsCanvasAccess : public CCanvasAccess {
 public:
  CScaler* GetScaler(CCanvas* canvas) override;
  CBitmap* GetIcon(CCanvas* canvas) override;
  void GetBitmapSize(CBitmap* bitmap, int32_t& width, int32_t& height) override;
  bool SetPretranslation(CCanvas* canvas, bool on) override;
  void PreparePoint(CCanvas* canvas, int32_t& x, int32_t& y) override;
  void Pixel(CCanvas* canvas, int32_t x, int32_t y) override;
  void Rectangle(CCanvas* canvas, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) override;
  void Circle(CCanvas* canvas, int32_t x, int32_t y, int32_t radius) override;
  void Polyline(CCanvas* canvas, CPoints* points) override;
  void Polygon(CCanvas* canvas, CPoints* points) override;
  void OutText(CCanvas* canvas, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, CString* text) override;
  void PatBlt(CCanvas* canvas, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t rop) override;
  void BitBlt(CBitmap* bitmap, CCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
              int32_t rop) override;
  void PlgBlt(CBitmap* bitmap, CCanvas* canvas, const TPoint* corners, int32_t w, int32_t h) override;
  void CreatePen(CCanvas* canvas, int32_t type, int32_t style, int32_t width, uint32_t color, int32_t endType,
                 int32_t dashLength, uint32_t extraColor) override;
  void CreateXorPen(CCanvas* canvas, int32_t width) override;
  TPenState GetPen(CCanvas* canvas) override;
  void SetPen(CCanvas* canvas, const TPenState& pen) override;
  void CreateBrush(CCanvas* canvas, int32_t type, int32_t value, int32_t style) override;
  int32_t GetBrushType(CCanvas* canvas) override;
  void SetBrushType(CCanvas* canvas, int32_t type) override;
  void DefaultBackground(CCanvas* canvas) override;
  int32_t GetRop(CCanvas* canvas) override;
  void SetRop(CCanvas* canvas, int32_t rop) override;
  int32_t GetFontAngle(CCanvas* canvas) override;
  void SetFontAngle(CCanvas* canvas, int32_t tenths) override;
  void SetFontAlignment(CCanvas* canvas, int32_t alignment) override;
  int32_t GetTextWidth(CCanvas* canvas, const char16_t* text, int32_t length) override;
};

// The installed access (never null).
CCanvasAccess& Canvas();
// Installs access (null: the built-in one over gnx::CCanvas); answers the one
// installed before.
CCanvasAccess* SetCanvasAccess(CCanvasAccess* access);

}  // namespace gnx
