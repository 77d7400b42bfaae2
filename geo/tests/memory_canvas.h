// Pixel tests of the geometry: the real canvas access over a canvas attached to a
// memory device context with a 64 x 64 32-bit surface. The access gives the icon a
// size of the test's choosing, since the graphics library's bitmaps do not measure
// themselves yet.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "geo_fixture.h"
#include "geotypes/canvas_access.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/coord.h"
#include "platform/gdi.h"

namespace gnx::testing {

class SizedIconAccess : public CGraphicsCanvasAccess {
 public:
  void GetBitmapSize(CBitmap*, int32_t& w, int32_t& h) override {
    w = m_W;
    h = m_H;
  }
  int32_t m_W = 0, m_H = 0;
};

class MemoryCanvasTest : public HeapTest {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    HeapTest::SetUp();
    m_Before = SetCanvasAccess(&m_Access);
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = kSize;
    h->biHeight = -kSize;
    h->biPlanes = 1;
    h->biBitCount = 32;
    m_Dc = CreateCompatibleDC(0);
    m_Surface = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &m_Bits, 0, 0);
    m_OwnBitmap = SelectObject(m_Dc, m_Surface);
    Clear(0xFFFFFF);
    m_Canvas->AttachToDevice(m_Dc, false, false, false);
  }

  void TearDown() override {
    m_Canvas->SetScaler(nullptr);
    m_Canvas->Release(false);
    SelectObject(m_Dc, m_OwnBitmap);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
    SetCanvasAccess(m_Before);
    HeapTest::TearDown();
  }

  // Map (0, 0, 640, 640) on the surface: 10 map units a pixel, screen (0, 0) at map
  // (0, 640).
  void FitScaler() {
    m_Scaler.InitScaler(TLongRect(0, 0, 640, 640), TSize(kSize, kSize), TSize(kSize, kSize), 40.0, 1.0, 0.05);
    m_Canvas->SetScaler(&m_Scaler);
  }

  void Clear(COLORREF color) {
    RECT all{0, 0, kSize, kSize};
    HBRUSH b = CreateSolidBrush(color);
    ::FillRect(m_Dc, &all, b);
    DeleteObject(b);
  }
  // A diagonal of another colour, so that inversions have something to change back.
  void Scribble() {
    for (int i = 0; i < kSize; ++i) ::SetPixel(m_Dc, i, (i * 7) % kSize, 0x00336699);
  }
  // The pixel as 0x00BBGGRR.
  uint32_t At(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(m_Bits) + (static_cast<size_t>(y) * kSize + x) * 4, 4);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  }
  std::vector<uint32_t> Pixels() const {
    const auto* p = static_cast<const uint32_t*>(m_Bits);
    return std::vector<uint32_t>(p, p + kSize * kSize);
  }
  // How many pixels differ from before, and their box ((64, 64, -1, -1) when none).
  int CountChanged(const std::vector<uint32_t>& before) const {
    const std::vector<uint32_t> now = Pixels();
    int n = 0;
    for (size_t i = 0; i < now.size(); ++i) n += now[i] != before[i];
    return n;
  }
  TLongRect BoxChanged(const std::vector<uint32_t>& before) const {
    const std::vector<uint32_t> now = Pixels();
    TLongRect box(kSize, kSize, -1, -1);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (now[static_cast<size_t>(y) * kSize + x] != before[static_cast<size_t>(y) * kSize + x]) {
          box.MinX = std::min(box.MinX, x), box.MinY = std::min(box.MinY, y);
          box.MaxX = std::max(box.MaxX, x), box.MaxY = std::max(box.MaxY, y);
        }
    return box;
  }

  SizedIconAccess m_Access;
  CCanvasAccess* m_Before = nullptr;
  CCanvas m_CanvasObject;
  CCanvas* m_Canvas = &m_CanvasObject;
  CScaler m_Scaler;
  uint32_t m_Dc = 0, m_Surface = 0, m_OwnBitmap = 0;
  void* m_Bits = nullptr;
};

}  // namespace gnx::testing
