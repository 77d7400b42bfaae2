// The tree's stored parts: golden stored forms of a node, a leaf and a key buffer,
// damaged forms, the search contract, key lookup and the sub-object walks.
#include "gnx/btree_node.h"

#include <gtest/gtest.h>

#include <vector>

#include "btree_tree_fixture.h"
#include "gnx/class_query.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ExpectBrokenFormsReadSafely;
using testing::Put;
using testing::ReadStored;
using testing::StoredBytes;
using BTreeNodeTest = testing::BTreeTreeTest;

// A stored reference: page 0x10, the block, base 3, the flags.
void Ref(Bytes& out, uint16_t block, uint16_t flags = 0) {
  Put(out, 0x10, 2);
  Put(out, block, 2);
  Put(out, 3, 2);
  Put(out, flags, 2);
}
constexpr uint16_t kSoft = CAbstractRef::kSoft;

Bytes NodeForm() {
  Bytes b;
  Put(b, 2, 4);
  for (uint16_t block : {1, 2, 3, 4, 3, 5}) Ref(b, block);  // two items share a child
  Ref(b, 9, kSoft);
  return b;
}
Bytes LeafForm() {
  Bytes b;
  Put(b, 3, 4);
  Ref(b, 1);
  Put(b, 7, 4);
  Ref(b, 2);
  Put(b, uint32_t(-2), 4);  // a key buffer
  Ref(b, 3);
  Put(b, 0, 4);
  Ref(b, 9, kSoft);
  Ref(b, 10, kSoft);
  Put(b, 0, 6);  // no right neighbour
  Put(b, kSoft, 2);
  return b;
}
Bytes KeyBufferForm() {
  Bytes b;
  Put(b, 2, 4);
  Ref(b, 1);
  Put(b, 4, 4);
  Ref(b, 2);
  Put(b, 11, 4);
  return b;
}

TEST_F(BTreeNodeTest, StoredFormsReadAndWriteFieldByField) {
  struct Case {
    const char* name;
    Bytes form;
    CAnyObject* object;
    uint32_t preferred;
  };
  CBTreeNode node;
  CBTreeLeaf leaf;
  CKeyBuffer buffer;
  Case cases[] = {{"node", NodeForm(), &node, 24 * 2 + 12},
                  {"leaf", LeafForm(), &leaf, 64},
                  {"key buffer", KeyBufferForm(), &buffer, 12 * 2 + 4}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.form.size(), c.preferred);
    bool atEnd = false;
    ASSERT_TRUE(ReadStored(*c.object, c.form, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(c.object->GetPreferredSize(), c.preferred);
    EXPECT_EQ(StoredBytes(*c.object), c.form);
  }
  EXPECT_EQ(node.GetCount(), 2u);
  EXPECT_EQ(leaf.Element(1)->m_Position, CBLeafKey::kKeyBuffer);
  EXPECT_EQ(leaf.Element(0)->m_Position, 7);
  EXPECT_EQ(buffer.GetCount(), 2u);
  EXPECT_EQ(buffer.Element(1)->m_Position, 11);

  // Empty forms: a count of 0 and the fixed references.
  CBTreeLeaf empty;
  EXPECT_EQ(empty.GetPreferredSize(), 28u);
  EXPECT_EQ(StoredBytes(empty), Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0x20, 0,
                                       0, 0, 0, 0, 0, 0, 0x20, 0}));
}

// Cut, bit-flipped and garbage forms never overrun; counts the bytes cannot hold are
// refused before anything is resized, and a pointer form is never taken.
TEST_F(BTreeNodeTest, DamagedFormsFailCleanly) {
  ExpectBrokenFormsReadSafely<CBTreeNode>(NodeForm(), 3, 80);
  ExpectBrokenFormsReadSafely<CBTreeLeaf>(LeafForm(), 4, 90);
  ExpectBrokenFormsReadSafely<CKeyBuffer>(KeyBufferForm(), 5, 40);

  struct Case {
    const char* name;
    Bytes form;
    CAnyObject* (*make)();
  } cases[] = {
      {"node", NodeForm(), [] { return static_cast<CAnyObject*>(new CBTreeNode); }},
      {"leaf", LeafForm(), [] { return static_cast<CAnyObject*>(new CBTreeLeaf); }},
      {"key buffer", KeyBufferForm(), [] { return static_cast<CAnyObject*>(new CKeyBuffer); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t count : {uint32_t(c.form[0] + 1), 1000u, 0x0AAAAAABu, 0xFFFFFFFFu}) {
      Bytes form = c.form;
      for (int b = 0; b < 4; ++b) form[b] = static_cast<uint8_t>(count >> (8 * b));
      CPtr<CAnyObject> object(c.make());
      EXPECT_FALSE(ReadStored(*object, form)) << count;
    }
    Bytes pointer = c.form;
    pointer[4 + 6] |= 0x40;  // the first reference in pointer form
    CPtr<CAnyObject> object(c.make());
    EXPECT_FALSE(ReadStored(*object, pointer));
  }
}

TEST_F(BTreeNodeTest, KeyBufferIsStoredAsItself) {
  // A typed buffer would answer with the plain buffer's class.
  auto lookup = [](const char16_t*) -> int64_t { return 0x200000012; };
  TClassObjectIDSource previous = SetClassObjectIDSource(lookup);
  CPtr<CKeyBuffer> buffer(new CKeyBuffer);
  int64_t result = 0;
  EXPECT_FALSE(buffer->RunMessage(CAnyObject::kClassQueryMessage, nullptr, &result));
  EXPECT_EQ(result, 0);
  SetClassObjectIDSource(previous);
}

// Over every count up to 9 and every value below, at and between the keys, the search
// ends on an item whose sign places the value: 0 on its key, > 0 after it and before
// the next, < 0 at it and after the one before.
TEST_F(BTreeNodeTest, SearchPlacesEveryValue) {
  for (uint32_t n = 0; n <= 9; ++n) {
    CPtr<CBTreeLeaf> leaf(new CBTreeLeaf);
    for (uint32_t k = 0; k < n; ++k) {
      CBLeafKey element;
      element.m_Object = Keyed(int32_t(10 * k + 10));
      element.m_Position = int32_t(k);
      leaf->AppendItem(&element);
    }
    for (int32_t v = 5; v <= int32_t(10 * n + 15); v += 5) {
      SCOPED_TRACE(::testing::Message() << n << " items, value " << v);
      CInteger value(v);
      uint32_t i = 99;
      int32_t c = leaf->Search(&value, i, m_NumberField);
      if (n == 0) {
        EXPECT_EQ(c, -1);
        EXPECT_EQ(i, 0u);
        continue;
      }
      ASSERT_LT(i, n);
      int32_t key = int32_t(10 * i + 10);
      if (c == 0) {
        EXPECT_EQ(v, key);
      } else if (c > 0) {
        EXPECT_GT(v, key);
        EXPECT_TRUE(i + 1 == n || v < key + 10);
      } else {
        EXPECT_LT(v, key);
        EXPECT_TRUE(i == 0 || v > key - 10);
      }
    }
  }
}

TEST_F(BTreeNodeTest, KeysItemsAndSubObjects) {
  CPtr<CBTreeLeaf> leaf(new CBTreeLeaf), left(new CBTreeLeaf);
  auto* a = Keyed(4);
  auto* b = Keyed(4);
  CPtr<CKeyBuffer> buffer(new CKeyBuffer);
  buffer->Append(a, 1);
  buffer->Append(b, 2);
  CBLeafKey element;
  element.m_Object = buffer.Get();
  element.m_Position = CBLeafKey::kKeyBuffer;
  void* item = leaf->AppendItem(&element);
  EXPECT_EQ(leaf->GetKey(item), a);  // a key buffer's key is its first object
  EXPECT_EQ(buffer->Find(b), 1);
  EXPECT_EQ(buffer->Find(leaf.Get()), -1);

  uint32_t at = 9;
  EXPECT_TRUE(leaf->GetItemIndex(at, item));
  EXPECT_EQ(at, 0u);
  EXPECT_FALSE(leaf->IsItem(static_cast<uint8_t*>(item) + 4));
  EXPECT_FALSE(leaf->IsItem(static_cast<uint8_t*>(item) + 12));

  // A leaf reports only its owner and existing neighbours, as non-owning references.
  CAnyObject::TSubObjectIterator it;
  void* where = nullptr;
  EXPECT_FALSE(leaf->EnumSubObjects(it, where, 1));
  leaf->SetOwner(left.Get());
  leaf->SetLeftLeaf(left.Get());
  std::vector<void*> reported;
  CAnyObject::TSubObjectIterator walk;
  while (leaf->EnumSubObjects(walk, where, 2)) {
    EXPECT_EQ(walk.m_Kind, 2);
    reported.push_back(where);
  }
  ASSERT_EQ(reported.size(), 2u);  // the owner, then the left neighbour
  EXPECT_EQ(reported[0], &leaf->GetOwner());

  // A node reports its owner (flag 2 only) and then each item's three references.
  CPtr<CBTreeNode> node(new CBTreeNode);
  CBNodeKey separator;
  separator.m_Key = a;
  separator.m_Left = left.Get();
  separator.m_Right = leaf.Get();
  node->AppendItem(&separator);
  EXPECT_TRUE(left->GetOwner().IsEqual(node.Get()));  // an item's children are owned by it
  EXPECT_TRUE(leaf->GetOwner().IsEqual(node.Get()));
  std::vector<int32_t> kinds;
  CAnyObject::TSubObjectIterator nodeWalk;
  while (node->EnumSubObjects(nodeWalk, where, 1)) kinds.push_back(nodeWalk.m_Kind);
  EXPECT_EQ(kinds, (std::vector<int32_t>{1, 1, 1}));
  kinds.clear();
  CAnyObject::TSubObjectIterator withEmpty;
  while (node->EnumSubObjects(withEmpty, where, 2 | 4)) kinds.push_back(withEmpty.m_Kind);
  EXPECT_EQ(kinds, (std::vector<int32_t>{5, 1, 1, 1}));  // the node has no owner
  CAnyObject::TSubObjectIterator none;
  EXPECT_FALSE(node->EnumSubObjects(none, where, 4));
  node->ClearItems();
  EXPECT_EQ(node->GetCount(), 0u);
}

}  // namespace
}  // namespace gnx
