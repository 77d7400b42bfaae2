/*
 * Keeps a list of candidate geometries, m_Buffer, and a list of picks, m_Selected, and applies
 * drawing and editing to the picks. Identify finds the candidate under a point, and Select and
 * SelectAll build the picks from such candidates. Painting, moving, scaling and measuring then
 * walk m_Selected alone, passing over null entries.
 */
#include "gnxgeo/selector.h"

#include <algorithm>

#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CSelector) {
  static const TMemberOffset k[] = {GNX_MEMBER(CSelector, m_Buffer), GNX_MEMBER(CSelector, m_Selected)};
  return {k, 2};
}

// The order, candidates before picks, must match the one ObjectFromBuffer reads.
bool CSelector::ObjectToBuffer(CStream* stream) {
  return m_Buffer.ObjectToBuffer(stream) && m_Selected.ObjectToBuffer(stream);
}

bool CSelector::ObjectFromBuffer(CStream* stream) {
  // Both arrays must be whole before either is replaced.
  const uint32_t start = stream->GetPosition();
  uint32_t candidates = 0, picks = 0;
  // An array is a count followed by 8 bytes per entry. Dividing the remaining bytes keeps a huge
  // count from wrapping a 32-bit product: a count of 3 needs 24 bytes, and with 23 left 23 / 8 = 2
  // fails the test.
  bool whole = stream->ReadU32(candidates) && stream->GetRemaining() / 8 >= candidates;
  if (whole) {
    stream->Seek(stream->GetPosition() + 8 * candidates);
    whole = stream->ReadU32(picks) && stream->GetRemaining() / 8 >= picks;
  }
  // The arrays read their own counts again, so the stream returns to the start. After a failed
  // check the caller finds it there too.
  stream->Seek(start);
  if (!whole) return false;
  return m_Buffer.ObjectFromBuffer(stream) && m_Selected.ObjectFromBuffer(stream);
}

uint32_t CSelector::GetPreferredSize() {
  return CAnyObject::GetPreferredSize() + m_Buffer.GetPreferredSize() + m_Selected.GetPreferredSize();
}

bool CSelector::Identify(int32_t x, int32_t y, int32_t tolerance, int32_t& index) {
  // The first hit in buffer order wins, even if a later candidate is nearer. On a miss index keeps
  // its value.
  for (uint32_t i = 0; i < m_Buffer.GetCount(); ++i) {
    CGeoType* candidate = Candidate(i);
    if (candidate && candidate->Identify(static_cast<TCoord>(x), static_cast<TCoord>(y), tolerance, nullptr)) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

bool CSelector::Select(CCanvas*, int32_t x, int32_t y, int32_t tolerance, bool add, int32_t* index, TCheckMode) {
  int32_t found = -1;
  if (!Identify(x, y, tolerance, found)) return false;
  CGeoType* candidate = Candidate(static_cast<uint32_t>(found));
  if (!add) {
    m_Selected.Clear();
    m_Selected.DoAppend(candidate);
    return true;
  }
  CAnyDomain::TIterator it;
  // With add set the pick is toggled: a geometry already in m_Selected is taken out, another is
  // appended.
  if (m_Selected.DoFind(it, candidate))
    m_Selected.DoDelete(it.m_Position);
  else
    m_Selected.DoAppend(candidate);
  if (index) *index = found;
  return true;
}

void CSelector::Unselect(CCanvas* canvas) {
  // This must precede Clear, because CheckSelected reaches the picks through m_Selected.
  CheckSelected(canvas, cmVertices, nullptr);
  m_Selected.Clear();
}

void CSelector::SelectAll(CCanvas* canvas, TCheckMode mode) {
  Unselect(canvas);
  TDrawParams params;
  params.m_CheckMode = mode;
  for (uint32_t i = 0; i < m_Buffer.GetCount(); ++i) {
    CGeoType* candidate = Candidate(i);
    if (!candidate) continue;
    m_Selected.DoAppend(candidate);
    candidate->CheckSelf(canvas, &params);
  }
}

void CSelector::CheckSelected(CCanvas* canvas, TCheckMode mode, CGeoTools* tools) {
  TDrawParams params;
  params.m_CheckMode = mode;
  params.m_Tools = tools;
  for (uint32_t i = 0; i < m_Selected.GetCount(); ++i)
    if (CGeoType* pick = Pick(i)) pick->CheckSelf(canvas, &params);
}

bool CSelector::DoPaint(CCanvas* canvas, TDrawParams* params) {
  for (uint32_t i = 0; i < m_Selected.GetCount(); ++i)
    if (CGeoType* pick = Pick(i)) pick->DoPaint(canvas, params);
  return true;
}

// No geometry answers the messages "Move" and "Scale", so the picks are transformed
// by their own operations.
bool CSelector::Move(int32_t dx, int32_t dy) {
  for (uint32_t i = 0; i < m_Selected.GetCount(); ++i)
    if (CGeoType* pick = Pick(i)) pick->Move(dx, dy);
  // True means that the selection has entries, not that a pick reported success.
  return m_Selected.GetCount() > 0;
}

bool CSelector::Scale(int32_t x, int32_t y, double sx, double sy) {
  for (uint32_t i = 0; i < m_Selected.GetCount(); ++i)
    if (CGeoType* pick = Pick(i)) pick->Scale(x, y, sx, sy);
  return m_Selected.GetCount() > 0;
}

void CSelector::GetSelectedMbr(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) {
  // The box starts inverted so that the first pick replaces it: for x from 10 to 20, min(32767,
  // 10) = 10 and max(-32768, 20) = 20. With no picks it stays inverted, minX above maxX.
  TRect all(32767, 32767, -32768, -32768);
  for (uint32_t i = 0; i < m_Selected.GetCount(); ++i) {
    CGeoType* pick = Pick(i);
    TRect r;
    if (!pick) continue;
    pick->GetMbr(r);
    all = TRect(std::min(all.MinX, r.MinX), std::min(all.MinY, r.MinY), std::max(all.MaxX, r.MaxX),
                std::max(all.MaxY, r.MaxY));
  }
  minX = all.MinX;
  minY = all.MinY;
  maxX = all.MaxX;
  maxY = all.MaxY;
}

}  // namespace gnx
