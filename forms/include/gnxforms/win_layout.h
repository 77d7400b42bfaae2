// CWinLayout: the arrangement of a window's child controls after the window's layout
// map, a static array of TWinrect records that nests rows and columns of controls.
//
// A map is a root group record, its children and an end-of-group record (flags 0xF0),
// closed by a record whose 16-bit flags are 0; groups nest. The low four bits of the
// flags give a record's size rule inside its parent group: 1 fixed (the parameter; a
// negative one may shrink to 0), 2 a percentage of the parent, 4 the rest of the space,
// 8 to fit the control's limits (the parameter, when not 0, is a remembered size: low
// 16 bits width, high 16 bits height). 0x10 and 0x20 make the record a group stacked top
// to bottom or placed left to right; its id holds its margins (low 16 bits horizontal,
// high 16 bits vertical, both signed). 0x100 makes a splitter, which gets a sizer bar;
// 0x200 leaves the control's tab stop alone. Item ids above 0 name child controls.
//
// The window core makes one layout when a window with a map is created, computes it on
// every size change and moves the controls in one deferred batch. The layout works on a
// copy of the map whose records are chained to their siblings (pointers into the copy,
// never stored). The layout does no dpi scaling: maps come scaled.
//
// Thread safety: the user-interface thread only.
#pragma once

#include <cstdint>

#include "gnx/memory_buffer.h"
#include "gnx/object.h"
#include "gnx/ptr_array.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CWindow;
class CSizerBar;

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

// The flag bits of a layout record.
constexpr uint32_t kWinrectKindMask = 0x0F;
constexpr uint32_t kWinrectFixed = 0x01;
constexpr uint32_t kWinrectPercent = 0x02;
constexpr uint32_t kWinrectRest = 0x04;
constexpr uint32_t kWinrectToFit = 0x08;
constexpr uint32_t kWinrectVertical = 0x10;    // a group stacked top to bottom
constexpr uint32_t kWinrectHorizontal = 0x20;  // a group placed left to right
constexpr uint32_t kWinrectGroupEnd = 0xF0;
constexpr uint32_t kWinrectSplitter = 0x100;
constexpr uint32_t kWinrectKeepTabStop = 0x200;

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

// The unlimited size of an axis.
constexpr int32_t kSizeUnlimited = 0x7FFF;

class CWinLayout : public CAnyObject {
 public:
  CWinLayout() = default;
  // The sizer bars go with the layout.
  ~CWinLayout() override = default;
  CWinLayout(const CWinLayout&) = delete;
  CWinLayout& operator=(const CWinLayout&) = delete;

  // Computes the children of a group inside its rectangle, then its child groups.
  virtual void CalcGroup(TWinrect* group);
  // Places the group's in-use children one after another along its axis inside inner,
  // each stretched across it.
  virtual void PositionGroup(TWinrect* group, const TLongRect& inner, bool vertical);

  // Takes the owner's map: copies it unless the copy holds the same map already (same
  // count, 16-bit flags and ids), chains the records, makes (or makes again) a sizer bar
  // per splitter, gives the controls tab stops and, for a new copy, picks the focus id.
  // Nothing for a null owner or one without a map.
  void Init(CWindow* owner);
  // The first record takes rect and the root group is computed; nothing on an empty copy.
  void CalcLayout(const TLongRect& rect);
  void CalcLayout(int32_t width, int32_t height);
  // CalcLayout over the owner's client size, when the owner is a valid window.
  void Recalculate();
  // Moves every in-use control to its record's rectangle in one deferred batch.
  void SetWindowPositions();
  // Reads the controls' current rectangles into their records, then remembers the size
  // of each to-fit record.
  void InitToFitSizeFromCurrent();
  // Takes a record in or out of the layout with its control (see the .cpp for splitters
  // and rest records), then lays the owner out again.
  void EnableRect(int32_t id, bool enable);
  // Whether a record with the id exists and is in use.
  bool IsEnable(int32_t id);
  // Sets the record's rectangle; a to-fit record also remembers its size.
  void SetRect(int32_t id, const TLongRect& rect);
  // After a splitter drag: the neighbours' facing edges move by the offset along the
  // group's axis, a to-fit neighbour remembers its new extent, and the splitter moves.
  // The caller then moves the controls (SetWindowPositions).
  void MoveSizer(int32_t id, TPoint offset);
  // Left empty: the layout has no dump of its records.
  void TRACEDump() {}

  // The limits of one record inside its parent group (info.m_Available is the space
  // offered; the other fields are filled).
  void CalcSizeInfo(const TWinrect* record, TSizeinfo& info);

  CWindow* GetOwner() const { return m_Owner; }
  // The child control that gets the focus when the owner gets it; 0 at first.
  int32_t GetFocusId() const { return m_FocusId; }
  void SetFocusId(int32_t id) { m_FocusId = id; }
  // The working copy: its records, the ending one included.
  TWinrect* GetRecords() const { return m_Records.GetBuffer(); }
  uint32_t GetRecordCount() const { return m_Records.GetCount(); }
  // The bars made for the splitters, in map order.
  uint32_t GetSizerBarCount() const { return m_SizerBars.GetCount(); }
  CSizerBar* GetSizerBar(uint32_t i) const;
  // The first record, in map order, whose id field equals id (groups included), or null.
  TWinrect* FindRect(int32_t id);
  // The group that holds the record; null for the root.
  TWinrect* FindParent(const TWinrect* record) const;

 private:
  bool IsSameMap(const TWinrect* map, uint32_t count) const;
  // Chains the children of the group at index; answers the index after its end record.
  uint32_t LinkGroup(uint32_t index);
  void CreateSizerBars();
  void PrepareControls();
  void ChooseFocusId();
  void GetControlSizeInfo(int32_t id, TSizeinfo& info);
  void SizeChild(TWinrect* child, TSize& extra, bool vertical);

  CWindow* m_Owner = nullptr;  // not counted: the owner holds the layout
  CPtrArray<CSizerBar> m_SizerBars;
  CMemoryBuffer<TWinrect> m_Records;
  int32_t m_FocusId = 0;
};

}  // namespace gnx
