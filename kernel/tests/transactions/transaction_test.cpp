/*
 * Checks a transaction's bookkeeping: which changed objects it lists, and what nesting, commit,
 * rollback, adoption and suspension do to its lists, to the block marks and to the client's
 * current transaction. A change starts in TItem::Set, whose CModificator guard reports it to the
 * transaction that a CTransactor scope has made current. The fixture's hand-off then shows what a
 * commit gives away, and its cache shows what a rollback reads again. Client, cache and hand-off
 * are new for each test but shared by the steps inside one, so counts such as m_Commits add up
 * from step to step.
 */
#include "gnx/transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gnx/testing/sink_capture.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/enclosed_transaction.h"
#include "gnx/named_transaction.h"
#include "gnx/transactor.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"
#include "transaction_fixture.h"

namespace gnx {
namespace {

using testing::TItem;

// A condition passed here prints as 0 or 1, so flags and counts can stand side by side in the
// expected texts.
std::string N(long long v) { return std::to_string(v); }

class TransactionRules : public testing::TransactionTest {};

// The main rules of a transaction, each case a short story told back as text.
TEST_F(TransactionRules, Table) {
  // The rows capture by reference and run after the table is built, so the owners have to be
  // declared outside it. Only their addresses matter, as part of the key of a named transaction.
  CAnyObject owner1, owner2;
  struct TCase {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
  } cases[] = {
      {"a Commit inside a nested Begin does nothing; the outer one commits",
       [&] {
         CTransaction* t = Default();
         CPtr<TItem> a = NewStored();
         // The counter is static and may already have moved, so only the difference from this
         // reading is compared.
         uint32_t counter = CTransaction::GetTransactionCounter();
         std::string out;
         {
           CTransactor outer(t);
           {
             CTransactor inner(t);
             a->Set(1);
             // The inner Commit answers true although the hand-off was not called: "inner 1/0".
             // The changes stay listed for the outer scope, so true here does not mean that
             // anything was written.
             bool committed = t->Commit();
             out += "inner " + N(committed) + "/" + N(m_HandOff.m_Commits) + " nesting " + N(t->GetNesting());
           }
           // With the inner scope closed the same call reaches the hand-off, which takes the one
           // object changed inside the nested scope.
           bool committed = t->Commit();
           out += ", outer " + N(committed) + "/" + N(m_HandOff.m_Commits) + " handed " + N(m_HandOff.m_Handed);
           // m_Current was read by the hand-off during the commit, so this shows that the
           // transaction is still the current one while its changes are handed over.
           out += m_HandOff.m_Current == t ? " while current" : " while not current";
         }
         out += ", counter +" + N(CTransaction::GetTransactionCounter() - counter);
         out += m_Client.GetCurTransaction() ? ", still current" : ", none current";
         return out;
       },
       "inner 1/0 nesting 1, outer 1/1 handed 1 while current, counter +1, none current"},
      {"a change of an object another named transaction holds rolls the current one back and throws 5006",
       [&] {
         // Identifiers are given in the order of first request: A gets 2 and B gets 3, the numbers
         // quoted in the exception's text.
         CNamedTransaction* a = m_Client.GetTransaction(u"A", nullptr);
         CNamedTransaction* b = m_Client.GetTransaction(u"B", nullptr);
         CPtr<TItem> held = NewStored(), mine = NewStored();
         {
           // B's scope closes without a commit or rollback, so B keeps the object listed and its
           // block keeps mark 3. That mark is what A runs into below.
           CTransactor scope(b);
           held->Set(1);
         }
         std::string out;
         CTransactor scope(a);
         mine->Set(2);
         try {
           // Set builds its guard before it assigns, and the guard throws, so held keeps the value
           // 1 that B gave it.
           held->Set(5);
           out = "no throw";
         } catch (const gnxsys::CException& e) {
           out = N(e.GetCode()) + " " + platform::ToUtf8(e.GetText());
         }
         // The conflict costs A its earlier, unrelated change as well: its list is empty and mine
         // carries mark 0 again. The value of mine is not reported, since the fixture's
         // ReloadObject only notes the object and restores no field.
         out += " | A has changes " + N(a->HasModifiedObjects()) + ", mine mark " + N(Mark(mine));
         out += ", held " + N(held->m_Value) + " mark " + N(Mark(held)) + " in B " + N(b->HasObject(held));
         return out;
       },
       "5006 Transaction 'A' (ID - 2) conflicts with transaction 'B' (ID - 3) | A has changes 0, mine "
       "mark 0, held 1 mark 3 in B 1"},
      {"an object changed twice is listed once; never stored nor placed is not listed",
       [&] {
         CPtr<TItem> a = NewStored(), b = NewStored(), loose = new TItem, placed = new TItem;
         // A reserved identifier is enough to have a change listed, even though the block was
         // never flagged as stored. This is the one difference between placed and loose.
         placed->SetLocalFlags(CAnyObject::kReservedID);
         CTransactor scope(Default());
         a->Set(1);
         a->Set(2);
         b->Set(3);
         loose->Set(4);
         placed->Set(5);
         // Five changes leave three entries: a, b and placed. The second change of a adds nothing,
         // and a stays at position 0, where its first change put it.
         CAnyPtrArray* list = Default()->GetModifiedObjects();
         return "listed " + N(list->GetCount()) + ", a once " + N(CTransaction::IndexOf(list, a) == 0) +
                ", loose " + N(list->IsExist(loose)) + " flags " + N(Flags(loose)) + ", placed " +
                N(list->IsExist(placed)) +
                ", a mark " + N(Mark(a)) + " flags " + N(Flags(a));
       },
       "listed 3, a once 1, loose 0 flags 3, placed 1, a mark 1 flags 23"},
      {"named transactions by name and owner: \"TRACKS\" twice, \"tracks\" apart",
       [&] {
         CNamedTransaction* t1 = m_Client.GetTransaction(u"TRACKS", &owner1);
         CNamedTransaction* t2 = m_Client.GetTransaction(u"TRACKS", &owner2);
         CNamedTransaction* again = m_Client.GetTransaction(u"TRACKS", &owner1);
         // Names are compared with their case, so this makes a third transaction, with identifier
         // 4.
         CNamedTransaction* lower = m_Client.GetTransaction(u"tracks", &owner1);
         // An existing transaction with this name and owner is returned as it is, even if it is
         // not enclosed. A caller that needs an enclosed one has to ask IsEnclosed.
         CNamedTransaction* asEnclosed = m_Client.GetEnclosedTransaction(u"TRACKS", &owner2);
         CNamedTransaction* enclosed = m_Client.GetEnclosedTransaction(u"E", nullptr);
         // Six requests use up only the identifiers 2 to 5, because two of them find an existing
         // transaction. Identifier 1 is the mark of the default transaction, and the lookup by
         // identifier gives null for it.
         return "ids " + N(t1->GetIdentifier()) + " " + N(t2->GetIdentifier()) + " " + N(lower->GetIdentifier()) +
                " " + N(enclosed->GetIdentifier()) + ", same owner same " + N(again == t1) +
                ", owners apart " + N(t1 != t2) + ", by id " + N(m_Client.GetTransaction(uint8_t{3}) == t2) +
                ", id 1 " + N(m_Client.GetTransaction(uint8_t{1}) != nullptr) + ", existing kept " +
                N(asEnclosed == t2 && !asEnclosed->IsEnclosed()) + ", made enclosed " +
                N(enclosed->IsEnclosed() && enclosed->IsNamed()) + ", owner " + N(t2->GetOwner() == &owner2) +
                ", name " + platform::ToUtf8(lower->GetName()->GetBuffer());
       },
       "ids 2 3 4 5, same owner same 1, owners apart 1, by id 1, id 1 0, existing kept 1, made enclosed 1, "
       "owner 1, name tracks"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.run(), c.expected) << c.what;
    // Ending the transactions makes identifiers start at 2 again; without it the numbers in the
    // later rows' texts would depend on the rows before them.
    m_Client.EndTransactions();
  }
}

TEST_F(TransactionRules, NamedLookupRefusesNullNameAndNoConnection) {
  struct {
    bool connected;
    const char16_t* name;
    std::string logged;
  } cases[] = {
      {true, nullptr, "internal.gnx.CClient.DoGetTransaction: Default transaction is not enabled\n"},
      {false, u"TRACKS", "internal.gnx.CClient.DoGetTransaction.autorization_error: Client not connected\n"},
  };
  // Keeps a recording scope open for the whole test, so that the last check can tell whether the
  // end of the other client disturbed the hook.
  CTransactor recording(Default());
  for (auto& c : cases) {
    CClient other;  // never connected; its end leaves the process client recording
    CClient& asked = c.connected ? m_Client : other;
    // A new capture for each row, so the text compared below holds only what this one refusal
    // logged.
    testing::SinkCapture capture;
    bool thrown = false;
    try {
      asked.GetTransaction(c.name, nullptr);
    } catch (...) {
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(capture.Output(), c.logged);
  }
  // The unconnected client has been made and destroyed twice by now, and changes must still be
  // recorded for the process client.
  EXPECT_EQ(CModificator::GetHook(), &CModificator::DoSetModificated);
}

// Identifiers 2 to 255, then 0; a block marked 0 belongs to nobody.
TEST_F(TransactionRules, IdentifiersRunOutAtZeroWhichNeverConflicts) {
  CNamedTransaction* last = nullptr;
  for (int i = 0; i < 255; ++i) {
    // Two letters count in base 26 to give each pass a name of its own: 27 gives "TBb", 254 gives
    // "TJu". The rest of the array is zero and ends the string.
    char16_t name[8] = {u'T', static_cast<char16_t>(u'A' + i / 26), static_cast<char16_t>(u'a' + i % 26)};
    last = m_Client.GetTransaction(name, nullptr);
    // The first pass gets identifier 2, so pass 253 gets 255 and pass 254, the last, gets 0.
    if (i == 253) {
      EXPECT_EQ(last->GetIdentifier(), 255);
    }
  }
  EXPECT_EQ(last->GetIdentifier(), 0);
  CPtr<TItem> item = NewStored();
  {
    CTransactor scope(last);
    item->Set(1);
  }
  // The change is listed, but the mark looks like that of an untouched block. Conflicts are found
  // through the mark, so the next transaction sees no holder.
  EXPECT_EQ(Mark(item), 0);
  EXPECT_TRUE(last->HasObject(item));
  CNamedTransaction* other = m_Client.GetTransaction(u"other", nullptr);
  CTransactor scope(other);
  EXPECT_NO_THROW(item->Set(2));
  // Both transactions now list the same object, which a nonzero identifier would have prevented
  // with an exception.
  EXPECT_TRUE(other->HasObject(item));
}

// The lists, the before images and the named transactions are heap objects that only
// counted pointers hold: the collector must find each of them held.
TEST_F(TransactionRules, BookkeepingOutlivesTheCollector) {
  CNamedTransaction* tracks = m_Client.GetTransaction(u"TRACKS", nullptr);
  // The cast holds because "Inner" is a new name here; for a known name and owner the call may
  // return a transaction that is not enclosed.
  auto* inner = static_cast<CEnclosedTransaction*>(m_Client.GetEnclosedTransaction(u"Inner", nullptr));
  CPtr<TItem> kept = NewStored(1), undone = NewStored(2);
  {
    CTransactor scope(tracks);
    kept->Set(10);
  }
  // The baseline is taken before the scope below makes one more item.
  int alive = TItem::s_Alive;
  {
    CTransactor outer(Default());
    CTransactor scope(inner);
    undone->Set(20);
    new TItem(3);  // made inside: listed among the new objects
    // Collects while the new item is held by nothing but the transaction's list; the count of
    // alive + 1 shows that it survived.
    m_Client.CollectGarbage();
    EXPECT_EQ(TItem::s_Alive, alive + 1);
  }
  // Undoes the change of undone and gives up the hold on the new item, so the count is back at the
  // baseline after the next collection.
  inner->Rollback();
  m_Client.CollectGarbage();
  EXPECT_EQ(undone->m_Value, 2);  // its before image was still there
  EXPECT_EQ(TItem::s_Alive, alive);
  // Lookup by name and by identifier must both still lead to the same object after two
  // collections.
  EXPECT_EQ(m_Client.GetTransaction(u"TRACKS", nullptr), tracks);
  EXPECT_EQ(m_Client.GetTransaction(tracks->GetIdentifier()), tracks);
  ASSERT_NE(tracks->GetModifiedObjects(), nullptr);
  EXPECT_TRUE(tracks->HasObject(kept));
  EXPECT_TRUE(tracks->GetModifiedObjects()->GetLocalFlags() & CAnyObject::kNotSerializable);
}

// A recorded change of a stored object marks its database (found by the base id of
// its identifier) modified; an object without an identifier marks nothing.
TEST_F(TransactionRules, RecordedChangeMarksTheObjectsDatabaseModified) {
  class TOneDatabase : public IDatabaseDirectory {
   public:
    // Knows only base id 1, the database that NewStored's identifiers name.
    CDatabaseProxy* GetDatabaseProxy(uint16_t baseID) override { return baseID == 1 ? m_Proxy.Get() : nullptr; }
    CString GetSysDBDir() override { return CString(u"/"); }
    CPtr<CDatabaseProxy> m_Proxy{new CDatabaseProxy};
  } directory;
  SetDatabaseDirectory(&directory);
  CPtr<TItem> placed = new TItem;
  placed->SetLocalFlags(CAnyObject::kReservedID);
  {
    CTransactor scope(Default());
    placed->Set(1);  // recorded, but it has no identifier yet
    EXPECT_FALSE(directory.m_Proxy->IsModified());
    CPtr<TItem> stored = NewStored();
    stored->Set(2);
  }
  EXPECT_TRUE(directory.m_Proxy->IsModified());
  // The directory lives on this test's stack and has to be withdrawn before it goes out of scope.
  SetDatabaseDirectory(nullptr);
  Default()->ReleaseLists();
  directory.m_Proxy.Remove();
}

// What a transaction takes over from an enclosed one at its commit.
TEST_F(TransactionRules, AdoptionRecordsOnlyStoredObjectsOnce) {
  CTransaction* t = Default();
  CPtr<TItem> stored = NewStored(), listed = NewStored(), pending = new TItem, loose = new TItem;
  pending->SetLocalFlags(CAnyObject::kPending);
  t->AppendModified(listed);
  // The answer and the listing are separate: a pending object is accepted without being listed,
  // while one neither stored nor pending is refused.
  struct {
    TItem* object;
    bool accepted;
    bool listedAfter;
  } cases[] = {
      {stored, true, true}, {listed, true, true}, {pending, true, false}, {loose, false, false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(t->AdoptModified(c.object), c.accepted) << "case " << (&c - cases);
    EXPECT_EQ(t->HasObject(c.object), c.listedAfter) << "case " << (&c - cases);
  }
  // Four calls leave two entries, stored and listed; adopting listed again did not add it twice.
  EXPECT_EQ(t->GetModifiedObjects()->GetCount(), 2u);
  // Adoption marks the block as a guarded change would: with the default transaction's identifier
  // and the modified flag.
  EXPECT_EQ(Mark(stored), 1);
  EXPECT_TRUE(Flags(stored) & CHeap::kModified);
}

// Writes a letter for the event and its own tag into a log shared with the other sink, so the text
// also shows the order of the calls.
class TCountingSink : public CTransactionEvent {
 public:
  explicit TCountingSink(std::string* log, char tag) : m_Log(log), m_Tag(tag) {}
  void OnCommit(CTransaction*) override { *m_Log += std::string("c") + m_Tag; }
  void OnRollback(CTransaction*) override { *m_Log += std::string("r") + m_Tag; }
  std::string* m_Log;
  char m_Tag;
};

// Rollback deletes what nothing points to and re-reads the rest; the observers hear of
// rollbacks that found changes and of every commit, last attached first.
TEST_F(TransactionRules, RollbackDeletesLooseObjectsAndRereadsHeldOnes) {
  CTransaction* t = Default();
  std::string log;
  TCountingSink first(&log, '1'), second(&log, '2');
  t->AttachEvent(&first);
  t->AttachEvent(&second);
  t->Rollback();
  EXPECT_EQ(log, "");  // nothing recorded: nobody told

  int alive = TItem::s_Alive;
  // A plain pointer holds nothing, so rollback may delete this item; it must not be touched
  // afterwards. The same goes for dropped.
  TItem* loose = NewStored();
  CPtr<TItem> held = NewStored();
  TItem* dropped = NewStored();
  {
    CTransactor scope(t);
    loose->Set(1);
    held->Set(2);
    t->AppendDropped(dropped);
    EXPECT_FALSE(t->IsRollingBack());
    t->Rollback();
  }
  // The baseline was taken before the three items were made, so one more means that only held is
  // left.
  EXPECT_EQ(TItem::s_Alive, alive + 1);  // loose and dropped are gone
  ASSERT_EQ(m_Cache->m_Reloaded.size(), 1u);
  EXPECT_EQ(m_Cache->m_Reloaded[0], held.Get());
  EXPECT_EQ(Mark(held), 0);
  EXPECT_FALSE(t->HasModifiedObjects());
  EXPECT_EQ(t->GetDeletedObjects()->GetCount(), 0u);
  EXPECT_EQ(log, "r2r1");

  log.clear();
  EXPECT_TRUE(t->Commit());
  // Nothing was changed since the rollback, yet a commit tells the sinks, unlike the empty
  // rollback at the start.
  EXPECT_EQ(log, "c2c1");
  // The sinks are local and the transaction outlives them until the fixture's teardown, so they
  // have to be detached here.
  t->DetachEvent(&first);
  t->DetachEvent(&second);
}

TEST_F(TransactionRules, CommitEmptiesTheListAndReportsTheHandOffsAnswer) {
  CTransaction* t = Default();
  CPtr<TItem> item = NewStored();
  EXPECT_FALSE(t->HasModifiedObjects());
  {
    CTransactor scope(t);
    item->Set(1);
  }
  EXPECT_TRUE(t->HasModifiedObjects());
  EXPECT_TRUE(t->SynchronousCommit());
  EXPECT_FALSE(t->HasModifiedObjects());
  // The fixture's hand-off clears this flag when it takes the list.
  EXPECT_EQ(Flags(item) & CHeap::kModified, 0);

  {
    CTransactor scope(t);
    item->Set(2);
  }
  // The hand-off still takes the list and only its answer changes, so the second commit reports
  // false with nothing left to hand over.
  m_HandOff.m_Answer = false;
  EXPECT_FALSE(t->Commit());
  EXPECT_FALSE(t->SynchronousCommit());
  SetCommitHandOff(nullptr);  // no object cache to commit to: false, changes kept
  {
    CTransactor scope(t);
    item->Set(3);
  }
  EXPECT_FALSE(t->Commit());
  EXPECT_TRUE(t->HasModifiedObjects());
  EXPECT_EQ(m_Client.GetCurTransaction(), nullptr);
}

TEST_F(TransactionRules, TransactorScopes) {
  CTransaction* t = Default();
  {
    // A scope without a transaction makes nothing current, and its Commit and Suspend do nothing.
    CTransactor empty(nullptr);
    EXPECT_EQ(m_Client.GetCurTransaction(), nullptr);
    empty.Commit();
    empty.Suspend(true);
  }
  EXPECT_EQ(m_HandOff.m_Commits, 0);
  CPtr<TItem> item = NewStored();
  CNamedTransaction* named = m_Client.GetTransaction(u"ROUTES", nullptr);
  {
    CTransactor outer(t);
    {
      CTransactor scope(named);
      EXPECT_EQ(m_Client.GetCurTransaction(), named);
      item->Set(1);
      // Leaves the named transaction before the scope ends and makes the enclosing one current
      // again; the scope's end must not switch a second time.
      scope.Suspend(true);
      EXPECT_EQ(scope.GetTransaction(), nullptr);
      EXPECT_EQ(m_Client.GetCurTransaction(), t);
    }
    EXPECT_EQ(m_Client.GetCurTransaction(), t);
    EXPECT_EQ(CModificator::GetHook(), &CModificator::DoSetModificated);
  }
  // The single commit handed over the item recorded under the named transaction. The end of the
  // outer scope adds none.
  EXPECT_EQ(m_HandOff.m_Commits, 1);
  EXPECT_EQ(m_HandOff.m_Handed, 1u);
  EXPECT_EQ(m_Client.GetCurTransaction(), nullptr);
  EXPECT_EQ(CModificator::GetHook(), &CModificator::DoSkipModificated);
}

}  // namespace
}  // namespace gnx
