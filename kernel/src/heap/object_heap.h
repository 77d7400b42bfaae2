// The object model's view of the kernel heap and the kernel state: where an address
// lies (thread stack, an object block, a plain block, nowhere) and the two switches.
// Every heap question of the object root, the pointers, references and guards goes
// through here.
#pragma once

#include <cstdint>

namespace gnx {

class CHeap;
struct THeapBlock;

namespace object_heap {

constexpr uint8_t kBlockObject = 0x02;
constexpr uint8_t kBlockModified = 0x04;
constexpr uint8_t kBlockStored = 0x10;

// The process's kernel heap, null before it exists.
CHeap* Heap();
// True when p lies on the calling thread's stack.
bool IsStackPtr(const void* p);
// The header of the heap block whose data contains p, null when none.
THeapBlock* FindBlock(const void* p);
// The data start of that block, null when none.
void* BlockStart(const void* p);
// True when p is exactly the data start of an object block.
bool IsObjectStart(const void* p);
// The collector switch and the new-object tracking switch of the kernel state.
bool Collecting();
bool TrackingNewObjects();
// Gives block back to the kernel heap from a destructor or an operator delete, which
// cannot pass an exception on (a collector pass deletes its objects through them). A
// block the heap refuses (one it never gave, or gave from a region it no longer has)
// is left alone: the heap's raise has logged the refusal under its key, and freeing
// nothing harms nothing. Nothing without a heap.
void FreeBlockFromDestructor(void* block);
// The same for a block that may be null, tested inline (most texts end without an
// 8-bit one).
inline void FreeFromDestructor(void* block) {
  if (block) FreeBlockFromDestructor(block);
}

}  // namespace object_heap
}  // namespace gnx
