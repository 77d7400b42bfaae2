// CControlBarInfo: the docking state of one control bar (or dock bar), as a bar hands
// it over in GetBarInfo and takes it back in SetBarInfo. CDockState: the records of a
// whole frame with the screen size they were taken on; it writes them to and reads
// them from a caller's stream and rescales saved positions to the current screen.
//
// Stream (little-endian, field by field): u32 version, i32 screen width, i32 screen
// height, u32 record count, the records. A record: u32 id, u8 visible, u8 floating,
// u8 horizontal, i16 x, i16 y, u32 most recent width, u8 docking; when docking: u32
// dock id, i16 left, top, right, bottom, u32 float style, i16 x, i16 y; then u32 byte
// length L of the entry list and L / 8 entries of 8 bytes. 20 + L bytes without the
// docking part, 40 + L with it.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnxgraphics/point.h"
#include "gnx/ptr.h"
#include "gnx/array.h"
#include "gnxgraphics/rect.h"
#include "gnxforms/size.h"
#include "gnx/vector.h"

namespace gnx {

class CControlBar;
class CDockState;
class CStream;

class CControlBarInfo : public CAnyObject {
 public:
  // The defaults: no bar, not visible, position (-1, -1), most recent width 32767.
  CControlBarInfo();
  ~CControlBarInfo() override = default;

  // Writes the record; true.
  bool SaveState(CStream* stream, int index, CDockState* state);
  // Reads a record, rescaling its positions through state; false when the stream ends
  // early or holds an entry list longer than what remains or not of whole entries.
  bool LoadState(CStream* stream, int index, CDockState* state);

  uint32_t m_BarID = 0;          // control id of the bar (low 16 bits of its window id)
  bool m_Visible = false;        // counting a pending delayed show or hide
  bool m_Floating = false;       // a dock bar: it lives in a floating frame
  bool m_Horz = false;           // a dock bar: top or bottom
  CPoint m_Pos;                  // docked: in the dock bar's client area; floating dock bar: on the screen
  uint32_t m_MRUWidth = 32767;
  bool m_Docking = false;        // the four fields below are present
  uint32_t m_MRUDockID = 0;
  CRect m_MRUDockPos;
  uint32_t m_MRUFloatStyle = 0;
  CPoint m_MRUFloatPos;
  CVector<int64_t> m_BarIDs;     // a dock bar's entries: 0 row break, bar id, placeholder id | 0x10000
  CPtr<CControlBar> m_Bar;       // the bar the record was taken from; never stored
};

class CDockState : public CAnyObject {
 public:
  // Version 2, the current screen from the system metrics, no records.
  CDockState();
  ~CDockState() override;

  bool SaveState(CStream* stream);
  // Replaces the records by the stream's; false, leaving the state empty, when the
  // stream ends early or a count or length exceeds what remains.
  bool LoadState(CStream* stream);
  void Clear();
  uint32_t GetVersion() const { return m_Version; }
  CSize GetScreenSize() const { return CSize(m_DeviceRect.GetWidth(), m_DeviceRect.GetHeight()); }
  // The size a state was saved on; positions are rescaled unless it is the current one
  // (or has no width or height).
  void SetScreenSize(const CSize& size);
  void ScalePoint(CPoint& point);
  void ScaleRectPos(CRect& rect);

  bool m_Scaling = false;
  CRect m_DeviceRect;
  CRect m_ClipRect;
  CSize m_SavedScreenSize;
  uint32_t m_Version = 2;
  CArray<CControlBarInfo> m_BarInfos;
};

}  // namespace gnx
