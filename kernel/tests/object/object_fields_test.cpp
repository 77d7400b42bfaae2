// The object root's reflection over its registered class: fields by name, the walk
// over the sub-objects its fields hold (parents included), inscriptions and clones.
#include <gtest/gtest.h>

#include <typeinfo>
#include <utility>
#include <vector>

#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/integer.h"
#include "gnx/kernel_state.h"
#include "gnx/reference.h"
#include "registry/registry_fixture.h"
#include "registry/registry_tables.h"

namespace gnx {

// Supplies one strong reference that belongs to the parent class, so the walk over a TFieldsHolder
// has to follow the parent link to find it.
class TFieldsBase : public CAnyObject {
 public:
  CRef<CString> m_BaseRef;
  GNX_MEMBERS(TFieldsBase);
};
// A table lists the members its own class declares and not those of the parent. The number
// returned must agree with the entries: 1 here, 4 for TFieldsHolder.
GNX_MEMBER_TABLE(TFieldsBase) {
  static const TMemberOffset k[] = {GNX_MEMBER(TFieldsBase, m_BaseRef)};
  return {k, 1};
}

class TFieldsHolder : public TFieldsBase {
 public:
  CRef<CString> m_Owned;
  CSoftRef<CString> m_Soft;
  CAnyObject m_Inner;
  int32_t m_Count = 0;
  GNX_MEMBERS(TFieldsHolder);
};
GNX_MEMBER_TABLE(TFieldsHolder) {
  static const TMemberOffset k[] = {GNX_MEMBER(TFieldsHolder, m_Owned), GNX_MEMBER(TFieldsHolder, m_Soft),
                                    GNX_MEMBER(TFieldsHolder, m_Inner),
                                    GNX_MEMBER(TFieldsHolder, m_Count)};
  return {k, 4};
}

namespace {

// Describes one field by its name and type name, with an optional type argument, so that CRef with
// CString stands for CRef<CString>. The field points to its class and the class lists the field;
// both links are set here. No offset is passed, so the names have to match those in the member
// tables.
CField* AddField(CClass* c, const char16_t* name, const char16_t* type, const char16_t* argument = nullptr) {
  auto* f = new CField;
  *f->GetName() = name;
  *f->GetType()->GetName() = type;
  if (argument) {
    auto* a = new CType;
    *a->GetName() = argument;
    f->GetType()->GetArguments()->Append(a);
  }
  f->GetOwner() = c;
  c->GetFields()->Append(f);
  return f;
}

class ObjectFieldsTest : public testing::RegistryTest {
 protected:
  // A compiled class known to the tables under a class index, for objects like sample.
  CClass* Known(const char16_t* name, CAnyFactory* factory, uint16_t index, const CAnyObject& sample) {
    auto* c = new CClass;
    c->SetName(name);
    c->SetUserDefined(false);
    c->SetClassIDIndex(index);
    TKernelState* state = g_KernelState;
    // These registrations lead from an object to its description: the type key gives the class
    // index, and the index gives the factory and the class. The key is taken from sample, which
    // must therefore be an instance of exactly the class being described.
    state->m_FactoryByClassIndex.Append(index, reinterpret_cast<intptr_t>(factory), true);
    state->m_ClassIndexByTypeKey.Append(registry::TypeKeyOf(&sample), index, true);
    // The slot must exist before it is filled, so index 41 needs at least 42 entries. A table that
    // is already larger keeps its size.
    if (state->m_ClassesByIndex.GetCount() < uint32_t(index) + 1) state->m_ClassesByIndex.Resize(index + 1u);
    state->m_ClassesByIndex.SetAt(index, c);
    return c;
  }
  void SetUp() override {
    RegistryTest::SetUp();
    m_Holder = new TFieldsHolder;
    // Needed just long enough to take its type key, so a local object will do.
    TFieldsBase sampleBase;
    m_Base = Known(u"TFieldsBase", &m_BaseFactory, 40, sampleBase);
    AddField(m_Base, u"m_BaseRef", u"CRef", u"CString");
    m_Class = Known(u"TFieldsHolder", &m_HolderFactory, 41, *m_Holder);
    AddField(m_Class, u"m_Owned", u"CRef", u"CString");
    AddField(m_Class, u"m_Soft", u"CSoftRef", u"CString");
    AddField(m_Class, u"m_Inner", u"CAnyObject");
    // The database type marks this field as the source of the object's inscription, so a count of
    // 7 gives the text "7".
    AddField(m_Class, u"m_Count", u"long")->SetDBType(u"inscription");
    m_Class->SetParent(m_Base);
  }
  void TearDown() override {
    // The holder goes first, while the kernel state that the base fixture set up is still in
    // place.
    delete m_Holder;
    RegistryTest::TearDown();
  }

  // Every sub-object the walk finds with mask: (kind, address).
  std::vector<std::pair<int32_t, void*>> Walk(int32_t mask) {
    std::vector<std::pair<int32_t, void*>> out;
    // The iterator carries the position from one call to the next. The limit of 10 entries ends
    // the loop even if the walk should fail to stop by itself.
    CAnyObject::TSubObjectIterator it;
    void* where = nullptr;
    while (out.size() < 10 && m_Holder->EnumSubObjects(it, where, mask)) out.emplace_back(it.m_Kind, where);
    return out;
  }

  CFactory<TFieldsBase> m_BaseFactory;
  CFactory<TFieldsHolder> m_HolderFactory;
  TFieldsHolder* m_Holder = nullptr;
  CClass* m_Base = nullptr;
  CClass* m_Class = nullptr;
};

using Found = std::vector<std::pair<int32_t, void*>>;

TEST_F(ObjectFieldsTest, WalkFindsWhatTheMaskWantsThenTheParentsFields) {
  ASSERT_EQ(m_Holder->GetClass(), m_Class);
  TFieldsHolder& h = *m_Holder;
  // The mask adds up kinds: 1 for strong references, 2 for soft ones, 8 for embedded objects, and
  // 4 to include empty references. So 9 finds m_Inner alone while the references are empty, and 13
  // = 9 + 4 lists both strong ones too.
  EXPECT_EQ(Walk(9), (Found{{8, &h.m_Inner}}));  // empty references are skipped
  EXPECT_EQ(Walk(13), (Found{{1, &h.m_Owned}, {8, &h.m_Inner}, {1, &h.m_BaseRef}}));
  EXPECT_EQ(Walk(6), (Found{{2, &h.m_Soft}}));
  EXPECT_EQ(Walk(2), Found{});
  auto* text = new CString(u"owned");
  h.m_Owned = text;
  // The same string sits in two fields and is found twice, because the walk reports the address of
  // each field and not of its target.
  h.m_BaseRef = text;
  EXPECT_EQ(Walk(9), (Found{{1, &h.m_Owned}, {8, &h.m_Inner}, {1, &h.m_BaseRef}}));
  EXPECT_EQ(Walk(0), Found{});
}

TEST_F(ObjectFieldsTest, FieldsByNameInscriptionAndClone) {
  // The value goes in as a CInteger, is kept as a plain int32_t and comes out wrapped in a
  // CInteger again.
  CInteger seven(7);
  EXPECT_TRUE(m_Holder->SetField(CString(u"m_Count"), &seven));
  EXPECT_EQ(m_Holder->m_Count, 7);
  CPtr<CAnyObject> value;
  ASSERT_TRUE(m_Holder->GetField(CString(u"m_Count"), value));
  ASSERT_NE(dynamic_cast<CInteger*>(value.Get()), nullptr);
  EXPECT_EQ(static_cast<CInteger*>(value.Get())->GetValue(), 7);
  EXPECT_FALSE(m_Holder->GetField(CString(u"m_Missing"), value));
  EXPECT_FALSE(m_Holder->SetField(CString(u"m_Missing"), &seven));

  CString inscription;
  EXPECT_TRUE(m_Holder->GetInscription(inscription));
  EXPECT_TRUE(inscription.IsEqual(u"7", true)) << inscription.GetBufferAnsi();

  CAnyObject* clone = m_Holder->Clone(nullptr);  // a new instance of the object's class
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(typeid(*clone), typeid(TFieldsHolder));
  EXPECT_EQ(clone->GetPtrCount(), 0);
  // The clone arrives with a pointer count of 0, so nothing else holds it and the test has to
  // delete it.
  delete clone;

  CAnyObject unknown;  // no class: no field, no inscription, no clone
  EXPECT_FALSE(unknown.GetField(CString(u"m_Count"), value));
  EXPECT_FALSE(unknown.GetInscription(inscription));
  EXPECT_EQ(unknown.Clone(nullptr), nullptr);
}

}  // namespace
}  // namespace gnx
