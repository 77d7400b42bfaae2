// The two searches of the label placer over its mask of cells: a free block inside a
// polygon (filled into the mask bitmap with its own number, rows scanned from the
// middle outward) and a free block beside a box or centred on a point (directions
// tried clockwise, each with its block test).
//
// Every refusal at the mask's edges below is part of the placement rules and also
// what keeps the cell reads in range; the cell accessors assert that in debug builds.
#include <algorithm>
#include <cassert>
#include <iterator>

#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/palette.h"

namespace gnx {

namespace {

// The clockwise cycle of directions around a box, from below.
constexpr int32_t kCycle[] = {CTextLabelPosition::kBelow,     CTextLabelPosition::kLowerLeft,
                              CTextLabelPosition::kLeft,      CTextLabelPosition::kUpperLeft,
                              CTextLabelPosition::kAbove,     CTextLabelPosition::kUpperRight,
                              CTextLabelPosition::kRight,     CTextLabelPosition::kLowerRight};
constexpr int32_t kUpper = CTextLabelPosition::kUpperLeft | CTextLabelPosition::kAbove |
                           CTextLabelPosition::kUpperRight;
constexpr int32_t kLower = CTextLabelPosition::kLowerLeft | CTextLabelPosition::kBelow |
                           CTextLabelPosition::kLowerRight;
constexpr int32_t kLeftSide = CTextLabelPosition::kLowerLeft | CTextLabelPosition::kLeft |
                              CTextLabelPosition::kUpperLeft;
constexpr int32_t kRightSide = CTextLabelPosition::kUpperRight | CTextLabelPosition::kRight |
                               CTextLabelPosition::kLowerRight;

// Directions that share an anchor column share the cached free runs of the rows.
int32_t ColumnGroup(int32_t direction) {
  if (direction & kLeftSide) return 1;
  if (direction & kRightSide) return 2;
  return 0;
}

// a / b and whether it left a remainder, truncated toward zero.
int32_t CeilingOfQuotient(int32_t a, int32_t b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

// --- cells ---

uint8_t& CTextLabelPosition::Occupied(int32_t column, int32_t row) {
  assert(column >= 0 && column < m_Width && row >= 0 && row < m_Height);
  return static_cast<uint8_t*>(m_Occupied.GetBuffer())[row * m_Width + column];
}

uint8_t& CTextLabelPosition::Run(int32_t column, int32_t row) {
  assert(column >= 0 && column < m_Width && row >= 0 && row < m_Height);
  return static_cast<uint8_t*>(m_Runs.GetBuffer())[row * m_Width + column];
}

uint8_t CTextLabelPosition::Pixel(int32_t column, int32_t row) const {
  assert(column >= 0 && column < m_Width && row >= 0 && row < m_Height);
  return m_MaskBits[row * m_RowSize + column];
}

void CTextLabelPosition::Occupy(int32_t column, int32_t row, int32_t width, int32_t height) {
  for (int32_t r = row; r < row + height; ++r)
    for (int32_t c = column; c < column + width; ++c) Occupied(c, r) = 1;
}

// --- inside a polygon ---

int32_t CTextLabelPosition::FindPlaceInPolygon(TLongPoint* points, int32_t* counts, int32_t rings, TLongRect* box,
                                               int32_t labelHeight, int32_t labelWidth, TLongPoint* position) {
  if (!points || !counts || rings < 1 || counts[0] < 3 || !m_MaskBits) return 0;
  // 1. "+ 0.5, truncated": not half away from zero for negative bounds.
  auto toCell = [this](int32_t v) { return static_cast<int32_t>(static_cast<double>(v) / m_Divisor + 0.5); };
  const TLongRect cells(toCell(box->MinX), toCell(box->MinY), toCell(box->MaxX), toCell(box->MaxY));
  // 2.
  if (!cells.IsIntersect(m_Bounds)) return 0;
  m_ClipBox = cells;
  m_ClipBox.Intersect(m_Bounds);
  const int32_t top = m_ClipBox.MinY, bottom = m_ClipBox.MaxY, left = m_ClipBox.MinX;
  // 3.
  int32_t start = (cells.MinY + cells.MaxY + top + bottom) / 4;
  if (start <= top) start = top + 1;
  if (start >= bottom) start = bottom - 1;
  // 4.
  m_ClipWidth = m_ClipBox.MaxX - m_ClipBox.MinX;
  if (labelHeight > bottom - top || labelWidth > m_ClipWidth) return 0;
  // 5.
  if (PolygonValue() == 255) {
    CAnyMemoryBuffer::Fill(m_MaskBits, static_cast<uint32_t>(m_Height) * static_cast<uint32_t>(m_RowSize));
    m_Runs.Fill(0u, m_Runs.GetSize());
    m_PolygonID = 1;
  } else {
    m_PolygonID = static_cast<int8_t>(static_cast<uint8_t>(m_PolygonID + 1));
  }
  const uint8_t id = PolygonValue();
  // 6. Only the first ring is filled.
  m_CellRing.Resize(static_cast<uint32_t>(counts[0]) * sizeof(TLongPoint), false);
  if (m_CellRing.GetCount() < static_cast<uint32_t>(counts[0])) return 0;
  TLongPoint* ring = m_CellRing.GetBuffer();
  for (int32_t i = 0; i < counts[0]; ++i) ring[i] = TLongPoint(points[i].x / m_Divisor, points[i].y / m_Divisor);
  m_MaskCanvas.GetBrush()->Create(CBrush::kSolid, CPalette::GetColor(char(id), char(id), char(id)), 4);
  m_MaskCanvas.Polygon(ring, counts[0]);
  // 7.
  m_RowRuns.Fill(0u, m_RowRuns.GetSize());
  int32_t* rowRuns = m_RowRuns.GetBuffer();

  // Whether the labelHeight - 1 rows next to row in the direction step hold a window
  // of labelWidth recorded cells overlapping [s, s + len); the window's final left
  // edge and width come back.
  auto fits = [&](int32_t row, int32_t step, int32_t s, int32_t len, int32_t& winLeft, int32_t& winWidth) {
    // a.
    for (int32_t i = 1; i < labelHeight; ++i) {
      const int32_t r = row + step * i;
      if (r < top || r >= bottom || rowRuns[r] < labelWidth) return false;
    }
    // b.
    winLeft = s;
    winWidth = len;
    for (int32_t i = 1; i < labelHeight; ++i) {
      const int32_t r = row + step * i;
      bool found = false;
      for (int32_t c = 0; c <= winLeft + winWidth - labelWidth; ++c) {
        if (Run(left + c, r) != id) continue;
        int32_t end = c;
        while (end < winLeft + winWidth && end < m_ClipWidth && Run(left + end, r) == id) ++end;
        if (end <= winLeft) {
          c = end;
          continue;
        }
        winLeft = std::max(winLeft, c);
        winWidth = end - winLeft;
        if (winWidth < labelWidth) return false;
        found = true;
        break;
      }
      if (!found) return false;
    }
    return true;
  };

  // 8. The start row, then one above and one below, moving outward.
  int32_t up = start - 1, down = start + 1;
  for (int32_t row = start, turn = 0; row >= top && row < bottom;) {
    // 9.
    for (int32_t c = 0; c <= m_ClipWidth - labelWidth; ++c) {
      if (Pixel(left + c, row) != id || Occupied(left + c, row) != 0) continue;
      int32_t len = 1;
      while (c + len < m_ClipWidth && Pixel(left + c + len, row) == id && Occupied(left + c + len, row) == 0) ++len;
      if (len >= labelWidth) {
        for (int32_t step : {-1, 1}) {
          int32_t winLeft = 0, winWidth = 0;
          if (!fits(row, step, c, len, winLeft, winWidth)) continue;
          // c.
          const int32_t column = winLeft + (winWidth - labelWidth) / 2;
          const int32_t topRow = step < 0 ? row - labelHeight + 1 : row;
          position->Set((left + column) * m_Divisor, topRow * m_Divisor);
          Occupy(left + column, topRow, labelWidth, labelHeight);
          return 1;
        }
        // d.
        for (int32_t i = c; i < c + len; ++i) Run(left + i, row) = id;
        rowRuns[row] = std::max(rowRuns[row], len);
      }
      c += len;
    }
    // The next row: alternately above and below while both sides last.
    const bool upOpen = up >= top, downOpen = down < bottom;
    if (!upOpen && !downOpen) break;
    if (upOpen && (turn % 2 == 0 || !downOpen)) {
      row = up--;
    } else {
      row = down++;
    }
    ++turn;
  }
  // 10.
  return 0;
}

// --- beside a box ---

int32_t CTextLabelPosition::FindFreePlace(TLongPoint* topLeft, int32_t boxHeight, int32_t boxWidth,
                                          int32_t labelHeight, int32_t labelWidth, TLongPoint* position,
                                          int32_t direction) {
  // 1.
  int32_t x0 = topLeft->x / m_Divisor, y0 = topLeft->y / m_Divisor;
  int32_t w = 0, h = 0;
  if (boxHeight != 0) {
    w = CeilingOfQuotient(topLeft->x + boxWidth, m_Divisor) - x0;
    h = CeilingOfQuotient(topLeft->y + boxHeight, m_Divisor) - y0;
  }
  // 2. Boxes near the left and top edges and past the right and bottom ones.
  if (x0 + w < 3 || y0 + h < 3 || x0 >= m_Width || y0 >= m_Height) return -1;
  // 3. A box wider than a tiny mask is cut on both sides.
  if (x0 < 0) {
    w += x0;
    x0 = 0;
  }
  if (x0 + w >= m_Width) w = m_Width - x0;
  if (y0 < 0) {
    h += y0;
    y0 = 0;
  }
  if (y0 + h >= m_Height) h = m_Height - y0;
  // 4.
  m_LabelHeight = labelHeight;
  int32_t* rowRuns = m_RowRuns.GetBuffer();

  // 5.
  if (direction == kCentred) {
    const int32_t cx = (topLeft->x + boxWidth / 2) / m_Divisor, cy = (topLeft->y + boxHeight / 2) / m_Divisor;
    if (labelWidth / 2 > cx || cx + labelWidth / 2 + labelWidth % 2 >= m_Width) return -1;
    int32_t row = cy - labelHeight / 2;
    if (labelHeight % 2 == 0 && labelHeight >= 2 && topLeft->y % m_Divisor >= m_Divisor / 2) ++row;
    if (row < 0) return -1;
    m_RowRuns.Fill(0u, m_RowRuns.GetSize());
    if (TestBlockCentred(cx, row, labelWidth) != 1) return -1;
    position->Set((cx - labelWidth / 2) * m_Divisor, row * m_Divisor);
    Occupy(cx - labelWidth / 2, row, labelWidth, labelHeight);
    return 1;
  }

  // 6. The room around the box.
  int32_t refused = 0;
  if (y0 <= labelHeight)
    refused |= kUpper;
  else if (y0 + labelHeight + h >= m_Height)
    refused |= kLower;
  if (x0 <= labelWidth)
    refused |= kLeftSide;
  else if (x0 + labelWidth + w >= m_Width)
    refused |= kRightSide;
  const int32_t cacheFirst = std::max(0, y0 - 3 * labelHeight);
  const int32_t cacheEnd = std::min(m_Height, y0 + h + 3 * labelHeight);

  // 7.
  const int32_t* first = std::find(std::begin(kCycle), std::end(kCycle), direction);
  if (first == std::end(kCycle)) return -1;
  const int32_t from = static_cast<int32_t>(first - std::begin(kCycle));
  const int32_t middleRow = y0 + h / 2 - labelHeight / 2;
  int32_t lastGroup = -1;
  bool placed = false;
  for (int32_t i = 0; i < 8 && !placed; ++i) {
    const int32_t d = kCycle[(from + i) % 8];
    const bool tried = !(refused & d) && !((d == kRight || d == kLeft) && middleRow < 0);
    if (tried) {
      if (ColumnGroup(d) != lastGroup)
        for (int32_t r = cacheFirst; r < cacheEnd; ++r) rowRuns[r] = 0;
      lastGroup = ColumnGroup(d);
      int32_t free = 0;
      TLongPoint cell;
      switch (d) {
        case kUpperRight:
          free = TestBlockUpRight(x0 + w, y0 - 1, labelWidth);
          cell.Set(x0 + w, y0 - labelHeight);
          break;
        case kRight:
          free = TestBlockDownRight(x0 + w, middleRow, labelWidth);
          cell.Set(x0 + w, middleRow);
          break;
        case kLowerRight:
          free = TestBlockDownRight(x0 + w, y0 + h, labelWidth);
          cell.Set(x0 + w, y0 + h);
          break;
        case kBelow:
          free = TestBlockCentred(x0 + w / 2, y0 + h, labelWidth);
          cell.Set(x0 + w / 2 - labelWidth / 2, y0 + h);
          break;
        case kLowerLeft:
          free = TestBlockDownLeft(x0 - 1, y0 + h, labelWidth);
          cell.Set(x0 - labelWidth, y0 + h);
          break;
        case kLeft:
          free = TestBlockDownLeft(x0 - 1, middleRow, labelWidth);
          cell.Set(x0 - labelWidth, middleRow);
          break;
        case kUpperLeft:
          free = TestBlockUpLeft(x0 - 1, y0 - 1, labelWidth);
          cell.Set(x0 - labelWidth, y0 - labelHeight);
          break;
        default:  // kAbove
          free = TestBlockCentred(x0 + w / 2, y0 - labelHeight, labelWidth);
          cell.Set(x0 + w / 2 - labelWidth / 2, y0 - labelHeight);
          break;
      }
      if (free == 1) {
        position->Set(cell.x * m_Divisor, cell.y * m_Divisor);
        Occupy(cell.x, cell.y, labelWidth, labelHeight);
        placed = true;
      }
    }
    if (m_SingleDirection) break;
  }
  // 8.
  if (!placed) return -1;
  Occupy(x0, y0, w, h);
  return 1;
}

// --- block tests ---

int32_t CTextLabelPosition::TestBlock(int32_t column, int32_t row, int32_t labelWidth, bool upward,
                                      TMeasure measure) {
  int32_t* rowRuns = m_RowRuns.GetBuffer();
  if (!upward && row < 0) return -1;
  for (int32_t i = 0; i < m_LabelHeight; ++i) {
    const int32_t r = upward ? row - i : row + i;
    // Only an anchor row can lie outside, on a mask too small for the box.
    if (r < 0 || r >= m_Height) return -1;
    // 1.
    if (rowRuns[r] > 0) {
      if (rowRuns[r] < labelWidth) return 0;
    } else {
      // 2.
      int32_t run = 0;
      if (measure == TMeasure::kRight) {
        for (int32_t c = std::max(column, 0); c < m_Width && Occupied(c, r) == 0; ++c) ++run;
      } else if (measure == TMeasure::kLeft) {
        for (int32_t c = std::min(column, m_Width - 1); c >= 0 && Occupied(c, r) == 0; --c) ++run;
      } else {
        if (column < 0 || column >= m_Width || Occupied(column, r) != 0) return -1;
        int32_t k = 0;
        while (column - k - 1 >= 0 && column + k + 1 < m_Width && Occupied(column - k - 1, r) == 0 &&
               Occupied(column + k + 1, r) == 0)
          ++k;
        run = 2 * k + 1;
      }
      rowRuns[r] = run;
      if (run < labelWidth) return -1;
    }
    // A downward block may not reach the last row, an upward one row 0.
    if (upward ? r <= 0 : r + 1 >= m_Height) return -1;
  }
  // 3.
  return 1;
}

int32_t CTextLabelPosition::TestBlockUpRight(int32_t column, int32_t row, int32_t labelWidth) {
  return TestBlock(column, row, labelWidth, true, TMeasure::kRight);
}

int32_t CTextLabelPosition::TestBlockDownRight(int32_t column, int32_t row, int32_t labelWidth) {
  return TestBlock(column, row, labelWidth, false, TMeasure::kRight);
}

int32_t CTextLabelPosition::TestBlockDownLeft(int32_t column, int32_t row, int32_t labelWidth) {
  return TestBlock(column, row, labelWidth, false, TMeasure::kLeft);
}

int32_t CTextLabelPosition::TestBlockUpLeft(int32_t column, int32_t row, int32_t labelWidth) {
  return TestBlock(column, row, labelWidth, true, TMeasure::kLeft);
}

int32_t CTextLabelPosition::TestBlockCentred(int32_t column, int32_t row, int32_t labelWidth) {
  return TestBlock(column, row, labelWidth, false, TMeasure::kSymmetric);
}

}  // namespace gnx
