// In a started kernel an object whose class is not registered is never stored: its
// block would name no class and could not be read back by reference. Storing it on
// its own raises; reached through a stored object, it fails the commit.
#include <gtest/gtest.h>

#include "gnx/array.h"
#include "gnx/ptr.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"

namespace gnx::testing {
namespace {

constexpr const char* kRefusal = "internal.gnx.CCacheL2.StoreObject.unregistered_class";

// A compiled class no library hands to the registry.
class CUnlisted : public CAnyObject {};

class UnregisteredStore : public StartedKernelTest {};

TEST_F(UnregisteredStore, StoringItOnItsOwnRaisesAndPlacesNothing) {
  CTransactor scope(Client()->GetDefaultTransaction());
  CPtr<CUnlisted> unlisted(new CUnlisted);
  SinkCapture sink;
  EXPECT_ANY_THROW(unlisted->CommitObject(0, false));
  EXPECT_NE(sink.Output().find(kRefusal), std::string::npos) << sink.Output();
  EXPECT_NE(sink.Output().find("CUnlisted"), std::string::npos) << sink.Output();
  EXPECT_FALSE(unlisted->GetObjectID()->IsExist());
}

TEST_F(UnregisteredStore, ReachedThroughAStoredObjectItFailsTheCommit) {
  CTransaction* transaction = Client()->GetDefaultTransaction();
  CTransactor scope(transaction);
  auto* list = new CArray<CAnyObject>;
  list->AddRef();
  list->CommitObject(0, false);
  ASSERT_TRUE(transaction->SynchronousCommit());
  list->Append(new CUnlisted);
  SinkCapture sink;
  EXPECT_FALSE(transaction->SynchronousCommit());
  EXPECT_NE(sink.Output().find(kRefusal), std::string::npos) << sink.Output();
}

}  // namespace
}  // namespace gnx::testing
