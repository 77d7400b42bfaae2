// What the measuring tests share: a projection whose lengths a test chooses exactly,
// and a screen-sized surface with a map canvas over it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "gnx/ptr.h"
#include "gnxgeo/any_projection.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/scaler.h"
#include "platform/gdi.h"

namespace qrl::testing {

// Lengths are the plane's lengths of the map units times a factor.
class CPlanarProjection : public gnx::CAnyProjection {
 public:
  explicit CPlanarProjection(double metresPerUnit = 1.0) : m_Factor(metresPerUnit) {}
  double GetLengthInMeters(const gnx::TPoint* points, uint32_t count) const override {
    double sum = 0;
    for (uint32_t i = 0; i + 1 < count; ++i)
      sum += std::hypot(static_cast<double>(points[i + 1].x - points[i].x), static_cast<double>(points[i + 1].y - points[i].y));
    return sum * m_Factor;
  }
  double m_Factor;
};

// A 32-bit top-down DIB of width x height pixels filled with a pattern (no two
// neighbours alike, so a misplaced restore shows), and a canvas over it whose scaler
// shows map units 0..2 width by 0..2 height: two units a pixel, y up.
class CSurface {
 public:
  CSurface(int32_t width, int32_t height) : m_Width(width), m_Height(height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    m_Dc = CreateCompatibleDC(0);
    m_Dib = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &m_Bits, 0, 0);
    m_Old = SelectObject(m_Dc, m_Dib);
    Fill();
    m_Scaler = new gnx::CScaler;
    m_Scaler->InitScaler(gnx::TLongRect(0, 0, 2 * width, 2 * height), gnx::TSize(width, height),
                         gnx::TSize(width, height), 40.0, 1.0, 0.05);
    m_Canvas = new gnx::CCanvas;
    m_Canvas->AttachToDevice(m_Dc, false, false, false);
    m_Canvas->SetScaler(m_Scaler.Get());
  }
  ~CSurface() {
    m_Canvas->Release(false);
    m_Canvas.Remove();
    m_Scaler.Remove();
    SelectObject(m_Dc, m_Old);
    DeleteObject(m_Dib);
    DeleteDC(m_Dc);
  }
  CSurface(const CSurface&) = delete;
  CSurface& operator=(const CSurface&) = delete;

  static uint32_t Pattern(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x * 37 + y * 101) & 0xFF) << 8 | (static_cast<uint32_t>(x ^ y) & 0xFF) | 0x400000;
  }
  void Fill() {
    for (int32_t y = 0; y < m_Height; ++y)
      for (int32_t x = 0; x < m_Width; ++x) Pixels()[y * m_Width + x] = Pattern(x, y);
  }
  // The pixels as the DIB holds them (0x00RRGGBB).
  uint32_t* Pixels() const { return static_cast<uint32_t*>(m_Bits); }
  std::vector<uint32_t> Snapshot() const { return {Pixels(), Pixels() + m_Width * m_Height}; }
  // How many pixels differ from the pattern.
  int32_t Changed() const {
    int32_t n = 0;
    for (int32_t y = 0; y < m_Height; ++y)
      for (int32_t x = 0; x < m_Width; ++x) n += Pixels()[y * m_Width + x] != Pattern(x, y);
    return n;
  }
  // Pixels of a colour given as 0x00BBGGRR, in the box (or everywhere).
  int32_t Count(uint32_t bgr, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = -1, int32_t y1 = -1) const {
    const uint32_t rgb = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
    if (x1 < 0) x1 = m_Width;
    if (y1 < 0) y1 = m_Height;
    int32_t n = 0;
    for (int32_t y = std::max(0, y0); y < std::min(m_Height, y1); ++y)
      for (int32_t x = std::max(0, x0); x < std::min(m_Width, x1); ++x) n += (Pixels()[y * m_Width + x] & 0xFFFFFF) == rgb;
    return n;
  }
  gnx::CCanvas* Canvas() const { return m_Canvas.Get(); }
  gnx::CScaler* Scaler() const { return m_Scaler.Get(); }
  int32_t Width() const { return m_Width; }
  int32_t Height() const { return m_Height; }

 private:
  int32_t m_Width, m_Height;
  HDC m_Dc = 0;
  HBITMAP m_Dib = 0;
  HGDIOBJ m_Old = 0;
  void* m_Bits = nullptr;
  gnx::CPtr<gnx::CScaler> m_Scaler;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
};

}  // namespace qrl::testing
