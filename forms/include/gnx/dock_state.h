// CControlBarInfo: the docking state of one control bar (or dock bar), as a frame's
// dock state holds it and as a bar hands it over in GetBarInfo and takes it back in
// SetBarInfo. Only the record itself is here so far.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/point.h"
#include "gnx/ptr.h"
#include "gnx/rect.h"
#include "gnx/vector.h"

namespace gnx {

class CControlBar;

class CControlBarInfo : public CAnyObject {
 public:
  // The defaults: no bar, not visible, position (-1, -1), most recent width 32767.
  CControlBarInfo();
  ~CControlBarInfo() override = default;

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

}  // namespace gnx
