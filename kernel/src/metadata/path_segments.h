// Dotted paths of packages and databases split into their segments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gnx/string.h"

namespace gnx::metadata {

// The segments of path between its "." separators (empty segments kept); false, with
// segments untouched, when there are more than maxSegments.
inline bool SplitPath(const CString& path, uint32_t maxSegments, std::vector<std::u16string>& segments) {
  std::vector<std::u16string> parts(1);
  const char16_t* text = path.GetBuffer();
  for (uint32_t i = 0; i < path.GetLength(); ++i) {
    if (text[i] != u'.') {
      parts.back().push_back(text[i]);
      continue;
    }
    if (parts.size() >= maxSegments) return false;
    parts.emplace_back();
  }
  segments.swap(parts);
  return true;
}

}  // namespace gnx::metadata
