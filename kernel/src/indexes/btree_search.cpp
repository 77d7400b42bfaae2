// The read side of the balanced-tree index: point look-ups, places in the key order,
// the depth listing and the cursor over the leaf chain.
#include <cstdint>

#include "gnx/array.h"
#include "gnx/btree_index.h"
#include "gnx/btree_node.h"
#include "gnx/field.h"
#include "gnx/kernel_thread.h"
#include "gnx/ptr.h"
#include "metadata/field_reads.h"

namespace gnx {
namespace {

using TIterator = CBTreeIndex::TIterator;

// The cast is unchecked, so it may only be given leaves, which is what FindLeaf, GetLeftmost(true)
// and GetRightmost(true) yield here. Null passes through as null.
CBTreeLeaf* LeafOf(CAnyObject* node) { return static_cast<CBTreeLeaf*>(node); }

// A leaf element holds either one object or, marked by the position kKeyBuffer, a buffer with the
// objects that share one key value. Null here means a lone object, and callers branch on that.
CKeyBuffer* BufferOf(CBLeafKey* element) {
  if (element->m_Position != CBLeafKey::kKeyBuffer) return nullptr;
  return AsKeyBuffer(CBTreeNode::Target(element->m_Object));
}

// The element at the cursor; null when the cursor is off every element.
CBLeafKey* ElementAt(TIterator& it) {
  CBTreeLeaf* leaf = it.m_Leaf.Get();
  if (!leaf || it.m_KeyIndex < 0 || uint32_t(it.m_KeyIndex) >= leaf->GetCount()) return nullptr;
  return leaf->Element(uint32_t(it.m_KeyIndex));
}

// The index is narrowed to 16 bits. Count - 1 of an empty leaf wraps as unsigned and arrives as
// -1, which GetPrevious reads as "before the first element". The element index is left alone, so
// the caller must have set or reset it.
void Place(TIterator& it, CBTreeLeaf* leaf, uint32_t index) {
  it.m_Leaf = leaf;
  it.m_KeyIndex = static_cast<int16_t>(index);
}

}  // namespace

// The sign relates the value to the element at index: 0 for equal, positive when the value sorts
// after it, negative when before. Without a key field or root the result is null with sign -1.
CBTreeLeaf* CBTreeIndex::Find(CAnyDomain* value, uint32_t& index, int32_t& sign) {
  index = 0;
  sign = -1;
  CField* field = GetKeyField();
  CBTreeNode* root = GetRoot();
  if (!field || !root) return nullptr;
  field_reads::TOwnerScope known(field);  // one resolution for every probe
  CBTreeLeaf* leaf = LeafOf(root->FindLeaf(this, value, field));
  if (leaf) sign = leaf->Search(value, index, field);
  return leaf;
}

bool CBTreeIndex::IsExist(CAnyObject* value) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.IsExist.foreign_thread");
  uint32_t i = 0;
  int32_t c = 0;
  // A leaf alone is no hit, since Find also returns the leaf where a missing value would belong.
  return Find(dynamic_cast<CAnyDomain*>(value), i, c) && c == 0;
}

int32_t CBTreeIndex::GetPositionInContainer(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetPositionInContainer.foreign_thread");
  TIterator it;
  // kKeyBuffer doubles as the "not filed" answer.
  if (!SetCurrent(object, it)) return CBLeafKey::kKeyBuffer;
  CBLeafKey* element = ElementAt(it);
  if (CKeyBuffer* buffer = BufferOf(element)) return buffer->Element(uint32_t(it.m_ElementIndex))->m_Position;
  // Another object filed under an equal value is no answer for this one.
  return element->m_Object.IsEqual(object) ? element->m_Position : CBLeafKey::kKeyBuffer;
}

CAnyObject* CBTreeIndex::GetMin() {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetMin.foreign_thread");
  CBTreeNode* root = GetRoot();
  CBTreeLeaf* leaf = root ? LeafOf(root->GetLeftmost(true)) : nullptr;
  // The count is tested because a root leaf stays in place when its last element is removed.
  return leaf && leaf->GetCount() ? leaf->GetKey(leaf->GetItem(0)) : nullptr;
}

CAnyObject* CBTreeIndex::GetMax() {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetMax.foreign_thread");
  CBTreeNode* root = GetRoot();
  CBTreeLeaf* leaf = root ? LeafOf(root->GetRightmost(true)) : nullptr;
  return leaf && leaf->GetCount() ? leaf->GetKey(leaf->GetItem(leaf->GetCount() - 1)) : nullptr;
}

// Counts objects from zero in key order, so the cost grows with n. A buffer is skipped whole when
// n lies beyond it. With A, then a buffer of B, C, D, then E, n = 4 drops to 3 at A and to 0 after
// the buffer, which gives E.
CAnyObject* CBTreeIndex::GetInstance(uint32_t n) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetInstance.foreign_thread");
  CBTreeNode* root = GetRoot();
  if (!root) return nullptr;
  for (CBTreeLeaf* leaf = LeafOf(root->GetLeftmost(true)); leaf; leaf = leaf->GetRightLeaf()) {
    for (uint32_t i = 0; i < leaf->GetCount(); ++i) {
      CBLeafKey* element = leaf->Element(i);
      if (CKeyBuffer* buffer = BufferOf(element)) {
        if (n < buffer->GetCount()) return CBTreeNode::Target(buffer->Element(n)->m_Object);
        n -= buffer->GetCount();
      } else if (n-- == 0) {
        return CBTreeNode::Target(element->m_Object);
      }
    }
  }
  return nullptr;
}

void CBTreeIndex::GetLevel(CAnyArray* array, int32_t level) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetLevel.foreign_thread");
  CBTreeNode* node = GetRoot();
  if (!array || !node) return;
  // Level 1 is the root, and smaller values mean the same. The descent follows first children and
  // stops at a leaf, so a level deeper than the tree lists the leaves.
  for (int32_t d = 1; d < level && node && !node->IsLeaf(); ++d)
    node = node->GetCount() ? CBTreeNode::NodeOf(node->NodeItem(0)->m_Left) : nullptr;
  while (node) {
    for (uint32_t i = 0; i < node->GetCount(); ++i) array->DoAppend(node->GetKey(node->GetItem(i)));
    // Leaves are linked to each other, while an inner node has its right neighbour looked up
    // through the index.
    node = node->IsLeaf() ? static_cast<CBTreeLeaf*>(node)->GetRightLeaf() : node->GetNextNode(this);
  }
}

// --- the cursor ---

CAnyObject* CBTreeIndex::GetFirst(TIterator& it) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetFirst.foreign_thread");
  // A cursor without a leaf makes GetNext start from the leftmost one.
  it.Reset();
  return GetNext(it);
}

CAnyObject* CBTreeIndex::GetLast(TIterator& it) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetLast.foreign_thread");
  it.Reset();
  return GetPrevious(it);
}

// First steps the cursor by one, then loops until it stands on an object, passing ends of leaves
// and used-up buffers. Running off the end leaves the cursor without a leaf, so a further call
// starts again at the beginning.
CAnyObject* CBTreeIndex::GetNext(TIterator& it) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetNext.foreign_thread");
  if (!it.m_Leaf.IsExist()) {
    CBTreeNode* root = GetRoot();
    if (!root) return nullptr;
    // Only the leaf is set; the key index is used as the cursor holds it, for instance the 0 left
    // behind by a walk that ran off the end.
    it.m_Leaf = LeafOf(root->GetLeftmost(true));
  } else if (it.m_ElementIndex < 0) {
    // A negative element index means the cursor is not inside a buffer, so the step goes to the
    // next key.
    ++it.m_KeyIndex;
  } else {
    ++it.m_ElementIndex;
  }
  for (;;) {
    CBTreeLeaf* leaf = it.m_Leaf.Get();
    if (!leaf) return nullptr;
    if (it.m_KeyIndex >= 0 && uint32_t(it.m_KeyIndex) >= leaf->GetCount()) {
      it.m_Leaf = leaf->GetRightLeaf();
      it.m_KeyIndex = 0;
      it.m_ElementIndex = kNoElement;
      if (!it.m_Leaf.IsExist()) return nullptr;
      continue;
    }
    CBLeafKey* element = leaf->Element(uint32_t(it.m_KeyIndex));
    CKeyBuffer* buffer = BufferOf(element);
    if (!buffer) return CBTreeNode::Target(element->m_Object);
    if (it.m_ElementIndex < 0) it.m_ElementIndex = 0;
    if (uint32_t(it.m_ElementIndex) < buffer->GetCount())
      return CBTreeNode::Target(buffer->Element(uint32_t(it.m_ElementIndex))->m_Object);
    it.m_ElementIndex = kNoElement;
    ++it.m_KeyIndex;
  }
}

CAnyObject* CBTreeIndex::GetPrevious(TIterator& it) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetPrevious.foreign_thread");
  if (!it.m_Leaf.IsExist()) {
    CBTreeNode* root = GetRoot();
    if (!root) return nullptr;
    CBTreeLeaf* last = LeafOf(root->GetRightmost(true));
    it.m_Leaf = last;
    // The count is made signed before subtracting, so an empty leaf gives -1 and the loop moves on
    // to its left neighbour.
    it.m_KeyIndex = static_cast<int16_t>(last ? int32_t(last->GetCount()) - 1 : -1);
  } else if (it.m_ElementIndex < 0) {
    --it.m_KeyIndex;
  } else {
    --it.m_ElementIndex;
  }
  for (;;) {
    CBTreeLeaf* leaf = it.m_Leaf.Get();
    if (!leaf) return nullptr;
    if (it.m_KeyIndex < 0) {
      CBTreeLeaf* left = leaf->GetLeftLeaf();
      it.m_ElementIndex = kNoElement;
      if (!left) {
        // The reset cursor has no leaf, so another GetPrevious starts from the last element.
        it.Reset();
        return nullptr;
      }
      Place(it, left, left->GetCount() - 1);
      continue;
    }
    if (uint32_t(it.m_KeyIndex) >= leaf->GetCount()) return nullptr;
    CBLeafKey* element = leaf->Element(uint32_t(it.m_KeyIndex));
    CKeyBuffer* buffer = BufferOf(element);
    if (!buffer) return CBTreeNode::Target(element->m_Object);
    if (it.m_ElementIndex == kNoElement) it.m_ElementIndex = int32_t(buffer->GetCount()) - 1;
    if (it.m_ElementIndex >= 0 && uint32_t(it.m_ElementIndex) < buffer->GetCount())
      return CBTreeNode::Target(buffer->Element(uint32_t(it.m_ElementIndex))->m_Object);
    it.m_ElementIndex = kNoElement;
    --it.m_KeyIndex;
  }
}

// Reads without moving. Inside a key buffer the element index must also be in range, otherwise the
// answer is null.
CAnyObject* CBTreeIndex::GetCurrent(TIterator& it) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GetCurrent.foreign_thread");
  CBLeafKey* element = ElementAt(it);
  if (!element) return nullptr;
  CKeyBuffer* buffer = BufferOf(element);
  if (!buffer) return CBTreeNode::Target(element->m_Object);
  if (it.m_ElementIndex < 0 || uint32_t(it.m_ElementIndex) >= buffer->GetCount()) return nullptr;
  return CBTreeNode::Target(buffer->Element(uint32_t(it.m_ElementIndex))->m_Object);
}

CAnyObject* CBTreeIndex::SetCurrent(CAnyObject* object, TIterator& it) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.SetCurrent.foreign_thread");
  it.Reset();
  CField* field = GetKeyField();
  if (!object || !field || !GetRoot()) return nullptr;
  // Keeps the object referenced while its key is read and searched for.
  CPtr<CAnyObject> hold(object);
  CAnyPtr value;
  field->GetField(object, value);
  uint32_t i = 0;
  int32_t c = 0;
  CBTreeLeaf* leaf = Find(static_cast<CAnyDomain*>(value.DoGetInstance()), i, c);
  if (!leaf || c != 0) return nullptr;
  Place(it, leaf, i);
  CBLeafKey* element = leaf->Element(i);
  CKeyBuffer* buffer = BufferOf(element);
  // A lone element is returned on equal value alone, so the result may be another object than the
  // one asked for; GetPositionInContainer compares them for this reason. In a buffer the object
  // itself must be found.
  if (!buffer) return CBTreeNode::Target(element->m_Object);
  int32_t k = buffer->Find(object);
  if (k < 0) return nullptr;
  it.m_ElementIndex = k;
  return object;
}

// Places the cursor at the value or, failing that, at its neighbour in the direction of travel.
// With leaves 10, 20 and 30, 40, value 25 may be found at 20 with a positive sign: forward then
// steps to 30 in the right leaf, backward stays on 20. Where no neighbouring leaf exists the
// cursor keeps the end element, so a caller must check the key it gets, as SelectLike does with
// its prefix test.
CAnyObject* CBTreeIndex::SetCurrent(CAnyDomain* value, TIterator& it, bool forward) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.SetCurrent.foreign_thread");
  // Without a root the cursor is left untouched, whereas a null value resets it.
  if (!GetRoot()) return nullptr;
  it.Reset();
  if (!value) return nullptr;
  uint32_t i = 0;
  int32_t c = 0;
  CBTreeLeaf* leaf = Find(value, i, c);
  if (!leaf) return nullptr;
  if (forward && c > 0) {
    if (i + 1 >= leaf->GetCount()) {
      if (CBTreeLeaf* right = leaf->GetRightLeaf()) {
        leaf = right;
        i = 0;
      }
    } else {
      ++i;
    }
  } else if (!forward && c < 0) {
    if (i == 0) {
      if (CBTreeLeaf* left = leaf->GetLeftLeaf()) {
        leaf = left;
        i = left->GetCount() - 1;
      }
    } else {
      --i;
    }
  }
  Place(it, leaf, i);
  // Entering a buffer at its first element going forward, or its last going backward, lets the
  // following GetNext or GetPrevious calls visit every object of that value.
  if (CBLeafKey* element = ElementAt(it))
    if (CKeyBuffer* buffer = BufferOf(element)) it.m_ElementIndex = forward ? 0 : int32_t(buffer->GetCount()) - 1;
  return GetCurrent(it);
}

}  // namespace gnx
