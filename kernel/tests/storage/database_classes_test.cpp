// The classes of a database: the class table's entries resolved to class objects, new
// user-defined classes and their filing and commit into the database.
#include <gtest/gtest.h>

#include <string>

#include "../registry/registry_fixture.h"
#include "gnx/factory.h"
#include "gnx/local_database.h"

namespace gnx {
namespace {

constexpr uint16_t kBase = 5;

// The record copy, without connecting.
class CTestDatabase : public CLocalDatabase {
 public:
  TStartup& Record() { return m_Startup; }
};

// The host as the server will be: the class table of database kBase is its proxy's.
class ProxyHost : public testing::HostDouble {
 public:
  uint16_t AllocateClassIndex(uint16_t base, const CObjectID& id) override {
    return base == kBase ? m_Proxy->RegisterClassID(id) : HostDouble::AllocateClassIndex(base, id);
  }
  void SetClassEntry(uint16_t base, uint16_t index, const CObjectID& id) override {
    if (base == kBase)
      m_Proxy->SetClassID(index, id);
    else
      HostDouble::SetClassEntry(base, index, id);
  }
  void FreeClassIndex(uint16_t base, uint16_t index) override {
    if (base == kBase)
      m_Proxy->UnregisterClassID(index);
    else
      HostDouble::FreeClassIndex(base, index);
  }
  CDatabaseProxy* m_Proxy = nullptr;
};

class DatabaseClassesTest : public testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    SetClassRegistryHost(&m_ProxyHost);
    for (auto*& list : m_ProxyHost.m_Lists) list = new CArray<CClass>;
    m_ProxyHost.m_Database = m_Host.m_Database;
    m_Proxy = new CTestDatabase;
    m_Proxy->SetBaseID(kBase);
    m_Proxy->SetDatabase(new CDatabase);
    m_ProxyHost.m_Proxy = m_Proxy;
  }
  void TearDown() override {
    delete m_Proxy;
    RegistryTest::TearDown();
  }
  // An object of the database, held by the object cache under its identifier.
  static void Stored(CAnyObject* object) {
    object->ReserveObjectID(kBase);
    GetReferenceCache()->EnterInstance(object);
  }
  // A class committed into the database: it takes the next class index.
  CClass* Committed(const char16_t* name) {
    auto* c = new CClass;
    *c->CAnyMetadata::GetName() = name;
    Stored(c);
    c->CommitObject(kBase, false);
    return c;
  }
  // The class of the plain object, as the start-up's pre-registration makes it.
  CClass* PreregisterPlainObject() {
    CClass::Preregister(new CFactory<CAnyObject>);
    CAnyObject plain;
    return plain.GetClass();
  }
  CPackage* ClassPackage(const char16_t* path) {
    return m_Proxy->GetDatabase()->GetClassPackage()->GetPackage(CString(path), false);
  }

  ProxyHost m_ProxyHost;
  CTestDatabase* m_Proxy = nullptr;
};

TEST_F(DatabaseClassesTest, ClassTableEntriesNameTheirClasses) {
  CClass* roads = Committed(u"CRoads");
  CClass* towns = Committed(u"CTowns");
  CClass* rivers = Committed(u"CRivers");
  ASSERT_EQ(roads->GetClassIDIndex(), 1);
  ASSERT_EQ(rivers->GetClassIDIndex(), 3);
  EXPECT_EQ(m_Proxy->GetClass(1), roads);
  EXPECT_EQ(m_Proxy->GetClass(2), towns);
  EXPECT_EQ(m_Proxy->GetClass(1), roads);  // the same instance again

  // Unregistering lowers the used count below index 3, which stays live.
  m_Proxy->UnregisterClassID(1);
  m_Proxy->UnregisterClassID(2);
  ASSERT_EQ(m_Proxy->Record().GetClassUsed(), 1);
  EXPECT_EQ(m_Proxy->GetClass(3), rivers);

  // An entry naming an object that is no class, and one naming nothing the cache holds.
  auto* text = new CString(u"not a class");
  Stored(text);
  uint16_t wrong = m_Proxy->RegisterClassID(*text->GetObjectID());
  CObjectID nowhere;
  nowhere.SetPageID(900);
  nowhere.SetBlockID(7);
  nowhere.SetBaseID(kBase);
  uint16_t missing = m_Proxy->RegisterClassID(nowhere);
  for (uint16_t index : {uint16_t(0), uint16_t(1), uint16_t(2), wrong, missing, uint16_t(4), uint16_t(4095),
                         uint16_t(4096), uint16_t(0xFFFF)})
    EXPECT_EQ(m_Proxy->GetClass(index), nullptr) << index;
}

TEST_F(DatabaseClassesTest, UserDefinedClassesTakeTheirPackageAndParent) {
  CClass* plain = PreregisterPlainObject();
  ASSERT_NE(plain, nullptr);
  auto* text = new CClass;
  text->SetPackage(u"gnx.datatype.text");
  auto* network = new CClass;
  network->SetPackage(u"gnx.graph");

  struct Case {
    const char16_t* name;
    CClass* parent;
    CClass* expectedParent;
    const char16_t* package;
  };
  const Case cases[] = {
      {u"Roads", nullptr, plain, u"gnx.user_defined.Roads"},
      {u"", nullptr, plain, u"gnx.user_defined"},
      {nullptr, text, text, u"gnx.user_defined"},
      {u"Notes", text, text, u"gnx.user_defined.Notes"},
  };
  for (const Case& c : cases) {
    CClass* made = m_Proxy->CreateUserDefinedClass(c.name, c.parent, false);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsUserDefined());
    EXPECT_EQ(made->GetParent(), c.expectedParent);
    EXPECT_EQ(testing::Text(*made->GetPackage()), std::u16string(c.package));
    // Not registered: filed nowhere, not committed, no class index.
    EXPECT_EQ(ClassPackage(c.package), nullptr);
    EXPECT_TRUE(made->GetLocalFlags() & CAnyObject::kPending || !made->GetObjectID()->IsExist());
    EXPECT_EQ(made->GetClassIDIndex(), 0);
  }
  EXPECT_EQ(m_Proxy->CreateUserDefinedClass(u"Roads", network, true), nullptr);
  EXPECT_EQ(m_Proxy->CreateUserDefinedClass(u"Roads", plain, true), nullptr);
  EXPECT_EQ(m_Proxy->Record().GetClassUsed(), 0);
  EXPECT_EQ(ClassPackage(u"gnx.user_defined"), nullptr);
}

TEST_F(DatabaseClassesTest, RegisteredClassIsFiledAndCommittedIntoTheDatabase) {
  PreregisterPlainObject();
  CClass* roads = m_Proxy->CreateUserDefinedClass(u"Roads", nullptr, true);
  ASSERT_NE(roads, nullptr);
  CPackage* package = ClassPackage(u"gnx.user_defined.Roads");
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->GetObjects()->GetCount(), 1u);
  EXPECT_TRUE(package->GetObjects()->IsExist(roads));
  EXPECT_EQ(roads->GetObjectID()->GetBaseID(), kBase);
  ASSERT_NE(roads->GetClassIDIndex(), 0);
  EXPECT_EQ(m_Proxy->GetClass(roads->GetClassIDIndex()), roads);
  // The system database's metadata root is left alone.
  EXPECT_EQ(m_Host.m_Database->GetClassPackage()->GetPackage(CString(u"gnx.user_defined"), false), nullptr);

  // Registering again files it once and keeps its index; a second class joins the
  // existing package.
  uint16_t index = roads->GetClassIDIndex();
  m_Proxy->RegisterClassInDatabase(u"gnx.user_defined.Roads", roads);
  auto* more = new CClass;
  m_Proxy->RegisterClassInDatabase(u"gnx.user_defined.Roads", more);
  EXPECT_EQ(ClassPackage(u"gnx.user_defined.Roads"), package);
  EXPECT_EQ(package->GetObjects()->GetCount(), 2u);
  EXPECT_EQ(roads->GetClassIDIndex(), index);
  EXPECT_EQ(m_Proxy->Record().GetClassUsed(), 2);
  EXPECT_EQ(m_Proxy->GetClass(more->GetClassIDIndex()), more);
  m_Proxy->RegisterClassInDatabase(u"gnx.user_defined", nullptr);  // nothing
  EXPECT_EQ(m_Proxy->Record().GetClassUsed(), 2);
}

}  // namespace
}  // namespace gnx
