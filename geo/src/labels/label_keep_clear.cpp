// What the labels leave uncovered: the owner's drawing on a blank canvas, read back
// cell by cell into the occupancy before the labels are placed.
#include <algorithm>
#include <cstring>

#include "gnxgeo/text_label_position.h"

namespace gnx {

namespace {

// The blank canvas's colour (0x00RRGGBB as the section stores it): one no map style
// draws, so that every pixel of another colour was drawn on.
constexpr uint32_t kBlank = 0x00FD01FE;
constexpr uint32_t kColourBits = 0x00FFFFFF;

}  // namespace

CCanvas* CTextLabelPosition::BeginKeepClear() {
  if (m_Mask.GetHandle() == 0 || !m_Canvas) return nullptr;
  const int32_t width = m_Width * m_Divisor, height = m_Height * m_Divisor;
  if (m_ClearImage.GetHandle() == 0 || m_ClearImage.GetWidth() != width || m_ClearImage.GetHeight() != -height) {
    if (m_ClearCanvas.GetDevice() == 0) m_ClearCanvas.CreateMemoryCanvas();
    m_ClearCanvas.AssignBitmap(nullptr);
    m_ClearImage.Create(width, -height, 32, nullptr);
    m_ClearCanvas.AssignBitmap(&m_ClearImage);
  }
  uint8_t* bits = m_ClearImage.GetDIBBits();
  if (!bits) return nullptr;
  const uint32_t rowSize = m_ClearImage.GetRowSize();
  for (int32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * rowSize);
    std::fill(row, row + width, kBlank);
  }
  m_ClearCanvas.SetScaler(m_Canvas->HasScaler() ? m_Canvas->GetScaler() : nullptr);
  m_ClearCanvas.SetPretranslation(true);
  return &m_ClearCanvas;
}

void CTextLabelPosition::EndKeepClear() {
  m_ClearCanvas.SetScaler(nullptr);
  const uint8_t* bits = m_ClearImage.GetDIBBits();
  if (!bits || m_Mask.GetHandle() == 0) return;
  const int32_t width = m_Width * m_Divisor, height = m_Height * m_Divisor;
  if (m_ClearImage.GetWidth() != width || m_ClearImage.GetHeight() != -height) return;
  const uint32_t rowSize = m_ClearImage.GetRowSize();
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(y) * rowSize);
    for (int32_t x = 0; x < width; ++x)
      if ((row[x] & kColourBits) != kBlank) Occupied(x / m_Divisor, y / m_Divisor) = 1;
  }
}

}  // namespace gnx
