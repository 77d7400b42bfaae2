// Name references resolved on a started kernel: a second database holding a small
// tree whose child links loop, the system database, the read right on the target and
// a reference stored in the second database.
#include <gtest/gtest.h>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/factory.h"
#include "gnx/foreign_key.h"
#include "gnx/library.h"
#include "gnx/memory_buffer.h"
#include "gnx/name_ref.h"
#include "gnx/package.h"
#include "gnx/stream.h"
#include "gnx/table.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnx/user.h"
#include "platform/utf16.h"

#include <typeinfo>

namespace gnx {
namespace {

// A node of a tree: found by its name among a collection's items; its child and its
// items are followed when a path is resolved.
class CPathNode : public CAnyObject {
 public:
  CString Name;
  CRef<CAnyObject> Child;
  CAnyArray Items;
  bool GetInscription(CString& text) override {
    text = Name;
    return true;
  }
  GNX_MEMBERS(CPathNode);
};
GNX_MEMBER_TABLE(CPathNode) {
  static const TMemberOffset k[] = {GNX_MEMBER(CPathNode, Name), GNX_MEMBER(CPathNode, Child),
                                    GNX_MEMBER(CPathNode, Items)};
  return {k, 3};
}
constexpr const char16_t* kNodeText =
    u"<class name='CPathNode' title='Path node' package='tests.paths' module='paths' version='1.0.0'> "
    u"<public> <parent name='CAnyObject'/> </public> <public> <field name='Name'> <type name='CString'/> "
    u"</field> <field name='Child' child_node='true'> <type name='CRef'> <type name='CAnyObject'/> </type> "
    u"</field> <field name='Items' child_node='true'> <type name='CAnyArray'/> </field> </public> </class>";

class NameRefTest : public testing::StartedKernelTest {
 protected:
  void SetUp() override {
    StartedKernelTest::SetUp();
    CPtr<CLibrary> previous(Client()->GetCurrLibrary());
    Client()->SetCurrLibrary(Server()->GetLibraries()->GetAt(0));
    {
      CTransactor scope(Client()->GetTransaction(CLibrary::kRegistrationTransaction, nullptr));
      CClass::Register(new CFactory<CPathNode>, CString(kNodeText));
      if (CTransaction* transaction = scope.GetTransaction()) transaction->SynchronousCommit();
    }
    Client()->SetCurrLibrary(previous.Get());
    m_NodeClass = Server()->FindClass(CString(u"CPathNode"), true);
    ASSERT_NE(m_NodeClass, nullptr);
    ASSERT_TRUE(Server()->CreateDatabase(CString(u"maps"), nullptr, nullptr, 0));
    m_Maps = Server()->GetDatabase(CString(u"maps"));
    ASSERT_NE(m_Maps, nullptr);
    // maps: Loop (items: Other), whose child B (items: Leaf) has Loop as its child.
    m_Loop = Node(u"Loop");
    CPathNode* b = Node(u"B");
    m_Loop->Child = b;
    b->Child = m_Loop;
    m_Leaf = Node(u"Leaf");
    b->Items.DoAppend(m_Leaf);
    m_Other = Node(u"Other");
    m_Loop->Items.DoAppend(m_Other);
    m_Maps->GetObjectPackage()->GetObjects()->DoAppend(m_Loop);
  }
  CPathNode* Node(const char16_t* name) {
    auto* node = static_cast<CPathNode*>(m_NodeClass->CreateInstance());
    node->Name = name;
    return node;
  }
  CAnyObject* Resolve(const char16_t* path, CAnyNameRef* ref = nullptr) {
    CPtr<CAnyNameRef> own(ref ? ref : new CAnyNameRef);
    own->SetPath(CString(path));
    return own->DoGetInstance();
  }

  CClass* m_NodeClass = nullptr;
  CDatabase* m_Maps = nullptr;
  CPathNode* m_Loop = nullptr;
  CPathNode* m_Leaf = nullptr;
  CPathNode* m_Other = nullptr;
};

TEST_F(NameRefTest, PathsFindDatabasesAndObjects) {
  CDatabase* system = Server()->GetDatabase(uint16_t(0));
  const struct {
    const char16_t* path;
    CAnyObject* expected;
  } cases[] = {
      {u"system", system},
      {u"System", nullptr},  // a database of that name, and there is none
      {u"maps", m_Maps},
      {u"maps.Loop", m_Loop},
      {u"maps.Loop.", m_Loop},      // an empty part ends the walk
      {u"maps.Loop.Leaf", m_Leaf},  // inside the child node, before Loop's own items
      {u"maps.Loop.Other", m_Other},
      {u"maps.loop", nullptr},      // names count case
      {u"maps.Loop.B", nullptr},    // held in a child field: searched, never matched
      {u"maps.Loop.Missing", nullptr},  // the child links loop: the search still ends
      {u"maps.Leaf", nullptr},
      {u"nowhere.Loop", nullptr},
      {u"", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.path), c.expected) << platform::ToUtf8(c.path);

  // A database really named "System" is what that spelling finds.
  ASSERT_TRUE(Server()->CreateDatabase(CString(u"System"), nullptr, nullptr, 0));
  CDatabase* named = Server()->GetDatabase(CString(u"System"));
  ASSERT_NE(named, nullptr);
  EXPECT_NE(named, system);
  EXPECT_EQ(Resolve(u"System"), named);

  // The typed form hands on only its own type.
  CPtr<CTable> streets(new CTable);
  *streets->GetName() = u"Streets";
  CPtr<CNameRef<CTable>> typed(new CNameRef<CTable>);
  typed->SetPath(CString(u"maps.Loop"));
  EXPECT_EQ(typed->Get(), nullptr);
  EXPECT_EQ(typed->DoGetInstance(), m_Loop);
}

// The connected user needs the read right on the target database; a reference kept in
// a map database never reaches the system database.
TEST_F(NameRefTest, RightsAndTheSystemDatabase) {
  CPtr<CUser> previous(Client()->GetUser());
  CPtr<CUser> reader(new CUser);
  Client()->SetUser(reader.Get());
  EXPECT_EQ(Resolve(u"maps.Loop"), nullptr);
  EXPECT_EQ(Resolve(u"system"), nullptr);
  reader->ChangeRights(m_Maps->GetObjectID(), 0x40, 0x40);
  EXPECT_EQ(Resolve(u"maps.Loop"), m_Loop);
  EXPECT_EQ(Resolve(u"system"), nullptr);
  Client()->SetUser(previous.Get());

  uint16_t base = 0;
  CPtr<CAnyNameRef> stored(new CAnyNameRef);
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    base = Server()->GetDatabaseProxy(CString(u"maps"))->GetBaseID();
    ASSERT_NE(base, 0);
    stored->SetPath(CString(u"system"));
    stored->CommitObject(base, false);
    if (CTransaction* transaction = scope.GetTransaction()) transaction->SynchronousCommit();
  }
  ASSERT_EQ(stored->GetBaseID(), base);
  EXPECT_EQ(stored->DoGetInstance(), nullptr);
  stored->SetPath(CString(u"maps.Loop.Other"));
  EXPECT_EQ(stored->DoGetInstance(), m_Other);
}

TEST_F(NameRefTest, StoredFormIsThePathAlone) {
  CPtr<CAnyNameRef> ref(new CAnyNameRef);
  ref->SetPath(CString(u"maps.Loop"));
  CStream written;
  ASSERT_TRUE(ref->ObjectToBuffer(&written));
  CPtr<CString> path(new CString(u"maps.Loop"));
  CStream alone;
  path->ObjectToBuffer(&alone);
  EXPECT_EQ(written.GetSize(), alone.GetSize());
  EXPECT_EQ(ref->GetPreferredSize(), path->GetPreferredSize());
  // Read back whole, and every cut form fails.
  written.Seek(0);
  CPtr<CAnyNameRef> back(new CAnyNameRef);
  ASSERT_TRUE(back->ObjectFromBuffer(&written));
  EXPECT_TRUE(back->GetPath().IsEqual(u"maps.Loop", true));
  for (uint32_t cut = 0; cut < alone.GetSize(); ++cut) {
    CStream shortForm;
    shortForm.Write(written.GetBuffer(), cut);
    shortForm.Seek(0);
    CPtr<CAnyNameRef> partial(new CAnyNameRef);
    EXPECT_FALSE(partial->ObjectFromBuffer(&shortForm)) << cut;
  }
}

// A foreign key keeps its table's path through a restart: the typed path is stored as a
// plain name reference, the cached query and field are not stored.
TEST_F(NameRefTest, AForeignKeysPathIsStoredAsANameReference) {
  CObjectID id;
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    auto* key = dynamic_cast<CForeignKey*>(Server()->FindClass(CString(u"CForeignKey"), true)->CreateInstance());
    ASSERT_NE(key, nullptr);
    key->AddRef();  // a root of the database
    CPtr<CNameRef<CTable>> path(new CNameRef<CTable>);
    path->SetPath(CString(u"maps.Loop.Streets"));
    key->SetTablePath(path.Get());
    key->SetOriginFieldName(CString(u"Street"));
    key->SetDestinationFieldName(CString(u"Name"));
    key->CommitObject(0, false);
    ASSERT_TRUE(scope.GetTransaction()->SynchronousCommit());
    id = *key->GetObjectID();
  }
  ASSERT_TRUE(id.IsExist());
  ASSERT_TRUE(Restart());
  CAnySoftRef ref;
  *ref.GetRawID() = id;
  ref.GetRawID()->SetFlags(static_cast<uint16_t>(id.GetFlags() | CAbstractRef::kSoft));
  auto* key = dynamic_cast<CForeignKey*>(ref.DoGetInstance(nullptr, false));
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->GetTablePath(), nullptr);
  EXPECT_TRUE(typeid(*key->GetTablePath()) == typeid(CAnyNameRef));
  EXPECT_TRUE(key->GetTablePath()->GetPath().IsEqual(u"maps.Loop.Streets", true));
  EXPECT_EQ(key->GetTable(), nullptr);
}

}  // namespace
}  // namespace gnx
