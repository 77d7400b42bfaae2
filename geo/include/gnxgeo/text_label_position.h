// CTextLabelPosition: the automatic placement of labels for one map renderer.
//
// During an automatic label pass every geometry whose inscription tool asks for
// automatic placement hands its text to the placer, which looks for a free place on
// the screen and draws the text there. To keep labels apart it keeps a coarse
// occupancy mask, one cell for every m_Divisor x m_Divisor block of pixels (the
// renderer uses 4): a label is accepted only on free cells, which it then occupies.
// Placement is greedy in the order the pass reaches the geometries; a geometry that
// finds no free place gets no label.
//
// By kind: an area gets its label inside its (first) ring, a line centred on one of
// its points or segment midpoints, a point beside the 18 x 18 pixel box around it, a
// composite on each of its primitives.
//
// A font with a halo (an outline in the map's ground colour that keeps text readable
// over lines) sets labels as a map to be read: a label's block is then its text with
// the halo on every side and half a space's width at each end, in whole cells, the
// text drawn in the block's middle, so that no ink leaves the mask (the window) and
// two labels stand at least a space apart; and a line's label goes along a stretch of
// the line straight enough for the text, turned to the stretch's direction (never
// upside down), taking every cell its turned block meets, and is left out where no
// such stretch is free. Where no straight stretch is free the text follows a bent
// stretch glyph by glyph: each glyph turned to the line's direction at its place, the
// text upright as a whole, each glyph's turned cell (with the halo) taking the mask
// cells it meets; a stretch that turns too sharply under a glyph, or so far that the
// text would read backwards, takes none. Two names that run on along one line (the
// streets of one ring, one straight on from the other) stand at least three of their
// letters apart, so that they read as two; a place nearer is refused, and the name
// takes another place along its line or none. Without a halo a block is the text's size rounded to cells.
//
// Since a street's name fits only along its street while an area's or a point's finds
// room around, a renderer may run its pass twice: first for the lines' labels with a
// halo alone, then for every other label (SetPhase). Labels without a halo keep the
// pass's own order in its second run.
//
// What a renderer's owner shows over the map (a route, a track, a position marker) is
// never covered by a label: before a pass the owner draws it on the placer's blank
// canvas (BeginKeepClear), and every cell it drew on is occupied (EndKeepClear), so the
// labels give way to it as to one another.
//
// The area search rasterises the ring with the platform's own polygon fill into an
// 8-bit grey DIB section (m_Mask) in the colour whose three components are the ring's
// number, and reads the pixels back directly; numbering the rings (1 to 255, held in
// a signed byte) spares clearing the bitmap for each one.
//
// Positions handed to and returned by the searches are screen pixels (x right, y
// down); label sizes are given to the searches in cells.
//
// Thread safety: the user-interface thread only; the working fields are valid only
// during one call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gnx/memory_buffer.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/dib_section.h"

namespace gnx {

class CGeoType;
class CPoints;
class CString;

class CTextLabelPosition {
 public:
  // Direction codes of FindFreePlace: where the label goes relative to the box.
  static constexpr int32_t kUpperRight = 0x01;
  static constexpr int32_t kRight = 0x02;
  static constexpr int32_t kLowerRight = 0x04;
  static constexpr int32_t kBelow = 0x08;
  static constexpr int32_t kLowerLeft = 0x10;
  static constexpr int32_t kLeft = 0x20;
  static constexpr int32_t kUpperLeft = 0x40;
  static constexpr int32_t kAbove = 0x80;
  static constexpr int32_t kCentred = 0x100;  // centred on the box's centre

  // The side of the square box a point stands for, in pixels.
  static constexpr int32_t kPointBox = 18;

  // A label as it was drawn: its text and the block of cells it took (screen pixels;
  // the text's own size is rounded to whole cells, so it may reach half a cell out).
  // A turned label's box bounds its turned block; angle is the text's direction in
  // degrees, counter-clockwise on the screen (0 for an unturned label), and the block
  // is length x height pixels about centre: a label with a halo's text with the halo
  // round it and half a space beyond each end, a plain label's cells.
  struct TPlacedLabel {
    std::u16string text;
    TLongRect box;
    double angle = 0;
    double centreX = 0, centreY = 0, length = 0, height = 0;
    // A label set glyph by glyph along a bent line: the block of each glyph (its cell
    // with the halo round it, the first and last with half a space at the label's
    // ends) as a turned rectangle in the same terms; empty for a label in one piece,
    // whose block is the one above.
    struct TCell {
      double centreX = 0, centreY = 0, angle = 0, length = 0, height = 0;
    };
    std::vector<TCell> cells;
    int32_t halo = 0;  // the width of the halo it was drawn on, in pixels
    // The width of a space in its font, half of which its block holds beyond each end
    // of the text when it has a halo.
    int32_t space = 0;
  };
  // Where every placer of the process appends the labels it draws, for a test that
  // checks what was placed; null (the default) records nothing. The user-interface
  // thread only.
  static void SetPlacedRecord(std::vector<TPlacedLabel>* record);

  // Which labels PlaceLabel sets: all of them (the default), the lines' labels with a
  // halo alone, or every other label. A label left for another phase answers true.
  enum class TPhase { kAll, kHaloLines, kRest };
  void SetPhase(TPhase phase) { m_Phase = phase; }

  // An empty mask: no bitmap, both rectangles (0, 0, 0, 0), polygon number 0.
  CTextLabelPosition();
  virtual ~CTextLabelPosition();
  CTextLabelPosition(const CTextLabelPosition&) = delete;
  CTextLabelPosition& operator=(const CTextLabelPosition&) = delete;

  // Sets the mask up for a screen of width x height pixels in cells of divisor
  // pixels, measuring and drawing on canvas (not owned; it carries the scaler and
  // the font of the pass). A screen smaller than one cell in either direction, or a
  // divisor below 1, gives an empty mask without a bitmap. Answers 0.
  int32_t CreateMask(CCanvas* canvas, int32_t width, int32_t height, int32_t divisor);
  // Empties the mask before a pass: every cell free, the bitmap cleared, numbering
  // from the start, no line label placed. -1 (nothing changed) when the mask has no
  // bitmap, else 0.
  int32_t ResetMask();
  // Places and draws the label of one geometry. A null or empty text answers true at
  // once; a text that measures 0 cells either way, and kinds that are never labelled
  // automatically, answer false. Areas and lines answer true whether or not a place
  // was found; a point answers whether its label was placed. The last argument is
  // not read. REQUIRES: CreateMask was called.
  virtual bool PlaceLabel(CGeoType* geometry, CString* text, int32_t unused = 0);

  // A blank canvas as large as the mask's cells, with the map canvas's scaler, for what
  // no label may cover; null when the mask has no bitmap. Drawing on it changes neither
  // the map nor the mask. REQUIRES: CreateMask was called; EndKeepClear follows.
  CCanvas* BeginKeepClear();
  // Occupies every cell with a pixel drawn on since BeginKeepClear and lets go of the
  // scaler. REQUIRES: after ResetMask, before the pass's labels.
  void EndKeepClear();

 protected:
  // --- by kind (label sizes in cells) ---
  bool PlaceComplexObjectLabels(CGeoType* geometry, CString* text);
  bool PlaceAreaLabel(CGeoType* geometry, TLongRect* box, CString* text, int32_t labelWidth, int32_t labelHeight);
  bool PlaceComplexAreaLabel(CGeoType* geometry, TLongRect* box, CString* text, int32_t labelWidth,
                             int32_t labelHeight);
  bool PlaceLineLabel(CGeoType* geometry, CString* text, int32_t labelWidth, int32_t labelHeight);
  // Tries the candidate centres of a line (screen points) in their order, then the
  // middles of the parts of its segments that lie inside the mask when a segment
  // runs out of it; true with position set when one is placed. m_SingleDirection is set meanwhile.
  bool PlaceAlongLine(TLongPoint* points, int32_t count, int32_t labelHeight, int32_t labelWidth,
                      TLongPoint* position);
  bool PlacePointLabel(CGeoType* geometry, CString* text, int32_t labelWidth, int32_t labelHeight);

  // The 8-bit top-down grey bitmap of m_Width x m_Height, or none when either is 0.
  void CreateMaskBitmap();
  // The mask's screen area in map coordinates, grown by its own width on the left and
  // right and its height above and below; false without a scaler.
  bool GetMaskMapRect(CRect& rect);

  // --- the searches ---
  // A free block of labelHeight x labelWidth cells inside the first ring of points
  // (rings one after the other, counts[i] points each); box is the polygon's screen
  // box. 1 with position (screen pixels) when placed, else 0.
  int32_t FindPlaceInPolygon(TLongPoint* points, int32_t* counts, int32_t rings, TLongRect* box, int32_t labelHeight,
                             int32_t labelWidth, TLongPoint* position);
  // A free block beside the box (top-left and size in pixels; a size of 0 for a point
  // of a line), starting at direction and going clockwise, or centred on the box with
  // kCentred. 1 with position when placed (the box is then occupied too, except in
  // centred mode), else -1.
  int32_t FindFreePlace(TLongPoint* topLeft, int32_t boxHeight, int32_t boxWidth, int32_t labelHeight,
                        int32_t labelWidth, TLongPoint* position, int32_t direction);
  // m_LabelHeight rows from the anchor cell, upward or downward: 1 free, 0 or -1 not.
  int32_t TestBlockUpRight(int32_t column, int32_t row, int32_t labelWidth);
  int32_t TestBlockDownRight(int32_t column, int32_t row, int32_t labelWidth);
  int32_t TestBlockDownLeft(int32_t column, int32_t row, int32_t labelWidth);
  int32_t TestBlockUpLeft(int32_t column, int32_t row, int32_t labelWidth);
  int32_t TestBlockCentred(int32_t column, int32_t row, int32_t labelWidth);

  // --- cells ---
  uint8_t& Occupied(int32_t column, int32_t row);
  uint8_t& Run(int32_t column, int32_t row);
  uint8_t Pixel(int32_t column, int32_t row) const;
  // Sets height rows of width cells from (column, row) occupied.
  void Occupy(int32_t column, int32_t row, int32_t width, int32_t height);
  // The polygon number as the bitmap and the run buffer hold it.
  uint8_t PolygonValue() const { return static_cast<uint8_t>(m_PolygonID); }

  CCanvas m_MaskCanvas;
  CDibSection m_Mask;
  CCanvas* m_Canvas = nullptr;
  uint8_t* m_MaskBits = nullptr;
  CAnyMemoryBuffer m_Occupied;
  CAnyMemoryBuffer m_Runs;
  int8_t m_PolygonID = 0;
  int32_t m_Height = 0;
  int32_t m_Width = 0;
  int32_t m_RowSize = 0;
  // The size in cells of the label being placed (working, for the record).
  int32_t m_PlacedWidth = 0, m_PlacedHeight = 0;
  TLongRect m_Bounds;
  TLongRect m_ClipBox;
  int32_t m_ClipWidth = 0;
  int32_t m_LabelHeight = 0;
  int32_t m_Divisor = 0;
  CMemoryBuffer<int32_t> m_RowRuns;
  bool m_SingleDirection = false;

 private:
  // How a block test measures the free run at its anchor column.
  enum class TMeasure { kRight, kLeft, kSymmetric };
  int32_t TestBlock(int32_t column, int32_t row, int32_t labelWidth, bool upward, TMeasure measure);
  // Screen points of a map array through the map canvas, in m_ScreenPoints from
  // offset on; answers how many.
  int32_t PrepareRing(const TPoint* points, int32_t count, uint32_t offset);
  // The line's screen points in m_ScreenPoints, as many as the canvas's transform
  // gives (a perspective view keeps only what lies before the viewer, possibly none,
  // and may add points); answers how many.
  int32_t ScreenLine(CPoints* points);
  // Draws the text in the middle of the unturned block whose top-left is position.
  void DrawAt(CString* text, const TLongPoint& position);
  // The label along the straightest free stretch of the line (screen points), from
  // the line's middle outward; true when placed and drawn.
  bool PlaceTurned(const TLongPoint* points, int32_t count, CString* text);
  // Places and draws the turned block about (x, y) along the unit direction (ux, uy)
  // when it lies inside the mask on free cells.
  bool TryTurned(double x, double y, double ux, double uy, CString* text);
  // The label glyph by glyph along a bent stretch of the line (screen points), from
  // the line's middle outward; true when placed and drawn.
  bool PlaceCurved(const TLongPoint* points, int32_t count, CString* text);
  // One glyph of a text set glyph by glyph: its units in the text, the top-left corner
  // of its text cell (about which the font turns it) and its direction on the screen.
  struct TGlyphAt {
    uint32_t unit, units;
    double left, top, ux, uy, width;
  };
  // Draws the glyphs of text, every glyph's halo before any glyph's ink: the band
  // under the glyphs' cells and the joints between them, then the rings.
  void DrawGlyphs(CString* text, const std::vector<TGlyphAt>& glyphs);
  // The halo's band under glyphs set along a bent line.
  void DrawBand(const std::vector<TGlyphAt>& glyphs);
  // An end of a line label's text on the screen: where its run ends on the text's
  // middle line, the unit direction out of the text there, the text's height and the
  // mean width of its letters.
  struct TLineEnd {
    double x, y, ux, uy, height, letter;
  };
  // Whether a line label with these ends stands apart from the line labels placed:
  // no end of it faces an end of another along one line nearer than three letters.
  bool StandsApart(const TLineEnd (&ends)[2]) const;
  // The label with these ends is placed: later ones keep apart from it.
  void AddLineEnds(const TLineEnd (&ends)[2]);
  // The mean advance of text's letters in the label being placed.
  double LetterWidth(CString* text) const;
  void RecordPlaced(TPlacedLabel placed);
  void RecordTurned(CString* text, const TLongRect& box, double angle, double x, double y, double length,
                    double height);

  TPhase m_Phase = TPhase::kAll;
  // The text being placed, in pixels: its size, the halo's width and a space's width.
  int32_t m_TextWidth = 0, m_TextHeight = 0, m_Halo = 0, m_Space = 0;
  // And the mean advance of its letters, which every place tried for it asks for.
  double m_LetterWidth = 0;

  std::vector<TLineEnd> m_LineEnds;          // the line labels' ends placed in this pass
  CMemoryBuffer<TLongPoint> m_ScreenPoints;  // working: the rings or line of one label
  CMemoryBuffer<TLongPoint> m_CellRing;      // working: the ring filled into the mask, in cells
  CMemoryBuffer<int32_t> m_RingCounts;       // working: the point counts of those rings

  // The blank canvas of BeginKeepClear, over its 32-bit top-down section, made at the
  // first call and again when the mask's size changes.
  CCanvas m_ClearCanvas;
  CDibSection m_ClearImage;
};

}  // namespace gnx
