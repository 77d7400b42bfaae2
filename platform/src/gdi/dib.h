// Checking DIB headers before anything trusts them.
//
// Headers come from files and resources: every size is computed in 64 bits and
// checked against the surface caps and against the bytes actually present, so a bad
// header is refused instead of read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi/surface.h"
#include "platform/gdi/bitmap.h"

namespace platform {

struct DibLayout {
  Surface::Format format;
  size_t header_bytes = 0;  // biSize
  size_t color_count = 0;   // colour table entries present
  size_t image_bytes = 0;   // row bytes x rows
  size_t total_bytes() const { return header_bytes + color_count * 4 + image_bytes; }
};

// Reads the header at data (available bytes may be read there). False for a header
// that is short, inconsistent, compressed, or beyond the caps. With need_pixels the
// pixels must fit in available too.
bool ParseDibHeader(const uint8_t* data, size_t available, bool need_pixels, DibLayout& out);

// The colour table of a DIB whose layout was checked.
std::vector<COLORREF> ReadDibColors(const uint8_t* data, const DibLayout& layout);

// Registers a DIB section over surface, answering its handle.
HBITMAP RegisterDibSection(std::shared_ptr<Surface> surface);

}  // namespace platform
