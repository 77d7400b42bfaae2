/*
 * Exercises an untyped map of 64-bit keys and values and then its typed counterpart, going by what
 * a caller can observe. Small maps built by hand pin down shared buckets, repeated keys, positions
 * and resets, and a long random run compares the same operations with a standard-library model.
 * The typed tests add key conversion and the counting of held objects. Releases are observed
 * through a global list that the element's destructor fills, so the list has to be set before the
 * map lets go of anything.
 */
#include "gnx/map.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "gnx/ptr.h"
#include "object_fixture.h"

namespace gnx {
namespace {

class MapTest : public testing::KernelTest {};

// K and P choose the overload: a 64-bit argument is a key or a value, a 32-bit one a position. A
// bare int literal would convert equally well to both and be ambiguous.
int64_t K(int64_t v) { return v; }
uint32_t P(uint32_t v) { return v; }

TEST_F(MapTest, BucketsChainsAndHiddenKeys) {
  CAnyMap map;
  // The keys below depend on this default size: 1029 is 5 + 1024 and 2053 is 5 + 2 * 1024, so all
  // three meet in one bucket.
  EXPECT_EQ(map.GetTableSize(), 1024u);
  EXPECT_TRUE(map.IsEmpty());
  map.DoAppend(K(5), K(50));
  map.DoAppend(K(1029), K(10290));  // same bucket as 5
  EXPECT_EQ(map.DoGetInstance(K(5)), 50);
  EXPECT_EQ(map.DoGetInstance(K(1029)), 10290);
  EXPECT_EQ(map.DoGetInstance(K(2053)), 0);  // same bucket, absent

  map.DoAppend(K(5), K(51));  // hides the first
  EXPECT_EQ(map.GetCount(), 3u);
  EXPECT_EQ(map.DoGetInstance(K(5)), 51);
  // A delete takes away the newest entry of the key and uncovers the older one. Of the three
  // entries, two deletes of key 5 leave the one for 1029, and a third finds nothing.
  EXPECT_TRUE(map.DoDelete(K(5)));
  EXPECT_EQ(map.DoGetInstance(K(5)), 50);
  EXPECT_TRUE(map.DoDelete(K(5)));
  EXPECT_FALSE(map.DoDelete(K(5)));
  EXPECT_EQ(map.DoGetInstance(K(1029)), 10290);
  EXPECT_EQ(map.GetCount(), 1u);

  // Negative and large keys stay whole and land in the table.
  map.DoAppend(K(-7), K(1));
  map.DoAppend(K(0x1234567800000005), K(2));
  EXPECT_EQ(map.DoGetInstance(K(-7)), 1);
  EXPECT_EQ(map.DoGetInstance(K(0x1234567800000005)), 2);
  // The low 32 bits of the large key are also 5, so a map that cut its keys would answer 2 here.
  EXPECT_EQ(map.DoGetInstance(K(5)), 0);
}

TEST_F(MapTest, PositionsAndValues) {
  CAnyMap map(16);
  for (int64_t k : {10, 20, 30}) map.DoAppend(k, k * 2);
  EXPECT_EQ(map.DoGetKey(P(0)), 10);
  EXPECT_EQ(map.DoGetInstance(P(2)), 60);
  // The count is the first position past the end, and it yields 0 instead of failing.
  EXPECT_EQ(map.DoGetKey(P(map.GetCount())), 0);
  EXPECT_EQ(map.DoGetInstance(P(3)), 0);

  // A deleted slot is never shown and is the next one used.
  map.DoDelete(K(10));
  // Positions count live entries, so with the first slot empty position 0 moves on to the second.
  EXPECT_EQ(map.DoGetKey(P(0)), 20);
  map.DoAppend(K(40), K(80));
  EXPECT_EQ(map.DoGetKey(P(0)), 40);  // took slot 1 back
  EXPECT_EQ(map.DoGetKey(P(2)), 30);

  // IsExist and this form of DoGetKey search by value: 60 is the value of key 30, while 20 is
  // present as a key but not as a value.
  EXPECT_TRUE(map.IsExist(K(60)));
  EXPECT_FALSE(map.IsExist(K(20)));
  EXPECT_EQ(map.DoGetKey(K(80)), 40);
  EXPECT_EQ(map.DoGetKey(K(99)), 0);

  map.DoSetInstance(K(30), K(7));
  map.DoSetInstance(K(50), K(9));  // absent: appended
  EXPECT_EQ(map.DoGetInstance(K(30)), 7);
  EXPECT_EQ(map.DoGetInstance(K(50)), 9);
  EXPECT_EQ(map.GetCount(), 4u);

  // Changing the table size drops the entries; they are not spread over the new buckets.
  map.SetTableSize(8);
  EXPECT_EQ(map.GetCount(), 0u);
  EXPECT_EQ(map.DoGetInstance(K(30)), 0);
  map.DoAppend(K(3), K(4));
  EXPECT_EQ(map.DoGetKey(P(0)), 3);
  EXPECT_EQ(map.GetCount(), 1u);
  map.Clear();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.DoGetKey(P(0)), 0);
  map.DoAppend(K(11), K(12));  // after Clear the entries start over
  EXPECT_EQ(map.DoGetKey(P(0)), 11);
}

// Random operations against a model that keeps, per key, its values newest first.
TEST_F(MapTest, AgreesWithAModelUnderRandomOperations) {
  auto* map = new CAnyMap(64);
  std::unordered_map<int64_t, std::vector<int64_t>> model;
  std::mt19937_64 random(20261215);
  size_t count = 0;
  for (int step = 0; step < 20000; ++step) {
    // Keys run from -20 to 279. That is 300 keys over 64 buckets, so chains are long and negative
    // keys take part.
    int64_t key = static_cast<int64_t>(random() % 300) - 20;
    int64_t value = static_cast<int64_t>(random());
    // Indexing creates an empty list for a key not seen before, which is how the model says the
    // key is absent.
    auto& values = model[key];
    switch (random() % 4) {
      case 0:
        map->DoAppend(key, value);
        values.insert(values.begin(), value);
        ++count;
        break;
      case 1: {
        bool had = !values.empty();
        ASSERT_EQ(map->DoDelete(key), had) << step;
        if (had) {
          values.erase(values.begin());
          --count;
        }
        break;
      }
      case 2:
        map->DoSetInstance(key, value);
        if (values.empty()) {
          values.push_back(value);
          ++count;
        } else {
          values.front() = value;
        }
        break;
      default:
        ASSERT_EQ(map->DoGetInstance(key), values.empty() ? 0 : values.front()) << step;
    }
    ASSERT_EQ(map->GetCount(), count);
  }
  size_t seen = 0;
  for (uint32_t p = 0; p < map->GetCount(); ++p) {
    // The model does not track slot order, so a position is checked just for a value that belongs
    // to its key.
    auto& values = model[map->DoGetKey(p)];
    EXPECT_NE(std::find(values.begin(), values.end(), map->DoGetInstance(p)), values.end());
    ++seen;
  }
  EXPECT_EQ(seen, count);
  delete map;
}

// --- typed maps ---

std::vector<int>* g_Released = nullptr;
class TWindow : public CAnyObject {
 public:
  explicit TWindow(int id) : m_Id(id) {}
  ~TWindow() override {
    if (g_Released) g_Released->push_back(m_Id);
  }
  int m_Id;
};

TEST_F(MapTest, TypedMapOfCountedPointers) {
  std::vector<int> released;
  g_Released = &released;
  SetCollecting(true);
  {
    CMap<int32_t, CPtr<TWindow>> windows;
    auto* a = new TWindow(1);
    auto* b = new TWindow(2);
    windows.Append(-1, a);  // a 32-bit handle, zero-extended
    windows.Append(7, b);
    // The key is held as 0xFFFFFFFF and has to narrow back to -1.
    EXPECT_EQ(windows.GetKeyAt(0), -1);
    EXPECT_TRUE(windows.IsExistKey(-1));
    EXPECT_EQ(windows.GetAt(-1).Get(), a);
    EXPECT_EQ(a->GetPtrCount(), 1);
    EXPECT_EQ(windows.GetAt(99).Get(), nullptr);
    EXPECT_TRUE(windows.IsExistValue(b));
    EXPECT_EQ(windows.GetKeyOf(b), 7);

    windows.SetAt(7, windows.GetAt(7));  // the same value again: kept alive
    EXPECT_EQ(b->GetPtrCount(), 1);
    EXPECT_TRUE(released.empty());
    windows.SetAt(7, new TWindow(3));  // the old value is released
    EXPECT_EQ(released, std::vector<int>{2});
    EXPECT_TRUE(windows.Delete(-1));
    EXPECT_EQ(released, (std::vector<int>{2, 1}));
    windows.Append(8, new TWindow(4));
  }
  // The typed destructor released the rest, last bucket first.
  EXPECT_EQ(released, (std::vector<int>{2, 1, 4, 3}));
  // The list is a local of this test, so a window destroyed later must not find a pointer to it.
  g_Released = nullptr;
}

TEST_F(MapTest, PointerKeysAreWhole) {
  CMap<void*, uint32_t> map(16);
  void* low = reinterpret_cast<void*>(uintptr_t{0x10});
  // Both pointers have the same low 32 bits. Cut to that width they would be one key, and the
  // second append would hide the first.
  void* high = reinterpret_cast<void*>(uintptr_t{0x7F0000000010});
  map.Append(low, 1);
  map.Append(high, 2);
  EXPECT_EQ(map.GetAt(low), 1u);
  EXPECT_EQ(map.GetAt(high), 2u);
  EXPECT_EQ(map.GetKeyAt(1), high);
  CObjectID id;
  id.SetID(0x0003'0002'0001);
  CMap<CObjectID, uint16_t> users;
  users.Append(id, 9);
  EXPECT_EQ(users.GetAt(id), 9);
  EXPECT_TRUE(users.GetKeyAt(0).IsEqual(id));
}

}  // namespace
}  // namespace gnx
