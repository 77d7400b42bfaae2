// The reading of a date and time picture: the fields its letters form, in order.
#pragma once

#include <cstdint>

namespace gnx::values {

enum class TFieldKind : uint8_t {
  kDay,
  kMonthNumber,
  kMonthAbbreviation,
  kMonthName,
  kShortYear,
  kLongYear,
  kHour,
  kMinute,
  kSecond,
};

constexpr int kMaxPictureFields = 20;
constexpr int kMinPictureFields = 2;

struct TPicture {
  TFieldKind fields[kMaxPictureFields];
  int count = 0;
};

// Reads the fields of picture (zero-terminated). False when the picture is invalid: too
// many of one letter, more than 20 fields or fewer than 2.
bool ReadPicture(const char16_t* picture, TPicture& out);

}  // namespace gnx::values
