// Drawing tests: a canvas attached to a memory device context over a 64 x 64 32-bit
// surface, the platform's selection trace and its live-object counts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gnx/stream.h"
#include "gnxgraphics/canvas.h"
#include "graphics_fixture.h"
#include "platform/gdi.h"
#include "platform/gdi/trace.h"
#include "platform/handles.h"

namespace gnx::testing {

// The number of live pens, brushes, fonts, regions, palettes, bitmaps and DCs.
struct TLiveObjects {
  size_t pens, brushes, fonts, regions, palettes, bitmaps, dcs;
  static TLiveObjects Now() {
    using platform::HandleKind;
    auto n = [](HandleKind k) { return platform::CountHandles(k); };
    return {n(HandleKind::kPen),     n(HandleKind::kBrush),   n(HandleKind::kFont), n(HandleKind::kRegion),
            n(HandleKind::kPalette), n(HandleKind::kBitmap), n(HandleKind::kDC)};
  }
  bool operator==(const TLiveObjects&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TLiveObjects& l) {
  return os << "{pens " << l.pens << ", brushes " << l.brushes << ", fonts " << l.fonts << ", regions " << l.regions
            << ", palettes " << l.palettes << ", bitmaps " << l.bitmaps << ", dcs " << l.dcs << "}";
}

class DrawingTest : public GraphicsTest {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    GraphicsTest::SetUp();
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
    m_OwnPen = GetCurrentObject(m_Dc, OBJ_PEN);
    m_OwnBrush = GetCurrentObject(m_Dc, OBJ_BRUSH);
    m_OwnFont = GetCurrentObject(m_Dc, OBJ_FONT);
    Clear(0xFFFFFF);
    m_Live = TLiveObjects::Now();
  }

  void TearDown() override {
    platform::SetGdiTrace(false);
    SelectObject(m_Dc, m_OwnBitmap);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
    GraphicsTest::TearDown();
  }

  // Nothing made by the test is left alive (call after the objects went).
  void ExpectNothingLeft() { EXPECT_EQ(TLiveObjects::Now(), m_Live); }
  // The DC holds the objects it had before the test drew.
  void ExpectOwnObjects() {
    EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_PEN), m_OwnPen);
    EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_BRUSH), m_OwnBrush);
    EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_FONT), m_OwnFont);
  }

  void Clear(COLORREF color) {
    RECT all{0, 0, kSize, kSize};
    HBRUSH b = CreateSolidBrush(color);
    ::FillRect(m_Dc, &all, b);
    DeleteObject(b);
  }
  // The pixel as 0x00BBGGRR.
  uint32_t At(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(m_Bits) + (static_cast<size_t>(y) * kSize + x) * 4, 4);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  }
  // Pixels that are not the colour.
  int CountNot(uint32_t color) const {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) n += At(x, y) != color;
    return n;
  }
  // The box of the pixels that are not the colour: (minX, minY, maxX, maxY), or
  // (64, 64, -1, -1) when none.
  TLongRect BoxNot(uint32_t color) const {
    TLongRect box(kSize, kSize, -1, -1);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (At(x, y) != color) {
          box.MinX = std::min(box.MinX, x), box.MinY = std::min(box.MinY, y);
          box.MaxX = std::max(box.MaxX, x), box.MaxY = std::max(box.MaxY, y);
        }
    return box;
  }
  std::vector<uint32_t> Pixels() const {
    const auto* p = static_cast<const uint32_t*>(m_Bits);
    return std::vector<uint32_t>(p, p + kSize * kSize);
  }

  static LOGPEN PenOf(uint32_t pen) {
    LOGPEN lp{};
    GetObjectW(pen, sizeof lp, &lp);
    return lp;
  }
  static LOGBRUSH BrushOf(uint32_t brush) {
    LOGBRUSH lb{};
    GetObjectW(brush, sizeof lb, &lb);
    return lb;
  }

  uint32_t m_Dc = 0;
  uint32_t m_Surface = 0;
  uint32_t m_OwnBitmap = 0, m_OwnPen = 0, m_OwnBrush = 0, m_OwnFont = 0;
  void* m_Bits = nullptr;
  TLiveObjects m_Live{};
};

// Golden bytes of a stored form: the stream's bytes as a vector.
inline std::vector<uint8_t> Bytes(CStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.GetBuffer());
  return std::vector<uint8_t>(p, p + stream.GetSize());
}

}  // namespace gnx::testing
