// The window layout: the working copy of a map, the size computation of its records,
// the placing of groups and the one deferred batch that moves the controls.
#include "gnxforms/win_layout.h"

#include <algorithm>
#include <cstdlib>

#include "gnxforms/sizer_bar.h"
#include "gnxforms/window.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

// Divides a window's client area among its child controls by a flat, end-marked array of records.
// Init copies the array and chains the siblings; CalcLayout gives the root record its rectangle,
// and CalcGroup sizes and places the children and then descends into nested groups.
// SetWindowPositions finally moves the windows to the computed rectangles, so a change shows after
// both steps. The records carry state between calls: m_InUse takes one out of the computation, and
// m_Param remembers the size of a to-fit record.
constexpr uint32_t kFlagsMask = 0xFFFF;
constexpr int32_t kNoSizeQueryMinimum = 7;

uint32_t Flags(const TWinrect& r) { return r.m_Flags & kFlagsMask; }
uint32_t Kind(const TWinrect& r) { return r.m_Flags & kWinrectKindMask; }
bool IsEnd(const TWinrect& r) { return Flags(r) == 0; }
bool IsGroupEnd(const TWinrect& r) { return Flags(r) == kWinrectGroupEnd; }
bool IsGroup(const TWinrect& r) {
  const uint32_t g = r.m_Flags & 0xF0;
  return g == kWinrectVertical || g == kWinrectHorizontal;
}
bool IsItem(const TWinrect& r) { return !IsEnd(r) && !IsGroupEnd(r) && !IsGroup(r); }
bool IsVerticalGroup(const TWinrect& r) { return (r.m_Flags & 0xF0) == kWinrectVertical; }
// An item with an id of 0 or below takes part in the sizes but has no window to move.
bool IsControl(const TWinrect& r) { return IsItem(r) && r.m_ID > 0; }
// A group's first child follows it; an empty group has none.
TWinrect* FirstChild(const TWinrect* group) {
  TWinrect* first = const_cast<TWinrect*>(group + 1);
  return IsEnd(*first) || IsGroupEnd(*first) ? nullptr : first;
}

// A group's margins: low 16 bits horizontal, high 16 bits vertical, both signed.
int32_t MarginX(const TWinrect& r) { return static_cast<int16_t>(static_cast<uint32_t>(r.m_ID) & 0xFFFF); }
// For example, an m_ID of 0x00050008 means 8 horizontally and 5 vertically, and 0xFFFC in either
// half means -4.
int32_t MarginY(const TWinrect& r) { return static_cast<int16_t>(static_cast<uint32_t>(r.m_ID) >> 16); }

// A remembered size: low 16 bits width, high 16 bits height.
TSize Remembered(int32_t param) {
  const auto p = static_cast<uint32_t>(param);
  return TSize(static_cast<int32_t>(p & 0xFFFF), static_cast<int32_t>(p >> 16));
}
int32_t Remember(TSize size) {
  // 120 by 30 is stored as 0x001E0078. Each half holds 16 bits, so a width or height above 65535
  // does not survive.
  return static_cast<int32_t>((static_cast<uint32_t>(size.cx) & 0xFFFF) | (static_cast<uint32_t>(size.cy) << 16));
}

int32_t& Along(TSize& s, bool vertical) { return vertical ? s.cy : s.cx; }
int32_t& Across(TSize& s, bool vertical) { return vertical ? s.cx : s.cy; }
TSize Extent(const TLongRect& r) { return TSize(r.GetWidth(), r.GetHeight()); }

void ReduceAvailable(TSizeinfo& info) {
  info.m_Available.cx = std::max(0, info.m_Available.cx - info.m_Desired.cx);
  info.m_Available.cy = std::max(0, info.m_Available.cy - info.m_Desired.cy);
}

bool IsStaticClass(HWND hwnd) {
  char16_t name[16] = {};
  const int n = ::GetClassNameW(hwnd, name, 16);
  static constexpr char16_t kStatic[] = u"static";
  // A longer class name is cut to 15 characters by the buffer, so it cannot pass as one of 6.
  if (n != 6) return false;
  for (int i = 0; i < 6; ++i) {
    const char16_t c = (name[i] >= u'A' && name[i] <= u'Z') ? static_cast<char16_t>(name[i] + 32) : name[i];
    if (c != kStatic[i]) return false;
  }
  return true;
}

void ShowAndEnable(HWND hwnd, bool on) {
  if (!hwnd) return;
  ::EnableWindow(hwnd, on ? TRUE : FALSE);
  ::ShowWindow(hwnd, on ? SW_SHOW : SW_HIDE);
}

}  // namespace

CSizerBar* CWinLayout::GetSizerBar(uint32_t i) const { return m_SizerBars.GetAt(i); }

// --- the copy of the map ---

void CWinLayout::Init(CWindow* owner) {
  // Nothing without an owner and its map.
  if (!owner) return;
  const TWinrect* map = owner->GetLayoutMap();
  if (!map) return;
  // The copy, unless it holds this map already.
  m_Owner = owner;
  uint32_t count = 0;
  while (!IsEnd(map[count])) ++count;
  ++count;  // the ending record
  // An unchanged map keeps the copy, and with it the rectangles, remembered sizes and enabled
  // state from earlier use.
  const bool rebuild = !IsSameMap(map, count);
  if (rebuild) {
    m_Records.Clear();
    m_Records.Reserve((count + 2) * static_cast<uint32_t>(sizeof(TWinrect)));
    for (uint32_t i = 0; i < count; ++i) m_Records.Append(map[i]);
  }
  // The siblings' chains (the copy never moves from here on: it was reserved whole).
  LinkGroup(0);
  CreateSizerBars();
  PrepareControls();
  // After PrepareControls, because the choice looks for the tab stops set there.
  if (rebuild) ChooseFocusId();
}

bool CWinLayout::IsSameMap(const TWinrect* map, uint32_t count) const {
  if (m_Records.GetCount() != count) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const TWinrect& r = m_Records[i];
    // m_Param is not compared: MoveSizer and SetRect write remembered sizes into it, and a
    // difference there makes no new map.
    if (Flags(r) != Flags(map[i]) || r.m_ID != map[i].m_ID) return false;
  }
  return true;
}

// Links the children of the group at index and returns the index after the group. For a group
// holding item 1, a group at 2 with item 3 and its end at 4, and item 5, the inner call returns 5
// and the outer chain is 1, 2, 5.
uint32_t CWinLayout::LinkGroup(uint32_t index) {
  const uint32_t count = m_Records.GetCount();
  TWinrect* records = GetRecords();
  TWinrect* previous = nullptr;
  uint32_t i = index + 1;
  while (i < count && !IsEnd(records[i]) && !IsGroupEnd(records[i])) {
    TWinrect* child = &records[i];
    child->m_Prev = previous;
    child->m_Next = nullptr;
    if (previous) previous->m_Next = child;
    previous = child;
    i = IsGroup(*child) ? LinkGroup(i) : i + 1;
  }
  // Past the end-of-group record (an ending record is not passed).
  return (i < count && IsGroupEnd(records[i])) ? i + 1 : i;
}

void CWinLayout::CreateSizerBars() {
  uint32_t used = 0;
  for (uint32_t i = 0; i < m_Records.GetCount(); ++i) {
    const TWinrect& r = m_Records[i];
    if (!IsItem(r) || !(r.m_Flags & kWinrectSplitter)) continue;
    // Bars from an earlier Init are used again in map order before new ones are made.
    CPtr<CSizerBar> bar(used < m_SizerBars.GetCount() ? m_SizerBars.GetAt(used) : nullptr);
    if (!bar) {
      bar = new CSizerBar;
      m_SizerBars.Append(bar.Get());
    }
    bar->Create(m_Owner, this, r.m_ID);
    ++used;
  }
}

void CWinLayout::PrepareControls() {
  const HWND owner = m_Owner->GetHandle();
  m_Owner->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  for (uint32_t i = 0; i < m_Records.GetCount(); ++i) {
    const TWinrect& r = m_Records[i];
    if (!IsControl(r) || (r.m_Flags & kWinrectKeepTabStop)) continue;
    // A missing control is passed over: the ones after it still get their tab stops.
    const HWND child = ::GetDlgItem(owner, r.m_ID);
    if (!child || IsStaticClass(child)) continue;
    const auto style = static_cast<uint32_t>(::GetWindowLongW(child, GWL_STYLE));
    if (!(style & WS_TABSTOP)) ::SetWindowLongW(child, GWL_STYLE, static_cast<LONG_PTR>(style | WS_TABSTOP));
  }
}

void CWinLayout::ChooseFocusId() {
  const HWND owner = m_Owner->GetHandle();
  for (uint32_t i = 0; i < m_Records.GetCount(); ++i) {
    const TWinrect& r = m_Records[i];
    if (!IsControl(r)) continue;
    const HWND child = ::GetDlgItem(owner, r.m_ID);
    if (child && (static_cast<uint32_t>(::GetWindowLongW(child, GWL_STYLE)) & WS_TABSTOP)) {
      m_FocusId = r.m_ID;
      return;
    }
  }
}

TWinrect* CWinLayout::FindRect(int32_t id) {
  for (uint32_t i = 0; i < m_Records.GetCount(); ++i) {
    if (IsEnd(m_Records[i])) break;
    if (m_Records[i].m_ID == id) return &m_Records[i];
  }
  return nullptr;
}

// Steps back to the first sibling, whose predecessor in the array is the group: in the chain 1, 2,
// 5 from 5 to 1 and then to 0. The root has nothing before it and gives null. LinkGroup must have
// run.
TWinrect* CWinLayout::FindParent(const TWinrect* record) const {
  TWinrect* records = GetRecords();
  if (!record || !records) return nullptr;
  while (record->m_Prev) record = record->m_Prev;
  // A group's first child follows the group record.
  return record > records ? const_cast<TWinrect*>(record - 1) : nullptr;
}

// --- size limits ---

void CWinLayout::GetControlSizeInfo(int32_t id, TSizeinfo& info) {
  if (m_Owner && m_Owner->GetSizeInfo(info, id)) return;
  // A default set before the control is asked, so its own answer can replace it.
  info.m_Minimum = TSize(kNoSizeQueryMinimum, kNoSizeQueryMinimum);
  const HWND child = m_Owner ? ::GetDlgItem(m_Owner->GetHandle(), id) : 0;
  if (!child) return;
  if (CWindow* control = CWindow::FromHandle(child)) control->GetSizeInfo(info, -1);
}

// Fills info with the least, wished and greatest size of a record; the caller sets m_Available.
// Percent shares read the parent's m_Rect as it stands at the call.
void CWinLayout::CalcSizeInfo(const TWinrect* record, TSizeinfo& info) {
  // The start; along is the parent group's axis.
  info.m_Desired = TSize(0, 0);
  info.m_Minimum = TSize(0, 0);
  info.m_Maximum = TSize(kSizeUnlimited, kSizeUnlimited);
  const TWinrect* parent = FindParent(record);
  const bool vertical = parent && IsVerticalGroup(*parent);
  info.m_Vertical = vertical;
  const TSize parentExtent = parent ? Extent(parent->m_Rect) : TSize(0, 0);
  const uint32_t kind = Kind(*record);

  if (!IsGroup(*record)) {
    if (kind == kWinrectFixed) {
      // A fixed size; a negative one may shrink to nothing.
      const int32_t v = record->m_Param;
      Along(info.m_Desired, vertical) = std::abs(v);
      Along(info.m_Maximum, vertical) = std::abs(v);
      // A param of 30 gives 30 for all three sizes; -30 gives a wish and a maximum of 30 but a
      // minimum of 0.
      Along(info.m_Minimum, vertical) = v >= 0 ? v : 0;
      ReduceAvailable(info);
      return;
    }
    if (kind == kWinrectPercent) {
      // A share of the parent's whole rectangle.
      TSize extent = parentExtent;
      // Multiplied in 64 bits, so that a large extent times the percentage cannot overflow; 25
      // percent of 400 gives 100.
      Along(info.m_Desired, vertical) = static_cast<int32_t>(int64_t(Along(extent, vertical)) * record->m_Param / 100);
      Across(info.m_Desired, vertical) = Across(extent, vertical);
    } else if (kind == kWinrectRest) {
      GetControlSizeInfo(record->m_ID, info);
    } else if (kind == kWinrectToFit) {
      // 0 means that no size is remembered, so the wish is left to the control.
      if (record->m_Param != 0) info.m_Desired = Remembered(record->m_Param);
      GetControlSizeInfo(record->m_ID, info);
    }
  } else {
    // A group: its children side by side along its own axis.
    const bool own = IsVerticalGroup(*record);
    TSize minimum(0, 0), desired(0, 0), maximum(kSizeUnlimited, kSizeUnlimited);
    for (const TWinrect* child = FirstChild(record); child; child = child->m_Next) {
      if (!child->m_InUse) continue;
      TSizeinfo c;
      c.m_Available = info.m_Available;
      CalcSizeInfo(child, c);
      // Sums along the group's own axis, the strictest child across it. Two children wishing for
      // 80 by 20 and 100 by 30 make a vertical group wish for 100 by 50. The maximum along the
      // axis stays unlimited.
      Along(minimum, own) += Along(c.m_Minimum, own);
      Along(desired, own) += Along(c.m_Desired, own);
      Across(minimum, own) = std::max(Across(minimum, own), Across(c.m_Minimum, own));
      Across(desired, own) = std::max(Across(desired, own), Across(c.m_Desired, own));
      Across(maximum, own) = std::min(Across(maximum, own), Across(c.m_Maximum, own));
    }
    info.m_Minimum = minimum;
    info.m_Desired = desired;
    info.m_Maximum = maximum;
    if (kind == kWinrectFixed) {
      const int32_t v = record->m_Param;
      // A fixed group's param sets its thickness across its own axis, whichever way the parent
      // runs.
      Across(info.m_Minimum, own) = Across(info.m_Desired, own) = Across(info.m_Maximum, own) = v;
    } else if (kind == kWinrectToFit) {
      const TSize r = Remembered(record->m_Param);
      // The remembered size steps in where the children's wish equals their minimum; if it is
      // smaller than that, the clamp at the end raises it again.
      if (info.m_Desired.cx == info.m_Minimum.cx) info.m_Desired.cx = r.cx;
      if (info.m_Desired.cy == info.m_Minimum.cy) info.m_Desired.cy = r.cy;
    } else if (kind == kWinrectPercent) {
      TSize extent = parentExtent;
      const auto p = static_cast<uint32_t>(record->m_Param);
      Along(info.m_Desired, vertical) = static_cast<int32_t>(static_cast<uint32_t>(Along(extent, vertical)) * p / 100);
      Across(info.m_Desired, vertical) = Across(extent, vertical);
    }
    ReduceAvailable(info);
    const int32_t mx = 2 * MarginX(*record), my = 2 * MarginY(*record);
    // Margins count on both sides. A margin of 8 adds 16 to minimum and wish; -4 adds 8 to the
    // wish alone, so that space may be squeezed out.
    if (mx > 0) info.m_Minimum.cx += mx;
    if (my > 0) info.m_Minimum.cy += my;
    info.m_Desired.cx += std::abs(mx);
    info.m_Desired.cy += std::abs(my);
  }
  // The wish within the limits.
  info.m_Desired.cx = std::max(std::min(info.m_Desired.cx, info.m_Maximum.cx), info.m_Minimum.cx);
  // The minimum is applied last and wins over a smaller maximum.
  info.m_Desired.cy = std::max(std::min(info.m_Desired.cy, info.m_Maximum.cy), info.m_Minimum.cy);
}

// --- placing ---

void CWinLayout::CalcLayout(const TLongRect& rect) {
  if (m_Records.IsEmpty()) return;
  GetRecords()[0].m_Rect = rect;
  CalcGroup(&GetRecords()[0]);
}

void CWinLayout::CalcLayout(int32_t width, int32_t height) { CalcLayout(TLongRect(0, 0, width, height)); }

void CWinLayout::Recalculate() {
  // Computes rectangles; the windows stay where they are until SetWindowPositions.
  if (m_Owner && m_Owner->IsValidWindow()) CalcLayout(m_Owner->GetClientWidth(), m_Owner->GetClientHeight());
}

void CWinLayout::SizeChild(TWinrect* child, TSize& extra, bool vertical) {
  TSizeinfo info;
  info.m_Available = extra;
  CalcSizeInfo(child, info);
  // Grants the wish beyond the minimum as far as extra reaches: along the axis, minimum 50, wish
  // 80 and extra 20 give 70 and leave nothing.
  const int32_t addX = std::clamp(info.m_Desired.cx - info.m_Minimum.cx, 0, std::max(0, extra.cx));
  const int32_t addY = std::clamp(info.m_Desired.cy - info.m_Minimum.cy, 0, std::max(0, extra.cy));
  child->m_Rect.MaxX = child->m_Rect.MinX + info.m_Minimum.cx + addX;
  child->m_Rect.MaxY = child->m_Rect.MinY + info.m_Minimum.cy + addY;
  // The space across the axis is not used up: the children lie side by side, so the next one may
  // have it too.
  Along(extra, vertical) -= vertical ? addY : addX;
}

// Needs the group's m_Rect set. The minimums are reserved first, then the children take from the
// surplus in order, so an early wish cannot eat into a later minimum.
void CWinLayout::CalcGroup(TWinrect* group) {
  if (!m_Owner || m_Records.IsEmpty() || !group || !IsGroup(*group)) return;
  const bool vertical = IsVerticalGroup(*group);
  // The inner rectangle; no inset passes half the rectangle.
  const TLongRect& outer = group->m_Rect;
  const int32_t insetX = std::min(std::abs(MarginX(*group)), outer.GetWidth() / 2);
  const int32_t insetY = std::min(std::abs(MarginY(*group)), outer.GetHeight() / 2);
  const TLongRect inner(outer.MinX + insetX, outer.MinY + insetY, outer.MaxX - insetX, outer.MaxY - insetY);
  TWinrect* first = FirstChild(group);
  // What is left beyond the minimums.
  TSize minimums(0, 0);
  for (TWinrect* child = first; child; child = child->m_Next) {
    if (!child->m_InUse) continue;
    TSizeinfo info;
    info.m_Available = Extent(inner);
    CalcSizeInfo(child, info);
    minimums.cx += info.m_Minimum.cx;
    minimums.cy += info.m_Minimum.cy;
  }
  TSize extra(std::max(0, inner.GetWidth() - minimums.cx), std::max(0, inner.GetHeight() - minimums.cy));
  // Every child but the rest ones, in order.
  TWinrect* rest = nullptr;
  for (TWinrect* child = first; child; child = child->m_Next) {
    if (!child->m_InUse) continue;
    if (Kind(*child) == kWinrectRest) {
      rest = child;
      continue;
    }
    SizeChild(child, extra, vertical);
  }
  // The last rest child takes what remains.
  if (rest) {
    TSizeinfo info;
    info.m_Available = extra;
    CalcSizeInfo(rest, info);
    // In 300 pixels beside a fixed 50, a rest child with minimum 7 finds an extra of 243 and gets
    // 250.
    rest->m_Rect.MaxX = rest->m_Rect.MinX + info.m_Minimum.cx + extra.cx;
    rest->m_Rect.MaxY = rest->m_Rect.MinY + info.m_Minimum.cy + extra.cy;
  }
  // Fixes the positions and the size across the axis, replacing what was found for that above. The
  // nested groups come after it because they work from these rectangles.
  PositionGroup(group, inner, vertical);
  for (TWinrect* child = first; child; child = child->m_Next) {
    if (child->m_InUse && IsGroup(*child)) CalcGroup(child);
  }
}

void CWinLayout::PositionGroup(TWinrect* group, const TLongRect& inner, bool vertical) {
  if (!group) return;
  int32_t position = vertical ? inner.MinY : inner.MinX;
  for (TWinrect* child = FirstChild(group); child; child = child->m_Next) {
    if (!child->m_InUse) continue;
    TLongRect& r = child->m_Rect;
    if (vertical) {
      // Read before Set overwrites it. From position 10, heights of 20 and 30 give 10 to 30 and 30
      // to 60.
      const int32_t h = r.GetHeight();
      r.Set(inner.MinX, position, inner.MaxX, position + h);
      position += h;
    } else {
      const int32_t w = r.GetWidth();
      r.Set(position, inner.MinY, position + w, inner.MaxY);
      position += w;
    }
  }
}

void CWinLayout::SetWindowPositions() {
  if (m_Records.IsEmpty() || !m_Owner) return;
  int count = 0;
  for (uint32_t i = 0; i < m_Records.GetCount(); ++i) {
    if (IsControl(m_Records[i])) ++count;
  }
  if (count == 0) return;
  const HWND owner = m_Owner->GetHandle();
  HDWP batch = ::BeginDeferWindowPos(count);
  // A failed DeferWindowPos returns null, which ends the loop and skips the final call; on success
  // the returned handle replaces the old one, since it may differ.
  for (uint32_t i = 0; i < m_Records.GetCount() && batch; ++i) {
    const TWinrect& r = m_Records[i];
    if (!IsControl(r) || !r.m_InUse) continue;
    const HWND child = ::GetDlgItem(owner, r.m_ID);
    if (!child) continue;
    batch = ::DeferWindowPos(batch, child, 0, r.m_Rect.MinX, r.m_Rect.MinY, r.m_Rect.GetWidth(),
                             r.m_Rect.GetHeight(), SWP_NOZORDER);
  }
  if (batch) ::EndDeferWindowPos(batch);
}

void CWinLayout::InitToFitSizeFromCurrent() {
  if (!m_Owner || m_Records.IsEmpty()) return;
  const HWND owner = m_Owner->GetHandle();
  for (uint32_t i = 0; i < m_Records.GetCount(); ++i) {
    TWinrect& r = m_Records[i];
    if (!IsControl(r)) continue;
    const HWND child = ::GetDlgItem(owner, r.m_ID);
    if (!child) continue;
    RECT w{};
    ::GetWindowRect(child, &w);
    POINT corners[2] = {{w.left, w.top}, {w.right, w.bottom}};
    ::MapWindowPoints(0, owner, corners, 2);
    r.m_Rect.Set(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  }
  for (uint32_t i = 0; i < m_Records.GetCount(); ++i) {
    TWinrect& r = m_Records[i];
    // From now on the size on screen is the one CalcSizeInfo starts from.
    if (IsItem(r) && Kind(r) == kWinrectToFit) r.m_Param = Remember(Extent(r.m_Rect));
  }
}

// --- changes by id ---

void CWinLayout::EnableRect(int32_t id, bool enable) {
  TWinrect* r = FindRect(id);
  if (!r) return;
  const HWND owner = m_Owner ? m_Owner->GetHandle() : 0;
  const HWND control = id > 0 && owner ? ::GetDlgItem(owner, id) : 0;
  if (Kind(*r) == kWinrectRest) {
    // Its space stays reserved: only the control goes.
    ShowAndEnable(control, enable);
    return;
  }
  r->m_InUse = enable;
  if (Kind(*r) == kWinrectToFit) {
    // A to-fit record takes the splitters beside it along, so no bar is left next to a record that
    // has no space.
    for (TWinrect* side : {r->m_Prev, r->m_Next}) {
      if (!side || !(side->m_Flags & kWinrectSplitter)) continue;
      side->m_InUse = enable;
      if (owner && side->m_ID > 0) ::ShowWindow(::GetDlgItem(owner, side->m_ID), enable ? SW_SHOW : SW_HIDE);
    }
  }
  ShowAndEnable(control, enable);
  if (m_Owner && m_Owner->IsValidWindow()) {
    CalcLayout(m_Owner->GetClientWidth(), m_Owner->GetClientHeight());
    SetWindowPositions();
  }
}

bool CWinLayout::IsEnable(int32_t id) {
  const TWinrect* r = FindRect(id);
  return r && r->m_InUse;
}

void CWinLayout::SetRect(int32_t id, const TLongRect& rect) {
  TWinrect* r = FindRect(id);
  if (!r) return;
  r->m_Rect = rect;
  // Without this the next CalcLayout would go back to the old size; for the other kinds it works
  // the rectangle out anew from the record.
  if (Kind(*r) == kWinrectToFit) r->m_Param = Remember(Extent(rect));
}

// Moves the border between the bar's neighbours; the caller then moves the windows with
// SetWindowPositions. With prev at 0 to 100, the bar at 100 to 104 and next at 104 to 300, a dx of
// 20 gives 0 to 120, 120 to 124 and 124 to 300.
void CWinLayout::MoveSizer(int32_t id, TPoint offset) {
  TWinrect* bar = FindRect(id);
  if (!bar) return;
  TWinrect* group = FindParent(bar);
  const bool vertical = group && IsVerticalGroup(*group);
  // Only the group's axis counts.
  const int32_t dx = vertical ? 0 : offset.x;
  const int32_t dy = vertical ? offset.y : 0;
  TWinrect* prev = bar->m_Prev;
  TWinrect* next = bar->m_Next;
  if (prev) (vertical ? prev->m_Rect.MaxY : prev->m_Rect.MaxX) += vertical ? dy : dx;
  if (next) (vertical ? next->m_Rect.MinY : next->m_Rect.MinX) += vertical ? dy : dx;
  // A to-fit neighbour keeps its new extent.
  for (TWinrect* side : {prev, next}) {
    if (!side || Kind(*side) != kWinrectToFit) continue;
    TSize remembered = Remembered(side->m_Param);
    // Replaces the half along the axis; the remembered size across it is kept.
    Along(remembered, vertical) = vertical ? side->m_Rect.GetHeight() : side->m_Rect.GetWidth();
    side->m_Param = Remember(remembered);
  }
  bar->m_Rect.Offset(dx, dy);
  for (TWinrect* side : {prev, next}) {
    if (side && IsGroup(*side)) CalcGroup(side);
  }
}

}  // namespace gnx
