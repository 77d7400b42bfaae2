// Test support of the label placer: a placer that opens its searches and cells to the
// tests and records the geometries it is asked to label, over a real canvas on a
// memory device context of a 480 x 640 32-bit surface, drawing in the test font.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/scaler.h"
#include "platform/gdi.h"
#include "platform/settings.h"

namespace gnx::testing {

class PlacerProbe : public CTextLabelPosition {
 public:
  using CTextLabelPosition::FindFreePlace;
  using CTextLabelPosition::FindPlaceInPolygon;
  using CTextLabelPosition::Occupy;
  using CTextLabelPosition::PlaceAlongLine;
  using CTextLabelPosition::TestBlockCentred;
  using CTextLabelPosition::TestBlockDownLeft;
  using CTextLabelPosition::TestBlockDownRight;
  using CTextLabelPosition::TestBlockUpLeft;
  using CTextLabelPosition::TestBlockUpRight;
  using CTextLabelPosition::m_Height;
  using CTextLabelPosition::m_LabelHeight;
  using CTextLabelPosition::m_Mask;
  using CTextLabelPosition::m_MaskBits;
  using CTextLabelPosition::m_PolygonID;
  using CTextLabelPosition::m_RowRuns;
  using CTextLabelPosition::m_RowSize;
  using CTextLabelPosition::m_SingleDirection;
  using CTextLabelPosition::m_Width;

  bool PlaceLabel(CGeoType* geometry, CString* text, int32_t unused = 0) override {
    m_Asked.push_back(geometry);
    return CTextLabelPosition::PlaceLabel(geometry, text, unused);
  }

  bool IsOccupied(int32_t column, int32_t row) { return Occupied(column, row) != 0; }
  uint8_t MaskPixel(int32_t column, int32_t row) const { return Pixel(column, row); }
  uint8_t RunCell(int32_t column, int32_t row) { return Run(column, row); }
  // The occupancy, row by row.
  std::vector<uint8_t> Occupancy() const {
    const auto* p = static_cast<const uint8_t*>(m_Occupied.GetBuffer());
    return std::vector<uint8_t>(p, p + m_Occupied.GetSize());
  }
  int32_t CountOccupied() const {
    int32_t n = 0;
    for (uint8_t v : Occupancy()) n += v;
    return n;
  }

  std::vector<CGeoType*> m_Asked;
};

class LabelTest : public HeapTest {
 protected:
  static constexpr int kWidth = 480, kHeight = 640;
  static constexpr int32_t kWhite = 0xFFFFFF;

  void SetUp() override {
    HeapTest::SetUp();
    platform::SetSetting("TestFont", "1");
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = kWidth;
    h->biHeight = -kHeight;
    h->biPlanes = 1;
    h->biBitCount = 32;
    m_Dc = CreateCompatibleDC(0);
    m_Surface = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &m_Bits, 0, 0);
    m_OwnBitmap = SelectObject(m_Dc, m_Surface);
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = CreateSolidBrush(kWhite);
    ::FillRect(m_Dc, &all, white);
    DeleteObject(white);
    m_Canvas = std::make_unique<CCanvas>();
    m_Canvas->AttachToDevice(m_Dc, false, false, false);
    // 3 points at the surface's 192 dpi: an em of 8 pixels, so a character of the
    // test font is 4 x 8 pixels, one cell wide and two high.
    m_Canvas->GetFont()->SetHeight(3);
    m_Placer = std::make_unique<PlacerProbe>();
    m_Placer->CreateMask(m_Canvas.get(), kWidth, kHeight, 4);
    m_Placer->ResetMask();
  }

  void TearDown() override {
    m_Placer.reset();
    m_Canvas->SetScaler(nullptr);
    m_Canvas->Release(false);
    m_Canvas.reset();
    SelectObject(m_Dc, m_OwnBitmap);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
    platform::SetSetting("TestFont", "");
    HeapTest::TearDown();
  }

  // Map (0, 0, 4800, 6400) on the surface: 10 map units a pixel, so map (x, y) is
  // pixel (x / 10, 640 - y / 10).
  void FitScaler() {
    m_Scaler.InitScaler(TLongRect(0, 0, 4800, 6400), TSize(kWidth, kHeight), TSize(kWidth, kHeight), 40.0, 1.0,
                        0.05);
    m_Canvas->SetScaler(&m_Scaler);
  }

  // The pixel as 0x00BBGGRR.
  uint32_t At(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(m_Bits) + (static_cast<size_t>(y) * kWidth + x) * 4, 4);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  }
  // The box of the pixels that are not white within (x1, y1)..(x2, y2) exclusive;
  // (x2, y2, x1 - 1, y1 - 1) when there are none.
  TLongRect Inked(int x1 = 0, int y1 = 0, int x2 = kWidth, int y2 = kHeight) const {
    TLongRect box(x2, y2, x1 - 1, y1 - 1);
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x)
        if (At(x, y) != kWhite) {
          box.MinX = std::min(box.MinX, x), box.MinY = std::min(box.MinY, y);
          box.MaxX = std::max(box.MaxX, x), box.MaxY = std::max(box.MaxY, y);
        }
    return box;
  }

  std::unique_ptr<CCanvas> m_Canvas;
  std::unique_ptr<PlacerProbe> m_Placer;
  CScaler m_Scaler;
  uint32_t m_Dc = 0, m_Surface = 0, m_OwnBitmap = 0;
  void* m_Bits = nullptr;
};

}  // namespace gnx::testing
