// CWinLayout: the arrangement of a window's child controls after the window's layout
// map, a static array of TWinrect records that nests rows and columns of controls.
//
// This is the part the window core relies on: the window makes one layout when it is
// created with a map, runs it on every size change and keeps the id of the child that
// gets the focus back (the focus id). Computing and moving the records' rectangles is
// not done yet: CalcLayout and SetWindowPositions change nothing.
//
// Thread safety: the user-interface thread only.
#pragma once

#include <cstdint>

#include "gnx/coord.h"
#include "gnx/object.h"

namespace gnx {

class CWindow;

// One record of a layout map; a record whose 16-bit flags are 0 ends the map.
struct TWinrect {
  TWinrect* m_Next;
  TWinrect* m_Prev;
  TLongRect m_Rect;
  uint32_t m_Flags;
  int32_t m_ID;
  int32_t m_Param;
  bool m_InUse;
};

// The size limits of one layout record or control: the space offered, the size wanted,
// the smallest and the largest (0x7FFF per axis: unlimited), and whether the record's
// parent group stacks top to bottom.
struct TSizeinfo {
  TSize m_Available;
  TSize m_Desired;
  TSize m_Minimum;
  TSize m_Maximum;
  bool m_Vertical = false;
};

class CWinLayout : public CAnyObject {
 public:
  CWinLayout() = default;
  CWinLayout(const CWinLayout&) = delete;
  CWinLayout& operator=(const CWinLayout&) = delete;

  // Takes the owner's map; nothing for a null owner or one without a map.
  void Init(CWindow* owner);
  void CalcLayout(const TLongRect& rect);
  void CalcLayout(int32_t width, int32_t height);
  void SetWindowPositions();
  // CalcLayout over the owner's client size, when the owner is a valid window.
  void Recalculate();

  CWindow* GetOwner() const { return m_Owner; }
  // The child control that gets the focus when the owner gets it; 0 at first.
  int32_t GetFocusId() const { return m_FocusId; }
  void SetFocusId(int32_t id) { m_FocusId = id; }

 private:
  CWindow* m_Owner = nullptr;  // not counted: the owner holds the layout
  int32_t m_FocusId = 0;
};

}  // namespace gnx
