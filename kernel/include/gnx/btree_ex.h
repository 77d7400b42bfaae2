// CBTreeEx: an ordered set of 32-bit values in a B+ tree whose nodes live in one
// private region of virtual memory, never in the kernel heap (the heap itself keeps
// its block lists in three of these).
//
// Two key modes, chosen once by the owner:
//  - direct: a value is its own key; appending a present value changes nothing;
//  - indirect: a value is the handle (gnx/handle.h) of the caller's 12-byte record
//    {u32 key, u32 last-duplicate handle, u32 next-duplicate handle}. Records of equal
//    keys are all kept: the first stands in the tree, the others chain behind it.
//
// Leaves and internal nodes hold at most 31 entries after every operation; neighbours
// are filled before a node splits. Exhausting the node region raises
// "internal.CBTreeEx.GetFreeLeaf" or "internal.CBTreeEx.GetFreeNode" (logged and
// thrown) and leaves the tree as it was.
//
// Not thread-safe: the owner's lock covers every call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gnx/handle.h"

namespace gnx {

class CBTreeEx {
 public:
  static constexpr uint16_t kSlots = 32;     // room in a node or leaf
  static constexpr uint16_t kMaxFill = 31;   // most entries after any operation
  static constexpr uint16_t kMinFill = 16;   // below this a node asks its neighbours

  struct TNode;
  struct THead {
    uint8_t isLeaf;
    uint16_t count;
    TNode* parent;  // link of the free list while released
  };
  struct TLeaf {
    THead head;
    uint32_t values[kSlots];
    TLeaf* prev;
    TLeaf* next;
  };
  struct TEntry {
    uint32_t key;   // the smallest key under right
    THead* left;    // keys below key
    THead* right;   // keys at or above key; the next entry's left
  };
  struct TNode {
    THead head;
    TEntry entries[kSlots];
  };
  // A record of the indirect mode (the caller's memory).
  struct TRecord {
    uint32_t key;
    uint32_t lastDuplicate;
    uint32_t nextDuplicate;
  };
  // Position of a walk: the leaf and the index of the next value in it. Valid only
  // while the tree is not changed.
  struct TIterator {
    TLeaf* leaf = nullptr;
    uint32_t index = 0;
  };

  CBTreeEx();
  ~CBTreeEx();  // Clear(true)
  CBTreeEx(const CBTreeEx&) = delete;
  CBTreeEx& operator=(const CBTreeEx&) = delete;

  // Reserves and commits a node region of regionSize bytes. Always true: a region
  // that cannot be had shows as exhaustion on the first insertion.
  bool Initialize(uint32_t regionSize);
  // Initialize with room for the leaves and nodes that n values need in the worst
  // case the balancing leaves (RegionSizeFor).
  bool InitializeByElementsCount(uint32_t n);
  // Bytes of node region that hold n values whatever the order of insertions and
  // deletions.
  static uint32_t RegionSizeFor(uint32_t n);

  // Empties the tree; with release the region goes back too.
  void Clear(bool release);

  // Chooses the key mode. REQUIRES: the tree is empty.
  void SetIndirect(bool indirect) { m_Indirect = indirect ? 1 : 0; }
  bool IsIndirect() const { return m_Indirect != 0; }

  // Inserts value (indirect: the record's duplicate links are cleared first). Always
  // true; raises on exhaustion.
  bool Append(uint32_t value);
  // Indirect mode: puts record value (its links cleared first) at the end of the chain
  // of head, a record that stands in the tree under the same key, whose chain ends at
  // last (head itself while alone). What Append does for a present key, for an owner
  // that already knows the chain. REQUIRES: all three as said.
  void Chain(uint32_t head, uint32_t last, uint32_t value);
  // Removes the value with that key (indirect: the head of its chain; the next record
  // takes its place). Always true; nothing when absent.
  bool Delete(uint32_t key);

  // Indirect mode: Delete of head's key, for an owner that knows the record standing
  // in the tree for it. hint, when given, is empty or a position this call left since
  // the tree was last emptied: its leaf is looked at before any descent; afterwards it
  // holds the position of the record that took head's place, or nothing. REQUIRES: head
  // stands in the tree.
  bool DeleteHead(uint32_t head, TIterator* hint = nullptr);

  // Indirect mode: puts record with (links cleared, not in the tree) in the place of
  // head, a record that stands in the tree without a chain, when with's key lies
  // strictly between the keys of head's neighbours in key order: what Delete of head's
  // key then Append of with leave, without either. False, and nothing changed, when
  // head has a chain, is not in the tree, or with's key belongs elsewhere.
  bool ReplaceAlone(uint32_t head, uint32_t with);

  // First value in key order; false when empty.
  bool GetFirst(uint32_t& value, TIterator& it) const;
  // Next value in key order; false at the end.
  bool GetNext(uint32_t& value, TIterator& it) const;
  // The value with that key; else with ceiling the one with the next greater key,
  // without it the one with the next smaller key; 0 when there is none. With it, the
  // iterator is set just after the value returned.
  uint32_t Find(uint32_t key, bool ceiling, TIterator* it = nullptr) const;

  // An independent copy with a region of the same size. The caller deletes it.
  CBTreeEx* Copy() const;

  uint32_t GetRegionSize() const { return m_RegionSize; }
  uint32_t GetUsed() const { return m_Used; }
  const THead* GetRoot() const { return m_Root; }

 private:
  uint32_t KeyOf(uint32_t value) const {
    return m_Indirect ? static_cast<const TRecord*>(HandleToPtr(value))->key : value;
  }
  static THead* Child(const TNode* n, uint32_t i);
  static uint32_t IndexOf(const TNode* parent, const THead* child);
  uint32_t SmallestUnder(const THead* n) const;
  TLeaf* DescendTo(uint32_t key) const;
  TLeaf* LeafFor(uint32_t key) const;
  void Remember(TLeaf* leaf);
  uint32_t LowerBound(const TLeaf* leaf, uint32_t key) const;
  THead* Neighbour(THead* n, bool next) const;
  void FixSeparator(THead* n);
  void RemoveAt(TLeaf* leaf, uint32_t pos, TIterator* hint = nullptr);
  static uint32_t PositionIn(const TLeaf* leaf, uint32_t value);

  TLeaf* TakeLeaf();
  TNode* TakeNode();
  void ReleaseLeaf(TLeaf* leaf);
  void ReleaseNode(TNode* node);
  void CheckRoom(const TLeaf* leaf) const;
  static uint32_t FreeListLength(const TNode* head, uint32_t limit);

  void OverflowLeaf(TLeaf* leaf);
  void InsertEntry(THead* left, uint32_t key, THead* right);
  void OverflowNode(TNode* node);
  void RemoveChild(TNode* node, THead* child);
  void RebalanceNode(TNode* node);

  THead* m_Root;
  TNode* m_FreeNodes;
  TNode* m_FreeLeaves;  // released leaves, linked through their parent field
  char* m_RegionBase;
  uint32_t m_RegionSize;
  uint32_t m_Used;
  // The leaf the last insertion or removal reached, null when it left the tree. Owners
  // change keys in runs that lie close together (blocks carved one after another, or
  // reused in address order), which mostly fall inside it again; a descent would wait
  // for a node line per level.
  TLeaf* m_Recent[2];
  uint8_t m_Indirect;

  friend struct CBTreeExProbe;  // the tests' structural checks
};

// In the header: the tests' structural checks walk the tree with these too, and an
// inline function defined in the .cpp alone has no body for them once it is inlined.
inline CBTreeEx::THead* CBTreeEx::Child(const TNode* n, uint32_t i) {
  return i == 0 ? n->entries[0].left : n->entries[i - 1].right;
}

inline uint32_t CBTreeEx::SmallestUnder(const THead* n) const {
  while (!n->isLeaf) n = Child(reinterpret_cast<const TNode*>(n), 0);
  return KeyOf(reinterpret_cast<const TLeaf*>(n)->values[0]);
}

// In the header: the heap chains a freed block at every release of a size it holds.
inline void CBTreeEx::Chain(uint32_t head, uint32_t last, uint32_t value) {
  TRecord* r = static_cast<TRecord*>(HandleToPtr(value));
  r->lastDuplicate = 0;
  r->nextDuplicate = 0;
  static_cast<TRecord*>(HandleToPtr(last))->nextDuplicate = value;
  static_cast<TRecord*>(HandleToPtr(head))->lastDuplicate = value;
}

}  // namespace gnx
