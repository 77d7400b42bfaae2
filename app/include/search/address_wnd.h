// CAddressWnd: the window of the address search (search/address_utility.h), embedded in
// its tool, which is its owner. It keeps the street row and the house row the user
// chose (the tool's state: two 32-bit rows, -1 for none) and is told by the tool when
// its lists must be filled again or their check marks asked for again.
//
// This is the window's first form: it shows the tool background and counts the
// tool's FillLists and RefreshChecks calls, so that what the tool asked of it can be
// seen until the lists draw it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/stream.h"
#include "gnx/window.h"

namespace gnx {

class CAddressWnd : public CWindow {
 public:
  // The tool windows' background (red 181, green 190, blue 214).
  static constexpr uint32_t kBackgroundColor = 0xD6BEB5;

  CAddressWnd() = default;
  ~CAddressWnd() override;

  // The street row, then the house row, 4 bytes each, little-endian; true.
  bool SaveState(CStream* stream) override;
  // Both rows; a stream too short for both leaves both as they were. True.
  bool LoadState(CStream* stream) override;
  bool OnDraw(CCanvas* canvas) override;

  // --- what the tool calls ---
  void FillLists() { ++m_FillCount; }
  bool RefreshChecks() {
    ++m_RefreshCount;
    return true;
  }
  // Both saved rows to -1.
  void ResetRows() { m_StreetRow = m_HouseRow = -1; }
  int32_t GetStreetRow() const { return m_StreetRow; }
  int32_t GetHouseRow() const { return m_HouseRow; }

  // How often FillLists and RefreshChecks ran.
  int32_t GetFillCount() const { return m_FillCount; }
  int32_t GetRefreshCount() const { return m_RefreshCount; }

 private:
  int32_t m_StreetRow = -1;
  int32_t m_HouseRow = -1;
  int32_t m_FillCount = 0;
  int32_t m_RefreshCount = 0;
};

}  // namespace gnx
