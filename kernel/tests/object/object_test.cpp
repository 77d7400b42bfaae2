/*
 * Checks what kernel objects get from their root class: flags and counts that depend on where an
 * object is built, messages, removal, cloning, error reports, class queries and the member table.
 * Many tests use a node with an embedded part, so the same call can be compared at the start of a
 * heap block and inside it. The node's handler notes the last message it saw, which separates a
 * message that was refused before delivery from one that arrived and was not handled.
 */
#include "gnx/object.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gnx/factory.h"
#include "gnx/message.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxsys/exception.h"
#include "object_fixture.h"
#include "gnx/testing/sink_capture.h"

namespace gnx {
namespace {

int g_Destroyed = 0;

class TNode : public CAnyObject {
 public:
  ~TNode() override { ++g_Destroyed; }
  void DoFinalize() override { m_Finalized = true; }
  // Notes the name and code before deciding, so an unhandled message leaves a trace as well.
  // "Ping" answers with the first parameter plus one, so 41 gives 42, and code 77 hands back the
  // fourth parameter. Everything else goes on to the root's handler.
  bool DoMessage(CMessage* m) override {
    m_LastName = m->GetName()->GetBuffer();
    m_LastCode = m->GetCode();
    if (m->IsName(u"Ping")) {
      m->SetResult(m->GetParam1() + 1);
      return true;
    }
    if (m->GetCode() == 77) {
      m->SetResult(m->GetParam4());
      return true;
    }
    return CAnyObject::DoMessage(m);
  }
  CAnyObject m_Inner;  // embedded in the node's block
  bool m_Finalized = false;
  // The starting values "unset" and -1 belong to no message sent here, so finding them unchanged
  // means that DoMessage has not run.
  std::u16string m_LastName = u"unset";
  int32_t m_LastCode = -1;
};

class TOther : public CAnyObject {};

CAnyObject g_Static;

using testing::KernelTest;
using ObjectTest = KernelTest;

TEST_F(ObjectTest, WhereAnObjectLivesSetsItsFlags) {
  CAnyObject onStack;
  EXPECT_EQ(onStack.GetLocalFlags(), CAnyObject::kOnStack);
  EXPECT_EQ(onStack.GetPtrCount(), 0);
  EXPECT_EQ(onStack.GetRefCount(), 0);
  EXPECT_FALSE(onStack.IsPersistent());
  EXPECT_EQ(onStack.GetHeapFlags(), 0);
  EXPECT_EQ(onStack.GetAggregate(), nullptr);

  auto* node = new TNode;
  EXPECT_EQ(node->GetLocalFlags(), CAnyObject::kOwnBlock);
  EXPECT_EQ(node->GetPtrCount(), 0);
  EXPECT_EQ(node->GetRefCount(), 0);
  EXPECT_TRUE(node->IsValidObject());
  EXPECT_EQ(node->GetHeapFlags(), 0x03);
  EXPECT_EQ(node->GetAggregate(), node);

  // The part does not begin a block, so it has no own-block flag and is not a valid object by
  // itself, yet it finds the node as its aggregate.
  EXPECT_EQ(node->m_Inner.GetLocalFlags(), 0);
  EXPECT_FALSE(node->m_Inner.IsValidObject());
  EXPECT_EQ(node->m_Inner.GetAggregate(), node);
  // The base is set on the node alone; the part reports 7 because it asks its aggregate.
  node->GetObjectID()->SetBaseID(7);
  EXPECT_EQ(node->m_Inner.GetBaseID(), 7);
  EXPECT_FALSE(node->m_Inner.IsPersistent());
  // The reference is counted on the node, and the part becomes persistent through it.
  node->AddRef();  // no transaction: the guard records nothing
  EXPECT_TRUE(node->m_Inner.IsPersistent());

  EXPECT_EQ(g_Static.GetLocalFlags(), 0);
  EXPECT_EQ(g_Static.GetAggregate(), nullptr);
  EXPECT_EQ(g_Static.GetBaseID(), 0);
  delete node;
}

// The block is filled with garbage first, so a flag taken from the block's bytes
// instead of from the heap would show.
TEST_F(ObjectTest, FlagsDoNotComeFromTheBlocksBytes) {
  // The third argument decides the kind of block: true gives an object block, where the object
  // owns its block, and false gives a plain one.
  void* block = Heap()->Alloc(sizeof(TNode), false, true);
  std::memset(block, 0xFF, sizeof(TNode));
  CFactory<TNode> factory;
  CAnyObject* node = factory.CreateInstance(block);
  EXPECT_EQ(node->GetLocalFlags(), CAnyObject::kOwnBlock);
  EXPECT_EQ(node->GetPtrCount(), 0);
  EXPECT_EQ(node->GetRefCount(), 0);
  delete node;

  void* plain = Heap()->Alloc(sizeof(TNode), false, false);
  std::memset(plain, 0xFF, sizeof(TNode));
  CAnyObject* inPlain = factory.CreateInstance(plain);
  EXPECT_EQ(inPlain->GetLocalFlags(), 0);  // not the start of an object block
  // The object does not own this plain block, so its destructor is called by hand and the block is
  // handed back to the heap afterwards, in that order.
  inPlain->~CAnyObject();
  Heap()->Free(plain);
}

TEST_F(ObjectTest, RunMessageByNameAndByCode) {
  TNode node;
  // The 99 shows whether result was written. A null target or an empty name is refused before
  // delivery and leaves it alone, whereas a message that is delivered but not handled sets it to
  // 0, as the cases at the end show.
  int64_t result = 99;
  EXPECT_FALSE(RunMessageOn(nullptr, u"Ping", nullptr, &result, 1));
  EXPECT_EQ(result, 99);
  EXPECT_FALSE(node.RunMessage(u"", nullptr, &result));
  EXPECT_FALSE(node.RunMessage(static_cast<const char16_t*>(nullptr), nullptr, &result));
  EXPECT_EQ(result, 99);
  EXPECT_EQ(node.m_LastCode, -1);  // DoMessage never ran

  EXPECT_TRUE(node.RunMessage(u"Ping", nullptr, &result, 41));
  EXPECT_EQ(result, 42);
  // A message sent by name carries code 0, and one sent by code carries an empty name.
  EXPECT_EQ(node.m_LastCode, 0);
  EXPECT_EQ(node.m_LastName, u"Ping");
  EXPECT_TRUE(node.RunMessage(CString(u"Ping"), nullptr, &result, 1));
  EXPECT_EQ(result, 2);
  result = 99;
  EXPECT_FALSE(node.RunMessage(CString(), nullptr, &result));
  EXPECT_EQ(result, 99);

  // 1 << 40 needs more than 32 bits; cut to 32 bits it would come back as 0.
  EXPECT_TRUE(node.RunMessage(77, nullptr, &result, 1, 2, 3, int64_t(1) << 40));
  EXPECT_EQ(result, int64_t(1) << 40);  // parameters travel whole
  EXPECT_EQ(node.m_LastName, u"");

  result = 5;
  EXPECT_FALSE(node.RunMessage(u"ping", nullptr, &result));  // names are case-sensitive
  EXPECT_EQ(result, 0);
  result = 5;
  EXPECT_FALSE(node.RunMessage(12, nullptr, &result));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(node.RunMessage(static_cast<CMessage*>(nullptr)));
}

TEST_F(ObjectTest, MessageHoldsItsSenderCounted) {
  auto* sender = new TNode;
  {
    // The message holds one pointer count on its sender while it exists. The count returns to 0 at
    // the end of the scope, but the sender stays allocated until the delete below.
    CMessage message(u"Hello", 0, sender, 1, 2, 3, 4);
    EXPECT_EQ(sender->GetPtrCount(), 1);
    EXPECT_EQ(message.GetSender(), sender);
    EXPECT_EQ(message.GetParam3(), 3);
    EXPECT_EQ(message.GetResult(), 0);
  }
  EXPECT_EQ(sender->GetPtrCount(), 0);
  // A message built without a name still has a name string, so a handler such as TNode's may read
  // GetName() without a null check.
  CMessage empty;
  EXPECT_EQ(empty.GetSender(), nullptr);
  ASSERT_NE(empty.GetName(), nullptr);
  EXPECT_TRUE(empty.GetName()->IsEmpty());
  delete sender;
}

TEST_F(ObjectTest, RemoveRefusesWhileReferencedUnlessForced) {
  TNode node;
  auto* heapNode = new TNode;
  // With a count of 1 the plain Remove refuses and does not call DoFinalize, while the forced one
  // finalises in spite of the reference. The node's memory remains after both, which is why the
  // test deletes it.
  heapNode->AddRef();
  EXPECT_EQ(heapNode->GetRefCount(), 1);
  EXPECT_FALSE(heapNode->Remove(false));
  EXPECT_FALSE(heapNode->m_Finalized);
  EXPECT_TRUE(heapNode->Remove(true));
  EXPECT_TRUE(heapNode->m_Finalized);
  EXPECT_TRUE(node.Remove(false));
  delete heapNode;
}

TEST_F(ObjectTest, CloneOnlyIntoTheSameClass) {
  auto* node = new TNode;
  auto* same = new TNode;
  auto* other = new TOther;
  // A target of another class is refused with null. A target of the same class is itself the
  // result, so the caller still owns it.
  EXPECT_EQ(node->Clone(other), nullptr);
  EXPECT_EQ(node->Clone(same), same);
  EXPECT_EQ(same->GetPtrCount(), 0);  // the working pointer was given back
  delete node;
  delete same;
  delete other;
}

TEST_F(ObjectTest, FlagsArchivedAndNotSerializable) {
  TNode node;
  // The call returns the previous setting, so the three calls give false, true and true.
  EXPECT_FALSE(node.SetAsNotSerializable(true));
  EXPECT_TRUE(node.SetAsNotSerializable(true));
  EXPECT_TRUE(node.GetLocalFlags() & CAnyObject::kNotSerializable);
  EXPECT_TRUE(node.SetAsNotSerializable(false));
  EXPECT_FALSE(node.GetLocalFlags() & CAnyObject::kNotSerializable);
  node.SetArchived(true);
  EXPECT_TRUE(node.IsArchived());
  node.SetArchived(false);
  EXPECT_FALSE(node.IsArchived());
}

TEST_F(ObjectTest, RunErrorPassesTheTextAsAnArgument) {
  testing::SinkCapture capture;
  // Used as a format string, this text would have its percent signs interpreted. It must reach the
  // log unchanged.
  const char16_t* text = u"50% of %s and %S";
  bool thrown = false;
  try {
    CAnyObject::RunError(CAnyObject::kInternalError, text, nullptr);
  } catch (const gnxsys::CException&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  EXPECT_NE(capture.Output().find("internal.extension.internal_error"), std::string::npos);
  EXPECT_NE(capture.Output().find("50% of %s and %S"), std::string::npos) << capture.Output();
  CAnyObject::RunError(static_cast<CAnyObject::TErrorType>(1), text, nullptr);  // ignored
  // A new capture holds just the next report, so the output can be compared as one whole line.
  testing::SinkCapture again;
  EXPECT_THROW(CAnyObject::RunError(CAnyObject::kInternalError, CString(u"100% %d"), nullptr),
               gnxsys::CException);
  EXPECT_EQ(again.Output(), testing::SinkCapture::LogLine("internal.extension.internal_error", "100% %d"));
  // Every other type is ignored, including the platform's (4) and range (5) reports.
  for (int32_t type : {0, 1, 2, 4, 5, 6, -1})
    CAnyObject::RunError(static_cast<CAnyObject::TErrorType>(type), CString(u"x"), nullptr);
}

TEST_F(ObjectTest, UnknownClassStopsTheSubObjectWalk) {
  TNode node;
  CAnyObject::TSubObjectIterator it;
  EXPECT_EQ(it.m_Index, -1);
  void* where = nullptr;
  // No class is registered for TNode here, so its fields are unknown. The walk raises instead of
  // pretending that there are no sub-objects.
  EXPECT_THROW(node.EnumSubObjects(it, where, 9), gnxsys::CException);
}

TEST_F(ObjectTest, ClassQueryMessageGivesTheClassIdentifier) {
  struct TKnows : CAnyObject {
    bool DoMessage(CMessage* m) override {
      if (m->GetCode() != kClassQueryMessage) return CAnyObject::DoMessage(m);
      // The identifier is packed into one number with the base from bit 32, the page from bit 16
      // and the block lowest. Here that is 3 * 65536 + 9 = 196617, which unpacks to page 3 and
      // block 9.
      m->SetResult((int64_t(0) << 32) | (3 << 16) | 9);
      return true;
    }
    using CAnyObject::DoGetClassObjID;
  };
  TKnows knows;
  EXPECT_TRUE(knows.HasClassObjID());
  EXPECT_EQ(knows.DoGetClassObjID().GetPageID(), 3);
  EXPECT_EQ(knows.DoGetClassObjID().GetBlockID(), 9);
  TNode plain;
  EXPECT_FALSE(plain.HasClassObjID());
  EXPECT_EQ(plain.GetClass(), nullptr);
}

TEST_F(ObjectTest, MemberTableHoldsRealOffsets) {
  CFactory<CAnyObject> factory;
  TMemberTable table = factory.GetMemberOffsets();
  ASSERT_EQ(table.m_Count, 4u);
  EXPECT_STREQ(table.m_Entries[0].m_Name, "m_ObjectID");
  EXPECT_EQ(table.m_Entries[0].m_Offset, sizeof(void*));  // after the virtual-table pointer
  EXPECT_EQ(table.m_Entries[0].m_Size, 8u);
  EXPECT_STREQ(table.m_Entries[3].m_Name, "m_RefCount");
  EXPECT_EQ(table.m_Entries[3].m_Size, 2u);
  CFactory<TNode> derived;  // declares no table of its own
  // A class without a table reports 0 entries and does not inherit the root's four, so the root's
  // members have to be asked for through the root's own factory.
  EXPECT_EQ(derived.GetMemberOffsets().m_Count, 0u);
}

}  // namespace
}  // namespace gnx
