// Helpers shared by the scalar value kinds: copies on the kernel heap, the "UTC"
// prefix of time pictures, and number conversions that never leave the target range.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "gnx/string.h"

namespace gnx::values {

// A new value of kind T built from args on the kernel heap; null when the heap gives
// no block (a copy that cannot be made is reported as none, not thrown).
template <class T, class... Args>
T* NewValue(Args&&... args) {
  try {
    return new T(static_cast<Args&&>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Whether a picture begins with the three characters "UTC" (compared with case).
inline bool HasUtcPrefix(const char16_t* picture) {
  return picture && picture[0] == u'U' && picture[1] == u'T' && picture[2] == u'C';
}
// The picture after its "UTC" prefix (the picture itself without one); null stays null.
inline const char16_t* WithoutUtcPrefix(const char16_t* picture) {
  return HasUtcPrefix(picture) ? picture + 3 : picture;
}
// The picture, or fallback when it is null or empty.
inline const char16_t* PictureOr(const char16_t* picture, const char16_t* fallback) {
  return CString::IsEmpty(picture) ? fallback : picture;
}

// A double truncated toward zero into 64 bits: values beyond the range give the nearest
// end and NaN gives 0 (a plain cast is undefined there).
inline int64_t TruncateToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}
// The same into unsigned 32 bits (negative values give 0).
inline uint32_t TruncateToUint32(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(value);
}

}  // namespace gnx::values
