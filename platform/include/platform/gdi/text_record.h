// The record of texts as windows draw them, for tests that look at every window of a
// program: which texts were drawn, which of them were drawn cut (their ink reaches past
// the room they were given) and which controls of a dialog overlap a sibling. It costs
// one flag test per text until it is started (the test script's `texts` line starts it).
//
// A text's room is the rectangle an ETO_CLIPPED call gives, else the window the DC
// draws on (its client area, or the whole window for a window DC), narrowed by a clip
// region the drawing code chose. The update region that BeginPaint puts in the clip
// says what is repainted, not where a text belongs: it is not room. A text drawn into a
// memory DC's bitmap is noted drawn under "(memory)" at once, and judged where a paint
// copies the bitmap onto a window (BitBlt, StretchBlt): there it is noted under that
// window, cut when its ink leaves the room the drawing code gave it (an ETO_CLIPPED
// rectangle, a chosen clip: a cell, a header) or the window's own room. The bitmap's
// edge is no room (a paint's buffer is as large as the part it repaints); a copy into
// another bitmap passes its texts on, and a text copied whole is taken (the bitmap
// drawn anew brings its texts anew). Text that is shortened to fit and ends in "..."
// is drawn whole, so it is never cut.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/types.h"

namespace platform {

struct TextRecordEntry {
  enum class Kind { kDrawn, kCut, kOverlap } kind = Kind::kDrawn;
  std::string window_class;  // UTF-8; "(memory)" for a memory DC
  int id = 0;                // the control id of the DC's window (GetDlgCtrlID)
  std::u16string text;       // kOverlap: empty
  // kDrawn, kCut: the ink of the text and its room. kOverlap: the two controls' sizes.
  SIZE size{0, 0};
  SIZE room{0, 0};
  int other_id = 0;  // kOverlap: the sibling's id
};

// Starts recording (clearing what was kept) or stops it.
void SetTextRecord(bool on);
bool TextRecordOn();
// What was noted since the start or the last take, each case once, in the order first
// noted; then the overlaps of the controls of every visible dialog as they stand now.
// Clears what was kept (recording goes on).
std::vector<TextRecordEntry> TakeTextRecord();
// A line per entry:
//   drawn <class> <id> "<text>"
//   cut <class> <id> "<text>" <w>x<h> in <w>x<h>
//   overlap <class> <id> <w>x<h> <other id> <w>x<h>
// the text as UTF-8, with '"' and '\' escaped by '\'.
std::string TextRecordLine(const TextRecordEntry& entry);

// Where on the screen the text was last drawn on a window (its ink), whole or as its
// start ended in "…"; false when it was not drawn on one since the record started.
bool TextPlace(const std::u16string& text, RECT& place);

// Where on the screen each text noted under a window since the start or the last take
// was last drawn (its ink; a text of a memory bitmap where a copy put it), sorted by
// text. Clears what was kept (recording goes on).
struct TextRecordPlace {
  std::u16string text;
  RECT place{0, 0, 0, 0};
};
std::vector<TextRecordPlace> TakeTextPlaces();
// A line per place: <left> <top> <right> <bottom> "<text>", screen pixels, the right
// and bottom edge outside; the text quoted as TextRecordLine quotes it.
std::string TextPlaceLine(const TextRecordPlace& place);

// A text drawn in pieces (a map label set glyph by glyph): while one lives, what is
// drawn on its DC is noted as the whole text once it ends, its ink the pieces' ink
// together, its room the DC's (the pieces' own rooms are not kept). One at a time, on
// the drawing thread.
class TextPieces {
 public:
  TextPieces(HDC dc, std::u16string whole);
  ~TextPieces();
  TextPieces(const TextPieces&) = delete;
  TextPieces& operator=(const TextPieces&) = delete;

 private:
  friend void NoteText(HDC dc, const RECT& ink, const RECT* clipped, const std::u16string& text);
  HDC m_Dc;
  std::u16string m_Whole;
  RECT m_Ink{0, 0, 0, 0};
};

class DeviceContext;

// Internal: ExtTextOutW's note of one text; the paint clip marker of BeginPaint; a
// bitmap's copy (of a memory DC's or a bitmap's) onto another DC; an opaque fill of a
// rectangle (the painter's, whichever call asked for it), which on a memory DC wipes
// the texts held there that it covers.
void NoteText(HDC dc, const RECT& ink, const RECT* clipped, const std::u16string& text);
void NoteCover(const DeviceContext& dc, const RECT& area);
void MarkPaintClip(HDC dc);
void NoteCopy(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
              int source_width, int source_height);
void NoteBitmapCopy(HDC destination, int x, int y, int width, int height, HBITMAP source, int source_x, int source_y);

}  // namespace platform
