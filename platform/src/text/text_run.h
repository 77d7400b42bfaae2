// A run of text laid out in one face: its measures, its ink and its cell box, around
// the reference point (the top-left corner of the first cell), turned by the face's
// escapement.
#pragma once

#include <cstddef>
#include <vector>

#include "text/text_face.h"
#include "text/text_image.h"

namespace platform {

struct RunLines {
  bool underline = false;
  bool strike_out = false;
};

// The advance of each of count units; dx, when not null, gives them instead.
std::vector<int32_t> RunAdvances(TextFace& face, const char16_t* text, size_t count,
                                 const INT* dx = nullptr);
// The sum of the advances.
int64_t RunWidth(const std::vector<int32_t>& advances);

// The glyphs and lines of the run, each glyph's pen on the baseline at the sum of the
// advances before it, cut to the run's cell box.
TextImage RunInk(TextFace& face, const char16_t* text, const std::vector<int32_t>& advances,
                 RunLines lines, int32_t angle_tenths);
// The cell box of the run: width x the cell height, turned.
TextImage RunBox(TextFace& face, int64_t width, int32_t angle_tenths);

}  // namespace platform
