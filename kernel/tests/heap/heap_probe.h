// Walks a CHeap's region for the tests: the blocks must tile the region, every
// allocated block must stand in the tree its flags name, and every free block must be
// in the free tree (as a head or in its size's chain) and nowhere else.
#pragma once

#include <set>
#include <string>

#include "gnx/handle.h"
#include "gnx/heap.h"

namespace gnx {

struct CHeapProbe {
  struct Counts {
    size_t allocated = 0;
    size_t free = 0;
  };

  static std::string Walk(CHeap& heap, Counts* counts = nullptr) {
    std::set<uint32_t> freeInTree;  // header handles, heads and chained
    {
      CBTreeEx::TIterator it;
      uint32_t head;
      for (bool ok = heap.m_FreeBlocks.GetFirst(head, it); ok; ok = heap.m_FreeBlocks.GetNext(head, it)) {
        uint32_t key = Rec(head)->key;
        for (uint32_t h = head; h; h = Rec(h)->nextDuplicate) {
          if (Rec(h)->key != key) return "chain mixes sizes";
          if (!freeInTree.insert(h).second) return "record twice in the free tree";
        }
      }
    }
    Counts c;
    uint64_t off = 0;
    char* base = heap.m_RegionBase;
    while (off < heap.m_RegionSize) {
      if (off + 8 > heap.m_RegionSize) return "header runs past the region";
      THeapBlock* h = reinterpret_cast<THeapBlock*>(base + off);
      uint32_t hh = PtrToHandle(h);
      uint32_t data = PtrToHandle(base + off + 8);
      if (h->size % 4) return "size not a multiple of 4";
      if (h->flags & CHeap::kAllocated) {
        bool object = h->flags & CHeap::kObject;
        if ((object ? heap.m_ObjectBlocks : heap.m_PlainBlocks).Find(data, false) != data)
          return "allocated block missing from its tree";
        if ((object ? heap.m_PlainBlocks : heap.m_ObjectBlocks).Find(data, false) == data)
          return "allocated block in the wrong tree";
        if (freeInTree.count(hh)) return "allocated block in the free tree";
        ++c.allocated;
      } else {
        if (!freeInTree.erase(hh)) return "free block missing from the free tree";
        if (h->size < 4) return "free fragment under 12 bytes";
        ++c.free;
      }
      off += 8 + static_cast<uint64_t>(h->size);
    }
    if (off != heap.m_RegionSize) return "blocks do not tile the region";
    if (!freeInTree.empty()) return "free tree holds a record that is no free block";
    if (counts) *counts = c;
    return "";
  }

  static const CBTreeEx& FreeTree(CHeap& heap) { return heap.m_FreeBlocks; }

 private:
  static CBTreeEx::TRecord* Rec(uint32_t h) { return static_cast<CBTreeEx::TRecord*>(HandleToPtr(h)); }
};

}  // namespace gnx
