// Methods, properties, constants and inheritance records: identity, merging clone and
// stored forms.
#include "gnx/method.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "gnx/class.h"
#include "gnx/constant.h"
#include "gnx/inheritance.h"
#include "gnx/property.h"
#include "gnx/ptr_array.h"
#include "metadata_fixture.h"
#include "registry_double.h"

namespace gnx {
namespace {

using testing::Put;
using testing::PutText;
using testing::ReadStored;
using testing::StoredBytes;
using testing::Text;

// Pins down how methods, constants, properties and inheritance records compare, clone and store.
// The Put helpers nest as the stored forms do: PutCommon writes the part that ends each element,
// PutType puts a type's own fields in front of such a part, and MethodForm and ConstantForm embed
// a type before their own common part. MakeMethod, Argument and MakeClass build the live objects
// that are compared with these bytes or with each other. The fixture keeps a registry double alive
// during each test, created after the base set-up and deleted before the base tear-down.
class MethodTest : public testing::MetadataTest {
 protected:
  void SetUp() override {
    MetadataTest::SetUp();
    m_Registry = new testing::RegistryDouble;
  }
  void TearDown() override {
    delete m_Registry;
    MetadataTest::TearDown();
  }
  testing::RegistryDouble* m_Registry = nullptr;
};

// Takes 34 bytes plus one per character of the name, so "Draw" gives 38. The description is empty,
// and access, tag and alias are all zero.
void PutCommon(std::vector<uint8_t>& out, const std::u16string& name) {
  PutText(out, name);
  PutText(out, u"");
  Put(out, 0, 6);
  Put(out, 0x0020, 2);  // the owner is a soft reference
  Put(out, 0, 16);      // access, tag, alias
}

// Thirteen zero bytes precede the type's common part, so "long" takes 13 + 38 = 51 bytes.
void PutType(std::vector<uint8_t>& out, const std::u16string& name) {
  Put(out, 0, 4 + 1 + 8);  // style, const, arguments
  PutCommon(out, name);
}

// The field is meant for a method's argument array, and the tests do not delete it themselves.
// Without defaultText the default is not touched at all.
CField* Argument(const char16_t* name, const char16_t* type, const char16_t* defaultText = nullptr) {
  auto* f = new CField;
  *f->GetName() = name;
  *f->GetType()->GetName() = type;
  if (defaultText) *f->GetDefault() = defaultText;
  return f;
}

// A method with a result type and arguments given as (name, type) pairs.
CMethod* MakeMethod(const char16_t* name, const char16_t* result,
                    std::initializer_list<std::pair<const char16_t*, const char16_t*>> arguments) {
  auto* m = new CMethod;
  *m->GetName() = name;
  *m->GetType()->GetName() = result;
  for (auto& [argument, type] : arguments) m->GetArguments()->Append(Argument(argument, type));
  return m;
}

// Names come back in array order, so comparing the result checks positions as well as contents.
// MethodIdentity also borrows this function's address as a non-zero function pointer.
std::vector<std::u16string> ArgumentNames(CMethod& m) {
  std::vector<std::u16string> names;
  for (uint32_t i = 0; i < m.GetArguments()->GetCount(); ++i) names.push_back(Text(m.GetArguments()->GetAt(i)->GetNameText()));
  return names;
}

TEST_F(MethodTest, MethodIdentity) {
  // Each case builds two equal methods and applies change to the second one only. The text in what
  // is more than a failure message: the loop looks for "script case" and "same", so renaming
  // either one silently switches off its special handling.
  struct Case {
    const char* what;
    void (*change)(CMethod&);
    bool identical;
  };
  const Case cases[] = {
      {"same", [](CMethod&) {}, true},
      {"second argument's type", [](CMethod& m) { *m.GetArguments()->GetAt(1)->GetType()->GetName() = u"short"; }, false},
      {"script text", [](CMethod& m) { *m.GetScript() = u"return 1;"; }, false},
      {"script case", [](CMethod& m) { *m.GetScript() = u"RUN"; }, false},
      {"result type", [](CMethod& m) { *m.GetType()->GetName() = u"bool"; }, false},
      {"style", [](CMethod& m) { m.SetStyle(CMethod::kVirtual); }, false},
      {"function address", [](CMethod& m) { m.SetFunctionPtr(reinterpret_cast<uintptr_t>(&ArgumentNames)); }, false},
      {"const", [](CMethod& m) { m.SetConst(true); }, false},
      {"abstract", [](CMethod& m) { m.SetAbstract(true); }, false},
      {"name case", [](CMethod& m) { *m.GetName() = u"draw"; }, false},
      {"argument count", [](CMethod& m) { m.GetArguments()->Append(Argument(u"c", u"long")); }, false},
  };
  for (const Case& c : cases) {
    CMethod* a = MakeMethod(u"Draw", u"long", {{u"a", u"long"}, {u"b", u"CString"}});
    CMethod* b = MakeMethod(u"Draw", u"long", {{u"a", u"long"}, {u"b", u"CString"}});
    // The first method gets "run" and the second "RUN", so only the letter case differs. Without
    // this line the case would merely compare a script with none.
    if (std::strcmp(c.what, "script case") == 0) *a->GetScript() = u"run";
    c.change(*b);
    EXPECT_EQ(a->IsIdentical(b, true), c.identical) << c.what;
    // The comparison is repeated with the sides swapped and the flag reversed; neither may alter
    // the answer.
    EXPECT_EQ(b->IsIdentical(a, false), c.identical) << c.what;
    // The comparison attaches no script to a method that has none.
    if (std::strcmp(c.what, "same") == 0) {
      EXPECT_FALSE(a->HasScript() || b->HasScript());
    }
    delete a;
    delete b;
  }
  CMethod* m = MakeMethod(u"Draw", u"void", {});
  EXPECT_TRUE(m->IsIdentical(m, true));
  EXPECT_FALSE(m->IsIdentical(nullptr, true));
  delete m;
}

TEST_F(MethodTest, MethodCloneMergesArguments) {
  CMethod* source = MakeMethod(u"Draw", u"long", {{u"a", u"long"}, {u"b", u"double"}});
  *source->GetScript() = u"draw()";
  source->SetStyle(CMethod::kStatic);
  source->SetConst(true);
  source->SetAbstract(true);
  source->SetFunctionPtr(0x1234);
  // The target shares only the argument b with the source, which gives one argument to update, one
  // to keep and one to add.
  CMethod* target = MakeMethod(u"Old", u"CString", {{u"b", u"short"}, {u"c", u"bool"}});

  ASSERT_EQ(source->Clone(target), target);
  // Arguments are matched by name: b keeps position 0 and takes the type double, c has no
  // counterpart and stays, and a is appended at the end. The source's own order is not imposed on
  // the target.
  EXPECT_EQ(ArgumentNames(*target), (std::vector<std::u16string>{u"b", u"c", u"a"}));
  EXPECT_EQ(Text(target->GetArguments()->GetAt(0)->GetType()->GetNameText()), u"double");  // b updated
  EXPECT_EQ(Text(target->GetArguments()->GetAt(1)->GetType()->GetNameText()), u"bool");
  EXPECT_EQ(Text(target->GetType()->GetNameText()), u"long");
  EXPECT_EQ(Text(source->GetType()->GetNameText()), u"long");  // the source is unchanged
  EXPECT_EQ(ArgumentNames(*source), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(Text(*target->GetScript()), u"draw()");
  EXPECT_EQ(target->GetStyle(), CMethod::kStatic);
  EXPECT_TRUE(target->GetConst() && target->GetAbstract());
  EXPECT_EQ(target->GetFunctionPtr(), 0x1234u);
  EXPECT_EQ(Text(target->GetNameText()), u"Draw");

  // An empty source list is the exception to merging: it empties the target's list, so b, c and a
  // all go.
  CMethod* bare = MakeMethod(u"Draw", u"long", {});
  bare->Clone(target);
  EXPECT_EQ(target->GetArguments()->GetCount(), 0u);

  // Unlike a constant or a property, a method cloned into nothing comes back as a full CMethod,
  // with arguments, script and function address equal to the source's.
  auto* fresh = dynamic_cast<CMethod*>(source->Clone(nullptr));
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->IsIdentical(source, true));
  EXPECT_EQ(source->Clone(source), source);
  CNote note;
  // A note is a metadata element but not a method, and Clone refuses it with null.
  EXPECT_EQ(source->Clone(&note), nullptr);
  for (CMethod* m : {source, target, bare, fresh}) delete m;
}

// The stored form of a method without script and arguments.
std::vector<uint8_t> MethodForm(int32_t style, bool isConst, bool isAbstract) {
  // The result has 107 bytes: 8 for the script reference, 51 for the type, 4 for style, 2 for the
  // flags, 4 for the argument count and 38 for the common part.
  std::vector<uint8_t> out;
  Put(out, 0, 8);  // script
  PutType(out, u"long");
  Put(out, static_cast<uint32_t>(style), 4);
  out.push_back(isConst);
  out.push_back(isAbstract);
  Put(out, 0, 4);  // no arguments
  PutCommon(out, u"Draw");
  return out;
}

TEST_F(MethodTest, MethodStoredForm) {
  CMethod* m = MakeMethod(u"Draw", u"long", {});
  m->SetStyle(CMethod::kDestructor);
  m->SetAbstract(true);
  // MethodForm has no field for the address, so the byte comparison below fails if the address is
  // ever written.
  m->SetFunctionPtr(0xABCD);
  // kDestructor must be stored as 5; renumbering the styles would change the meaning of existing
  // stored forms.
  std::vector<uint8_t> form = MethodForm(5, false, true);
  EXPECT_EQ(StoredBytes(*m), form);
  EXPECT_EQ(m->GetPreferredSize(), form.size());

  CMethod* back = new CMethod;
  bool atEnd = false;
  ASSERT_TRUE(ReadStored(*back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back->GetFunctionPtr(), 0u);  // never stored
  EXPECT_EQ(back->GetStyle(), CMethod::kDestructor);
  EXPECT_TRUE(back->GetAbstract());
  EXPECT_FALSE(back->GetConst());
  EXPECT_EQ(Text(back->GetType()->GetNameText()), u"long");
  testing::ExpectBrokenFormsReadSafely<CMethod>(form, 113, 120);

  // Arguments and script travel with an in-process copy of the references.
  CMethod* full = MakeMethod(u"Move", u"bool", {{u"dx", u"long"}, {u"dy", u"long"}});
  *full->GetScript() = u"move(dx, dy)";
  full->SetConst(true);
  // This stream lacks the kStorageStream flag that StoredBytes and ReadStored set, so it exercises
  // the in-process form.
  CStream s;
  ASSERT_TRUE(full->ObjectToBuffer(&s));
  EXPECT_EQ(s.GetSize(), full->GetPreferredSize());
  // Writing leaves the position at the end, so the stream is rewound before the copy reads it.
  s.Seek(0);
  CMethod* copy = new CMethod;
  ASSERT_TRUE(copy->ObjectFromBuffer(&s));
  EXPECT_EQ(ArgumentNames(*copy), (std::vector<std::u16string>{u"dx", u"dy"}));
  EXPECT_EQ(Text(*copy->GetScript()), u"move(dx, dy)");
  EXPECT_TRUE(copy->GetConst());
  for (CMethod* x : {m, back, full, copy}) delete x;
}

// The stored form of a constant: type, the value's bits, common part.
std::vector<uint8_t> ConstantForm(double value) {
  std::vector<uint8_t> out;
  PutType(out, u"double");
  uint64_t bits = 0;
  // The bits are copied, not converted: a cast would turn 3.25 into 3. As a double, 3.25 is
  // 0x400A000000000000, stored low byte first as six zero bytes, 0A and 40.
  std::memcpy(&bits, &value, sizeof bits);
  Put(out, bits, 8);
  PutCommon(out, u"kPi");
  return out;
}

CConstant* ReadConstant(double value) {
  // The value comes in through the stored form, so the identity checks below also depend on
  // reading. A failed read is reported, yet the object is still returned for the caller to delete.
  auto* c = new CConstant;
  EXPECT_TRUE(ReadStored(*c, ConstantForm(value)));
  return c;
}

TEST_F(MethodTest, ConstantStoredFormAndIdentity) {
  CConstant* empty = new CConstant;
  EXPECT_EQ(empty->GetValue(), 0.0);
  EXPECT_FALSE(empty->IsAlias());
  // An unnamed type takes 47 bytes, the value 0.0 is eight zero bytes and the common part takes
  // 34, which makes 89.
  std::vector<uint8_t> emptyForm;
  PutType(emptyForm, u"");
  Put(emptyForm, 0, 8);
  PutCommon(emptyForm, u"");
  EXPECT_EQ(StoredBytes(*empty), emptyForm);
  EXPECT_EQ(empty->GetPreferredSize(), emptyForm.size());

  CConstant* pi = ReadConstant(3.25);
  EXPECT_EQ(pi->GetValue(), 3.25);
  EXPECT_EQ(Text(pi->GetType()->GetNameText()), u"double");
  EXPECT_FALSE(pi->IsAlias());
  EXPECT_EQ(StoredBytes(*pi), ConstantForm(3.25));
  testing::ExpectBrokenFormsReadSafely<CConstant>(ConstantForm(3.25), 114, 100);

  CConstant* same = ReadConstant(3.25);
  CConstant* other = ReadConstant(3.5);
  CConstant* nan1 = ReadConstant(std::numeric_limits<double>::quiet_NaN());
  CConstant* nan2 = ReadConstant(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(pi->IsIdentical(same, true));
  EXPECT_FALSE(pi->IsIdentical(other, true));
  EXPECT_FALSE(nan1->IsIdentical(nan2, true));  // not a number equals nothing
  // The same object is identical to itself even here, so that answer must not depend on comparing
  // the values.
  EXPECT_TRUE(nan1->IsIdentical(nan1, true));
  *same->GetType()->GetName() = u"float";
  // The value still matches, so the changed type name alone decides.
  EXPECT_FALSE(pi->IsIdentical(same, true));

  // The common copy only: cloning into nothing gives a plain element.
  CAnyObject* plain = pi->Clone(nullptr);
  EXPECT_EQ(typeid(*plain), typeid(CAnyMetadata));
  CConstant* into = new CConstant;
  pi->Clone(into);
  EXPECT_EQ(Text(into->GetNameText()), u"kPi");
  // Even a CConstant as target receives only the common part: the name arrives, while the value
  // stays at its initial 0.0.
  EXPECT_EQ(into->GetValue(), 0.0);
  delete plain;
  for (CConstant* c : {empty, pi, same, other, nan1, nan2, into}) delete c;
}

TEST_F(MethodTest, PropertyStoredFormAndCommonRules) {
  CProperty* p = new CProperty;
  *p->GetName() = u"Color";
  std::vector<uint8_t> form;
  // Two empty references of 8 bytes each; with the 39 bytes of the common part for "Color" the
  // form has 55 bytes.
  Put(form, 0, 16);  // read and write accessors
  PutCommon(form, u"Color");
  EXPECT_EQ(StoredBytes(*p), form);
  EXPECT_EQ(p->GetPreferredSize(), form.size());
  CProperty* back = new CProperty;
  ASSERT_TRUE(ReadStored(*back, form));
  EXPECT_EQ(Text(back->GetNameText()), u"Color");
  testing::ExpectBrokenFormsReadSafely<CProperty>(form, 115, 60);

  // The accessors are neither compared nor copied.
  p->GetOnRead() = MakeMethod(u"GetColor", u"long", {});
  // Only p has a read accessor at this point, and the two still count as identical.
  EXPECT_TRUE(p->IsIdentical(back, true));
  CAnyObject* plain = p->Clone(nullptr);
  EXPECT_EQ(typeid(*plain), typeid(CAnyMetadata));
  p->Clone(back);
  EXPECT_FALSE(back->GetOnRead().IsExist());
  delete plain;
  delete p;
  delete back;
}

// The cast makes the call resolve to GetName() as CAnyMetadata declares it.
CClass* MakeClass(const char16_t* name) {
  auto* c = new CClass;
  *static_cast<CAnyMetadata*>(c)->GetName() = name;
  return c;
}

TEST_F(MethodTest, InheritanceIdentityAndClone) {
  CInheritance* a = new CInheritance;
  CInheritance* b = new CInheritance;
  // Without parents the records are not identical, and comparing attaches nothing.
  EXPECT_FALSE(a->IsIdentical(b, true));
  EXPECT_FALSE(a->GetParent().IsExist() || b->GetParent().IsExist());
  EXPECT_TRUE(a->IsIdentical(a, true));

  CClass* parent = MakeClass(u"CBase");
  a->GetParent() = parent;
  b->GetParent() = parent;
  EXPECT_TRUE(a->IsIdentical(b, true));
  a->GetInterfaces()->Append(MakeClass(u"IDraw"));
  EXPECT_FALSE(a->IsIdentical(b, true));  // interface counts differ
  // This is a second IDraw object, not the one held by a, so interfaces are compared by content.
  // The parent is treated differently, as shown further down.
  b->GetInterfaces()->Append(MakeClass(u"IDraw"));
  EXPECT_TRUE(a->IsIdentical(b, true));
  b->GetInterfaces()->GetAt(0)->SetAccess(CAnyMetadata::kPublic);
  EXPECT_FALSE(a->IsIdentical(b, true));
  CClass* other = MakeClass(u"CBase");
  b->GetParent() = other;
  // Access goes back to its initial value so that the interfaces match again and only the parent
  // can cause the difference.
  b->GetInterfaces()->GetAt(0)->SetAccess(CAnyMetadata::kPrivate);
  EXPECT_FALSE(a->IsIdentical(b, true));  // the same parent object, not an equal one

  // Clone: the parent class receives a copy, interfaces merge by class name.
  CInheritance* target = new CInheritance;
  target->GetInterfaces()->Append(MakeClass(u"IOther"));
  target->GetInterfaces()->Append(MakeClass(u"IDraw"));
  // The changed access marks a's IDraw, so the check on the target can tell an updated entry from
  // one left alone.
  a->GetInterfaces()->GetAt(0)->SetAccess(CAnyMetadata::kProtected);
  a->GetInterfaces()->Append(MakeClass(u"IStore"));
  a->SetAccess(CAnyMetadata::kPublic);
  ASSERT_EQ(a->Clone(target), target);
  EXPECT_EQ(target->GetAccess(), CAnyMetadata::kPublic);
  ASSERT_TRUE(target->GetParent().IsExist());
  EXPECT_EQ(Text(*target->GetParent()->GetName()), u"CBase");
  // The target's IOther and IDraw keep their places, IDraw takes the protected access, and IStore
  // is appended, which gives three entries and not four.
  ASSERT_EQ(target->GetInterfaces()->GetCount(), 3u);
  EXPECT_EQ(Text(*target->GetInterfaces()->GetAt(0)->GetName()), u"IOther");
  EXPECT_EQ(target->GetInterfaces()->GetAt(1)->GetAccess(), CAnyMetadata::kProtected);
  EXPECT_EQ(Text(*target->GetInterfaces()->GetAt(2)->GetName()), u"IStore");
  CInheritance* none = new CInheritance;
  none->Clone(target);
  // As with method arguments, an empty source list clears the target's list instead of leaving it
  // as it was.
  EXPECT_EQ(target->GetInterfaces()->GetCount(), 0u);

  // Stored form: parent reference, interface array, common part.
  CInheritance* empty = new CInheritance;
  std::vector<uint8_t> form;
  // The form has 46 bytes: 8 for the parent reference, 4 for the interface count and 34 for the
  // common part.
  Put(form, 0, 6);
  Put(form, 0x0020, 2);  // the parent is a soft reference
  Put(form, 0, 4);       // no interfaces
  PutCommon(form, u"");
  EXPECT_EQ(StoredBytes(*empty), form);
  EXPECT_EQ(empty->GetPreferredSize(), form.size());
  testing::ExpectBrokenFormsReadSafely<CInheritance>(form, 116, 60);
  for (CInheritance* r : {a, b, target, none, empty}) delete r;
  // Records refer to their parent softly, so the test deletes both parent classes itself, after
  // the records that point to them.
  delete parent;
  delete other;
}

TEST_F(MethodTest, TypePointerArrayHoldsTypes) {
  // The descriptor language keeps the types it is parsing in such an array.
  CPtrArray<CType> stack;
  auto* outer = new CType;
  auto* inner = new CType;
  stack.Append(outer);
  stack.Append(inner);
  EXPECT_EQ(stack.GetAt(1), inner);
  // Appending counts as one reference to the type, and Clear gives it back without deleting the
  // object, so the count can still be read afterwards.
  EXPECT_EQ(inner->GetPtrCount(), 1);
  // The array is declared first and outlives both deletes, so it is emptied here and holds no
  // pointers to deleted types when it is destroyed.
  stack.Clear();
  EXPECT_EQ(inner->GetPtrCount(), 0);
  delete outer;
  delete inner;
}

}  // namespace
}  // namespace gnx
