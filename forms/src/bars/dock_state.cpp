// The dock state: bar records, their stored form and the rescaling of saved positions.
#include "gnxforms/dock_state.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "gnx/stream.h"
#include "gnxforms/control_bar.h"
#include "platform/metrics.h"

namespace gnx {

namespace {

// The smallest record: id, three flags, position, width, docking flag, list length.
constexpr uint32_t kMinRecordBytes = 20;
constexpr uint32_t kEntryBytes = 8;

// Coordinates go out as the 16-bit pattern of the signed value: -5 is written as 0xFFFB, and
// ReadPoint turns it back into -5.
void WritePoint(CStream* stream, const CPoint& point) {
  stream->WriteU16(static_cast<uint16_t>(point.GetX()));
  stream->WriteU16(static_cast<uint16_t>(point.GetY()));
}

bool ReadI16(CStream* stream, TCoord& value) {
  uint16_t raw = 0;
  if (!stream->ReadU16(raw)) return false;
  value = static_cast<TCoord>(raw);
  return true;
}

bool ReadPoint(CStream* stream, CPoint& point) {
  TCoord x = 0, y = 0;
  if (!ReadI16(stream, x) || !ReadI16(stream, y)) return false;
  point.SetValue(x, y);
  return true;
}

bool ReadFlag(CStream* stream, bool& flag) {
  uint8_t value = 0;
  if (!stream->ReadU8(value)) return false;
  flag = value != 0;
  return true;
}

// value * current / saved, truncated toward zero; kept wide so that a large saved
// position is clamped, not wrapped.
int64_t Rescale(int64_t value, int32_t current, int32_t saved) { return value * current / saved; }

// The wide result must fit a 16-bit coordinate: a bare cast would turn 40000 into -25536, the
// clamp gives 32767.
TCoord Saturate(int64_t value) {
  return static_cast<TCoord>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

// --- one record ---

bool CControlBarInfo::SaveState(CStream* stream, int, CDockState*) {
  // Order and widths here are the format itself, and LoadState must mirror any change. A record
  // without docking data takes 20 bytes plus its list, the sum behind kMinRecordBytes, so a new
  // field changes that constant too.
  stream->WriteU32(m_BarID);
  stream->WriteU8(m_Visible ? 1 : 0);
  stream->WriteU8(m_Floating ? 1 : 0);
  stream->WriteU8(m_Horz ? 1 : 0);
  WritePoint(stream, m_Pos);
  stream->WriteU32(m_MRUWidth);
  stream->WriteU8(m_Docking ? 1 : 0);
  // These 20 bytes exist only when the flag just written is 1; the loader decides by the same
  // flag.
  if (m_Docking) {
    stream->WriteU32(m_MRUDockID);
    stream->WriteU16(static_cast<uint16_t>(m_MRUDockPos.GetMinX()));
    stream->WriteU16(static_cast<uint16_t>(m_MRUDockPos.GetMinY()));
    stream->WriteU16(static_cast<uint16_t>(m_MRUDockPos.GetMaxX()));
    stream->WriteU16(static_cast<uint16_t>(m_MRUDockPos.GetMaxY()));
    stream->WriteU32(m_MRUFloatStyle);
    WritePoint(stream, m_MRUFloatPos);
  }
  const uint32_t count = m_BarIDs.GetCount();
  stream->WriteU32(count * kEntryBytes);
  for (uint32_t i = 0; i < count; ++i) {
    const auto entry = static_cast<uint64_t>(m_BarIDs[i]);
    stream->WriteU32(static_cast<uint32_t>(entry));
    stream->WriteU32(static_cast<uint32_t>(entry >> 32));
  }
  return true;
}

// Each position is fitted to the current screen as soon as it is read; with a null state it stays
// as stored. On false the record may be half filled, and CDockState::LoadState drops it with the
// rest.
bool CControlBarInfo::LoadState(CStream* stream, int, CDockState* state) {
  if (!stream->ReadU32(m_BarID) || !ReadFlag(stream, m_Visible) || !ReadFlag(stream, m_Floating) ||
      !ReadFlag(stream, m_Horz) || !ReadPoint(stream, m_Pos))
    return false;
  if (state) state->ScalePoint(m_Pos);
  if (!stream->ReadU32(m_MRUWidth) || !ReadFlag(stream, m_Docking)) return false;
  if (m_Docking) {
    TCoord left = 0, top = 0, right = 0, bottom = 0;
    if (!stream->ReadU32(m_MRUDockID) || !ReadI16(stream, left) || !ReadI16(stream, top) ||
        !ReadI16(stream, right) || !ReadI16(stream, bottom))
      return false;
    m_MRUDockPos.SetValue(left, top, right, bottom, false);
    if (state) state->ScaleRectPos(m_MRUDockPos);
    if (!stream->ReadU32(m_MRUFloatStyle) || !ReadPoint(stream, m_MRUFloatPos)) return false;
    if (state) state->ScalePoint(m_MRUFloatPos);
  }
  uint32_t length = 0;
  if (!stream->ReadU32(length)) return false;
  // A stored length is trusted only for whole entries that the stream still holds.
  if (length % kEntryBytes != 0 || length > stream->GetRemaining()) return false;
  // Old entries go first, so loading into a used record replaces its list.
  m_BarIDs.RemoveAll();
  m_BarIDs.Reserve(length / kEntryBytes);
  for (uint32_t i = 0; i < length / kEntryBytes; ++i) {
    uint32_t low = 0, high = 0;
    if (!stream->ReadU32(low) || !stream->ReadU32(high)) return false;
    m_BarIDs.Append(static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low));
  }
  return true;
}

// --- the whole state ---

CDockState::CDockState() {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  m_DeviceRect.SetValue(0, 0, static_cast<TCoord>(width), static_cast<TCoord>(height), false);
  // The limits lie one icon short of the right and bottom edges, so a corner placed on them leaves
  // an icon's size in view. A screen 240 wide with icons of 32 gives 208.
  m_ClipRect.SetValue(0, 0, static_cast<TCoord>(width - ::GetSystemMetrics(SM_CXICON)),
                      static_cast<TCoord>(height - ::GetSystemMetrics(SM_CYICON)), false);
}

CDockState::~CDockState() { Clear(); }

// Works from the end, so no remaining entry has to move. The pointer is fetched before its slot
// goes, as the array cannot supply it afterwards.
void CDockState::Clear() {
  while (const uint32_t count = m_BarInfos.GetCount()) {
    CPtr<CControlBarInfo> record(m_BarInfos.GetAt(count - 1));
    m_BarInfos.DoDelete(count - 1);
    if (record) record.Remove();
  }
}

bool CDockState::SaveState(CStream* stream) {
  stream->WriteU32(m_Version);
  // The current size is stored, not m_SavedScreenSize: loaded records were already rescaled to
  // this screen, and the old size would scale them again at the next load.
  const CSize screen = GetScreenSize();
  stream->WriteI32(screen.GetWidth());
  stream->WriteI32(screen.GetHeight());
  const uint32_t count = m_BarInfos.GetCount();
  stream->WriteU32(count);
  for (uint32_t i = 0; i < count; ++i) m_BarInfos.GetAt(i)->SaveState(stream, static_cast<int>(i), this);
  return true;
}

// Records held before are dropped at once and do not come back on failure; version, size and
// scaling flag do.
bool CDockState::LoadState(CStream* stream) {
  Clear();
  const uint32_t oldVersion = m_Version;
  const CSize oldSize = m_SavedScreenSize;
  const bool oldScaling = m_Scaling;
  uint32_t version = 0, count = 0;
  int32_t width = 0, height = 0;
  // The count is checked before any record is allocated: with 100 bytes left, at most 5 are
  // accepted.
  bool good = stream->ReadU32(version) && stream->ReadI32(width) && stream->ReadI32(height) &&
              stream->ReadU32(count) && count <= stream->GetRemaining() / kMinRecordBytes;
  if (good) {
    m_Version = version;
    // Must precede the loop, since the records call ScalePoint and ScaleRectPos, which read the
    // size and flag set here.
    SetScreenSize(CSize(width, height));
    for (uint32_t i = 0; good && i < count; ++i) {
      // The record joins the array before it is read, so after a failed read Clear still finds it.
      CControlBarInfo* record = m_BarInfos.Append(new CControlBarInfo);
      good = record->LoadState(stream, static_cast<int>(i), this);
    }
  }
  if (good) return true;
  // Nothing of a damaged stream stays: no records, the earlier version and size.
  Clear();
  m_Version = oldVersion;
  m_SavedScreenSize.SetValue(oldSize.GetWidth(), oldSize.GetHeight());
  m_Scaling = oldScaling;
  return false;
}

// Equal sizes switch scaling off. The scaling methods divide by the saved size only while
// m_Scaling is true, which keeps a zero divisor out.
void CDockState::SetScreenSize(const CSize& size) {
  m_SavedScreenSize.SetValue(size.GetWidth(), size.GetHeight());
  const CSize current = GetScreenSize();
  // A size without width or height cannot scale anything: positions stay as saved.
  m_Scaling = (size.GetWidth() != current.GetWidth() || size.GetHeight() != current.GetHeight()) &&
              size.GetWidth() != 0 && size.GetHeight() != 0;
}

// Clipping applies even without scaling. On a screen 240 wide with a limit of 208, x = 110 saved
// at width 120 becomes 220, passes the limit and ends at 208 - 60 = 148. A y that is too large
// lands on the limit itself.
void CDockState::ScalePoint(CPoint& point) {
  int64_t x = point.GetX(), y = point.GetY();
  if (m_Scaling) {
    const CSize current = GetScreenSize();
    x = Rescale(x, current.GetWidth(), m_SavedScreenSize.GetWidth());
    y = Rescale(y, current.GetHeight(), m_SavedScreenSize.GetHeight());
  }
  // Far right: a quarter screen back from the edge, so a floating frame stays in view.
  if (x > m_ClipRect.GetMaxX())
    x = m_ClipRect.GetMaxX() - m_DeviceRect.GetMaxX() / 4;
  else if (x < m_ClipRect.GetMinX())
    x = m_ClipRect.GetMinX();
  if (y > m_ClipRect.GetMaxY())
    y = m_ClipRect.GetMaxY();
  else if (y < m_ClipRect.GetMinY())
    y = m_ClipRect.GetMinY();
  point.SetValue(Saturate(x), Saturate(y));
}

// Moves the rectangle and keeps its size: only left and top are scaled and clipped, right and
// bottom follow. With a limit of 208, left 300 and width 50 give 208 to 258, past the clip
// rectangle.
void CDockState::ScaleRectPos(CRect& rect) {
  const int64_t width = rect.GetWidth(), height = rect.GetHeight();
  int64_t left = rect.GetMinX(), top = rect.GetMinY();
  if (m_Scaling) {
    const CSize current = GetScreenSize();
    left = Rescale(left, current.GetWidth(), m_SavedScreenSize.GetWidth());
    top = Rescale(top, current.GetHeight(), m_SavedScreenSize.GetHeight());
  }
  // Each edge that lies outside the clip rectangle is put onto it.
  if (left > m_ClipRect.GetMaxX())
    left = m_ClipRect.GetMaxX();
  else if (left < m_ClipRect.GetMinX())
    left = m_ClipRect.GetMinX();
  if (top > m_ClipRect.GetMaxY())
    top = m_ClipRect.GetMaxY();
  else if (top < m_ClipRect.GetMinY())
    top = m_ClipRect.GetMinY();
  rect.SetValue(Saturate(left), Saturate(top), Saturate(left + width), Saturate(top + height), false);
}

}  // namespace gnx
