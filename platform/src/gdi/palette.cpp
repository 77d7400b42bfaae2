/*
 * Keeps logical palettes as vectors of packed 32-bit entries behind handles. Pack and Unpack
 * convert at the API edge, and SelectPalette moves the selection count along with the handle
 * stored in the DC, which is the count DeleteObject consults. Reading and writing share the same
 * clamping to the palette's end.
 */
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "gdi/dc.h"
#include "gdi/objects.h"
#include "platform/gdi/palette.h"

namespace {

constexpr UINT kMaxPaletteEntries = 1024;

uint32_t Pack(const PALETTEENTRY& e) {
  return e.peRed | (e.peGreen << 8) | (e.peBlue << 16) | (static_cast<uint32_t>(e.peFlags) << 24);
}

PALETTEENTRY Unpack(uint32_t v) {
  return PALETTEENTRY{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                      static_cast<BYTE>(v >> 24)};
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > kMaxPaletteEntries) return 0;
  std::vector<uint32_t> entries;
  for (UINT i = 0; i < palette->palNumEntries; ++i) entries.push_back(Pack(palette->palPalEntry[i]));
  return platform::RegisterHandle(std::make_shared<platform::PaletteObject>(std::move(entries)));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  auto object = platform::LookupDC(dc);
  auto chosen = platform::LookupPalette(palette);
  // Both lookups come before any change, so a bad handle leaves the DC and the counts untouched.
  if (!object || !chosen) return 0;
  // Counted up before the old one is counted down, so selecting the same palette again does not
  // pass through zero.
  chosen->add_selection();
  if (auto old = platform::LookupPalette(object->palette)) old->remove_selection();
  return std::exchange(object->palette, palette);
}

// Nothing is mapped to a device here; the answer is the entry count of the selected palette, or 0.
UINT RealizePalette(HDC dc) {
  auto object = platform::LookupDC(dc);
  if (!object) return 0;
  auto palette = platform::LookupPalette(object->palette);
  return palette ? static_cast<UINT>(palette->entries.size()) : 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto object = platform::LookupPalette(palette);
  if (!object) return 0;
  const UINT size = static_cast<UINT>(object->entries.size());
  if (!entries) return size;
  if (start >= size) return 0;
  // start < size holds here, so the subtraction cannot wrap: with 16 entries, start 10 and count
  // 20, 6 are copied.
  count = std::min(count, size - start);
  for (UINT i = 0; i < count; ++i) entries[i] = Unpack(object->entries[start + i]);
  return count;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  auto object = platform::LookupPalette(palette);
  if (!object || !entries || object->is_stock()) return 0;
  const UINT size = static_cast<UINT>(object->entries.size());
  if (start >= size) return 0;
  count = std::min(count, size - start);
  for (UINT i = 0; i < count; ++i) object->entries[start + i] = Pack(entries[i]);
  return count;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  auto object = platform::LookupPalette(palette);
  if (!object || object->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  int best_score = -1;
  for (UINT i = 0; i < object->entries.size(); ++i) {
    const uint32_t e = object->entries[i];
    const int score = std::abs(static_cast<int>(e & 0xFF) - static_cast<int>(color & 0xFF)) +
                      std::abs(static_cast<int>((e >> 8) & 0xFF) - static_cast<int>((color >> 8) & 0xFF)) +
                      std::abs(static_cast<int>((e >> 16) & 0xFF) - static_cast<int>((color >> 16) & 0xFF));
    // The score sums the three channel differences, ignoring the flags byte; -1 marks that none
    // has been scored. The strict comparison lets the lowest index win a tie.
    if (best_score < 0 || score < best_score) {
      best_score = score;
      best = i;
    }
  }
  return best;
}
