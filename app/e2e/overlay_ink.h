// Whether what the program shows over the map (a route, its flags, the car's marker)
// shows whole in a shot: a line's colour in one piece along its whole drawn length, and
// a marker's colour where it stands.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "program_harness.h"

namespace gnx_e2e {

// The pieces the pixels of colour between rows top and bottom (exclusive) make, two
// pixels no more than bridge apart (along either axis) counting as touching: a line
// another one crosses (a track two pixels wide over a route) stays one piece, a label's
// band laid over it parts it in two. 0 when the colour is nowhere.
inline int Pieces(const TPicture& shot, uint32_t colour, int top, int bottom, int bridge) {
  const int width = shot.width;
  std::vector<int> piece(static_cast<size_t>(width) * shot.height, -1);
  int pieces = 0;
  std::vector<int> todo;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x) {
      if (shot.At(x, y) != colour || piece[y * width + x] >= 0) continue;
      piece[y * width + x] = pieces;
      todo.assign(1, y * width + x);
      while (!todo.empty()) {
        const int at = todo.back();
        todo.pop_back();
        const int ax = at % width, ay = at / width;
        for (int ny = std::max(top, ay - bridge); ny <= std::min(bottom - 1, ay + bridge); ++ny)
          for (int nx = std::max(0, ax - bridge); nx <= std::min(width - 1, ax + bridge); ++nx)
            if (shot.At(nx, ny) == colour && piece[ny * width + nx] < 0) {
              piece[ny * width + nx] = pieces;
              todo.push_back(ny * width + nx);
            }
      }
      ++pieces;
    }
  return pieces;
}

// The pixels of colour no farther than radius from (x, y) along either axis.
inline int CountNear(const TPicture& shot, uint32_t colour, int x, int y, int radius) {
  int n = 0;
  for (int ny = std::max(0, y - radius); ny <= std::min(shot.height - 1, y + radius); ++ny)
    for (int nx = std::max(0, x - radius); nx <= std::min(shot.width - 1, x + radius); ++nx)
      n += shot.At(nx, ny) == colour;
  return n;
}

}  // namespace gnx_e2e
