// Filing into the tree: splits, pushes into neighbours, key buffers, separators,
// position shifting, removal down to an empty root, the change guards, and a
// randomized run against an ordered multimap at several widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "btree_tree_fixture.h"
#include "gnx/any_set.h"

namespace gnx {
namespace {

using testing::BTreeIndexProbe;
using testing::StoredBytes;
using testing::TKeyed;
using BTreeUpdateTest = testing::BTreeTreeTest;

std::vector<int32_t> Positions(const BTreeIndexProbe::TFiled& filed) {
  std::vector<int32_t> out;
  for (auto& [object, position] : filed) out.push_back(position);
  return out;
}

// Ascending keys 100, 200, ... at positions 0, 1, ...
void FillAscending(BTreeUpdateTest* test, CBTreeIndex* index, int from, int count, std::vector<TKeyed*>& objects) {
  for (int k = from; k < from + count; ++k) {
    objects.push_back(test->Keyed(100 * k));
    index->Append(objects.back(), uint32_t(objects.size() - 1), false);
  }
}

TEST_F(BTreeUpdateTest, AscendingFillSplitsThenPushesLeftThenSplitsAgain) {
  CBTreeIndex* index = NewIndex(m_NumberField);
  std::vector<TKeyed*> objects;
  FillAscending(this, index, 0, 32, objects);
  EXPECT_TRUE(index->GetRoot()->IsLeaf());
  FillAscending(this, index, 32, 1, objects);
  // 33 ascending keys: leaves of 17 and 16 under a root naming the 18th object.
  CBTreeNode* root = index->GetRoot();
  ASSERT_FALSE(root->IsLeaf());
  ASSERT_EQ(root->GetCount(), 1u);
  EXPECT_EQ(root->GetKey(root->NodeItem(0)), objects[17]);
  EXPECT_EQ(LeafAt(root, 0)->GetCount(), 17u);
  EXPECT_EQ(LeafAt(root, 1)->GetCount(), 16u);
  CInteger separator(1700);
  EXPECT_EQ(root->FindLeaf(index, &separator, m_NumberField), LeafAt(root, 1));  // equal goes right
  EXPECT_EQ(Filed(index).size(), 33u);

  // The right leaf fills to 32; the next one pushes its first element left.
  FillAscending(this, index, 33, 17, objects);
  EXPECT_EQ(root->GetCount(), 1u);
  EXPECT_EQ(LeafAt(root, 0)->GetCount(), 18u);
  EXPECT_EQ(LeafAt(root, 1)->GetCount(), 32u);
  EXPECT_EQ(root->GetKey(root->NodeItem(0)), objects[18]);
  Filed(index);

  // Both full: the right one splits.
  FillAscending(this, index, 50, 15, objects);
  EXPECT_EQ(LeafAt(root, 0)->GetCount(), 32u);
  EXPECT_EQ(root->GetCount(), 2u);
  EXPECT_EQ(LeafAt(root, 1)->GetCount(), 17u);
  EXPECT_EQ(LeafAt(root, 2)->GetCount(), 16u);

  // With equal room on both sides the pushed element goes left.
  FillAscending(this, index, 65, 1, objects);  // right leaf: 17
  for (int k = 0; k < 15; ++k) index->Delete(objects[size_t(k)], false);  // left leaf: 17
  ASSERT_EQ(LeafAt(root, 0)->GetCount(), 17u);
  CBTreeLeaf* middle = LeafAt(root, 1);
  TKeyed* middleFirst = static_cast<TKeyed*>(middle->GetKey(middle->GetItem(0)));
  for (int k = 1; k <= 16; ++k) index->Append(Keyed(middleFirst->m_Number + k), 0, false);
  EXPECT_EQ(LeafAt(root, 0)->GetCount(), 18u);
  EXPECT_EQ(LeafAt(root, 1)->GetCount(), 32u);
  EXPECT_EQ(LeafAt(root, 2)->GetCount(), 17u);
  EXPECT_EQ(LeafAt(root, 0)->GetKey(LeafAt(root, 0)->GetItem(17)), middleFirst);
  Filed(index);
}

TEST_F(BTreeUpdateTest, EqualKeysShareAKeyBuffer) {
  CBTreeIndex* index = NewIndex(m_NumberField);
  std::vector<TKeyed*> objects;
  FillAscending(this, index, 0, 40, objects);  // two leaves
  TKeyed* a = objects[20];  // a leaf's first element with a left neighbour? not yet
  CBTreeNode* root = index->GetRoot();
  CBTreeLeaf* right = LeafAt(root, 1);
  TKeyed* first = static_cast<TKeyed*>(right->GetKey(right->GetItem(0)));
  TKeyed* b = Keyed(first->m_Number);
  TKeyed* c = Keyed(first->m_Number);
  index->Append(b, 40, false);
  CBLeafKey* element = right->Element(0);
  ASSERT_EQ(element->m_Position, CBLeafKey::kKeyBuffer);
  auto* buffer = dynamic_cast<CKeyBuffer*>(CBTreeNode::Target(element->m_Object));
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(buffer->GetCount(), 2u);  // the old object, then the new one
  EXPECT_TRUE(buffer->Element(0)->m_Object.IsEqual(first));
  EXPECT_TRUE(buffer->Element(1)->m_Object.IsEqual(b));
  index->Append(c, 41, false);
  ASSERT_EQ(buffer->GetCount(), 3u);
  EXPECT_TRUE(buffer->Element(2)->m_Object.IsEqual(c));
  EXPECT_EQ(right->GetCount(), 40u - 17u);

  // Removing the first of the buffer's objects: the separator names the next one.
  index->Delete(first, false);
  EXPECT_EQ(root->GetKey(root->NodeItem(0)), b);
  index->Delete(c, false);
  // One object left: a single element again, with that object's position.
  element = right->Element(0);
  EXPECT_EQ(element->m_Position, 40);
  EXPECT_TRUE(element->m_Object.IsEqual(b));
  Filed(index);

  // Another object of a filed value that is not itself filed changes nothing.
  TKeyed* stranger = Keyed(a->m_Number);
  BTreeIndexProbe::TFiled before = Filed(index);
  EXPECT_TRUE(index->Delete(stranger, true));
  EXPECT_FALSE(index->UpdateItem(stranger));
  EXPECT_FALSE(index->UpdateItem(Keyed(-5)));  // a value not filed at all
  EXPECT_EQ(Filed(index), before);
}

TEST_F(BTreeUpdateTest, RemovingALeafsFirstElementReplacesTheSeparator) {
  CBTreeIndex* index = NewIndex(m_NumberField);
  std::vector<TKeyed*> objects;
  FillAscending(this, index, 0, 40, objects);
  CBTreeNode* root = index->GetRoot();
  CBTreeLeaf* right = LeafAt(root, 1);
  CAnyObject* first = right->GetKey(right->GetItem(0));
  CAnyObject* second = right->GetKey(right->GetItem(1));
  EXPECT_EQ(root->GetKey(root->NodeItem(0)), first);
  index->Delete(first, false);
  EXPECT_EQ(root->GetKey(root->NodeItem(0)), second);
  Filed(index);
}

// At width 4 a leaf of two (w / 2) is underfull: beside neighbours with room it
// empties itself into them and goes.
TEST_F(BTreeUpdateTest, ALeafLeftAtHalfTheWidthEmptiesIntoNeighboursWithRoom) {
  CBTreeIndex* index = NewIndex(m_NumberField, 4);
  std::vector<TKeyed*> objects;
  // Ascending 0 .. 8: [0 1 2 3] [4 5 6] [7 8] (a split, a push left, a split).
  FillAscending(this, index, 0, 9, objects);
  CBTreeNode* root = index->GetRoot();
  ASSERT_FALSE(root->IsLeaf());
  ASSERT_EQ(root->GetCount(), 2u);
  ASSERT_EQ(LeafAt(root, 0)->GetCount(), 4u);
  ASSERT_EQ(LeafAt(root, 1)->GetCount(), 3u);
  ASSERT_EQ(LeafAt(root, 2)->GetCount(), 2u);
  index->Delete(objects[0], false);  // [1 2 3]: three is not underfull
  ASSERT_EQ(root->GetCount(), 2u);
  index->Delete(objects[4], false);  // [5 6]: one goes left, one right
  ASSERT_EQ(root->GetCount(), 1u);
  EXPECT_EQ(LeafAt(root, 0)->GetCount(), 4u);
  EXPECT_EQ(LeafAt(root, 1)->GetCount(), 3u);
  EXPECT_EQ(LeafAt(root, 0)->GetKey(LeafAt(root, 0)->GetItem(3)), objects[5]);
  EXPECT_EQ(LeafAt(root, 1)->GetKey(LeafAt(root, 1)->GetItem(0)), objects[6]);
  EXPECT_EQ(root->GetKey(root->NodeItem(0)), objects[6]);
  EXPECT_EQ(Filed(index).size(), 7u);
}

TEST_F(BTreeUpdateTest, ShiftedFilingKeepsPositionsInStep) {
  CBTreeIndex* index = NewIndex(m_NumberField);
  std::vector<TKeyed*> objects;
  FillAscending(this, index, 0, 10, objects);  // positions 0 .. 9 in key order
  // Inserting at 5 raises 5 and above.
  TKeyed* inserted = Keyed(50);
  index->Append(inserted, 5, true);
  EXPECT_EQ(Positions(Filed(index)), (std::vector<int32_t>{0, 5, 1, 2, 3, 4, 6, 7, 8, 9, 10}));
  // Deleting the element at 5 lowers those above it.
  EXPECT_TRUE(index->Delete(inserted, true));
  EXPECT_EQ(Positions(Filed(index)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Filing again keeps the position, and every other one.
  EXPECT_TRUE(index->UpdateItem(objects[3]));
  EXPECT_EQ(Positions(Filed(index)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(BTreeUpdateTest, RemovingEverythingLeavesAnEmptyRootLeaf) {
  CBTreeIndex* index = NewIndex(m_NumberField);
  EXPECT_TRUE(index->IsEmpty());
  EXPECT_TRUE(index->Delete(Keyed(1), true));
  EXPECT_FALSE(index->UpdateItem(Keyed(1)));
  TKeyed* only = Keyed(1);
  index->Append(only, 0, false);
  EXPECT_FALSE(index->IsEmpty());
  index->Delete(only, true);
  ASSERT_NE(index->GetRoot(), nullptr);
  EXPECT_TRUE(index->GetRoot()->IsLeaf());
  EXPECT_TRUE(index->IsEmpty());

  // A larger tree shrinks back to one leaf.
  std::vector<TKeyed*> objects;
  FillAscending(this, index, 0, 300, objects);
  for (TKeyed* object : objects) index->Delete(object, false);
  EXPECT_TRUE(index->IsEmpty());
  EXPECT_TRUE(index->GetRoot()->IsLeaf());
}

// A model of the index: key, then objects of one key in filing order.
struct TModel {
  std::multimap<std::u16string, std::pair<CAnyObject*, int32_t>> m_Filed;
  std::vector<TKeyed*> m_Collection;  // the indexed collection, by position

  void Shift(int32_t from, int32_t delta) {
    for (auto& [key, entry] : m_Filed)
      if (entry.second >= from) entry.second += delta;
  }
  void Erase(CAnyObject* object, const std::u16string& key) {
    auto [first, last] = m_Filed.equal_range(key);
    for (auto it = first; it != last; ++it)
      if (it->second.first == object) {
        m_Filed.erase(it);
        return;
      }
  }
  BTreeIndexProbe::TFiled Expected() const {
    BTreeIndexProbe::TFiled out;
    for (auto& [key, entry] : m_Filed) out.push_back(entry);
    return out;
  }
};

struct TRunCase {
  const char* name;
  uint32_t width;
  bool text;
  int operations;
  int keys;  // distinct key values drawn from
};

// Appends, shifted inserts, deletes with and without shift, key changes and refilings
// with many equal keys; the invariants after every operation, the whole content
// against the model every hundred and at the end.
TEST_F(BTreeUpdateTest, RandomizedRunAgainstAMultimap) {
  SetCollecting(true);  // released nodes are freed at once
  // Texts are made to order as their numbers do, so the numbers order both runs;
  // every hundredth check goes through the field itself.
  BTreeIndexProbe::TCompare byNumber = [](CAnyObject* a, CAnyObject* b) {
    int32_t x = static_cast<TKeyed*>(a)->m_Number, y = static_cast<TKeyed*>(b)->m_Number;
    return x < y ? -1 : x > y ? 1 : 0;
  };
  const TRunCase cases[] = {
      {"width 4, numbers", 4, false, 3000, 150},
      {"width 5, texts", 5, true, 3000, 400},
      {"width 32, numbers", 32, false, 3000, 60},
      {"width 4, few keys", 4, false, 1000, 8},
  };
  for (const TRunCase& run : cases) {
    SCOPED_TRACE(run.name);
    CBTreeIndex* index = NewIndex(run.text ? m_TextField : m_NumberField, run.width);
    TModel model;
    std::mt19937 random(run.width * 7 + run.keys);
    auto keyOf = [&](TKeyed* o) { return run.text ? std::u16string(o->m_Name.GetBuffer(), o->m_Name.GetLength()) : Name(o->m_Number); };
    auto setKey = [&](TKeyed* o, int32_t v) {
      o->m_Number = v;
      o->m_Name = Name(v).c_str();
    };
    for (int op = 0; op < run.operations; ++op) {
      const size_t n = model.m_Collection.size();
      // Grow to a few hundred objects, then hover there.
      const int roll = int(random() % 100);
      const int growth = n < 200 ? 65 : 45;
      std::string what;
      if (n == 0 || roll < growth) {
        TKeyed* object = Keyed(0);
        setKey(object, int32_t(random() % uint32_t(run.keys)));
        bool shifted = roll % 2 == 0;
        uint32_t at = shifted ? uint32_t(random() % (n + 1)) : uint32_t(n);
        what = shifted ? "shifted insert" : "append";
        if (shifted) model.Shift(int32_t(at), 1);
        model.m_Collection.insert(model.m_Collection.begin() + at, object);
        model.m_Filed.insert({keyOf(object), {object, int32_t(at)}});
        EXPECT_TRUE(index->Append(object, at, shifted));
        if (!shifted && at != n) ADD_FAILURE();
      } else if (roll < growth + 20) {
        uint32_t at = uint32_t(random() % n);
        TKeyed* object = model.m_Collection[at];
        what = "delete";
        model.Erase(object, keyOf(object));
        model.m_Collection.erase(model.m_Collection.begin() + at);
        model.Shift(int32_t(at) + 1, -1);
        EXPECT_TRUE(index->Delete(object, true));
      } else if (roll < growth + 30) {
        // A key change: out under the old value, back under the new one.
        uint32_t at = uint32_t(random() % n);
        TKeyed* object = model.m_Collection[at];
        what = "key change";
        model.Erase(object, keyOf(object));
        EXPECT_TRUE(index->Delete(object, false));
        setKey(object, int32_t(random() % uint32_t(run.keys)));
        model.m_Filed.insert({keyOf(object), {object, int32_t(at)}});
        EXPECT_TRUE(index->Append(object, at, false));
      } else {
        uint32_t at = uint32_t(random() % n);
        TKeyed* object = model.m_Collection[at];
        what = "refile";
        model.Erase(object, keyOf(object));
        model.m_Filed.insert({keyOf(object), {object, int32_t(at)}});
        EXPECT_TRUE(index->UpdateItem(object));
      }
      std::string why = BTreeIndexProbe::Check(*index, nullptr, byNumber);
      ASSERT_EQ(why, "") << "after operation " << op << " (" << what << ")";
      if (op % 100 == 99 || op + 1 == run.operations) {
        BTreeIndexProbe::TFiled filed;
        ASSERT_EQ(BTreeIndexProbe::Check(*index, &filed), "");
        ASSERT_EQ(filed, model.Expected()) << "after operation " << op << " (" << what << ")";
        // Stored positions equal the collection's.
        for (auto& [object, position] : filed) ASSERT_EQ(model.m_Collection[size_t(position)], object);
      }
    }
    // Emptied one by one, the tree keeps its invariants down to an empty root leaf.
    while (!model.m_Collection.empty()) {
      uint32_t at = uint32_t(random() % model.m_Collection.size());
      index->Delete(model.m_Collection[at], true);
      model.m_Collection.erase(model.m_Collection.begin() + at);
      ASSERT_EQ(BTreeIndexProbe::Check(*index, nullptr, byNumber), "") << model.m_Collection.size() << " left";
    }
    EXPECT_TRUE(index->IsEmpty());
  }
}

class TSetOfKeyed : public CAnySet {
 public:
  using CAnySet::GetIndex;
};

// An index embedded in a set files like one on the heap; its root names the index as
// owner.
TEST_F(BTreeUpdateTest, EmbeddedIndexFiles) {
  auto* set = new TSetOfKeyed;
  CBTreeIndex& index = set->GetIndex();
  index.GetField() = m_NumberField;
  std::vector<TKeyed*> objects;
  for (int k = 0; k < 100; ++k) {
    objects.push_back(Keyed((k * 37) % 100));
    index.Append(objects.back(), uint32_t(k), false);
  }
  BTreeIndexProbe::TFiled filed;
  EXPECT_EQ(BTreeIndexProbe::Check(index, &filed), "");
  EXPECT_EQ(filed.size(), 100u);
  for (TKeyed* object : objects) index.Delete(object, false);
  EXPECT_TRUE(index.IsEmpty());
  delete set;
}

// Every change reaches the transaction through the changed object's guard: a stored
// node, leaf or key buffer whose stored bytes changed was recorded.
TEST_F(BTreeUpdateTest, EveryChangedPartIsRecorded) {
  CBTreeIndex* index = NewIndex(m_NumberField, 4);
  std::mt19937 random(5);
  std::vector<TKeyed*> objects;
  for (int k = 0; k < 60; ++k) {
    objects.push_back(Keyed(int32_t(random() % 20)));
    index->Append(objects.back(), uint32_t(k), false);
  }
  auto parts = [&]() {
    std::vector<CAnyObject*> out;
    std::vector<CBTreeNode*> stack{index->GetRoot()};
    while (!stack.empty()) {
      CBTreeNode* node = stack.back();
      stack.pop_back();
      out.push_back(node);
      for (uint32_t i = 0; i < node->GetCount(); ++i) {
        if (node->IsLeaf()) {
          CBLeafKey* e = static_cast<CBTreeLeaf*>(node)->Element(i);
          if (e->m_Position == CBLeafKey::kKeyBuffer) out.push_back(CBTreeNode::Target(e->m_Object));
          continue;
        }
        if (i == 0) stack.push_back(CBTreeNode::NodeOf(node->NodeItem(0)->m_Left));
        stack.push_back(CBTreeNode::NodeOf(node->NodeItem(i)->m_Right));
      }
    }
    return out;
  };
  // One transaction holds what every round changes; each round looks at its own records.
  testing::RecordingTransaction& t = BeginRecording();
  for (int round = 0; round < 40; ++round) {
    std::vector<CAnyObject*> before = parts();
    std::map<CAnyObject*, std::vector<uint8_t>> bytes;
    for (CAnyObject* part : before) {
      MarkStored(part);
      CStream s;  // in memory: references as they stand
      part->ObjectToBuffer(&s);
      auto* p = static_cast<const uint8_t*>(s.GetBuffer());
      bytes[part] = std::vector<uint8_t>(p, p + s.GetSize());
    }
    t.m_Modified.clear();
    TKeyed* object = objects[random() % objects.size()];
    if (round % 2) {
      index->Delete(object, true);
      object->m_Number = int32_t(random() % 20);
      index->Append(object, uint32_t(random() % objects.size()), true);
    } else {
      index->Append(Keyed(int32_t(random() % 20)), uint32_t(random() % objects.size()), true);
    }
    for (CAnyObject* part : before) {
      CStream s;
      part->ObjectToBuffer(&s);
      auto* p = static_cast<const uint8_t*>(s.GetBuffer());
      if (std::vector<uint8_t>(p, p + s.GetSize()) != bytes[part]) { EXPECT_TRUE(t.Recorded(part)) << round; }
    }
    ASSERT_EQ(BTreeIndexProbe::Check(*index), "");
  }
  EndRecording();
}

}  // namespace
}  // namespace gnx
