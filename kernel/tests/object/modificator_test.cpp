/*
 * Checks the guard that registers a changed object with the current transaction. The guard's
 * constructor finds the object that owns the changed address and checks for a conflict, and the
 * end of its scope completes the record in the transaction's list. The heap block carries the
 * number of the transaction that holds it, which is how a second transaction notices the conflict.
 * The fake transactions log each step, so the tests can tell what was recorded, withdrawn or
 * rolled back.
 */
#include "gnx/modificator.h"

#include <gtest/gtest.h>

#include "gnxsys/exception.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using testing::FakeTransaction;

// m_Part lies inside the record's own block, so a change to it has to be recorded as a change to
// the whole record.
class TRecord : public CAnyObject {
 public:
  int m_Value = 0;
  CAnyObject m_Part;
};

TRecord g_StaticRecord;

class GuardTest : public testing::KernelTest {
 protected:
  // Both transactions are listed in the directory, so a block held by number 3 can be reported
  // under its name, while a number such as 9 matches neither entry.
  void SetUp() override {
    KernelTest::SetUp();
    m_Directory.m_All = {&m_Plain, &m_Named};
  }
  FakeTransaction m_Plain{2};
  FakeTransaction m_Named{3, u"RegistrationTransaction"};
};

TEST_F(GuardTest, NoTransactionNothingHappens) {
  auto* record = new TRecord;
  MarkStored(record);
  {
    CModificator guard(record);
    EXPECT_EQ(guard.GetRecorded(), nullptr);
  }
  // Pushing onto the stack directly bypasses Begin, so the transaction is never asked and its
  // m_Checks stays 0.
  m_Directory.m_Stack.push_back(&m_Plain);  // current, but the hook still skips
  {
    CModificator guard(record);
    EXPECT_EQ(guard.GetRecorded(), nullptr);
  }
  m_Directory.m_Stack.clear();
  EXPECT_EQ(m_Plain.m_Checks, 0);
  EXPECT_FALSE(BlockFlags(record) & CHeap::kModified);
  delete record;
}

// Which object a guard records, for objects in every kind of place.
TEST_F(GuardTest, WhatAGuardRecords) {
  auto* stored = new TRecord;
  MarkStored(stored);
  auto* transient = new TRecord;  // never stored, no reserved identifier
  auto* reserved = new TRecord;
  // Just the local flag is set, without MarkStored, which shows that a reserved identifier alone
  // is enough for the object to be recorded.
  reserved->SetLocalFlags(CAnyObject::kReservedID);
  auto* quiet = new TRecord;
  MarkStored(quiet);
  quiet->SetAsNotSerializable(true);
  auto* quietAggregate = new TRecord;
  MarkStored(quietAggregate);
  quietAggregate->SetAsNotSerializable(true);
  TRecord onStack;

  struct TCase {
    const char* what;
    CAnyObject* changed;
    CAnyObject* recorded;
  } cases[] = {
      {"stored object", stored, stored},
      {"embedded in a stored object", &stored->m_Part, stored},
      {"transient, no stored block (check 2)", transient, nullptr},
      {"reserved identifier", reserved, reserved},
      {"not serializable", quiet, nullptr},
      {"embedded in a not serializable object", &quietAggregate->m_Part, nullptr},
      {"on the stack", &onStack, nullptr},
      {"static", &g_StaticRecord, nullptr},
      {"null", nullptr, nullptr},
  };
  m_Directory.Begin(&m_Plain);
  for (const TCase& c : cases) {
    // Emptied for each case, so that the size check after the scope counts this guard's entry
    // alone.
    m_Plain.m_Modified.clear();
    {
      CModificator guard(c.changed);
      EXPECT_EQ(guard.GetRecorded(), c.recorded) << c.what;
      EXPECT_TRUE(m_Plain.m_Modified.empty()) << c.what;  // completed only at the end
    }
    if (c.recorded) {
      ASSERT_EQ(m_Plain.m_Modified.size(), 1u) << c.what;
      EXPECT_EQ(m_Plain.m_Modified[0], c.recorded) << c.what;
      // The mark is the number of the transaction that holds the block, here 2 from m_Plain.
      EXPECT_EQ(Heap()->FindBlock(c.recorded)->mark, 2) << c.what;
    } else {
      EXPECT_TRUE(m_Plain.m_Modified.empty()) << c.what;
    }
  }
  m_Directory.End();
  for (CAnyObject* o : {static_cast<CAnyObject*>(stored), static_cast<CAnyObject*>(transient),
                        static_cast<CAnyObject*>(reserved), static_cast<CAnyObject*>(quiet),
                        static_cast<CAnyObject*>(quietAggregate)})
    delete o;
}

TEST_F(GuardTest, RollingBackRecordsNothingAndClearWithdraws) {
  auto* stored = new TRecord;
  MarkStored(stored);
  m_Directory.Begin(&m_Plain);
  m_Plain.m_RollingBack = true;
  {
    CModificator guard(stored);
    EXPECT_EQ(guard.GetRecorded(), nullptr);
  }
  m_Plain.m_RollingBack = false;
  {
    CModificator guard(stored);
    ASSERT_EQ(guard.GetRecorded(), stored);
    // Clear, called before the scope ends, sends the object to m_Forgotten, and the guard's
    // destructor then adds nothing to m_Modified.
    guard.Clear();
    EXPECT_EQ(guard.GetRecorded(), nullptr);
  }
  EXPECT_TRUE(m_Plain.m_Modified.empty());
  ASSERT_EQ(m_Plain.m_Forgotten.size(), 1u);
  EXPECT_EQ(m_Plain.m_Forgotten[0], stored);
  m_Directory.End();
  EXPECT_EQ(CModificator::GetHook(), &CModificator::DoSkipModificated);
  delete stored;
}

TEST_F(GuardTest, ConflictRollsBackThenThrows5006) {
  auto* stored = new TRecord;
  MarkStored(stored);
  m_Directory.Begin(&m_Named);
  { CModificator guard(stored); }  // transaction 3 now holds the block
  m_Directory.End();
  ASSERT_EQ(Heap()->FindBlock(stored)->mark, 3);

  auto* other = new TRecord;
  MarkStored(other);
  m_Directory.Begin(&m_Plain);
  { CModificator guard(other); }
  // One entry exists before the conflict, so the empty list after the throw shows that the
  // rollback really removed something.
  ASSERT_EQ(m_Plain.m_Modified.size(), 1u);
  try {
    // The embedded part leads to the block of stored, which transaction 3 has marked. The
    // constructor throws, so the assignment below does not run and m_Value keeps its 0.
    CModificator guard(&stored->m_Part);
    stored->m_Value = 1;
    FAIL() << "no conflict";
  } catch (const gnxsys::CException& e) {
    EXPECT_EQ(e.GetCode(), 5006);
    EXPECT_EQ(std::u16string(e.GetText()),
              u"Transaction '' (ID - 2) conflicts with transaction 'RegistrationTransaction' (ID - 3)");
  }
  EXPECT_EQ(stored->m_Value, 0);
  EXPECT_EQ(m_Plain.m_Rollbacks, 1);
  EXPECT_TRUE(m_Plain.m_Modified.empty());  // rolled back before the throw

  // A holding number that names no live transaction: empty name and the number.
  Heap()->FindBlock(other)->mark = 9;
  try {
    CModificator guard(other);
    FAIL() << "no conflict";
  } catch (const gnxsys::CException& e) {
    EXPECT_EQ(std::u16string(e.GetText()), u"Transaction '' (ID - 2) conflicts with transaction '' (ID - 9)");
  }
  m_Directory.End();
  delete stored;
  delete other;
}

TEST_F(GuardTest, CanModifyAndModifyFollowTheTransaction) {
  auto* stored = new TRecord;
  MarkStored(stored);
  EXPECT_TRUE(stored->CanModify());  // no transaction
  m_Directory.Begin(&m_Plain);
  EXPECT_TRUE(stored->CanModify());
  // An answer of 0 makes the transaction refuse, and -1 further down lifts the override. The
  // embedded part shares the refusal of its aggregate, while an object on the stack is not subject
  // to it.
  m_Plain.m_ForcedAnswer = 0;
  EXPECT_FALSE(stored->CanModify());
  EXPECT_FALSE(stored->m_Part.CanModify());
  TRecord onStack;
  EXPECT_TRUE(onStack.CanModify());
  m_Plain.m_ForcedAnswer = -1;

  stored->m_Part.Modify();  // marks and records the aggregate
  EXPECT_TRUE(stored->IsModified());
  ASSERT_EQ(m_Plain.m_Modified.size(), 1u);
  EXPECT_EQ(m_Plain.m_Modified[0], stored);
  // Undoing through the part also reaches the aggregate: its modified state goes and the block's
  // mark returns to 0.
  stored->m_Part.Unmodify();
  EXPECT_FALSE(stored->IsModified());
  EXPECT_EQ(Heap()->FindBlock(stored)->mark, 0);

  auto* transient = new TRecord;  // neither stored nor pending: nothing
  transient->Modify();
  EXPECT_EQ(m_Plain.m_Modified.size(), 1u);
  m_Directory.End();
  delete stored;
  delete transient;
}

TEST_F(GuardTest, TrackedNewObjectsJoinTheEnclosedTransaction) {
  FakeTransaction enclosed(4, u"ApplyFieldsRegistration");
  enclosed.m_Enclosed = true;
  m_Directory.Begin(&enclosed);
  // The switch is on for just the two declarations below. Both objects are built in that window,
  // yet the one on the stack is not reported to the transaction.
  g_KernelState->m_TrackNewObjects = 1;
  auto* fresh = new TRecord;
  TRecord onStack;
  g_KernelState->m_TrackNewObjects = 0;
  m_Directory.End();
  EXPECT_EQ(fresh->GetLocalFlags(), CAnyObject::kOwnBlock | CAnyObject::kNewInEnclosed);
  ASSERT_EQ(enclosed.m_Created.size(), 2u);  // the object and its embedded part
  EXPECT_EQ(enclosed.m_Created[0], fresh);
  EXPECT_FALSE(onStack.GetLocalFlags() & CAnyObject::kNewInEnclosed);
  delete fresh;
}

}  // namespace
}  // namespace gnx
