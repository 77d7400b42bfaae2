// Which number pictures may reach the formatter. A picture of a number value comes from
// stored metadata, so it is outside input: a directive that reads an argument of
// another kind ("%s" reading a number as an address) must never run. The number values
// of the other libraries check their pictures here too.
#pragma once

namespace gnx::values {

enum class TNumberKind { kInteger, kFloat };

struct TNumberPicture {
  bool usable = false;  // exactly one conversion of the kind, nothing else that reads
  bool wide = false;    // the conversion has the I64 size (integers only)
};

// Accepts literal text, "%%", and exactly one conversion of the kind (d i u o x X with
// an optional I64 for integers; f e E g G for floats) with the flags "-+ #0^", a width
// and a precision written in digits.
TNumberPicture CheckNumberPicture(const char16_t* picture, TNumberKind kind);

}  // namespace gnx::values
