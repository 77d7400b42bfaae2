#include "gnx/enclosed_transaction.h"

#include <gtest/gtest.h>

#include <string>

#include "gnx/transactor.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"
#include "transaction_fixture.h"

namespace gnx {
namespace {

using testing::TItem;

class TSilentSink : public CTransactionEvent {
 public:
  void OnCommit(CTransaction*) override { ++m_Calls; }
  void OnRollback(CTransaction*) override { ++m_Calls; }
  int m_Calls = 0;
};

class EnclosedTest : public testing::TransactionTest {
 protected:
  CEnclosedTransaction* Enclosed(const char16_t* name) {
    return static_cast<CEnclosedTransaction*>(m_Client.GetEnclosedTransaction(name, nullptr));
  }
  uint8_t Tracking() { return g_KernelState->m_TrackNewObjects; }
};

// Undone alone: the objects get their values from before the enclosed transaction's
// first change of them; what the enclosing transaction holds stays as it was.
TEST_F(EnclosedTest, RollbackRestoresFieldsAndLeavesTheEnclosingOneAlone) {
  CTransaction* outer = Default();
  CEnclosedTransaction* inner = Enclosed(u"ApplyFieldsRegistration");
  TSilentSink sink;
  inner->AttachEvent(&sink);
  CPtr<TItem> shared = NewStored(1), own = NewStored(2), loose = new TItem(3);
  int alive = TItem::s_Alive;
  {
    CTransactor outerScope(outer);
    shared->Set(11);  // the enclosing transaction holds it from here on
    {
      CTransactor innerScope(inner);
      EXPECT_EQ(inner->GetEnclosing(), outer);
      EXPECT_EQ(inner->GetInheritedIdentifier(), 1);
      EXPECT_EQ(Tracking(), 1);
      shared->Set(12);
      shared->Set(13);
      own->Set(22);
      loose->Set(33);  // in memory only, still undone
      auto* made = new TItem(4);
      EXPECT_TRUE(made->GetLocalFlags() & CAnyObject::kNewInEnclosed);
      EXPECT_EQ(inner->GetNewObjects().GetCount(), 1u);
      EXPECT_EQ(Mark(own), 1);  // marked for the enclosing transaction
      EXPECT_EQ(inner->GetModifiedObjects()->GetCount(), 3u);
      EXPECT_TRUE(inner->HasObject(own));
      EXPECT_FALSE(outer->HasObject(own));
    }
    EXPECT_EQ(Tracking(), 0);
    inner->Rollback();
    EXPECT_EQ(m_Client.GetCurTransaction(), outer);
  }
  EXPECT_EQ(shared->m_Value, 11);
  EXPECT_EQ(own->m_Value, 2);
  EXPECT_EQ(loose->m_Value, 3);
  EXPECT_EQ(TItem::s_Alive, alive);  // the object made inside went with the rollback
  EXPECT_EQ(outer->GetModifiedObjects()->GetCount(), 1u);
  EXPECT_TRUE(outer->HasObject(shared));
  EXPECT_EQ(Mark(shared), 1);
  EXPECT_TRUE(Flags(shared) & CHeap::kModified);
  EXPECT_EQ(Mark(own), 0);
  EXPECT_FALSE(Flags(own) & CHeap::kModified);
  EXPECT_FALSE(inner->HasModifiedObjects());
  EXPECT_EQ(inner->GetNewObjects().GetCount(), 0u);
  EXPECT_EQ(sink.m_Calls, 0);
  inner->DetachEvent(&sink);
}

// Committed inside another transaction, the objects go to the enclosing transaction,
// which commits them; nothing reaches the store before. A transaction enclosed in an
// enclosed one passes what its encloser never changed on to the one that commits.
TEST_F(EnclosedTest, CommitHandsTheObjectsToTheEnclosingTransaction) {
  CTransaction* outer = Default();
  CEnclosedTransaction* middle = Enclosed(u"Graph");
  CEnclosedTransaction* inner = Enclosed(u"Fields");
  CPtr<TItem> a = NewStored(), b = NewStored(), loose = new TItem;
  CPtr<TItem> made;
  {
    CTransactor outerScope(outer);
    CTransactor middleScope(middle);
    a->Set(1);
    {
      CTransactor innerScope(inner);
      EXPECT_EQ(inner->GetInheritedIdentifier(), 1);
      b->Set(2);
      loose->Set(3);
      made = new TItem;
      EXPECT_TRUE(inner->Commit());
    }
    EXPECT_EQ(Tracking(), 1);  // the middle one still runs inside
    EXPECT_FALSE(made->GetLocalFlags() & CAnyObject::kNewInEnclosed);
    EXPECT_TRUE(middle->Commit());
  }
  EXPECT_EQ(Tracking(), 0);
  EXPECT_EQ(m_HandOff.m_Commits, 0);
  EXPECT_TRUE(outer->HasObject(a));
  EXPECT_TRUE(outer->HasObject(b));
  EXPECT_FALSE(outer->HasObject(loose));  // no stored identity: nothing to commit
  EXPECT_FALSE(middle->HasModifiedObjects());
  EXPECT_TRUE(outer->Commit());
  EXPECT_EQ(m_HandOff.m_Handed, 2u);
  EXPECT_EQ(a->m_Value, 1);
  EXPECT_EQ(b->m_Value, 2);
}

TEST_F(EnclosedTest, AloneItIsANamedTransactionAndKeepsItsChanges) {
  CEnclosedTransaction* alone = Enclosed(u"Alone");
  CPtr<TItem> stored = NewStored(), loose = new TItem;
  {
    CTransactor scope(alone);
    EXPECT_EQ(alone->GetEnclosing(), nullptr);
    EXPECT_EQ(Tracking(), 0);
    loose->Set(1);
    stored->Set(2);
    EXPECT_EQ(Mark(stored), alone->GetIdentifier());
    EXPECT_FALSE(alone->HasObject(loose));
    // A guard cleared after a real change, as a reference assignment on an object
    // already changed clears its own: the earlier change stays to be committed.
    CModificator guard(stored);
    guard.Clear();
    EXPECT_TRUE(alone->HasObject(stored));
  }
  EXPECT_TRUE(alone->Commit());
  EXPECT_EQ(m_HandOff.m_Handed, 1u);
  CNamedTransaction* holder = m_Client.GetTransaction(u"Holder", nullptr);
  CPtr<TItem> held = NewStored(5);
  {
    CTransactor scope(holder);
    held->Set(6);
  }
  std::string text;
  {
    CTransactor outer(Default());
    CTransactor scope(alone);
    try {
      held->Set(7);
    } catch (const gnxsys::CException& e) {
      text = std::to_string(e.GetCode()) + " " + platform::ToUtf8(e.GetText());
    }
  }
  EXPECT_EQ(text, "5006 Transaction 'Alone' (ID - 2) conflicts with transaction 'Holder' (ID - 3)");
  EXPECT_EQ(held->m_Value, 6);
  EXPECT_EQ(Tracking(), 0);
}

}  // namespace
}  // namespace gnx
