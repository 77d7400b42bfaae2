// Walks a CHeap's region for the tests: the blocks must tile the region, the table of
// block starts must name the first block starting in each chunk, every object block must
// stand in the object tree, no other block of the region in a tree, every allocated block
// must be found from its first and last data byte, and every free block must be in the
// free set (the head or in the chain of a size of the heap's table, or of the free tree
// for larger sizes, with the chain links the records keep) and nowhere else.
#pragma once

#include <map>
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
    // A chain as the free blocks' records keep it: the head's last-duplicate link names
    // the last record (0 while alone), the others' are 0, all of one size.
    auto chain = [&](uint32_t head) -> std::string {
      const uint32_t key = Rec(head)->key;
      uint32_t last = head;
      for (uint32_t h = head; h; h = Rec(h)->nextDuplicate) {
        if (Rec(h)->key != key) return "chain mixes sizes";
        if (h != head && Rec(h)->lastDuplicate) return "chained record with a last-duplicate link";
        if (!freeInTree.insert(h).second) return "record twice in the free tree";
        last = h;
      }
      if (Rec(head)->lastDuplicate != (last == head ? 0 : last)) return "head does not name its chain's last record";
      return "";
    };
    {
      CBTreeEx::TIterator it;
      uint32_t head;
      for (bool ok = heap.m_FreeBlocks.GetFirst(head, it); ok; ok = heap.m_FreeBlocks.GetNext(head, it)) {
        if (Rec(head)->key < CHeap::kSizeTable) return "a size of the table in the free tree";
        if (std::string why = chain(head); !why.empty()) return why;
      }
      for (uint32_t slot = 0; slot < CHeap::kSizeSlots; ++slot) {
        const uint32_t head = heap.m_Sizes[slot].head;
        if (!head) continue;
        if (Rec(head)->key != slot * 4) return "table head of another size";
        if (std::string why = chain(head); !why.empty()) return why;
      }
    }
    Counts c;
    uint32_t startsChecked = 0;
    uint8_t firstInChunk = 0;
    uint64_t off = 0;
    char* base = heap.m_RegionBase;
    while (off < heap.m_RegionSize) {
      if (off + 8 > heap.m_RegionSize) return "header runs past the region";
      THeapBlock* h = reinterpret_cast<THeapBlock*>(base + off);
      uint32_t hh = PtrToHandle(h);
      uint32_t data = PtrToHandle(base + off + 8);
      if (h->size % 4) return "size not a multiple of 4";
      // The table of starts names the first block that starts in each chunk.
      const uint32_t chunk = static_cast<uint32_t>(off / CHeap::kStartChunk);
      for (; startsChecked < chunk; ++startsChecked) {
        if (heap.m_Starts[startsChecked] != firstInChunk) return "table of starts wrong before offset " + std::to_string(off);
        firstInChunk = 0;
      }
      if (!firstInChunk) firstInChunk = static_cast<uint8_t>(off % CHeap::kStartChunk / 4 + 1);
      if (h->flags & CHeap::kAllocated) {
        // Object blocks stand in the object tree; the region's plain blocks in no tree.
        bool object = h->flags & CHeap::kObject;
        if (object && heap.m_ObjectBlocks.Find(data, false) != data) return "allocated block missing from its tree";
        if (heap.m_PlainBlocks.Find(data, false) == data || (!object && heap.m_ObjectBlocks.Find(data, false) == data))
          return "allocated block in the wrong tree";
        if (heap.RegionBlock(base + off + 8) != h || heap.RegionBlock(base + off + 7 + h->size) != h)
          return "block not found from its data";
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
    for (; startsChecked * uint64_t{CHeap::kStartChunk} < heap.m_RegionSize; ++startsChecked) {
      if (heap.m_Starts[startsChecked] != firstInChunk) return "table of starts wrong in the last block";
      firstInChunk = 0;
    }
    if (!freeInTree.empty()) return "free tree holds a record that is no free block";
    if (counts) *counts = c;
    return "";
  }

  static const CBTreeEx& FreeTree(CHeap& heap) { return heap.m_FreeBlocks; }
  // Free sizes below this are kept in the heap's table, larger ones in the free tree.
  static constexpr uint32_t kSizeTable = CHeap::kSizeTable;

  // The free block that stands first for a size (the head of its chain), as the
  // heap's table or tree names it; 0 when none.
  static uint32_t HeadOf(CHeap& heap, uint32_t size) {
    if (size < CHeap::kSizeTable) return heap.m_Sizes[size / 4].head;
    const uint32_t found = heap.m_FreeBlocks.Find(size, false);
    return found && Rec(found)->key == size ? found : 0;
  }

  // The data address best fit gives an allocation of size bytes, found from the region
  // alone (smallest fitting free size, the head of its chain: the block of that size that
  // no other's next-duplicate link names; 1 to 11 bytes over passed over; data of
  // objects and of whole eights on 8-byte boundaries); null when there is no such block.
  static char* BestFit(CHeap& heap, uint32_t size, bool isObject) {
    std::map<uint32_t, std::set<uint32_t>> bySize;  // free size -> records not named by a link
    std::set<uint32_t> named;
    for (uint64_t off = 0; off + 8 <= heap.m_RegionSize;) {
      THeapBlock* h = reinterpret_cast<THeapBlock*>(heap.m_RegionBase + off);
      if (!(h->flags & CHeap::kAllocated)) {
        bySize[h->size].insert(PtrToHandle(h));
        if (Rec(PtrToHandle(h))->nextDuplicate) named.insert(Rec(PtrToHandle(h))->nextDuplicate);
      }
      off += 8 + static_cast<uint64_t>(h->size);
    }
    auto ceiling = [&](uint32_t want) -> uint32_t {
      for (auto it = bySize.lower_bound(want); it != bySize.end(); ++it)
        for (uint32_t rec : it->second)
          if (!named.count(rec)) return rec;
      return 0;
    };
    size = (size + 3) & ~3u;
    const bool aligned = isObject || size % 8 == 0;
    auto lead = [&](uint32_t rec) -> uint32_t {
      return aligned && reinterpret_cast<uintptr_t>(Data(rec)) % 8 ? 12 : 0;
    };
    auto fits = [&](uint32_t rec) {
      const uint64_t need = uint64_t{size} + lead(rec);
      return Rec(rec)->key == need || Rec(rec)->key >= need + 12;
    };
    uint32_t found = ceiling(size);
    if (found && !fits(found)) found = ceiling(size + 12);
    if (found && !fits(found)) found = ceiling(size + 24);
    return found ? Data(found) + lead(found) : nullptr;
  }

  // The heap's table of small free sizes against their chains (Walk checks the chains
  // themselves): each size's chain end, and the bits of the sizes that have free blocks.
  static std::string SizeTable(CHeap& heap) {
    uint64_t words = 0;
    for (uint32_t slot = 0; slot < CHeap::kSizeSlots; ++slot) {
      const CHeap::TSizeEntry& e = heap.m_Sizes[slot];
      const bool bit = heap.m_SizeBits[slot / 64] >> (slot % 64) & 1;
      if (bit != (e.head != 0)) return "size " + std::to_string(slot * 4) + ": bit wrong";
      if (bit) words |= uint64_t{1} << (slot / 64);
      if (!e.head) {
        if (e.last) return "size " + std::to_string(slot * 4) + ": chain end without a head";
        continue;
      }
      uint32_t last = e.head;
      while (Rec(last)->nextDuplicate) last = Rec(last)->nextDuplicate;
      if (e.last != last) return "size " + std::to_string(slot * 4) + ": chain end wrong";
    }
    if (words != heap.m_SizeWords) return "word bits wrong";
    return "";
  }

  // After a collection: no free block lies right after another.
  static std::string Coalesced(CHeap& heap) {
    bool previousFree = false;
    for (uint64_t off = 0; off + 8 <= heap.m_RegionSize;) {
      THeapBlock* h = reinterpret_cast<THeapBlock*>(heap.m_RegionBase + off);
      const bool isFree = !(h->flags & CHeap::kAllocated);
      if (isFree && previousFree) return "free neighbours at offset " + std::to_string(off);
      previousFree = isFree;
      off += 8 + static_cast<uint64_t>(h->size);
    }
    return "";
  }

 private:
  static CBTreeEx::TRecord* Rec(uint32_t h) { return static_cast<CBTreeEx::TRecord*>(HandleToPtr(h)); }
  static char* Data(uint32_t h) { return static_cast<char*>(HandleToPtr(h)) + 8; }
};

}  // namespace gnx
