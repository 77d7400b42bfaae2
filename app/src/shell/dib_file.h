// The splash window's reader of uncompressed device-independent bitmap files: the
// 14-byte file header ("BM"), the 40-byte information header (a longer header's tail
// is skipped), the colour table and the pixel rows, made into a DIB section of the
// screen. Only what it can check is accepted: no compression, 1, 4, 8, 16, 24 or 32
// bits per pixel, at most 2^bits (and 256) colours, both sides within kMaxDimension,
// bottom-up or top-down rows; anything else, and a file shorter than its headers or
// its pixels, gives no bitmap.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/gdi.h"

namespace gnx::shell {

constexpr int32_t kMaxDimension = 8192;

// The bitmap read from the open file at its position; 0 on any failure. The caller
// closes the file.
HBITMAP ReadDib(std::FILE* file);
// The same for the file at path (UTF-8); 0 when it cannot be opened.
HBITMAP ReadDibFile(const std::string& path);

}  // namespace gnx::shell
