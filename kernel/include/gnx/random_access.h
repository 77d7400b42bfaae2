// CRandomAccess: numbered access to a B-tree index (the object at place n of the key
// order, each object of a key buffer one place) without walking the tree from its
// first leaf each time. It keeps a window of consecutive places between two cursors of
// its own and moves them step by step: a sequential reader pays one cursor step per
// place, a jump inside the window at most half the window, and only a jump outside it
// walks from the nearer end.
//
// Built on the stack or as a member; never stored. Valid from SetBIndex until the index
// changes: insertions and deletions are not followed, so SetBIndex has to be called
// again after them. Only CacheHint(value) moves the index's own cursor.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/btree_index.h"
#include "gnx/reference.h"

namespace gnx {

class CAnyDomain;

class CRandomAccess {
 public:
  CRandomAccess() = default;

  // count 0 changes nothing. Otherwise the three cursors go to the first object (place
  // 0), and count (the number of places) and the window length are kept.
  void SetBIndex(CBTreeIndex* index, uint32_t count, uint32_t cacheSize);
  // Moves the window to cover from .. to (swapped when from > to); a start at or past
  // the count becomes 0, an end at or past it the last place.
  void CacheHint(uint32_t from, uint32_t to);
  // Moves the window to start at the first object at or after value and answers that
  // object's place (the number of objects when there is none).
  uint32_t CacheHint(CAnyDomain* value);
  // The object at place n, through the window when it holds n, else by walking out
  // from the window's nearer end without moving the window; null past the last.
  CAnyObject* GetInstance(uint32_t n);
  // The object at place n; a place outside the window moves the window to start at n
  // first. Null past the last.
  CAnyObject* operator[](uint32_t n);

  uint32_t GetFirstPos() const { return m_FirstPos; }
  uint32_t GetLastPos() const { return m_LastPos; }
  uint32_t GetCurrentPos() const { return m_CurrentPos; }

 private:
  using TIterator = CBTreeIndex::TIterator;

  // Steps it (at place pos) forward or back until it is at place target.
  void Move(TIterator& it, uint32_t& pos, uint32_t target);
  // Place n through the window: the current place or its neighbours by one step, else
  // from the nearer window end; null when n is outside the window.
  CAnyObject* Read(uint32_t n);
  // A step of m_Current off either end leaves the cursor reset, whose next step would
  // start again at the other end: it is put back on the window's first place instead.
  CAnyObject* Settle(CAnyObject* object);

  CRef<CBTreeIndex> m_Index;
  TIterator m_First;
  TIterator m_Last;
  TIterator m_Current;
  uint32_t m_FirstPos = 0;
  uint32_t m_LastPos = 0;
  uint32_t m_CurrentPos = 0;
  uint32_t m_ObjectCount = 0;
  uint32_t m_CacheSize = 0;
};

}  // namespace gnx
