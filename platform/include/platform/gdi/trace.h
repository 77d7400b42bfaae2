// An opt-in record of GDI selections and deletions, for tests that check that drawing
// code puts back what it selected and deletes what it made; on request also the
// drawing calls (with their points and the DC's pen and brush at the call), so that
// a test can compare the strokes a routine made instead of pixels.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/types.h"

namespace platform {

struct GdiTraceEntry {
  enum class Op { kSelect, kDelete, kDeleteDC, kDraw } op = Op::kSelect;
  uint32_t dc = 0;        // 0 for deletions of objects
  uint32_t object = 0;    // the object selected or deleted (the DC for kDeleteDC)
  uint32_t previous = 0;  // kSelect: what came out; 0 on failure
  bool ok = false;        // the call's answer was a success
  // kDraw only: the call ("MoveToEx", "LineTo", "Polyline", "Polygon", "Rectangle",
  // "Ellipse", "ExtTextOutW"), its points (LineTo: from the current position to the
  // end; Rectangle, Ellipse: the two corners; ExtTextOutW: the position), its text and
  // the pen and brush selected into the DC when it was made.
  std::string call;
  std::vector<POINT> points;
  std::u16string text;
  uint32_t pen = 0;
  uint32_t brush = 0;
  // What the pen and brush were: "solid 2 0000ff" (style, width, colour 0x00BBGGRR),
  // "null 1 000000"; "solid 0000ff", "hollow", "pattern"; "none" without one.
  std::string pen_look;
  std::string brush_look;
  // ExtTextOutW only: the selected font's height and escapement (as its LOGFONTW has
  // them) and the DC's text colour.
  int32_t font_height = 0;
  int32_t font_escapement = 0;
  COLORREF text_color = 0;
};

// Starts (clearing what was kept) or stops recording. Off by default; drawing calls
// are recorded only when asked for, so selection-only checks keep their lines.
void SetGdiTrace(bool on, bool drawing = false);
std::vector<GdiTraceEntry> GdiTrace();
// A line per entry: "select dc=3 obj=9 prev=4", "delete obj=9 ok", "delete obj=9 refused",
// "LineTo dc=3 pen=9 brush=4 (1,2) (5,6)", "ExtTextOutW dc=3 pen=9 brush=4 (1,2) \"ab\"".
std::vector<std::string> GdiTraceLines();
// Only the drawing calls, each as "Call pen=9 (1,2) (5,6)" without the DC and brush
// (the brush is added for Polygon, Rectangle and Ellipse, which fill). With looks, the
// pen and brush are shown by what they were, "Call [solid 2 0000ff] (1,2) (5,6)" and
// "Polygon [solid 1 000000] {hollow} ...", which stays the same from run to run.
std::vector<std::string> GdiDrawLines(bool looks = false);

}  // namespace platform
