#include "gnx/btree_index.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gnx/any_set.h"
#include "gnx/factory.h"
#include "gnx/field.h"
#include "gnx/stream.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using BTreeIndexTest = testing::KernelTest;

Bytes BytesOf(const CStream& stream) {
  const uint8_t* p = static_cast<const uint8_t*>(stream.GetBuffer());
  return p ? Bytes(p, p + stream.GetSize()) : Bytes();
}

// Stored forms are read from and written to storage streams, where references are
// identifiers as they stand.
void Fill(CStream& stream, const Bytes& bytes) {
  stream.SetLocalFlags(CAnyObject::kStorageStream);
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream.Seek(0);
}

// Root (page, block, base, flags), width, field.
const Bytes kNewIndex = {0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kStoredIndex = {0x10, 0, 0x01, 0, 0x03, 0, 0, 0, 0x07, 0, 0, 0,
                            0x11, 0, 0x02, 0, 0x03, 0, 0, 0};

TEST_F(BTreeIndexTest, StoredFormIsRootWidthField) {
  CBTreeIndex index;
  EXPECT_EQ(index.GetPreferredSize(), 20u);
  CStream stream;
  ASSERT_TRUE(index.ObjectToBuffer(&stream));
  EXPECT_EQ(BytesOf(stream), kNewIndex);

  // Read back, an index keeps the width it was built with and its references.
  CBTreeIndex back;
  CStream stored;
  Fill(stored, kStoredIndex);
  ASSERT_TRUE(back.ObjectFromBuffer(&stored));
  CStream again;
  again.SetLocalFlags(CAnyObject::kStorageStream);
  ASSERT_TRUE(back.ObjectToBuffer(&again));
  EXPECT_EQ(BytesOf(again), kStoredIndex);

  for (size_t cut = 0; cut < kStoredIndex.size(); ++cut) {
    CBTreeIndex partial;
    CStream truncated;
    Fill(truncated, Bytes(kStoredIndex.begin(), kStoredIndex.begin() + cut));
    EXPECT_FALSE(partial.ObjectFromBuffer(&truncated)) << cut;
  }
}

// Damaged and garbage forms: never a crash; a pointer form is refused; what is taken
// is written back as it was read, but for the soft mark (both references own).
TEST_F(BTreeIndexTest, DamagedStoredForms) {
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    Bytes bytes = kStoredIndex;
    if (round % 2) {
      bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    } else {
      bytes.resize(random() % 28);
      for (auto& b : bytes) b = static_cast<uint8_t>(random());
    }
    CBTreeIndex index;
    CStream stream;
    Fill(stream, bytes);
    bool pointerForm = bytes.size() >= 20 && ((bytes[6] & 0x40) || (bytes[18] & 0x40));
    bool taken = index.ObjectFromBuffer(&stream);
    EXPECT_EQ(taken, bytes.size() >= 20 && !pointerForm) << round;
    if (!taken) continue;
    CStream out;  // not a storage stream: the references are written as they stand
    ASSERT_TRUE(index.ObjectToBuffer(&out));
    Bytes expected(bytes.begin(), bytes.begin() + 20);
    expected[6] &= ~0x20;
    expected[18] &= ~0x20;
    EXPECT_EQ(BytesOf(out), expected) << round;
  }
}

TEST_F(BTreeIndexTest, ClearEmptiesTheRootAndKeepsTheField) {
  CBTreeIndex index;
  CStream stored;
  Fill(stored, kStoredIndex);
  ASSERT_TRUE(index.ObjectFromBuffer(&stored));
  index.Clear();
  CStream out;
  out.SetLocalFlags(CAnyObject::kStorageStream);
  ASSERT_TRUE(index.ObjectToBuffer(&out));
  Bytes expected = kStoredIndex;
  std::fill(expected.begin(), expected.begin() + 8, 0);
  EXPECT_EQ(BytesOf(out), expected);
  index.Clear();  // an empty index stays empty
  EXPECT_EQ(index.GetPositionInContainer(&index), -2);  // nothing is filed
  EXPECT_FALSE(index.IsExist(&index));
}

TEST_F(BTreeIndexTest, OwnSlots) {
  CFactory<CBTreeIndex> factory;  // made by class name like every index
  auto* made = static_cast<CBTreeIndex*>(factory.CreateInstance());
  ASSERT_NE(made, nullptr);
  CStream form;
  ASSERT_TRUE(made->ObjectToBuffer(&form));
  EXPECT_EQ(BytesOf(form), kNewIndex);
  delete made;

  CBTreeIndex index;
  EXPECT_TRUE(index.GetTypeTitle().IsEqual(u"Balanced Tree Index", true));
  struct {
    char16_t c;
    bool quote;
  } cases[] = {{u'"', true}, {u'\'', true}, {u'`', false}, {u'a', false}, {0, false}, {u'\u201C', false}};
  for (auto& c : cases) {
    EXPECT_EQ(index.IsOpeningQuote(c.c), c.quote) << int(c.c);
    EXPECT_EQ(index.IsClosingQuote(c.c), c.quote) << int(c.c);
  }
}

class TProbeSet : public CAnySet {
 public:
  using CAnySet::GetIndex;
};

// The set's index lets go of its field when the set goes; clearing the index alone
// keeps it.
TEST_F(BTreeIndexTest, SetReleasesItsIndexField) {
  auto* field = new CField;
  auto* set = new TProbeSet;
  set->GetIndex().GetField() = field;
  EXPECT_EQ(field->GetPtrCount(), 1);
  set->GetIndex().Clear();
  EXPECT_EQ(field->GetPtrCount(), 1);
  delete set;
  EXPECT_EQ(field->GetPtrCount(), 0);
  delete field;

  TProbeSet onStack;  // a value may live on the stack too
  CStream out;
  ASSERT_TRUE(onStack.GetIndex().ObjectToBuffer(&out));
  EXPECT_EQ(BytesOf(out), kNewIndex);
}

}  // namespace
}  // namespace gnx
