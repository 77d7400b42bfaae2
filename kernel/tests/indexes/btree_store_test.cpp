// A balanced-tree index built in one transaction, committed and read back from the
// database after a restart of the kernel: every node, leaf and key buffer made in the
// transaction reached the file, and the tree walks equal to what was filed.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "btree_index_probe.h"
#include "gnx/btree_index.h"
#include "gnx/btree_node.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/integer.h"
#include "gnx/reference.h"
#include "gnx/stream.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"

namespace gnx::testing {
namespace {

class BTreeStoreTest : public StartedKernelTest {
 protected:
  CClass* Class(const char16_t* name) {
    CClass* cls = Server()->FindClass(CString(name), true);
    EXPECT_NE(cls, nullptr) << "no class";
    return cls;
  }
};

// Integers indexed by their value: 40 values over 200 records, so most elements are
// key buffers, at width 4 so that the tree has several levels.
TEST_F(BTreeStoreTest, ATreeCommittedInOneTransactionReadsBackWhole) {
  constexpr int kRecords = 200;
  constexpr int kValues = 40;
  auto valueOf = [](int k) { return (k * 7) % kValues; };
  CObjectID id;
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    CClass* integer = Class(u"CInteger");
    ASSERT_NE(integer, nullptr);
    auto* index = dynamic_cast<CBTreeIndex*>(Class(u"CBTreeIndex")->CreateInstance());
    ASSERT_NE(index, nullptr);
    index->AddRef();  // a root of the database
    CStream form;
    form.SetLocalFlags(CAnyObject::kStorageStream);
    std::vector<uint8_t> bytes(20, 0);
    bytes[8] = 4;
    form.Write(bytes.data(), 20);
    form.Seek(0);
    ASSERT_TRUE(index->ObjectFromBuffer(&form));
    index->GetField() = integer->GetField(CString(u"m_Value"));
    for (int k = 0; k < kRecords; ++k) {
      auto* record = static_cast<CInteger*>(integer->CreateInstance());
      record->SetValue(int64_t(valueOf(k)));
      index->Append(record, uint32_t(k), false);
    }
    ASSERT_EQ(BTreeIndexProbe::Check(*index), "");
    index->CommitObject(0, false);
    ASSERT_TRUE(scope.GetTransaction()->SynchronousCommit());
    id = *index->GetObjectID();
  }
  ASSERT_TRUE(id.IsExist());

  ASSERT_TRUE(Restart());
  CAnySoftRef ref;
  *ref.GetRawID() = id;
  ref.GetRawID()->SetFlags(static_cast<uint16_t>(id.GetFlags() | CAbstractRef::kSoft));
  auto* index = dynamic_cast<CBTreeIndex*>(ref.DoGetInstance(nullptr, false));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetWidth(), 4u);
  ASSERT_NE(index->GetRoot(), nullptr);
  EXPECT_FALSE(index->GetRoot()->IsLeaf());
  BTreeIndexProbe::TFiled filed;
  ASSERT_EQ(BTreeIndexProbe::Check(*index, &filed), "");
  ASSERT_EQ(filed.size(), size_t(kRecords));
  // In value order, each value's records in filing order (ascending positions).
  std::multimap<int, int> expected;
  for (int k = 0; k < kRecords; ++k) expected.insert({valueOf(k), k});
  size_t at = 0;
  for (auto& [value, position] : expected) {
    auto* record = dynamic_cast<CInteger*>(filed[at].first);
    ASSERT_NE(record, nullptr) << at;
    EXPECT_EQ(record->GetValue(), value) << at;
    EXPECT_EQ(filed[at].second, position) << at;
    ++at;
  }
}

}  // namespace
}  // namespace gnx::testing
