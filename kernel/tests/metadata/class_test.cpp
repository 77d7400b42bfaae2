// The class object: stored form, lookups along the parent chain, tests, inscription,
// identity and the merging clone.
#include "gnx/class.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gnx/integer.h"
#include "metadata_fixture.h"

namespace gnx {
namespace {

using testing::Put;
using testing::PutText;
using testing::ReadStored;
using testing::StoredBytes;
using testing::Text;

// Builds class objects by hand and checks how they are stored, searched, told apart and cloned.
// The builders below give a class its name, parent, fields and methods, and ClassForm spells out
// the expected bytes on its own, so that writer and reader are both held against a fixed layout.
// The lookup, loop and inscription tests link classes through SetParent and follow the answers up
// the chain. The classes are plain heap objects, and each test deletes those it made, parents and
// children separately.
class ClassTest : public testing::MetadataTest {};

CClass* MakeClass(const char16_t* name, CClass* parent = nullptr) {
  auto* c = new CClass;
  c->SetName(name);
  if (parent) c->SetParent(parent);
  return c;
}

// The type is given by name alone and no layout is set, so a test that reads real memory through
// the field must call SetLayout first. The list takes the field over: tests delete the class and
// leave its fields alone.
CField* AddField(CClass* c, const char16_t* name, const char16_t* type, const char16_t* dbType = nullptr) {
  auto* f = new CField;
  *f->GetName() = name;
  *f->GetType()->GetName() = type;
  if (dbType) f->SetDBType(dbType);
  f->GetOwner() = c;
  c->GetFields()->Append(f);
  return f;
}

CMethod* AddMethod(CClass* c, const char16_t* name, CMethod::TStyle style = CMethod::kNormal) {
  auto* m = new CMethod;
  *m->GetName() = name;
  m->SetStyle(style);
  c->GetMethods()->Append(m);
  return m;
}

// Names come in list order, so comparing two results checks the order of the fields as well as
// which ones there are.
std::vector<std::u16string> FieldNames(CClass* c) {
  std::vector<std::u16string> names;
  for (uint32_t i = 0; i < c->GetFieldCount(); ++i) names.push_back(Text(c->GetFieldAt(i)->GetNameText()));
  return names;
}

// The expected bytes of a class without references. The part before the name is 8 (hashsum) + 13 *
// 8 (references) + 1 (user-defined flag) + 2 (index) + 8 (association) = 123 bytes; what follows
// from the name on is the common part, whose length grows with the name.
std::vector<uint8_t> ClassForm(uint64_t hashsum, bool userDefined, uint16_t index, const std::u16string& name) {
  std::vector<uint8_t> out;
  Put(out, hashsum, 8);
  Put(out, 0, 13 * 8);  // package ... arguments
  out.push_back(userDefined);
  Put(out, index, 2);
  Put(out, 0, 8);  // association
  PutText(out, name);
  PutText(out, u"");
  Put(out, 0, 6);
  Put(out, 0x0020, 2);
  Put(out, 0, 16);
  return out;
}

TEST_F(ClassTest, StoredForm) {
  CClass* empty = new CClass;
  EXPECT_TRUE(empty->IsUserDefined());
  EXPECT_EQ(StoredBytes(*empty), ClassForm(0, true, 0, u""));
  // The preferred size is what is written: 123 bytes before the common part.
  EXPECT_EQ(empty->GetPreferredSize(), ClassForm(0, true, 0, u"").size());

  // The bytes of the hashsum and of the index all differ, so a swapped byte order or a value read
  // from the wrong place shows up.
  std::vector<uint8_t> form = ClassForm(0x1122334455667788ull, false, 0x0102, u"CRoad");
  CClass* back = new CClass;
  bool atEnd = false;
  ASSERT_TRUE(ReadStored(*back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back->GetHashsum(), 0x1122334455667788ull);
  EXPECT_FALSE(back->IsUserDefined());
  EXPECT_EQ(back->GetClassIDIndex(), 0x0102);
  EXPECT_EQ(Text(*back->GetName()), u"CRoad");
  EXPECT_EQ(back->GetStyle(), CClass::kNormal);
  // Writing what was read must give the same bytes again, so nothing of the form is lost on the
  // way in.
  EXPECT_EQ(StoredBytes(*back), form);
  testing::ExpectBrokenFormsReadSafely<CClass>(form, 120, 200);
  delete empty;
  delete back;
}

// A stored class whose references name nothing (a damaged record) reads as having none
// of what they would give: no fields, no parent, no package, no library; a text set
// anew takes the place of the one that does not resolve.
TEST_F(ClassTest, AReferenceThatDoesNotResolveReadsAsNone) {
  // The checks are lambdas without captures because the table holds plain function pointers. In
  // setAnew the comma operator sets the text first and then yields the comparison with it.
  const struct {
    const char* what;
    size_t reference;  // its place among the thirteen after the hashsum
    bool (*none)(CClass&);
    bool (*setAnew)(CClass&);  // null for none
  } cases[] = {
      {"package", 0, [](CClass& c) { return !c.HasPackage(); },
       [](CClass& c) { return c.SetPackage(u"Roads"), Text(*c.GetPackage()) == u"Roads"; }},
      {"library", 2, [](CClass& c) { return !c.HasLibrary(); },
       [](CClass& c) { return c.SetLibrary(u"Roads.dll"), Text(*c.GetLibrary()) == u"Roads.dll"; }},
      {"inheritance", 5, [](CClass& c) { return c.GetParent() == nullptr && c.GetInheritance() == nullptr; }, nullptr},
      {"field list", 9, [](CClass& c) { return c.GetFieldCount() == 0 && c.GetFieldAt(0) == nullptr; }, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> form = ClassForm(0, false, 7, u"CDamaged");
    const uint8_t nowhere[8] = {0x00, 0x7F, 9, 0, 0, 0, 0, 0};
    // Overwrites one reference in place: 8 bytes of hashsum come first, then 8 for each reference.
    // The library, number 2, starts at byte 8 + 8 * 2 = 24, and the field list, number 9, at byte
    // 80.
    std::copy(nowhere, nowhere + 8, form.begin() + 8 + 8 * c.reference);
    CClass* back = new CClass;
    // The read itself succeeds; an unresolved reference shows when it is asked for.
    ASSERT_TRUE(ReadStored(*back, form)) << c.what;
    EXPECT_TRUE(c.none(*back)) << c.what;
    // Runs on the same object after the check above, so the new text is set where the damaged
    // reference has already been looked at.
    if (c.setAnew) { EXPECT_TRUE(c.setAnew(*back)) << c.what; }
    delete back;
  }
}

// The chain is CChild, CBase, CAnyObject. Each level has a field with a schema word, so the
// results show how far up a search went.
TEST_F(ClassTest, LookupsAlongTheParentChain) {
  CClass* root = MakeClass(u"CAnyObject");
  AddField(root, u"m_ObjectID", u"CObjectID", u"inscription");
  CClass* base = MakeClass(u"CBase", root);
  AddField(base, u"m_Name", u"CString", u"inscription indexed");
  AddMethod(base, u"CBase", CMethod::kConstructor);
  AddMethod(base, u"Draw");
  CClass* child = MakeClass(u"CChild", base);
  CField* key = AddField(child, u"m_Key", u"long", u"indexed");
  AddMethod(child, u"Create", CMethod::kConstructor);
  AddMethod(child, u"~CChild");

  EXPECT_EQ(child->GetParent(), base);
  EXPECT_EQ(Text(child->GetField(CString(u"m_Name"))->GetNameText()), u"m_Name");
  EXPECT_EQ(child->GetField(CString(u"M_NAME")), nullptr);  // field names compare exactly
  EXPECT_EQ(child->GetField(CString(u"m_None")), nullptr);
  // Unlike field names, method names match in any letter case, and the method comes from the
  // parent CBase.
  EXPECT_EQ(Text(child->GetMethod(CString(u"draw"))->GetNameText()), u"Draw");
  // The own name finds this class's constructor, never the parent's.
  EXPECT_EQ(Text(child->GetMethod(CString(u"cchild"))->GetNameText()), u"Create");
  EXPECT_EQ(Text(child->GetMethod(CString(u"~CChild"))->GetNameText()), u"~CChild");
  CClass* bare = MakeClass(u"CBare", base);
  // CBase does have a constructor, but asking CBare for its own name must not fall back to it: a
  // class without a constructor answers null.
  EXPECT_EQ(bare->GetMethod(CString(u"CBare")), nullptr);
  CClass* where = nullptr;
  // The second argument receives the class that holds the method, here the parent and not the
  // class that was asked.
  child->GetMethod(CString(u"Draw"), &where);
  EXPECT_EQ(where, base);

  // Walking by schema word: each answer is the next after the given one, and the plain
  // object class is not searched.
  CField* first = child->GetFieldByDBType(u"indexed", nullptr);
  EXPECT_EQ(first, key);
  // Passing the previous answer continues the walk behind it, across the class border: m_Key of
  // CChild comes first, then m_Name of CBase.
  CField* second = child->GetFieldByDBType(u"indexed", first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Text(second->GetNameText()), u"m_Name");
  EXPECT_EQ(child->GetFieldByDBType(u"indexed", second), nullptr);
  // CAnyObject has an inscription field of its own, m_ObjectID, so null here shows that the walk
  // ended before that class.
  EXPECT_EQ(child->GetFieldByDBType(u"inscription", second), nullptr);

  CPtrArray<CField> schema;
  // The two fields that carry schema words below CAnyObject are made public before the schema
  // fields are collected; these two are the ones counted.
  key->SetAccess(CAnyMetadata::kPublic);
  base->GetFieldAt(0)->SetAccess(CAnyMetadata::kPublic);
  child->GetSchemaFields(schema);
  EXPECT_EQ(schema.GetCount(), 2u);
  CPtrArray<CField> all;
  child->GetFieldsWithBase(all, nullptr);
  EXPECT_EQ(all.GetCount(), 2u);  // stops before CAnyObject
  all.Clear();
  // The named class is where collecting stops, and its own fields stay out: m_Key is left and
  // m_Name is not taken.
  child->GetFieldsWithBase(all, u"CBase");
  EXPECT_EQ(all.GetCount(), 1u);

  EXPECT_TRUE(child->IsClass(CString(u"cbase")));
  EXPECT_TRUE(child->IsClass(root));
  EXPECT_FALSE(base->IsClass(child));
  // The cast selects the overload that takes a class pointer, as IsClass also accepts a name.
  EXPECT_FALSE(child->IsClass(static_cast<CClass*>(nullptr)));
  for (CClass* c : {root, base, child, bare}) delete c;
}

// CA and CB are each other's parent. Every lookup for something that is in neither class has to
// come to an end and report nothing instead of circling.
TEST_F(ClassTest, LoopingParentChainIsWalkedOnce) {
  CClass* a = MakeClass(u"CA");
  CClass* b = MakeClass(u"CB", a);
  a->SetParent(b);
  AddField(b, u"m_B", u"long");
  EXPECT_EQ(a->GetField(CString(u"m_None")), nullptr);
  // Marking visited classes must not cut the walk short: m_B sits in CB, one step up from CA.
  EXPECT_NE(a->GetField(CString(u"m_B")), nullptr);
  EXPECT_FALSE(a->IsClass(CString(u"CC")));
  EXPECT_EQ(a->GetMethod(CString(u"Draw")), nullptr);
  CString text;
  EXPECT_FALSE(a->GetInscription(text, a));
  // The marks are cleared again: a second walk finds the same.
  EXPECT_NE(a->GetField(CString(u"m_B")), nullptr);
  // Opens the loop before the classes are deleted, so CA no longer refers to CB.
  a->SetParent(nullptr);
  delete a;
  delete b;
}

TEST_F(ClassTest, TestsAndInscription) {
  CClass* root = MakeClass(u"CAnyObject");
  root->SetPackage(u"gnx.database.kernel");
  EXPECT_TRUE(root->IsGNX());
  CClass* loose = MakeClass(u"CLoose");
  EXPECT_FALSE(loose->IsGNX());
  loose->SetParent(root);
  // The class has no package of its own at this point; the answer comes from the parent, whose
  // package is a gnx one.
  EXPECT_TRUE(loose->IsGNX());
  loose->SetPackage(u"gnx.datatype.values");
  EXPECT_TRUE(loose->IsDataClass());
  loose->SetPackage(u"GNX.datatype");
  // The package prefix is compared with its letter case, so GNX.datatype does not count as
  // gnx.datatype.
  EXPECT_FALSE(loose->IsDataClass());

  // An inscription field over an integer's number (its last member).
  CClass* base = MakeClass(u"CBase");
  // A new class starts as user-defined, so the flag has to be cleared by hand.
  base->SetUserDefined(false);
  CField* value = AddField(base, u"m_Value", u"dlong", u"inscription");
  CClass* child = MakeClass(u"CChild", base);
  CInteger* object = new CInteger(42);
  // The number is taken to be the last 8 bytes of the object. If CInteger were 64 bytes long, the
  // offset would be 56. A member added behind the number would make this field read the wrong
  // bytes.
  value->SetLayout(CType::kInt64, sizeof(CInteger) - sizeof(int64_t), sizeof(int64_t));
  CString text;
  EXPECT_TRUE(child->GetInscription(text, object));  // the parent's field answers
  EXPECT_EQ(Text(text), u"42");
  // Reading climbs to the parent but writing does not, so the object still holds 42 until the next
  // line writes through CBase itself.
  EXPECT_FALSE(child->SetInscription(u"7", object));  // only the class's own fields
  EXPECT_TRUE(base->SetInscription(u"7", object));
  EXPECT_EQ(object->GetValue(), 7);
  delete object;
  for (CClass* c : {root, loose, base, child}) delete c;
}

TEST_F(ClassTest, IdentityComparesPackageLibraryAndFields) {
  auto make = [] {
    CClass* c = MakeClass(u"CRoad");
    AddField(c, u"m_Length", u"long");
    AddField(c, u"m_Name", u"CString");
    return c;
  };
  struct Case {
    const char* what;
    void (*change)(CClass&);
    bool strict, identical;
  };
  // Each change is applied to one of two equal classes. A package present on one side counts as a
  // difference under the strict test and is accepted by the loose one; library names that differ
  // just in letter case are refused even by the loose one.
  const Case cases[] = {
      {"same", [](CClass&) {}, true, true},
      {"title and methods", [](CClass& c) { *c.GetTitle() = u"Road"; AddMethod(&c, u"Draw"); }, true, true},
      {"added field", [](CClass& c) { AddField(&c, u"m_Lanes", u"short"); }, true, false},
      {"field type", [](CClass& c) { *c.GetFieldAt(0)->GetType()->GetName() = u"short"; }, true, false},
      {"field schema word", [](CClass& c) { c.GetFieldAt(1)->SetDBType(u"indexed"); }, true, false},
      {"field default", [](CClass& c) { *c.GetFieldAt(0)->GetDefault() = u""; }, true, false},
      {"package only here, strict", [](CClass& c) { c.SetPackage(u"gnx.graph"); }, true, false},
      {"package only here", [](CClass& c) { c.SetPackage(u"gnx.graph"); }, false, true},
      {"library case", [](CClass& c) { c.SetLibrary(u"GNXGraph.dll"); }, false, false},
  };
  for (const Case& c : cases) {
    CClass* a = make();
    CClass* b = make();
    // This case needs a library on both sides, so the unchanged class gets one too. The name is
    // compared as a std::string because comparing the char pointers would compare addresses.
    if (std::string(c.what) == "library case") a->SetLibrary(u"gnxgraph.dll");
    c.change(*b);
    EXPECT_EQ(b->IsIdentical(a, c.strict), c.identical) << c.what;
    delete a;
    delete b;
  }
}

TEST_F(ClassTest, CloneUpdatesInPlace) {
  CClass* source = MakeClass(u"CRoad");
  source->SetUserDefined(false);
  *source->GetTitle() = u"Road";
  AddField(source, u"m_Name", u"CString");
  AddField(source, u"m_Length", u"long");
  AddField(source, u"m_Lanes", u"short");
  AddMethod(source, u"Draw");

  CClass* target = MakeClass(u"CRoad");
  // Has the name of a source field but another type and another place, so the test can see it
  // updated and moved from index 0 to 1 without being replaced.
  CField* kept = AddField(target, u"m_Length", u"short");
  AddField(target, u"m_Dropped", u"long");
  AddMethod(target, u"Old");
  target->GetConstants();  // a list the source lacks is dropped
  target->SetPackage(u"gnx.graph");

  ASSERT_EQ(source->Clone(target), target);
  // The result follows the order of the source: m_Name is new, m_Length is kept, m_Lanes is new,
  // and m_Dropped is gone.
  EXPECT_EQ(FieldNames(target), (std::vector<std::u16string>{u"m_Name", u"m_Length", u"m_Lanes"}));
  EXPECT_EQ(target->GetFieldAt(1), kept);  // the same field object, updated
  EXPECT_EQ(Text(kept->GetType()->GetNameText()), u"long");
  EXPECT_EQ(kept->GetOwner().Get(), target);
  // Fields added by the clone belong to the target, not to the class they were copied from.
  EXPECT_EQ(target->GetFieldAt(0)->GetOwner().Get(), target);
  // Old from the target plus Draw from the source. Fields are replaced as a set, methods are
  // merged.
  EXPECT_EQ(target->GetMethods()->GetCount(), 2u);  // methods the source lacks stay
  EXPECT_EQ(Text(*target->GetTitle()), u"Road");
  EXPECT_EQ(Text(*target->GetPackage()), u"gnx.graph");  // not copied
  EXPECT_FALSE(target->IsUserDefined());
  EXPECT_GT(target->GetSize(), 0u);

  // Without a target the clone makes a new class, which the caller owns. Cloning onto itself
  // returns the same object, and a target of another kind gives null.
  auto* fresh = dynamic_cast<CClass*>(source->Clone(nullptr));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(FieldNames(fresh), FieldNames(source));
  EXPECT_EQ(source->Clone(source), source);
  CNote note;
  EXPECT_EQ(source->Clone(&note), nullptr);
  for (CClass* c : {source, target, fresh}) delete c;
}

}  // namespace
}  // namespace gnx
