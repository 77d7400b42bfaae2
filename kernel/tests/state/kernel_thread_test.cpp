// The kernel's thread: a call from another thread into a table, an index, the object
// cache or a commit is refused before it touches anything, under the key that names
// the call; a hand-over lets a thread work for its scope; without a kernel every
// thread passes.
#include "gnx/kernel_thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "gnx/btree_index.h"
#include "gnx/integer.h"
#include "gnx/reference.h"
#include "gnx/table.h"
#include "gnx/testing/another_thread.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"

namespace gnx {
namespace {

using testing::OnAnotherThread;
using testing::TRefusal;

class KernelThreadTest : public testing::StartedKernelTest {};

TEST_F(KernelThreadTest, ACallFromAnotherThreadIsRefusedBeforeItTouchesAnything) {
  CPtr<CTable> table(new CTable);
  CPtr<CBTreeIndex> index(new CBTreeIndex);
  CPtr<CInteger> value(new CInteger(7));
  struct TCase {
    const char* what;
    std::function<void()> call;
    const char* key;
  };
  const TCase cases[] = {
      {"a table's record count", [&] { table->GetCount(); }, "internal.gnx.CTable.GetCount.foreign_thread"},
      {"a record appended to a table", [&] { table->AppendRecord(value.Get(), true, false); },
       "internal.gnx.CTable.AppendRecord.foreign_thread"},
      {"an object filed in an index", [&] { index->Append(value.Get(), 0, false); },
       "internal.gnx.CBTreeIndex.Append.foreign_thread"},
      {"a reference set through the object cache",
       [&] {
         CRef<CAnyObject> ref;
         ref = value.Get();
       },
       "internal.gnx.CCacheL1.SetInstance.foreign_thread"},
      {"a commit", [&] { Client()->GetDefaultTransaction()->Commit(); },
       "internal.gnx.CTransaction.Commit.foreign_thread"},
  };
  // A change guard that ran on the other thread would record here.
  CTransactor scope(Client()->GetDefaultTransaction());
  const uint32_t counted = value->GetPtrCount();
  for (const TCase& c : cases) {
    const TRefusal refusal = OnAnotherThread(c.call);
    EXPECT_EQ(refusal.key, c.key) << c.what;
    std::string call = std::string(c.key).substr(std::string("internal.gnx.").size());
    call.resize(call.size() - std::string(".foreign_thread").size());
    EXPECT_EQ(refusal.text, call + " refused: the calling thread does not own the databases") << c.what;
  }
  EXPECT_EQ(table->GetCount(), 0u);
  EXPECT_TRUE(index->IsEmpty());
  EXPECT_EQ(value->GetPtrCount(), counted);
  EXPECT_FALSE(Client()->GetDefaultTransaction()->HasModifiedObjects());
}

TEST_F(KernelThreadTest, AHandOverLetsAThreadWorkForItsScopeOnly) {
  CPtr<CTable> table(new CTable);
  const TRefusal refusal = OnAnotherThread([&] {
    {
      CThreadHandOver outer;
      EXPECT_TRUE(IsKernelThread());
      {
        CThreadHandOver inner;
        EXPECT_EQ(table->GetCount(), 0u);
      }
      EXPECT_EQ(table->GetCount(), 0u);  // the outer scope still holds
    }
    table->GetCount();
  });
  EXPECT_EQ(refusal.key, "internal.gnx.CTable.GetCount.foreign_thread");
  EXPECT_TRUE(IsKernelThread());
}

TEST_F(KernelThreadTest, WithoutAKernelEveryThreadPasses) {
  Stop();
  bool passes = false;
  std::thread([&] { passes = IsKernelThread(); }).join();
  EXPECT_TRUE(passes);
}

}  // namespace
}  // namespace gnx
