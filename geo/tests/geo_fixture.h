// Test support of the geographic library: the kernel's light heap, a canvas access
// that records the drawing calls the values make, a scaler whose screen lengths are a
// fixed multiple of map lengths, and an affine projection.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "geotypes/canvas_access.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/any_projection.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/scaler.h"

namespace gnx {

inline void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(" << r.MinX << ", " << r.MinY << ", " << r.MaxX << ", " << r.MaxY << ")";
}

}  // namespace gnx

namespace gnx::testing {

// The text as a regular expression that matches it alone (for death-test patterns).
inline std::string Literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// map = k x screen for lengths; points map to (x * 2, -y * 2) on the screen.
class StubScaler : public CScaler {
 public:
  explicit StubScaler(int32_t mapPerPixel) : m_K(mapPerPixel) {}
  int32_t ScreenToMap(int32_t length) override { return length * m_K; }
  void MapToScreenEx(TCoord x, TCoord y, int32_t& sx, int32_t& sy) override {
    sx = x * 2;
    sy = -y * 2;
  }
  using CScaler::MapToScreenEx;
  using CScaler::ScreenToMap;
  int32_t m_K;
};

// Its geographic coordinates are (a x + b, a y + c) and it places them back unchanged,
// so converting from it into itself maps (x, y) -> (a x + b, a y + c). No datum.
class AffineProjection : public CAnyProjection {
 public:
  AffineProjection(double a, double b, double c) : m_A(a), m_B(b), m_C(c) {}
  void ConvertToGeoProjection(double x, double y, double& outX, double& outY) const override {
    outX = m_A * x + m_B;
    outY = m_A * y + m_C;
  }
  void ConvertFromGeoProjection(double x, double y, double& outX, double& outY) const override {
    outX = x;
    outY = y;
  }
  double m_A, m_B, m_C;
};

// Records the canvas calls as text ("PatBlt 7 7 13 13 2"); pretranslation and the
// raster operation are kept as state.
class RecordingCanvas : public CCanvasAccess {
 public:
  CScaler* GetScaler(CCanvas*) override { return m_Scaler; }
  CBitmap* GetIcon(CCanvas*) override { return m_Icon; }
  void GetBitmapSize(CBitmap*, int32_t& w, int32_t& h) override {
    w = m_IconW;
    h = m_IconH;
  }
  bool SetPretranslation(CCanvas*, bool on) override {
    const bool before = m_Pretranslate;
    m_Pretranslate = on;
    Add("Pretranslation " + std::to_string(on));
    return before;
  }
  void PreparePoint(CCanvas*, int32_t& x, int32_t& y) override {
    if (m_Pretranslate && m_Scaler) {
      int32_t sx = 0, sy = 0;
      m_Scaler->MapToScreenEx(static_cast<TCoord>(x), static_cast<TCoord>(y), sx, sy);
      x = sx;
      y = sy;
    }
  }
  void Pixel(CCanvas*, int32_t x, int32_t y) override { Add("Pixel", {x, y}); }
  void Rectangle(CCanvas*, int32_t a, int32_t b, int32_t c, int32_t d) override { Add("Rectangle", {a, b, c, d}); }
  void Circle(CCanvas*, int32_t x, int32_t y, int32_t r) override { Add("Circle", {x, y, r}); }
  void Polyline(CCanvas*, CPoints*) override { Add("Polyline"); }
  void Polygon(CCanvas*, CPoints*) override { Add("Polygon"); }
  void OutText(CCanvas*, int32_t a, int32_t b, int32_t c, int32_t d, CString*) override { Add("OutText", {a, b, c, d}); }
  void PatBlt(CCanvas*, int32_t a, int32_t b, int32_t c, int32_t d, int32_t rop) override {
    Add("PatBlt", {a, b, c, d, rop});
  }
  void BitBlt(CBitmap*, CCanvas*, int32_t x, int32_t y, int32_t w, int32_t h, int32_t, int32_t, int32_t rop) override {
    Add("BitBlt", {x, y, w, h, rop});
  }
  void PlgBlt(CBitmap*, CCanvas*, const TPoint* p, int32_t w, int32_t h) override {
    Add("PlgBlt", {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, w, h});
  }

  void CreatePen(CCanvas*, int32_t type, int32_t, int32_t width, uint32_t color, int32_t, int32_t, uint32_t) override {
    m_Pen = {type, width, color};
    Add("Pen", {type, width, static_cast<int32_t>(color)});
  }
  void CreateXorPen(CCanvas*, int32_t width) override {
    m_Pen = {1, width, 0xFFFFFF};
    Add("XorPen", {width});
  }
  TPenState GetPen(CCanvas*) override { return m_Pen; }
  void SetPen(CCanvas*, const TPenState& pen) override { m_Pen = pen; }
  void CreateBrush(CCanvas*, int32_t type, int32_t, int32_t) override { m_Brush = type; }
  int32_t GetBrushType(CCanvas*) override { return m_Brush; }
  void SetBrushType(CCanvas*, int32_t type) override { m_Brush = type; }
  void DefaultBackground(CCanvas*) override { m_Rop = 0; }
  int32_t GetRop(CCanvas*) override { return m_Rop; }
  void SetRop(CCanvas*, int32_t rop) override { m_Rop = rop; }
  int32_t GetFontAngle(CCanvas*) override { return m_FontAngle; }
  void SetFontAngle(CCanvas*, int32_t tenths) override {
    m_FontAngle = tenths;
    Add("FontAngle", {tenths});
  }
  void SetFontAlignment(CCanvas*, int32_t alignment) override { Add("FontAlignment", {alignment}); }
  int32_t GetTextWidth(CCanvas*, const char16_t*, int32_t length) override { return length * m_CharWidth; }

  void Add(const std::string& name, std::initializer_list<int32_t> values = {}) {
    std::string line = name;
    for (int32_t v : values) line += " " + std::to_string(v);
    m_Calls.push_back(line);
  }

  std::vector<std::string> m_Calls;
  CScaler* m_Scaler = nullptr;
  CBitmap* m_Icon = nullptr;
  int32_t m_IconW = 0, m_IconH = 0;
  bool m_Pretranslate = true;
  int32_t m_Rop = 0;
  int32_t m_Brush = 1;
  int32_t m_FontAngle = 0;
  int32_t m_CharWidth = 0;  // text widths: pixels per character
  TPenState m_Pen{1, 1, 0};
};

// The light heap with the recording canvas installed.
class GeoTest : public HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    m_Before = SetCanvasAccess(&m_Canvas);
  }
  void TearDown() override {
    SetCanvasAccess(m_Before);
    HeapTest::TearDown();
  }

  RecordingCanvas m_Canvas;
  CCanvasAccess* m_Before = nullptr;
};

}  // namespace gnx::testing
