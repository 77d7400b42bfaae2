// Whether a map's labels lie on their halo, as a shot shows them: where the program drew
// each text (a `places` line of the test script), and the pixels of a street's line
// showing between a label's letters or words, where its halo's band belongs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "program_harness.h"
#include "texts_file.h"

namespace gnx_e2e {

// A text and the screen box of its ink, right and bottom outside.
struct TPlaced {
  std::string text;  // UTF-8, unquoted
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The lines of a `places` file: <left> <top> <right> <bottom> "<text>".
inline std::vector<TPlaced> ReadPlaces(const std::string& path) {
  std::vector<TPlaced> placed;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    TPlaced p;
    const size_t open = line.find('"'), close = line.rfind('"');
    if (open == std::string::npos || close <= open) continue;
    if (std::sscanf(line.c_str(), "%d %d %d %d", &p.left, &p.top, &p.right, &p.bottom) != 4) continue;
    p.text = Unquoted(line);
    placed.push_back(p);
  }
  return placed;
}

// The pixels of the lines' colours inside the label's box that lie among its ink: ink of
// that colour no farther than reach on both sides along two of the four directions (the
// row, the column and the diagonals). That is where the halo's band covers the line, in
// the gaps between letters and words; a line meeting the band's edge beside one letter
// has ink on both sides along one direction at most. Only what lies among the ink is
// looked at, as the box of a label turned along its line holds the line beside the band.
inline int LineBetweenLetters(const TPicture& shot, const TPlaced& label, const std::vector<uint32_t>& lines,
                              uint32_t ink, int reach) {
  const int left = std::max(label.left, 0), top = std::max(label.top, 0);
  const int right = std::min(label.right, shot.width), bottom = std::min(label.bottom, shot.height);
  const auto inkAlong = [&](int x, int y, int dx, int dy) {
    for (int k = 1; k <= reach; ++k) {
      const int ax = x + k * dx, ay = y + k * dy;
      if (ax < left || ax >= right || ay < top || ay >= bottom) return false;
      if (shot.At(ax, ay) == ink) return true;
    }
    return false;
  };
  int shown = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      if (std::find(lines.begin(), lines.end(), shot.At(x, y)) == lines.end()) continue;
      int sides = 0;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {1, -1}})
        sides += inkAlong(x, y, dx, dy) && inkAlong(x, y, -dx, -dy);
      if (sides >= 2) ++shown;
    }
  return shown;
}

}  // namespace gnx_e2e
