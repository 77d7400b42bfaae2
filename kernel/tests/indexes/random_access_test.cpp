// The string index's stored form and the numbered window over an index: the window's
// moves, its clamps at the count, and its answers against the index's own places.
#include "gnx/random_access.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "btree_tree_fixture.h"
#include "gnx/string_index.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ReadStored;
using testing::StoredBytes;

// Language, then root (page, block, base, flags), width, field.
const Bytes kStoredStringIndex = {0x02, 0, 0, 0, 0x10, 0, 0x01, 0, 0x03, 0, 0, 0,
                                  0x07, 0, 0,    0, 0x11, 0, 0x02, 0, 0x03, 0, 0, 0};

using StringIndexTest = testing::MetadataTest;

TEST_F(StringIndexTest, StoredFormIsLanguageThenTheTreesForm) {
  CStringIndex index;
  EXPECT_EQ(index.GetPreferredSize(), 24u);
  index.SetLangID(1);
  EXPECT_EQ(StoredBytes(index), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  CStringIndex back;
  ASSERT_TRUE(ReadStored(back, kStoredStringIndex));
  EXPECT_EQ(back.GetLangID(), 2);
  EXPECT_EQ(back.GetWidth(), 7u);
  EXPECT_EQ(StoredBytes(back), kStoredStringIndex);
  testing::ExpectBrokenFormsReadSafely<CStringIndex>(kStoredStringIndex, 70, 40);
}

class RandomAccessTest : public testing::BTreeTreeTest {
 protected:
  // count records over count / 3 values at width 4: key buffers across several leaves.
  void Build(uint32_t count) {
    m_Index = NewIndex(m_NumberField, 4);
    std::mt19937 random(5);
    for (uint32_t k = 0; k < count; ++k) m_Index->Append(Keyed(int32_t(random() % (count / 3 + 1))), k, false);
    for (uint32_t n = 0; n < count; ++n) m_Places.push_back(m_Index->GetInstance(n));
  }
  CBTreeIndex* m_Index = nullptr;
  std::vector<CAnyObject*> m_Places;
};

TEST_F(RandomAccessTest, WindowMovesAndClampsAtTheCount) {
  Build(100);
  CRandomAccess access;
  access.SetBIndex(m_Index, 100, 10);
  struct {
    uint32_t from, to, first, last;
  } cases[] = {
      {9, 3, 3, 9},       // swapped
      {20, 30, 20, 30},   // wholly after
      {25, 40, 25, 40},   // overlapping forward
      {10, 35, 10, 35},   // around
      {12, 20, 12, 20},   // inside
      {0, 5, 0, 5},       // wholly before
      {200, 250, 0, 99},  // both past the count
      {100, 100, 0, 99},  // the count itself is past the last place
      {50, 100, 50, 99},
      {98, 99, 98, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << ".." << c.to);
    access.CacheHint(c.from, c.to);
    EXPECT_EQ(access.GetFirstPos(), c.first);
    EXPECT_EQ(access.GetLastPos(), c.last);
    // Both window ends really stand on their places.
    EXPECT_EQ(access.GetInstance(c.first), m_Places[c.first]);
    EXPECT_EQ(access.GetInstance(c.last), m_Places[c.last]);
  }
}

TEST_F(RandomAccessTest, ReadersAgreeWithTheIndexsPlaces) {
  Build(150);
  CRandomAccess access;
  access.SetBIndex(m_Index, 150, 16);
  // Sequentially: each next place is one step of the current cursor.
  for (uint32_t n = 0; n < 150; ++n) {
    ASSERT_EQ(access[n], m_Places[n]) << n;
    EXPECT_EQ(access.GetCurrentPos(), n);
  }
  EXPECT_EQ(access[150], nullptr);
  EXPECT_EQ(access.GetInstance(150), nullptr);
  EXPECT_EQ(access.GetInstance(500), nullptr);

  std::mt19937 random(9);
  for (int round = 0; round < 300; ++round) {
    uint32_t n = random() % 150;
    uint32_t first = access.GetFirstPos(), last = access.GetLastPos();
    if (round % 2) {
      ASSERT_EQ(access.GetInstance(n), m_Places[n]) << n;
      // GetInstance never moves the window.
      EXPECT_EQ(access.GetFirstPos(), first);
      EXPECT_EQ(access.GetLastPos(), last);
    } else {
      ASSERT_EQ(access[n], m_Places[n]) << n;
      // Outside the window, the window now starts at n.
      if (n < first || n > last) {
        EXPECT_EQ(access.GetFirstPos(), n);
      }
    }
  }
}

TEST_F(RandomAccessTest, ValueHintAndCountZero) {
  Build(60);
  CRandomAccess access;
  access.SetBIndex(m_Index, 0, 8);  // count 0 changes nothing: nothing to read
  EXPECT_EQ(access[0], nullptr);
  access.SetBIndex(m_Index, 60, 8);
  auto* seventh = static_cast<testing::TKeyed*>(m_Places[7]);
  uint32_t first = 0;
  while (static_cast<testing::TKeyed*>(m_Places[first])->m_Number != seventh->m_Number) ++first;
  CInteger value(seventh->m_Number);
  EXPECT_EQ(access.CacheHint(&value), first);
  EXPECT_EQ(access.GetFirstPos(), first);
  EXPECT_EQ(access.GetLastPos(), first + 8);
  EXPECT_EQ(access[first], m_Places[first]);
  // Beyond every key the cursor stands on the last key, on its first object.
  uint32_t lastKey = 59;
  auto number = [&](uint32_t n) { return static_cast<testing::TKeyed*>(m_Places[n])->m_Number; };
  while (lastKey > 0 && number(lastKey - 1) == number(59)) --lastKey;
  CInteger beyond(1000);
  EXPECT_EQ(access.CacheHint(&beyond), lastKey);
}

}  // namespace
}  // namespace gnx
