// Whether a shot shows a text: the text is drawn here, by the same platform, in the
// shell's system font at the shot's dpi, white on the task bar's navy as the task bar
// draws the active window's title; every pixel of the drawn text's box must be the
// same at one place of the shot's strip.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "program_harness.h"

namespace gnx_e2e {

constexpr uint32_t kTaskBarNavy = 0x10246A;  // 0xRRGGBB, as the shots read

// The box of pixels a text changes, as 0xRRGGBB.
struct TTextPatch {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

inline TTextPatch PatchOf(const std::u16string& text, int dpi) {
  const int w = 40 * static_cast<int>(text.size()) * dpi / 96 + 8, h = 40 * dpi / 96;
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The shell's system font: 9 points at the screen's dpi.
  LOGFONTW face{};
  face.lfHeight = -((dpi * 9 + 36) / 72);
  face.lfWeight = FW_NORMAL;
  const char16_t name[] = u"System";
  std::copy(std::begin(name), std::end(name), face.lfFaceName);
  HFONT font = CreateFontIndirectW(&face);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const RECT all{0, 0, w, h};
  HBRUSH navy = CreateSolidBrush(RGB(0x10, 0x24, 0x6A));
  FillRect(dc, &all, navy);
  DeleteObject(navy);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
  ExtTextOutW(dc, 2, 2, ETO_CLIPPED, &all, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  auto at = [&](int x, int y) {
    const COLORREF c = GetPixel(dc, x, y);
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  };
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (at(x, y) != kTaskBarNavy) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  TTextPatch patch;
  if (right >= left) {
    patch.width = right - left + 1;
    patch.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) patch.pixels.push_back(at(x, y));
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  return patch;
}

// Whether the text shows whole at one place of the area (x from left to right, y from
// top to bottom).
inline bool ShowsText(const TPicture& shot, int right, int top, int bottom, const std::u16string& text, int dpi,
                      int left = 0) {
  const TTextPatch patch = PatchOf(text, dpi);
  if (patch.pixels.empty()) return false;
  for (int y = top; y + patch.height <= bottom; ++y)
    for (int x = left; x + patch.width <= right; ++x) {
      bool same = true;
      for (int py = 0; same && py < patch.height; ++py)
        for (int px = 0; same && px < patch.width; ++px)
          same = shot.At(x + px, y + py) == patch.pixels[static_cast<size_t>(py * patch.width + px)];
      if (same) return true;
    }
  return false;
}

inline int DpiOf(const TPicture& shot) { return shot.width >= 480 ? 192 : 96; }

// Whether the title strip (the task bar, left of its OK button's place) shows the text.
inline bool TitleShows(const TPicture& shot, const std::u16string& text) {
  const int dpi = DpiOf(shot), strip = 26 * dpi / 96, ok = 30 * dpi / 96;
  return ShowsText(shot, shot.width - ok, 0, strip, text, dpi);
}

// Whether the task bar's OK button shows as the handheld's: the left side of its white
// frame, and "ok" in white on the bar's navy inside it.
inline bool TitleHasOk(const TPicture& shot) {
  const int dpi = DpiOf(shot), k = dpi / 96, strip = 26 * k;
  const int left = shot.width - 30 * k + 3 * k;
  for (int y = 4 * k; y < strip - 4 * k; ++y)
    if (shot.At(left, y) != 0xFFFFFF) return false;
  return ShowsText(shot, shot.width - 3 * k, 4 * k, strip - 4 * k, u"ok", dpi, left + 1);
}

// Whether the right end of the title strip, where the OK button sits, is a blank white
// square: most of the inside of the button's place white.
inline bool TitleHasBlankSquare(const TPicture& shot) {
  const int k = DpiOf(shot) / 96, strip = 26 * k;
  int white = 0, all = 0;
  for (int y = 6 * k; y < strip - 6 * k; ++y)
    for (int x = shot.width - 25 * k; x < shot.width - 5 * k; ++x, ++all) white += shot.At(x, y) == 0xFFFFFF;
  return white * 4 > all * 3;
}

// The part of a "Russian;Ukrainian;English" text for a language (0, 1, 2).
inline std::u16string PartOf(const std::u16string& texts, int language) {
  size_t start = 0;
  for (int i = 0; i < language; ++i) start = texts.find(u';', start) + 1;
  const size_t end = texts.find(u';', start);
  return texts.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

}  // namespace gnx_e2e
