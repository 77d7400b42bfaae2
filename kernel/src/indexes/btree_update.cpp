// Filing and removing on the tree's nodes: element insertion and removal on leaves,
// separator insertion and removal on inner nodes, and the balancing between
// neighbours at one depth.
//
// A full leaf or node (w + 1 items after an insertion) first pushes one item into a
// neighbour with room, ties to the left, and splits only when both are full. An
// underfull one empties itself into its neighbours when they can take all it holds,
// and otherwise stays as it is. Separators name objects, so whenever the smallest key
// of a subtree changes, the separator naming the old one is replaced (ReplaceKey).
#include <cstdint>
#include <typeinfo>

#include "gnx/btree_index.h"
#include "gnx/btree_node.h"
#include "gnx/field.h"
#include "gnx/integer.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "indexes/btree_keys.h"

namespace gnx {
namespace {

constexpr uint32_t kFirstKeyBufferRoom = 4;  // elements a new key buffer has room for

CAnyDomain* Domain(CAnyPtr& value) { return static_cast<CAnyDomain*>(value.DoGetInstance()); }

void KeyValue(CField* field, CAnyObject* key, CAnyPtr& value) {
  value.DoSetInstance(nullptr);
  if (key) field->GetField(key, value);
}

// A neighbour's count, or the width when there is none (so that it takes nothing).
uint32_t CountOr(CBTreeNode* node, uint32_t width) { return node ? node->GetCount() : width; }

// A copy of an item, with references of its own (counted as any holder's).
void CopyItem(CBNodeKey& target, CBNodeKey& source) {
  CBTreeNode::CopyRef(target.m_Key, source.m_Key);
  CBTreeNode::CopyRef(target.m_Left, source.m_Left);
  CBTreeNode::CopyRef(target.m_Right, source.m_Right);
}

CBTreeNode* FirstChild(CBTreeNode* node) { return CBTreeNode::NodeOf(node->NodeItem(0)->m_Left); }

}  // namespace

// --- leaves ---

void CBTreeLeaf::InsertElement(CAnyObject* object, CAnyDomain* value, CBTreeIndex* index, int32_t position) {
  CField* field = index->GetKeyField();
  CPtr<CBTreeLeaf> self(this);
  CPtr<CAnyObject> hold(object);
  const uint32_t w = index->GetWidth();
  const uint32_t n = m_Count;
  uint32_t i = 0;
  int32_t c = Search(value, i, field);
  if (c == 0) {
    // The value is filed already: its objects share one key buffer, in filing order.
    CBLeafKey* found = Element(i);
    if (found->m_Position != CBLeafKey::kKeyBuffer) {
      CPtr<CKeyBuffer> buffer(new CKeyBuffer);
      // Room for a few at once: a value filed twice is mostly filed again, and each
      // growth of the block is a reallocation. A build counted its records first and
      // gives the buffer its whole size.
      uint32_t room = kFirstKeyBufferRoom;
      btree_keys::TBuildScope* build = btree_keys::TBuildScope::Current();
      if (build && build->KeyOf(field) && value && &typeid(*value) == &typeid(CInteger))
        if (uint32_t counted = build->CountOf(static_cast<CInteger*>(value)->GetValue()); counted > 1)
          room = counted;
      buffer->GetMemoryBuffer().Reserve(room * CKeyBuffer::kElementSize);
      buffer->Append(*found);
      buffer->Append(object, position);
      CModificator guard(this);
      found = Element(i);
      found->m_Object.DoSetInstance(buffer.Get());
      found->m_Position = CBLeafKey::kKeyBuffer;
    } else if (auto* buffer = AsKeyBuffer(Target(found->m_Object))) {
      buffer->Append(object, position);
    }
    return;
  }
  const uint32_t at = c > 0 ? i + 1 : i;
  InsertItem(at, nullptr);
  {
    CModificator guard(this);
    CBLeafKey* slot = Element(at);
    slot->m_Object.DoSetInstance(object);
    slot->m_Position = position;
  }
  if (n < w) return;

  CPtr<CBTreeLeaf> left(GetLeftLeaf()), right(GetRightLeaf());
  const uint32_t lc = CountOr(left.Get(), w), rc = CountOr(right.Get(), w);
  if (lc >= w && rc >= w) {
    // Split: this leaf keeps m elements, a new right neighbour takes the rest.
    const uint32_t m = w / 2 + 1;
    CPtr<CBTreeLeaf> fresh(new CBTreeLeaf);
    CBNodeKey separator;
    separator.m_Key = GetKey(GetItem(m));
    separator.m_Left = this;
    separator.m_Right = fresh.Get();
    while (m_Count > m) {
      fresh->AppendItem(GetItem(m));
      DeleteItem(m);
    }
    if (CPtr<CBTreeNode> owner(GetParentNode()); owner.IsExist()) {
      owner->InsertKey(separator, index);
      if (right.IsExist()) {
        fresh->SetRightLeaf(right.Get());
        right->SetLeftLeaf(fresh.Get());
      }
    } else {
      CPtr<CBTreeNode> root(new CBTreeNode);
      root->SetOwner(index);
      root->AppendItem(&separator);
      index->SetRoot(root.Get());
    }
    fresh->SetLeftLeaf(this);
    SetRightLeaf(fresh.Get());
  } else if (rc >= lc) {
    // The left neighbour has room (a tie goes left): it takes the first element.
    CPtr<CAnyObject> k0(GetKey(GetItem(0))), k1(GetKey(GetItem(1)));
    ReplaceKey(k0.Get(), k1.Get(), field);
    left->AppendItem(GetItem(0));
    DeleteItem(0);
  } else {
    // The right neighbour has fewer: it takes the last element.
    CPtr<CAnyObject> kr(right->GetKey(right->GetItem(0))), kl(GetKey(GetItem(n)));
    right->ReplaceKey(kr.Get(), kl.Get(), field);
    right->InsertItem(0, GetItem(n));
    DeleteItem(n);
  }
}

int32_t CBTreeLeaf::DeleteElement(CAnyObject* object, CAnyDomain* value, CBTreeIndex* index) {
  CField* field = index->GetKeyField();
  CPtr<CBTreeLeaf> self(this);
  CPtr<CAnyObject> hold(object);
  const uint32_t w = index->GetWidth();
  uint32_t i = 0;
  if (Search(value, i, field) != 0) return CBLeafKey::kKeyBuffer;
  CBLeafKey* found = Element(i);
  if (found->m_Position == CBLeafKey::kKeyBuffer) {
    CPtr<CKeyBuffer> buffer(AsKeyBuffer(Target(found->m_Object)));
    if (!buffer.IsExist()) return CBLeafKey::kKeyBuffer;
    int32_t k = buffer->Find(object);
    if (k < 0) return CBLeafKey::kKeyBuffer;
    const int32_t p = buffer->Element(static_cast<uint32_t>(k))->m_Position;
    // The separator that named the removed object names the next one of its value.
    if (i == 0 && k == 0 && m_LeftLeaf.IsExist() && buffer->GetCount() > 1)
      ReplaceKey(Target(buffer->Element(0)->m_Object), Target(buffer->Element(1)->m_Object), field);
    buffer->Remove(static_cast<uint32_t>(k));
    if (buffer->GetCount() == 1) SetItem(i, buffer->Element(0));
    return p;
  }
  // An equal value filed for another object leaves the index as it is.
  if (!found->m_Object.IsEqual(object)) return CBLeafKey::kKeyBuffer;

  CPtr<CAnyObject> k0(GetKey(GetItem(0)));
  const int32_t p = found->m_Position;
  DeleteItem(i);
  CPtr<CBTreeNode> owner(GetParentNode());
  if (!owner.IsExist()) return p;  // a root leaf may become empty

  uint32_t n = m_Count;
  CPtr<CBTreeLeaf> left(GetLeftLeaf()), right(GetRightLeaf());
  uint32_t lc = CountOr(left.Get(), w);
  const uint32_t rc = CountOr(right.Get(), w);
  if (n != 0 && n < w / 2 + 1 && n <= 2 * w - (lc + rc)) {
    // The neighbours take everything: the left one from the front, the right one the
    // rest.
    while (lc < w && n != 0) {
      left->AppendItem(GetItem(0));
      DeleteItem(0);
      ++lc;
      --n;
    }
    if (n != 0) {
      CPtr<CAnyObject> kr(right->GetKey(right->GetItem(0)));
      do {
        --n;
        right->InsertItem(0, GetItem(n));
        DeleteItem(n);
      } while (n != 0);
      if (!IsFirstChild()) right->ReplaceKey(kr.Get(), right->GetKey(right->GetItem(0)), field);
    }
  }
  if (m_Count == 0) {
    if (left.IsExist()) left->SetRightLeaf(right.Get());
    if (right.IsExist()) right->SetLeftLeaf(left.Get());
    owner->DeleteKey(k0.Get(), index);
  } else if (i == 0 && left.IsExist()) {
    ReplaceKey(k0.Get(), GetKey(GetItem(0)), field);
  }
  return p;
}

// --- inner nodes ---

void CBTreeNode::InsertKey(const CBNodeKey& separatorIn, CBTreeIndex* index) {
  auto& separator = const_cast<CBNodeKey&>(separatorIn);
  CField* field = index->GetKeyField();
  CPtr<CBTreeNode> self(this);
  const uint32_t w = index->GetWidth();
  const uint32_t n = m_Count;
  CAnyPtr value;
  KeyValue(field, Target(separator.m_Key), value);
  uint32_t i = 0;
  if (Search(Domain(value), i, field) > 0) ++i;
  if (i < n) {
    // The item that will follow the separator now starts at its right child.
    CModificator guard(this);
    CopyRef(NodeItem(i)->m_Left, separator.m_Right);
  }
  InsertItem(i, &separator);
  if (n < w) return;

  CPtr<CBTreeNode> prev(GetPrevNode(index)), next(GetNextNode(index));
  const uint32_t pc = CountOr(prev.Get(), w), nc = CountOr(next.Get(), w);
  if (nc < w || pc < w) {
    CBNodeKey moved;
    if (nc < pc) {
      // The last item goes to the front of the right neighbour.
      CopyItem(moved, *NodeItem(n));
      CPtr<CAnyObject> nm(next->GetLeftmost(false));
      next->ReplaceKey(nm.Get(), Target(moved.m_Key), field);
      moved.m_Key = nm.Get();
      CopyRef(moved.m_Left, moved.m_Right);
      CopyRef(moved.m_Right, next->NodeItem(0)->m_Left);
      next->InsertItem(0, &moved);
      DeleteItem(n);
    } else {
      // The first item goes to the end of the left neighbour.
      CopyItem(moved, *NodeItem(0));
      CPtr<CAnyObject> xm(GetLeftmost(false));
      ReplaceKey(xm.Get(), Target(moved.m_Key), field);
      moved.m_Key = xm.Get();
      CopyRef(moved.m_Right, moved.m_Left);
      if (prev->m_Count) CopyRef(moved.m_Left, prev->NodeItem(prev->m_Count - 1)->m_Right);
      prev->AppendItem(&moved);
      DeleteItem(0);
    }
    return;
  }

  // Split: item m goes up between this node (items 0 .. m - 1) and a new right one.
  const uint32_t m = (w - 1) / 2 + 1;
  CBNodeKey up;
  CopyItem(up, *NodeItem(m));
  CPtr<CBTreeNode> fresh(new CBTreeNode);
  up.m_Left = this;
  up.m_Right = fresh.Get();
  for (uint32_t k = m + 1; k <= w; ++k) fresh->AppendItem(GetItem(k));
  if (CPtr<CBTreeNode> owner(GetParentNode()); owner.IsExist()) {
    owner->InsertKey(up, index);
  } else {
    CPtr<CBTreeNode> root(new CBTreeNode);
    root->SetOwner(index);
    root->AppendItem(&up);
    index->SetRoot(root.Get());
  }
  while (m_Count > m) DeleteItem(m_Count - 1);
}

void CBTreeNode::DeleteKey(CAnyObject* key, CBTreeIndex* index) {
  CField* field = index->GetKeyField();
  CPtr<CBTreeNode> self(this);
  CPtr<CAnyObject> heldKey(key);
  const uint32_t w = index->GetWidth();
  uint32_t n = m_Count;
  if (n == 0) return;
  CAnyPtr value;
  KeyValue(field, key, value);
  uint32_t i = 0;
  const int32_t c = Search(Domain(value), i, field);
  // Two neighbouring separators may carry one value while a child is being emptied:
  // the first of them is the one that leads to it.
  if (c == 0 && i > 0 && field->CompareField(GetKey(GetItem(i - 1)), Domain(value)) == 0) --i;

  // The child that stays, and the smallest key under this node after the removal.
  CPtr<CBTreeNode> stay;
  CPtr<CAnyObject> km;
  if (c < 0) {
    stay = NodeOf(NodeItem(i)->m_Right);
    if (stay.IsExist()) km = stay->GetLeftmost(false);
  } else {
    stay = NodeOf(NodeItem(i)->m_Left);
    km = GetLeftmost(false);
  }

  CPtr<CBTreeNode> owner(GetParentNode());
  if (!owner.IsExist()) {
    if (n == 1) {
      // The root's last separator goes: the tree loses a level.
      if (stay.IsExist()) stay->SetOwner(index);
      DeleteItem(0);
      index->SetRoot(stay.Get());
    } else {
      if (i + 1 < n) {
        CModificator guard(this);
        NodeItem(i + 1)->m_Left = stay.Get();
      }
      DeleteItem(i);
    }
    return;
  }

  CPtr<CBTreeNode> prev(GetPrevNode(index)), next(GetNextNode(index));
  uint32_t pc = CountOr(prev.Get(), w);
  const uint32_t nc = CountOr(next.Get(), w);
  if (i == 0 && c != 0 && prev.IsExist()) ReplaceKey(key, km.Get(), field);

  if (n == 1) {
    CBNodeKey moved;
    if (pc < w) {
      // The remaining child joins the left neighbour; this node goes.
      moved.m_Key = km.Get();
      moved.m_Right = stay.Get();
      if (pc) CopyRef(moved.m_Left, prev->NodeItem(pc - 1)->m_Right);
      prev->AppendItem(&moved);
      DeleteItem(0);
      owner->DeleteKey(km.Get(), index);
    } else if (nc < w) {
      // The remaining child joins the right neighbour; this node goes.
      CPtr<CBTreeNode> c0(FirstChild(next.Get()));
      CPtr<CAnyObject> nm(c0->GetLeftmost(false));
      moved.m_Key = nm.Get();
      if (!IsFirstChild()) next->ReplaceKey(nm.Get(), km.Get(), field);
      moved.m_Left = stay.Get();
      moved.m_Right = c0.Get();
      next->InsertItem(0, &moved);
      DeleteItem(0);
      owner->DeleteKey(km.Get(), index);
    } else if (!prev.IsExist()) {
      // Both full and no left neighbour: borrow the right neighbour's first child.
      CPtr<CBTreeNode> child(FirstChild(next.Get()));
      CPtr<CAnyObject> cm(child->GetLeftmost(false));
      {
        CModificator guard(this);
        CBNodeKey* t = NodeItem(0);
        t->m_Key = cm.Get();
        t->m_Left = stay.Get();
        t->m_Right = child.Get();
      }
      child->SetOwner(this);
      next->DeleteItem(0);
      next->ReplaceKey(cm.Get(), FirstChild(next.Get())->GetLeftmost(false), field);
    } else {
      // Borrow the left neighbour's last child.
      CPtr<CBTreeNode> child(NodeOf(prev->NodeItem(pc - 1)->m_Right));
      {
        CModificator guard(this);
        CBNodeKey* t = NodeItem(0);
        t->m_Key = km.Get();
        t->m_Right = stay.Get();
        t->m_Left = child.Get();
      }
      child->SetOwner(this);
      ReplaceKey(km.Get(), child->GetLeftmost(false), field);
      prev->DeleteItem(pc - 1);
    }
    return;
  }

  if (i == 0) {
    if (c == 0) {
      CModificator guard(this);
      NodeItem(1)->m_Left = stay.Get();
    }
  } else if (i + 1 < n) {
    CModificator guard(this);
    NodeItem(i + 1)->m_Left = stay.Get();
  }
  DeleteItem(i);
  --n;

  if (n < w / 2 + 1 && n < 2 * w - (pc + nc)) {
    // The neighbours take every item and the separators that join them.
    bool movedLeft = false;
    if (pc < w) {
      CBNodeKey joint;
      joint.m_Key = FirstChild(this)->GetLeftmost(false);
      if (pc) CopyRef(joint.m_Left, prev->NodeItem(pc - 1)->m_Right);
      CopyRef(joint.m_Right, NodeItem(0)->m_Left);
      prev->AppendItem(&joint);
      ++pc;
      movedLeft = true;
      while (pc < w && n != 0) {
        prev->AppendItem(GetItem(0));
        DeleteItem(0);
        ++pc;
        --n;
      }
    }
    if (n != 0) {
      CPtr<CAnyObject> nm(FirstChild(next.Get())->GetLeftmost(false));
      CBNodeKey joint;
      CopyRef(joint.m_Left, NodeItem(n - 1)->m_Right);
      CopyRef(joint.m_Right, next->NodeItem(0)->m_Left);
      joint.m_Key = nm.Get();
      if (movedLeft) {
        DeleteItem(0);  // its left child is in the left neighbour already
        --n;
      }
      next->InsertItem(0, &joint);
      while (n != 0) {
        --n;
        next->InsertItem(0, GetItem(n));
        DeleteItem(n);
      }
      if (!IsFirstChild()) next->ReplaceKey(nm.Get(), FirstChild(next.Get())->GetLeftmost(false), field);
    }
    owner->DeleteKey(km.Get(), index);
  }
}

}  // namespace gnx
