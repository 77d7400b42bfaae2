// The strokes of an extended pen: its base line, the decorations of its style (dashes,
// ticks, chevrons, overlay lines) and the end markers every pen may carry, drawn with
// plain solid device pens on the device context of the pen's last validation. All
// points are device points; every computed point is rounded half away from zero.
//
// Each decoration kind is its own routine so that it can be checked on its own. The
// routines keep nothing between calls: a pen or brush one makes is selected only while
// it runs and deleted before it returns; the pen's own device pens are selected, never
// deleted.
//
// Patterns whose period would be 0 or less (a dash length or width of 0 or below read
// from a stored pen) run with a period of 1 pixel, and the marks on one segment are
// bounded by its length, so hostile settings cannot make a loop run forever. A segment
// of length 0 contributes nothing: the distances carried along pass over it unchanged.
#pragma once

#include <cstdint>

#include "gnxgraphics/coord.h"

namespace gnx {
class CCanvas;
class CPen;
}  // namespace gnx

namespace gnx::graphics {

class CPenStrokes {
 public:
  explicit CPenStrokes(CPen& pen);

  // The pen's width in pixels (through the factor of its last validation).
  int32_t PixelWidth() const;

  // --- what the canvas hands over ---
  void Polyline(const TLongPoint* points, int32_t count) { DrawPoly(points, count, false); }
  void Polygon(const TLongPoint* points, int32_t count) { DrawPoly(points, count, true); }
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // From the canvas's current position to (x, y); nothing without a canvas.
  void LineTo(int32_t x, int32_t y, CCanvas* canvas);
  // Dots and arrow heads at the ends; nothing for fewer than 2 points, an end type of
  // 0, or an extended pen whose style does not allow endings.
  void DrawEndings(const TLongPoint* points, int32_t count, bool closed);
  void DrawEndings(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  // --- the pieces ---
  // The base line, the style's decorations, the end markers; afterwards the current
  // position is the first point of a closed figure or the last of an open one.
  void DrawPoly(const TLongPoint* points, int32_t count, bool closed);
  // Dashes in the selected pen: offset in pixels, dash and gap in units of w (0: the
  // pen's dash length and its default gap).
  void DrawDashLine(const TLongPoint* points, int32_t count, int32_t offset, int32_t dashUnits, int32_t gapUnits,
                    bool closed, int32_t w);
  // Ticks of length tickLength across the line (oneSided: to one side, side picking it).
  void DrawCrossLines(const TLongPoint* points, int32_t count, double tickLength, int32_t firstUnits,
                      int32_t stepUnits, bool side, bool oneSided, bool closed, int32_t w);
  // A row of chevrons pointing along the line (forward) or against it.
  void DrawArrowsPolyline(const TLongPoint* points, int32_t count, int32_t stepUnits, int32_t firstUnits,
                          bool forward, bool closed, int32_t w);
  // An arrow head with its tip at (x2, y2), in the selected pen and brush.
  void DrawArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w, int32_t endType);
  // The chevron row on one segment, with the pen's own width.
  void DrawArrowsLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t stepUnits, int32_t firstUnits,
                      bool forward);
  // An ellipse in the style's pens: the main pen and the current brush, then the
  // overlays without a fill.
  void DrawOverlappedEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);

 private:
  // The figure once more with pen (0: the pen that is selected); a closed figure with
  // the null brush when nullBrush, else filled again.
  void FigureAgain(const TLongPoint* points, int32_t count, bool closed, uint32_t pen, bool nullBrush);
  void Figure(const TLongPoint* points, int32_t count, bool closed);
  void Decorate(const TLongPoint* points, int32_t count, bool closed, int32_t w, int64_t d);
  void Stroke(double x1, double y1, double x2, double y2);
  void Dot(int32_t x, int32_t y, int32_t r);

  CPen& m_Pen;
  uint32_t m_Dc;
};

}  // namespace gnx::graphics
