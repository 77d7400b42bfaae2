/*
 * Finds objects of an index by number, stepping iterators from a remembered place instead of
 * counting from the start. Two cursors mark the ends of a window of positions and a third marks
 * the last read; each iterator travels with its position number. operator[] moves the window when
 * a read misses, while GetInstance walks out from its edge and leaves it alone. Until SetBIndex
 * has supplied an index, reads give null and hints do nothing.
 */
#include "gnx/random_access.h"

#include <utility>

namespace gnx {

void CRandomAccess::SetBIndex(CBTreeIndex* index, uint32_t count, uint32_t cacheSize) {
  // With no objects or no index, the earlier index, window and count stay in force.
  if (count == 0 || !index) return;
  m_Index = index;
  index->GetFirst(m_First);
  m_Last = m_First;
  m_Current = m_First;
  m_FirstPos = m_LastPos = m_CurrentPos = 0;
  m_ObjectCount = count;
  m_CacheSize = cacheSize;
}

// Costs one index step per position. Nothing here checks for the end, so target has to be a
// position the index holds.
void CRandomAccess::Move(TIterator& it, uint32_t& pos, uint32_t target) {
  CBTreeIndex* index = m_Index.Get();
  while (pos < target) {
    index->GetNext(it);
    ++pos;
  }
  while (pos > target) {
    index->GetPrevious(it);
    --pos;
  }
}

void CRandomAccess::CacheHint(uint32_t from, uint32_t to) {
  if (m_ObjectCount == 0 || !m_Index.IsExist()) return;
  if (from > to) std::swap(from, to);
  // At the count itself a cursor would already be off the end.
  if (from >= m_ObjectCount) from = 0;
  // With 10 objects, 8..12 becomes 8..9, and 12..15 becomes 0..9.
  if (to >= m_ObjectCount) to = m_ObjectCount - 1;
  if (from == m_FirstPos && to == m_LastPos) return;
  const uint32_t f = m_FirstPos;
  const uint32_t t = m_LastPos;
  if (from <= f) {
    if (to > f && to <= t) {
      Move(m_Last, m_LastPos, to);
      Move(m_First, m_FirstPos, from);
    } else if (to > t) {
      Move(m_First, m_FirstPos, from);
      Move(m_Last, m_LastPos, to);
    } else {
      // The new window lies left of the old one, so both ends start from the old first. Going from
      // 20..30 to 5..10 takes 10 steps, then 5.
      m_Last = m_First;
      m_LastPos = f;
      Move(m_Last, m_LastPos, to);
      m_First = m_Last;
      m_FirstPos = m_LastPos;
      Move(m_First, m_FirstPos, from);
    }
  } else if (to >= t) {
    if (from < t) {
      Move(m_Last, m_LastPos, to);
      Move(m_First, m_FirstPos, from);
    } else {
      // The mirror case: both ends start from the old last.
      m_First = m_Last;
      m_FirstPos = t;
      Move(m_First, m_FirstPos, from);
      m_Last = m_First;
      m_LastPos = m_FirstPos;
      Move(m_Last, m_LastPos, to);
    }
  } else {
    Move(m_Last, m_LastPos, to);
    Move(m_First, m_FirstPos, from);
  }
  m_Current = m_First;
  m_CurrentPos = m_FirstPos;
}

uint32_t CRandomAccess::CacheHint(CAnyDomain* value) {
  CBTreeIndex* index = m_Index.IsExist() ? m_Index.Get() : nullptr;
  if (!index) return 0;
  CAnyObject* target = index->SetCurrent(value, true);
  uint32_t place = 0;
  // The place is found by counting from the first object, so the cost grows with it.
  for (CAnyObject* object = index->GetFirst(); object && object != target; object = index->GetNext()) ++place;
  CacheHint(place, place + m_CacheSize);
  return place;
}

CAnyObject* CRandomAccess::Settle(CAnyObject* object) {
  if (object) return object;
  // A step that found nothing leaves the cursor off the end; at the window's start, iterator and
  // number agree again.
  m_Current = m_First;
  m_CurrentPos = m_FirstPos;
  return nullptr;
}

CAnyObject* CRandomAccess::Read(uint32_t n) {
  if (!m_Index.IsExist()) return nullptr;
  CBTreeIndex* index = m_Index.Get();
  if (n == m_CurrentPos) return index->GetCurrent(m_Current);
  // A neighbour of the last read takes one step, even across the window's edge.
  if (m_CurrentPos > 0 && n == m_CurrentPos - 1) {
    --m_CurrentPos;
    return Settle(index->GetPrevious(m_Current));
  }
  if (n == m_CurrentPos + 1) {
    ++m_CurrentPos;
    return Settle(index->GetNext(m_Current));
  }
  if (n < m_FirstPos || n > m_LastPos) return nullptr;
  // With window 20..30 and cache size 10, 26 is reached from the last and 25 from the first.
  if (n > m_FirstPos + m_CacheSize / 2) {
    m_Current = m_Last;
    m_CurrentPos = m_LastPos;
  } else {
    m_Current = m_First;
    m_CurrentPos = m_FirstPos;
  }
  Move(m_Current, m_CurrentPos, n);
  return index->GetCurrent(m_Current);
}

CAnyObject* CRandomAccess::GetInstance(uint32_t n) {
  if (CAnyObject* object = Read(n)) return object;
  if (!m_Index.IsExist()) return nullptr;
  CBTreeIndex* index = m_Index.Get();
  CAnyObject* object = nullptr;
  if (n >= m_FirstPos) {
    m_Current = m_Last;
    m_CurrentPos = m_LastPos;
    object = index->GetCurrent(m_Current);
    while (object && n > m_CurrentPos) {
      object = index->GetNext(m_Current);
      ++m_CurrentPos;
    }
  } else {
    m_Current = m_First;
    m_CurrentPos = m_FirstPos;
    object = index->GetCurrent(m_Current);
    while (object && n < m_CurrentPos) {
      object = index->GetPrevious(m_Current);
      --m_CurrentPos;
    }
  }
  return Settle(object);
}

CAnyObject* CRandomAccess::operator[](uint32_t n) {
  if (CAnyObject* object = Read(n)) return object;
  // The window now starts at n, so the second read finds its cursor already there.
  CacheHint(n, n + m_CacheSize);
  return Read(n);
}

}  // namespace gnx
