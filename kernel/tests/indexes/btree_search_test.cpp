// Reading the tree: look-ups, places, the depth listing and the cursor, over a tree
// of several levels with key buffers, against what the structural probe collects.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "btree_tree_fixture.h"
#include "gnx/array.h"

namespace gnx {
namespace {

using testing::BTreeIndexProbe;
using testing::TKeyed;
using BTreeSearchTest = testing::BTreeTreeTest;

class BTreeReadTest : public BTreeSearchTest {
 protected:
  // 120 records over 40 values at width 4: several levels, many key buffers.
  void Build() {
    m_Index = NewIndex(m_NumberField, 4);
    std::mt19937 random(17);
    for (uint32_t k = 0; k < 120; ++k) {
      m_Records.push_back(Keyed(int32_t(10 * (random() % 40))));
      m_Index->Append(m_Records.back(), k, false);
    }
    m_Filed = Filed(m_Index);
    ASSERT_EQ(m_Filed.size(), 120u);
  }
  CBTreeIndex* m_Index = nullptr;
  std::vector<TKeyed*> m_Records;
  BTreeIndexProbe::TFiled m_Filed;
};

TEST_F(BTreeReadTest, CursorWalksBothWaysAndStartsAgainPastTheEnd) {
  Build();
  std::vector<CAnyObject*> order;
  for (auto& [object, position] : m_Filed) order.push_back(object);
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "the index's cursor" : "a cursor of the caller's");
    CBTreeIndex::TIterator it;
    auto next = [&] { return own ? m_Index->GetNext() : m_Index->GetNext(it); };
    auto previous = [&] { return own ? m_Index->GetPrevious() : m_Index->GetPrevious(it); };
    std::vector<CAnyObject*> forward, backward;
    forward.push_back(own ? m_Index->GetFirst() : m_Index->GetFirst(it));
    for (CAnyObject* o = next(); o; o = next()) forward.push_back(o);
    EXPECT_EQ(forward, order);
    EXPECT_EQ(next(), order.front());  // past the end it starts again
    backward.push_back(own ? m_Index->GetLast() : m_Index->GetLast(it));
    for (CAnyObject* o = previous(); o; o = previous()) backward.push_back(o);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, order);
    EXPECT_EQ(previous(), order.back());
    EXPECT_EQ(own ? m_Index->GetCurrent() : m_Index->GetCurrent(it), order.back());
  }
}

TEST_F(BTreeReadTest, PlacesPositionsAndLookUps) {
  Build();
  for (uint32_t n = 0; n < m_Filed.size(); ++n) {
    EXPECT_EQ(m_Index->GetInstance(n), m_Filed[n].first) << n;
    EXPECT_EQ(m_Index->GetPositionInContainer(m_Filed[n].first), m_Filed[n].second) << n;
    // On that very object, also inside a key buffer; the cursor goes on from there.
    CBTreeIndex::TIterator it;
    EXPECT_EQ(m_Index->SetCurrent(m_Filed[n].first, it), m_Filed[n].first) << n;
    EXPECT_EQ(m_Index->GetNext(it), n + 1 < m_Filed.size() ? m_Filed[n + 1].first : nullptr) << n;
  }
  EXPECT_EQ(m_Index->GetInstance(120), nullptr);
  EXPECT_EQ(m_Index->GetMin(), m_Filed.front().first);
  // The last element's key: a key buffer's first object.
  auto* last = static_cast<TKeyed*>(m_Index->GetMax());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->m_Number, static_cast<TKeyed*>(m_Filed.back().first)->m_Number);

  // Values filed and not; an object of a filed value that is not itself filed.
  CInteger filed(static_cast<TKeyed*>(m_Filed[7].first)->m_Number), missing(5);
  EXPECT_TRUE(m_Index->IsExist(&filed));
  EXPECT_FALSE(m_Index->IsExist(&missing));
  TKeyed* stranger = Keyed(static_cast<TKeyed*>(m_Filed[7].first)->m_Number);
  EXPECT_EQ(m_Index->GetPositionInContainer(stranger), -2);
  EXPECT_EQ(m_Index->GetPositionInContainer(Keyed(5)), -2);

  // The depth listing: the root's separators, and at the leaves every element's key.
  CPtr<CAnyArray> top(new CAnyArray), leaves(new CAnyArray);
  m_Index->GetLevel(top.Get(), 1);
  ASSERT_EQ(top->GetCount(), m_Index->GetRoot()->GetCount());
  EXPECT_EQ(top->DoGetInstance(0), m_Index->GetRoot()->GetKey(m_Index->GetRoot()->GetItem(0)));
  m_Index->GetLevel(leaves.Get(), 100);
  CAnyObject* previous = nullptr;
  uint32_t distinct = 0;
  for (auto& [object, position] : m_Filed) {
    auto* keyed = static_cast<TKeyed*>(object);
    if (previous && static_cast<TKeyed*>(previous)->m_Number == keyed->m_Number) continue;
    ASSERT_LT(distinct, leaves->GetCount());
    EXPECT_EQ(static_cast<TKeyed*>(leaves->DoGetInstance(distinct))->m_Number, keyed->m_Number);
    previous = object;
    ++distinct;
  }
  EXPECT_EQ(leaves->GetCount(), distinct);
}

// Placing by value: forward on the first object at or after it, backward on the last
// at or before it; beyond every key forward gives the last object, before every key
// backward the first.
TEST_F(BTreeSearchTest, PlacingByValue) {
  CBTreeIndex* index = NewIndex(m_NumberField);
  CInteger one(1);
  EXPECT_EQ(index->SetCurrent(&one, true), nullptr);  // no root yet
  TKeyed* ten = Keyed(10);
  TKeyed* twentyA = Keyed(20);
  TKeyed* twentyB = Keyed(20);
  TKeyed* thirty = Keyed(30);
  index->Append(ten, 0, false);
  index->Append(twentyA, 1, false);
  index->Append(twentyB, 2, false);
  index->Append(thirty, 3, false);
  struct Case {
    int32_t value;
    bool forward;
    TKeyed* expected;
  } cases[] = {
      {5, true, ten},       {10, true, ten},      {15, true, twentyA}, {20, true, twentyA},
      {25, true, thirty},   {35, true, thirty},   {5, false, ten},     {10, false, ten},
      {15, false, ten},     {20, false, twentyB}, {25, false, twentyB}, {35, false, thirty},
  };
  for (const Case& c : cases) {
    CInteger value(c.value);
    CBTreeIndex::TIterator it;
    EXPECT_EQ(index->SetCurrent(&value, it, c.forward), c.expected) << c.value << (c.forward ? " forward" : " backward");
  }
  EXPECT_EQ(index->SetCurrent(static_cast<CAnyDomain*>(nullptr), true), nullptr);
  // An unfiled object whose value is filed under one other object answers that one.
  EXPECT_EQ(index->SetCurrent(Keyed(10)), ten);
  EXPECT_EQ(index->SetCurrent(Keyed(20)), nullptr);  // not in the key buffer
  EXPECT_EQ(index->GetCurrent(), nullptr);
  EXPECT_EQ(index->SetCurrent(twentyB), twentyB);
  EXPECT_EQ(index->GetPrevious(), twentyA);
  EXPECT_EQ(index->GetPrevious(), ten);
  EXPECT_EQ(index->GetPrevious(), nullptr);

  // Three objects: places 0 .. 2.
  CBTreeIndex* small = NewIndex(m_NumberField);
  for (int k = 0; k < 3; ++k) small->Append(Keyed(k), uint32_t(k), false);
  EXPECT_EQ(static_cast<TKeyed*>(small->GetInstance(0))->m_Number, 0);
  EXPECT_EQ(small->GetInstance(3), nullptr);
}

}  // namespace
}  // namespace gnx
