// The system's own bitmaps and cursors, drawn here from small pictures: one character
// a pixel, scaled whole to the screen's resolution (designed for 96 dpi).
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "gdi/dc.h"
#include "platform/gdi/sys_color.h"
#include "platform/icons.h"
#include "platform/images.h"

namespace platform {
namespace {

// Turns character pictures into GDI objects along two paths. Bitmaps go through Dib, which builds
// a packed DIB in memory while a colour function maps each character, and they are drawn anew on
// each load. Cursors go through DrawCursor into a 32-bit image, and SystemCursor keeps the
// registered handles in a mutex-guarded list, so repeated requests at one resolution share a
// handle. Both paths read ScreenDpi at the time of the call, so a new resolution shows only in
// later requests.
constexpr int kDesignDpi = 96;
constexpr int kCursorDesignSize = 16;  // the pictures below; shown at the icon size

// The size grip of sizeable windows' lower right corner: ridges on the button face.
const char* const kSizeGrip[] = {
    ".............", "..........w.d", ".........w.dd", "........w.dd.", ".......w.dd.w", "......w.dd.w.",
    ".....w.dd.w.d", "....w.dd.w.dd", "...w.dd.w.dd.", "..w.dd.w.dd.w", ".w.dd.w.dd.w.", "w.dd.w.dd.w.d",
    ".............",
};

// The drop-down arrow of tool-bar buttons, black on the white key colour.
const char* const kDropArrow[] = {
    ".........", ".#######.", "..#####..", "...###...", "....#....", ".........",
};

struct CursorPicture {
  uint16_t id;
  int hot_x, hot_y;  // in the 16-pixel design
  // Left null for 32645, so cells must be read through CursorCell.
  const char* rows[kCursorDesignSize];
};

// '#' black, 'o' white, '.' transparent.
const CursorPicture kCursors[] = {
    {32512, 0, 0, {"#...............", "##..............", "#o#.............", "#oo#............",
                   "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
                   "#ooooooo#.......", "#oooo#####......", "#oo#oo#.........", "#o#.#oo#........",
                   "##..#oo#........", "#....#oo#.......", ".....#oo#.......", "......##........"}},
    {32514, 8, 8, {"################", "#oooooooooooooo#", ".#oooooooooooo#.", "..#oooooooooo#..",
                   "...#oo####oo#...", "....#oo##oo#....", ".....#oooo#.....", "......#oo#......",
                   "......#oo#......", ".....#oooo#.....", "....#oo##oo#....", "...#oooooooo#...",
                   "..#oo######oo#..", ".#oo########oo#.", "#oooooooooooooo#", "################"}},
    {32644, 8, 8, {"................", "................", "................", "................",
                   "....#......#....", "...##......##...", "..#o#......#o#..", ".#oo########oo#.",
                   "#oooooooooooooo#", ".#oo########oo#.", "..#o#......#o#..", "...##......##...",
                   "....#......#....", "................", "................", "................"}},
    {32645, 8, 8, {}},  // the left-right picture turned a quarter
    {32649, 5, 0, {".....##.........", "....#oo#........", "....#oo#........", "....#oo#........",
                   "....#oo###......", "....#oo#oo##....", "..###oo#oo#o#...", ".#o#oooooooo#...",
                   ".#oooooooooo#...", "..#ooooooooo#...", "...#oooooooo#...", "...#ooooooo#....",
                   "....#oooooo#....", "....#oooooo#....", "....########....", "................"}},
};

// Whole-number division keeps the blocks square: 96 and 144 dpi give 1, 192 gives 2, and anything
// below 96 is raised from 0 to 1.
int Scale() { return std::max(1, ScreenDpi() / kDesignDpi); }

// COLORREF holds red in its low byte, so red and blue change places: 0x000000FF (red) becomes
// 0xFFFF0000.
uint32_t Argb(COLORREF c) { return 0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// A 24-bit packed DIB of the picture, each character a scale x scale block.
std::vector<uint8_t> Dib(const char* const* rows, int width, int height, int scale,
                         uint32_t (*colour)(char)) {
  const int w = width * scale, h = height * scale;
  // DIB rows are padded to four bytes: 13 pixels take 39 bytes and a stride of 40.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> dib(40 + stride * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // A 40-byte BITMAPINFOHEADER, little-endian; fields not written stay 0, which means uncompressed
  // and no palette.
  put32(0, 40);
  put32(4, static_cast<uint32_t>(w));
  put32(8, static_cast<uint32_t>(h));
  dib[12] = 1;
  dib[14] = 24;
  for (int y = 0; y < h; ++y) {
    // A positive height means bottom-up rows, so the picture's top row goes last in the buffer.
    uint8_t* row = dib.data() + 40 + static_cast<size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const uint32_t argb = colour(rows[y / scale][x / scale]);
      // Bytes go blue, green, red; the alpha is dropped.
      row[3 * x] = static_cast<uint8_t>(argb);
      row[3 * x + 1] = static_cast<uint8_t>(argb >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(argb >> 16);
    }
  }
  return dib;
}

uint32_t GripColour(char c) {
  if (c == 'w') return Argb(GetSysColor(COLOR_BTNHIGHLIGHT));
  if (c == 'd') return Argb(GetSysColor(COLOR_BTNSHADOW));
  return Argb(GetSysColor(COLOR_BTNFACE));
}

uint32_t ArrowColour(char c) { return c == '#' ? 0xFF000000 : 0xFFFFFFFF; }

char CursorCell(const CursorPicture& picture, int x, int y) {
  // Swapping x and y turns the picture: cell (8, 0) reads row 8, column 0, so the left tip becomes
  // the top one. Index 2 must stay the 32644 entry.
  if (picture.id == 32645) return kCursors[2].rows[x][y];
  return picture.rows[y][x];
}

std::shared_ptr<DecodedImage> DrawCursor(const CursorPicture& picture) {
  const int size = SystemIconSize();
  // At 96 dpi the size is 32 and the scale 2; the resulting width equals SystemIconSize, which
  // SystemCursor relies on to recognise a current drawing.
  const int scale = std::max(1, size / kCursorDesignSize);
  auto image = std::make_shared<DecodedImage>(HandleKind::kCursor);
  image->width = image->height = kCursorDesignSize * scale;
  image->bits_per_pixel = 32;
  // The hot spot scales with the picture: (5, 0) becomes (10, 0) at scale 2.
  image->hot_x = picture.hot_x * scale;
  image->hot_y = picture.hot_y * scale;
  image->pixels.resize(static_cast<size_t>(image->width) * image->height);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const char c = CursorCell(picture, x / scale, y / scale);
      image->pixels[static_cast<size_t>(y) * image->width + x] =
          c == '#' ? 0xFF000000 : c == 'o' ? 0xFFFFFFFF : 0x00FFFFFF;
    }
  return image;
}

// The lock guards handles. Entries are only added, so an id can appear once for each resolution it
// was drawn at.
struct SystemCursors {
  std::mutex lock;
  std::vector<std::pair<uint16_t, HCURSOR>> handles;
};

// Never deleted, so the list stays usable while other statics are destroyed at exit.
SystemCursors& TheCursors() {
  static SystemCursors* cursors = new SystemCursors;
  return *cursors;
}

}  // namespace

// Must name the same ids that LoadSystemBitmap draws.
bool IsSystemBitmap(uint16_t id) { return id == OBM_SIZE || id == OBM_DNARROW_SMALL; }

HBITMAP LoadSystemBitmap(uint16_t id) {
  std::vector<uint8_t> dib;
  // The sizes must match the picture arrays, since Dib indexes them unchecked.
  if (id == OBM_SIZE) dib = Dib(kSizeGrip, 13, 13, Scale(), GripColour);
  else if (id == OBM_DNARROW_SMALL) dib = Dib(kDropArrow, 9, 6, Scale(), ArrowColour);
  else return 0;
  return NewBitmapFromPackedDib(dib.data(), dib.size());
}

int SystemIconSize() { return 32 * std::max(1, ScreenDpi() / kDesignDpi); }

// The shared handle of system cursor id, made on first use; 0 for an unknown id.
HCURSOR SystemCursor(uint16_t id) {
  SystemCursors& cursors = TheCursors();
  std::lock_guard<std::mutex> guard(cursors.lock);
  // One shared handle per cursor and screen resolution (tests change the resolution).
  const int size = SystemIconSize();
  for (const auto& [known, handle] : cursors.handles) {
    if (known != id) continue;
    // A handle that no longer resolves, or one drawn at another size, is passed over and the
    // search goes on; returning to an earlier resolution finds its old handle again.
    auto drawn = LookupAs<DecodedImage>(handle, HandleKind::kCursor);
    if (drawn && drawn->width == size) return handle;
  }
  for (const CursorPicture& picture : kCursors) {
    if (picture.id != id) continue;
    // Registered and listed under the same lock as the search, so two threads asking at once
    // cannot each make one.
    const HCURSOR handle = RegisterHandle(DrawCursor(picture));
    cursors.handles.emplace_back(id, handle);
    return handle;
  }
  return 0;
}

bool IsSystemCursor(HCURSOR cursor) {
  SystemCursors& cursors = TheCursors();
  std::lock_guard<std::mutex> guard(cursors.lock);
  // Handles from earlier resolutions count too, as they stay listed.
  for (const auto& entry : cursors.handles)
    if (entry.second == cursor) return true;
  return false;
}

}  // namespace platform
