/*
 * Edits, searches, stores and loads an array of points kept back to back in the bytes of
 * CAnyMemoryBuffer, with point indexes turned into byte offsets by kPointSize. m_Mbr caches the
 * bounding box, and GetMbr returns it without looking at the points. Edits therefore change the
 * buffer first and then grow, transform or recompute the box, mostly under a CModificator guard
 * that covers both steps. Code that writes points directly has to call UpdateMbr() afterwards.
 * Bulk edits compute sizes in 64 bits before narrowing, because buffer sizes are 32-bit.
 */
#include "gnxgraphics/points.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

#include "gnx/array.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

constexpr uint32_t kPointSize = sizeof(TPoint);
// On a little-endian host a point is laid out as its stored form (x, then y, each a
// 16-bit little-endian word), so reading it is a copy.
constexpr bool kPointsAreTheirStoredForm = std::endian::native == std::endian::little && sizeof(TCoord) == 2 &&
                                           sizeof(TPoint) == 4 && offsetof(TPoint, y) == 2;

}  // namespace

// The box starts as EmptyMbr(), the value from which UpdateMbr and CalculateMbr grow it outwards.
CPoints::CPoints(bool reportChanges) : m_Mbr(EmptyMbr()) { SetAsNotSerializable(!reportChanges); }

bool CPoints::GetFirst(TCoord& x, TCoord& y) const {
  if (GetCount() == 0) return false;
  GetPoint(0, x, y);
  return true;
}

bool CPoints::GetLast(TCoord& x, TCoord& y, uint32_t* index) const {
  const uint32_t count = GetCount();
  if (count == 0) return false;
  GetPoint(count - 1, x, y);
  if (index) *index = count - 1;
  return true;
}

// Appends behind whatever the target array already holds. A new CPoint is allocated for each
// point, and afterwards the target holds the only pointer to it.
void CPoints::GetPoints(CArray<CPoint>* points) const {
  if (!points) return;
  for (uint32_t i = 0; i < GetCount(); ++i) points->Append(new CPoint(GetPointX(i), GetPointY(i)));
}

// Succeeds for an empty array too, which then yields the EmptyMbr() values; test GetCount() to
// tell the cases apart.
bool CPoints::GetMbr(CRect& rect) const {
  rect.SetValue(m_Mbr.MinX, m_Mbr.MinY, m_Mbr.MaxX, m_Mbr.MaxY, false);
  return true;
}

void CPoints::GetMbr(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) const {
  minX = m_Mbr.MinX;
  minY = m_Mbr.MinY;
  maxX = m_Mbr.MaxX;
  maxY = m_Mbr.MaxY;
}

// The counts are compared first, which keeps std::equal from running past the end of the other
// array.
bool CPoints::IsEqual(const CPoints& other) const {
  return GetCount() == other.GetCount() && std::equal(GetPoints(), GetPoints() + GetCount(), other.GetPoints());
}

// Returns the first match in index order, not the nearest point. With tolerance 2 the point (10,
// 10) spans 8 to 12 on both axes, so (11, 9) finds it. index stays untouched when nothing matches.
bool CPoints::Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance) const {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const TPoint& p = *At(i);
    // Summed in 64 bits and clamped, so a square at the edge of the coordinate range does not wrap
    // to the other side.
    const TRect square(SaturateCoord(int64_t{p.x} - tolerance), SaturateCoord(int64_t{p.y} - tolerance),
                       SaturateCoord(int64_t{p.x} + tolerance), SaturateCoord(int64_t{p.y} + tolerance));
    if (square.IsInside(TRect(x, y, x, y))) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

// Walks the array as a ring and skips points equal to the starting one. In A, B, C, A a forward
// step from index 3 passes index 0, which is also A, and returns 1. If all points coincide, the
// starting index comes back. index must be below the count, since it is read at once.
uint32_t CPoints::GetNextPoint(uint32_t index, TCoord& x, TCoord& y, bool forward) const {
  const uint32_t count = GetCount();
  const TPoint from = *At(index);
  uint32_t i = index;
  for (uint32_t step = 1; step < count; ++step) {
    i = forward ? (i + 1 == count ? 0 : i + 1) : (i == 0 ? count - 1 : i - 1);
    if (!(*At(i) == from)) {
      GetPoint(i, x, y);
      return i;
    }
  }
  GetPoint(index, x, y);
  return index;
}

void CPoints::Append(TCoord x, TCoord y) {
  const TPoint p(x, y);
  DoInsert(m_Size, kPointSize, &p);
  // An added point can only widen the box, so no rescan is needed.
  UpdateMbr(x, y);
}

void CPoints::Append(const TPoint* points, uint32_t count, bool reverse) {
  if (!points || count == 0) return;
  const uint32_t start = GetCount();
  if ((uint64_t{start} + count) * kPointSize > UINT32_MAX) return;
  CModificator guard;
  DoModify(guard);
  if (!reverse) {
    DoInsert(m_Size, count * kPointSize, points);
  } else {
    // Points from this array's own block would move with it.
    std::vector<TPoint> aside;
    if (points >= GetPoints() && points < GetPoints() + GetCount()) {
      aside.assign(points, points + count);
      points = aside.data();
    }
    DoResize((start + count) * kPointSize, false);
    // The count shows whether the resize took place; if not, nothing is written. The source is
    // read from its end, so A, B, C arrives as C, B, A.
    if (GetCount() == start + count)
      for (uint32_t i = 0; i < count; ++i) *At(start + i) = points[count - 1 - i];
  }
  RecalculateMbr();
}

// Narrows each coordinate without clamping: 65537 is stored as 1. With updateMbr false the box
// stays as it was, and the caller has to bring it up to date.
void CPoints::Append(const TLongPoint* points, uint32_t count, bool updateMbr) {
  if (!points || count == 0) return;
  CModificator guard;
  DoModify(guard);
  const uint32_t start = GetCount();
  if ((uint64_t{start} + count) * kPointSize > UINT32_MAX) return;
  DoResize((start + count) * kPointSize, false);
  if (GetCount() != start + count) return;
  // The stored form of long points is their low 16 bits, as the callers ask.
  for (uint32_t i = 0; i < count; ++i)
    At(start + i)->Set(static_cast<TCoord>(points[i].x), static_cast<TCoord>(points[i].y));
  if (updateMbr) RecalculateMbr();
}

void CPoints::Insert(uint32_t index, TCoord x, TCoord y) {
  // An index equal to the count is allowed and appends; a larger one is ignored.
  if (index > GetCount()) return;
  const TPoint p(x, y);
  DoInsert(index * kPointSize, kPointSize, &p);
  UpdateMbr(x, y);
}

void CPoints::Delete(uint32_t index) {
  CModificator guard;
  DoModify(guard);
  if (index < GetCount()) CAnyMemoryBuffer::DoDelete(index * kPointSize, kPointSize);
  // The removed point may have held an edge of the box, so the box is rebuilt from the remaining
  // points.
  RecalculateMbr();
}

// Turns a pair of indexes into an ascending range with both ends included. A negative to stands
// for the single point from: (3, -1) becomes 3..3, and (5, 2) becomes 2..5. Both must lie below
// the count, so an empty array always fails.
bool CPoints::OrderRange(int32_t& from, int32_t& to) const {
  if (to < 0) to = from;
  const int64_t count = GetCount();
  if (from < 0 || from >= count || to >= count) return false;
  if (to < from) std::swap(from, to);
  return true;
}

bool CPoints::Delete(int32_t from, int32_t to) {
  if (!OrderRange(from, to)) return false;
  CModificator guard;
  DoModify(guard);
  // The range includes both ends, hence the + 1: 2..5 removes four points starting at the byte
  // offset of point 2.
  CAnyMemoryBuffer::DoDelete(static_cast<uint32_t>(from) * kPointSize, static_cast<uint32_t>(to - from + 1) * kPointSize);
  RecalculateMbr();
  return true;
}

void CPoints::SetPoint(uint32_t i, TCoord x, TCoord y) {
  // Writing the same value opens no guard, so it does not count as a change. i must be a valid
  // index.
  if (*At(i) == TPoint(x, y)) return;
  CModificator guard;
  DoModify(guard);
  At(i)->Set(x, y);
  RecalculateMbr();
}

// The old points go first, so a count that is too large or a resize that fails leaves an empty
// array with an empty box. Null entries keep their slot with whatever DoResize put there, which
// preserves the indexes of the others.
void CPoints::SetPoints(CArray<CPoint>* points) {
  if (!points) return;
  CModificator guard;
  DoModify(guard);
  DoResize(0, false);
  m_Mbr = EmptyMbr();
  const uint32_t count = points->GetCount();
  if (uint64_t{count} * kPointSize > UINT32_MAX) return;
  DoResize(count * kPointSize, true);
  if (GetCount() != count) return;
  for (uint32_t i = 0; i < count; ++i)
    if (const CPoint* p = points->GetAt(i)) At(i)->Set(p->GetX(), p->GetY());
  RecalculateMbr();
}

// A null pointer or zero count just empties the array. The old contents are dropped before the
// source is read, so points must not refer to this array's own block.
void CPoints::SetPoints(const TPoint* points, uint32_t count) {
  CModificator guard;
  DoModify(guard);
  DoResize(0, false);
  if (points && count > 0 && uint64_t{count} * kPointSize <= UINT32_MAX) Write(0, count * kPointSize, points);
  RecalculateMbr();
}

bool CPoints::Move(int32_t dx, int32_t dy, int32_t from, int32_t to) {
  if (!OrderRange(from, to)) return false;
  CModificator guard;
  DoModify(guard);
  for (int32_t i = from; i <= to; ++i) {
    TPoint& p = *At(static_cast<uint32_t>(i));
    p.Set(SaturateCoord(int64_t{p.x} + dx), SaturateCoord(int64_t{p.y} + dy));
  }
  // Only part of the points moved, so the old box cannot simply be shifted.
  RecalculateMbr();
  return true;
}

void CPoints::Move(int32_t dx, int32_t dy) {
  // Leaving early also keeps the empty box from being shifted away from its EmptyMbr() value.
  if (GetCount() == 0) return;
  CModificator guard;
  DoModify(guard);
  // The box is shifted along with the points instead of being rescanned. This needs CPoint::Move
  // to clamp at the coordinate limits just as the loop below does.
  CPoint::Move(m_Mbr.MinX, m_Mbr.MinY, dx, dy);
  CPoint::Move(m_Mbr.MaxX, m_Mbr.MaxY, dx, dy);
  for (uint32_t i = 0; i < GetCount(); ++i) {
    TPoint& p = *At(i);
    p.Set(SaturateCoord(int64_t{p.x} + dx), SaturateCoord(int64_t{p.y} + dy));
  }
}

void CPoints::Scale(TCoord cx, TCoord cy, double kx, double ky) {
  if (GetCount() == 0) return;
  CModificator guard;
  DoModify(guard);
  CPoint::Scale(m_Mbr.MinX, m_Mbr.MinY, cx, cy, kx, ky);
  CPoint::Scale(m_Mbr.MaxX, m_Mbr.MaxY, cx, cy, kx, ky);
  // A negative factor mirrors the box and swaps its edges: 2..5 scaled by -1 about 0 becomes
  // -2..-5, which is put back in order as -5..-2.
  CRect::Normalize(m_Mbr.MinX, m_Mbr.MinY, m_Mbr.MaxX, m_Mbr.MaxY);
  for (uint32_t i = 0; i < GetCount(); ++i) {
    TPoint& p = *At(i);
    // The centre stays fixed: with kx = 2 and cx = 10, x = 13 becomes 2 * 3 + 10 = 16.
    p.Set(ToCoord(kx * (p.x - cx) + cx), ToCoord(ky * (p.y - cy) + cy));
  }
}

void CPoints::Reverse() {
  CModificator guard;
  DoModify(guard);
  // The order of the points does not affect the box, so m_Mbr stays valid.
  std::reverse(GetPoints(), GetPoints() + GetCount());
}

void CPoints::Clear() {
  CModificator guard;
  DoModify(guard);
  DoResize(0, false);
  m_Mbr = EmptyMbr();
}

// Negative or too large counts are ignored. The box is not recomputed here; call UpdateMbr() once
// the new points are filled in.
void CPoints::Resize(int32_t count) {
  if (count < 0 || uint64_t(count) * kPointSize > UINT32_MAX) return;
  CAnyMemoryBuffer::Resize(static_cast<uint32_t>(count) * kPointSize, true);
}

// Without clear only room is requested and the points and box stay. With clear the array is
// emptied as well, so the box has to be reset with it.
void CPoints::Reserve(int32_t count, bool clear) {
  if (count < 0 || uint64_t(count) * kPointSize > UINT32_MAX) return;
  const uint32_t bytes = static_cast<uint32_t>(count) * kPointSize;
  if (!clear) {
    CAnyMemoryBuffer::Reserve(bytes);
    return;
  }
  CModificator guard;
  DoModify(guard);
  DoResize(0, false);
  CAnyMemoryBuffer::Reserve(bytes);
  m_Mbr = EmptyMbr();
}

void CPoints::UpdateMbr() {
  CModificator guard;
  DoModify(guard);
  RecalculateMbr();
}

void CPoints::UpdateMbr(TCoord x, TCoord y) {
  TRect grown = m_Mbr;
  // The tests are independent, not else-if, because the first point of an empty box must set both
  // the minimum and the maximum.
  if (x < grown.MinX) grown.MinX = x;
  if (x > grown.MaxX) grown.MaxX = x;
  if (y < grown.MinY) grown.MinY = y;
  if (y > grown.MaxY) grown.MaxY = y;
  // Only a change opens a guard: a withdrawn guard would take the point's own change
  // out of an enclosed transaction with it.
  if (grown == m_Mbr) return;
  CModificator guard;
  DoModify(guard);
  m_Mbr = grown;
}

void CPoints::CalculateMbr(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) const {
  // Collected in a local box because RecalculateMbr passes the fields of m_Mbr as the outputs.
  // Without points the result is EmptyMbr().
  TRect r = EmptyMbr();
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const TPoint& p = *At(i);
    if (p.x < r.MinX) r.MinX = p.x;
    if (p.x > r.MaxX) r.MaxX = p.x;
    if (p.y < r.MinY) r.MinY = p.y;
    if (p.y > r.MaxY) r.MaxY = p.y;
  }
  minX = r.MinX;
  minY = r.MinY;
  maxX = r.MaxX;
  maxY = r.MaxY;
}

// Opens no guard of its own; the methods here call it while theirs is open.
void CPoints::RecalculateMbr() { CalculateMbr(m_Mbr.MinX, m_Mbr.MinY, m_Mbr.MaxX, m_Mbr.MaxY); }

// Writes the length in bytes, not in points, then x and y of each point, then the four bounds, 16
// bits each. Three points take 4 + 12 + 8 = 24 bytes. ObjectFromBuffer relies on this order.
bool CPoints::ObjectToBuffer(CStream* stream) const {
  if (!stream) return false;
  stream->WriteU32(m_Size);
  for (uint32_t i = 0; i < GetCount(); ++i) {
    stream->WriteU16(static_cast<uint16_t>(At(i)->x));
    stream->WriteU16(static_cast<uint16_t>(At(i)->y));
  }
  for (TCoord v : {m_Mbr.MinX, m_Mbr.MinY, m_Mbr.MaxX, m_Mbr.MaxY}) stream->WriteU16(static_cast<uint16_t>(v));
  return true;
}

bool CPoints::ObjectFromBuffer(CStream* stream) {
  uint32_t bytes = 0;
  if (!stream || !stream->ReadU32(bytes)) return false;
  // The stored length must be whole points, and the points and bounds must be there.
  if (bytes % kPointSize != 0) {
    stream->SetUnderflow();
    return false;
  }
  // The 8 bytes are the four stored bounds. The sum is made in 64 bits, so a length near the
  // 32-bit limit cannot wrap and pass.
  if (!stream->Expect(uint64_t{bytes} + 8)) return false;
  const uint32_t count = bytes / kPointSize;
  // Loading is not a change of the object that holds the array.
  const bool before = SetAsNotSerializable(true);
  DoResize(bytes, false);
  // The previous flag returns before the count is tested, so the failing exit leaves it restored
  // too.
  SetAsNotSerializable(before);
  if (GetCount() != count) {
    stream->Read(nullptr, bytes + 8);
    return false;
  }
  // The coordinates are read a run of points at a time and decoded here: a stream
  // call per coordinate costs more than the coordinate (a geometry holds a handful).
  auto word = [](const uint8_t* at) { return static_cast<TCoord>(static_cast<uint16_t>(at[0] | at[1] << 8)); };
  if constexpr (kPointsAreTheirStoredForm) {
    // The stored form is the points' own memory here: read once, straight into it.
    if (count) stream->Read(At(0), bytes);
  } else {
    constexpr uint32_t kRun = 64;
    uint8_t run[kRun * 4] = {};
    for (uint32_t i = 0; i < count;) {
      // The last run may be short: 130 points are read as 64, 64 and 2.
      const uint32_t n = std::min(count - i, kRun);
      stream->Read(run, n * 4);
      for (uint32_t k = 0; k < n; ++k, ++i) At(i)->Set(word(run + 4 * k), word(run + 4 * k + 2));
    }
  }
  uint8_t b[8] = {};
  stream->Read(b, sizeof b);
  // The box is taken as stored, not recomputed from the points just read.
  m_Mbr.Set(word(b), word(b + 2), word(b + 4), word(b + 6));
  return !stream->IsUnderflow();
}

}  // namespace gnx
