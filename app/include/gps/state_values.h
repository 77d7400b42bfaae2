// Checks of the values the GPS tools read back from their state files. A state file
// may be damaged or edited; a value that the tools' own windows could not have set is
// refused by its reader, which then keeps the value it has (the default on a fresh
// start), and the rest of the state is still taken.
#pragma once

#include <cstdint>

#include "gnx/string.h"

namespace qrl {

// The handheld's longest path, terminator included: the file dialogs give no longer one.
constexpr uint32_t kMaxStoredPath = 260;

// A path as a file dialog gives it: empty (no file), or shorter than kMaxStoredPath
// with no control character (a 0 among them would name another file than the text).
inline bool IsStoredPath(const gnx::CString& path) {
  if (path.GetLength() >= kMaxStoredPath) return false;
  const char16_t* text = path.GetBuffer();
  for (uint32_t i = 0; i < path.GetLength(); ++i)
    if (text[i] < 0x20) return false;
  return true;
}

// A stored switch: 0 or 1.
inline bool IsStoredFlag(uint8_t value) { return value <= 1; }

// A stored double equal to one of the whole numbers a window offers (NaN equals none).
template <class Numbers>
bool IsOfferedNumber(double value, const Numbers& offered) {
  for (int32_t v : offered)
    if (value == static_cast<double>(v)) return true;
  return false;
}

}  // namespace qrl
