// Declared types: the type-name vocabulary, sizes, tests, declaration text, identity,
// merging clone and stored form.
#include "gnx/type.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

#include "gnx/memory_buffer.h"
#include "gnx/ptr.h"
#include "metadata_fixture.h"
#include "registry_double.h"

namespace gnx {
namespace {

using testing::Put;
using testing::PutText;
using testing::ReadStored;
using testing::StoredBytes;
using testing::Text;

// Checks what a declared type derives from its name, style and arguments, and how types are
// compared, merged and stored. SetUp installs a registry with one structure and a short chain of
// classes, because names outside the built-in vocabulary are resolved through it. The helpers
// build types on the kernel heap: MakeType from a name and argument names, Enumerated from integer
// values. Each test deletes the types it made, while arguments and enumeration values go with the
// type that holds them. TypeForm spells out the expected bytes independently of the code under
// test.
class TypeTest : public testing::MetadataTest {
 protected:
  void SetUp() override {
    MetadataTest::SetUp();
    m_Registry = new testing::RegistryDouble;
    m_Registry->AddStructure(u"CPoints", 24);
    m_Registry->AddClass(u"CAnyObject", nullptr, 24);
    m_Registry->AddClass(u"CAnyDomain", u"CAnyObject", 24);
    // The sizes from here on differ from 4, the size an unknown name gets, so a test can tell that
    // a size came from the registry.
    m_Registry->AddClass(u"CInteger", u"CAnyDomain", 32);
    m_Registry->AddClass(u"CMyInteger", u"CInteger", 40);
    m_Registry->AddClass(u"CPlainValue", u"CAnyDomain", 48);
  }
  void TearDown() override {
    // The registry holds kernel objects, so it goes before the base fixture is torn down.
    delete m_Registry;
    MetadataTest::TearDown();
  }
  testing::RegistryDouble* m_Registry = nullptr;
};

// A type on the kernel heap with its arguments (each a bare name).
CType* MakeType(const char16_t* name, const std::vector<const char16_t*>& arguments = {},
                CType::TStyle style = CType::kIn) {
  CType* t = new CType;
  *t->GetName() = name;
  t->SetStyle(style);
  // Arguments get the default style and no arguments of their own; a deeper nesting has to be
  // appended by hand, as DeclarationText does.
  for (const char16_t* a : arguments) t->GetArguments()->Append(MakeType(a));
  return t;
}

// One bit for each test, so that the six answers for a type fit into a single expected value.
enum : uint8_t { D = 1, N = 2, I = 4, F = 8, B = 16, A = 32 };

// Packs the six answers into one byte: a long gives 1 + 2 + 4 = 7, a bool 1 + 2 + 4 + 16 = 23.
uint8_t Tests(CType& t) {
  return (t.IsDomain() ? D : 0) | (t.IsNumerical() ? N : 0) | (t.IsInteger() ? I : 0) |
         (t.IsFloat() ? F : 0) | (t.IsBoolean() ? B : 0) | (t.IsAlpha() ? A : 0);
}

TEST_F(TypeTest, NameVocabulary) {
  // These two sizes depend on the build, so they are taken from the compiler instead of being
  // written as numbers.
  const uint32_t kPtr = sizeof(void*);
  const uint32_t kBuffer = sizeof(CAnyMemoryBuffer);
  struct Case {
    const char16_t* name;
    std::vector<const char16_t*> arguments;
    // The style changes origin and size but not the tests. A long passed in has 4 bytes; with kOut
    // or kRefStyle its origin is 0 and its size that of a pointer, yet it still counts as an
    // integer.
    CType::TStyle style;
    // Case matters for some names and not for others: LONG and Long give the same origin as long,
    // while cmemorybuffer is not taken for CMemoryBuffer and falls back to origin 1 and size 4,
    // like the unknown CGeoTools.
    int32_t origin;
    // A union is as large as its largest argument: double with 8 bytes and short with 2 give 8,
    // and no arguments give 0. Registered names take the registered size, such as 24 for CPoints
    // and 40 for CMyInteger.
    uint32_t size;
    // CRef and CSoftRef pass on the tests of their argument, so CRef of CString is alpha, while
    // CPtr of CString is a plain domain. CMyInteger counts as an integer through its registered
    // parent CInteger; CPlainValue, directly below CAnyDomain, passes none of the tests.
    uint8_t tests;
  } cases[] = {
      {u"char", {}, CType::kIn, 0x30000006, 1, D | A},
      {u"short", {}, CType::kIn, 0x30000007, 2, D | N | I},
      {u"long", {}, CType::kIn, 0x30000008, 4, D | N | I},
      {u"LONG", {}, CType::kIn, 0x30000008, 4, D | N | I},
      {u"Long", {}, CType::kIn, 0x30000008, 4, D | N | I},
      {u"long", {}, CType::kOut, 0, kPtr, D | N | I},
      {u"long", {}, CType::kRefStyle, 0, kPtr, D | N | I},
      {u"wchar", {}, CType::kIn, 0x30000007, 2, D | A},
      {u"uchar", {}, CType::kIn, 0x30000006, 1, D | N | I},
      {u"ushort", {}, CType::kIn, 0x30000007, 2, D | N | I},
      {u"ulong", {}, CType::kIn, 0x30000008, 4, D | N | I},
      {u"dlong", {}, CType::kIn, 0x30000009, 8, D | N | I},
      {u"bool", {}, CType::kIn, 0x3000000A, 1, D | N | I | B},
      {u"int", {}, CType::kIn, 0x30000008, 4, D | N | I},
      {u"__int8", {}, CType::kIn, 0x30000006, 1, D | N | I},
      {u"__int16", {}, CType::kIn, 0x30000007, 2, D | N | I},
      {u"__int32", {}, CType::kIn, 0x30000008, 4, D | N | I},
      {u"__int64", {}, CType::kIn, 0x30000009, 8, D | N | I},
      {u"double", {}, CType::kIn, 0x5000000B, 8, D | N | F},
      {u"float", {}, CType::kIn, 0x5000000C, 4, D | N | F},
      {u"enum", {}, CType::kIn, 0x3000000D, 4, D},
      {u"void", {}, CType::kIn, 1, 4, D},
      {u"TCoord", {}, CType::kIn, 0x30000010, 2, D | N | I},
      {u"CString", {}, CType::kIn, 0x10000011, 4, D | A},
      {u"CStringTable", {}, CType::kIn, 0x10000002, 4, D | A},
      {u"CInteger", {}, CType::kIn, 0x10000002, 32, D | N | I},  // registered: its size
      {u"CFloat", {}, CType::kIn, 0x10000002, 4, D | N | F},
      {u"CTimestamp", {}, CType::kIn, 0x10000002, 4, D},
      {u"CDate", {}, CType::kIn, 0x10000002, 4, D},
      {u"CTime", {}, CType::kIn, 0x10000002, 4, D},
      {u"CTimeinterval", {}, CType::kIn, 0x10000002, 4, D},
      {u"CBoolean", {}, CType::kIn, 0x10000002, 4, D | N | I | B},
      {u"CObjectID", {}, CType::kIn, 0x30000009, 8, D},
      {u"CMemoryBuffer", {}, CType::kIn, 18, kBuffer, D},
      {u"cmemorybuffer", {}, CType::kIn, 1, 4, D},
      {u"CVector", {}, CType::kIn, 18, kBuffer, D},
      {u"CPtr", {}, CType::kIn, 3, sizeof(CAnyPtr), D},
      {u"CPtr", {u"CString"}, CType::kIn, 3, sizeof(CAnyPtr), D},
      {u"CRef", {u"CString"}, CType::kIn, 4, 8, D | A},
      {u"CSoftRef", {u"CInteger"}, CType::kIn, 5, 8, D | N | I},
      {u"CRef", {}, CType::kIn, 4, 8, D},
      {u"union", {u"double", u"short"}, CType::kIn, 15, 8, 0},
      {u"union", {}, CType::kIn, 15, 0, 0},
      {u"CPoints", {}, CType::kIn, 14, 24, 0},
      {u"CGeoTools", {}, CType::kIn, 1, 4, 0},
      {u"CMyInteger", {}, CType::kIn, 1, 40, D | N | I},
      {u"CPlainValue", {}, CType::kIn, 1, 48, 0},
  };
  for (const Case& c : cases) {
    CType* t = MakeType(c.name, c.arguments, c.style);
    std::u16string name = Text(*t->GetName());
    // Narrowing each character is enough for the failure message, since the names in the table are
    // plain ASCII.
    std::string label(name.begin(), name.end());
    EXPECT_EQ(t->GetOriginal(), c.origin) << label << " style " << c.style;
    EXPECT_EQ(t->GetSize(), c.size) << label;
    EXPECT_EQ(Tests(*t), c.tests) << label;
    delete t;
  }
  // The static tests take the name alone, without regard to case.
  EXPECT_TRUE(CType::IsInteger(u"tcoord"));
  EXPECT_FALSE(CType::IsDomain(u"union"));
  EXPECT_FALSE(CType::IsDomain(nullptr));
  // Only the whole name counts, and no letter outside ASCII folds into one of its letters.
  for (const char16_t* near : {u"CStrin", u"CStrings", u"", u"int ", u"\u00C7String", u"\u0130nt", u"CSTRIN\u0130G"})
    EXPECT_FALSE(CType::IsDomain(near));
}

TEST_F(TypeTest, WithoutRegistryOnlyTheVocabularyIsKnown) {
  // The destructor also uninstalls the registry. CPoints, a structure of 24 bytes in the table
  // above, then becomes an ordinary object of 4 bytes.
  delete m_Registry;
  m_Registry = nullptr;
  CType* t = MakeType(u"CPoints");
  EXPECT_EQ(t->GetOriginal(), CType::kObject);
  EXPECT_EQ(t->GetSize(), 4u);
  EXPECT_FALSE(t->IsDomain());
  delete t;
  // Gives TearDown a registry to delete; this one is empty, without the classes from SetUp.
  m_Registry = new testing::RegistryDouble;
}

TEST_F(TypeTest, DeclarationText) {
  CType* vector = MakeType(u"CVector");
  CType* ref = MakeType(u"CRef", {u"CGraphEdge"});
  // The nested argument leads to the space between the two closing brackets in the expected text.
  vector->GetArguments()->Append(ref);
  CType* map = MakeType(u"CMap", {u"long", u"CString"});
  CType* bare = MakeType(u"CGeoTools");
  struct Case {
    CType* type;
    const char16_t* text;
  } cases[] = {{vector, u"CVector<CRef<CGraphEdge> >"},
               {ref, u"CRef<CGraphEdge>"},
               {map, u"CMap<long, CString>"},
               {bare, u"CGeoTools"}};
  for (const Case& c : cases) {
    // The old content shows that ToString replaces the text and does not append to it.
    CString text(u"old");
    EXPECT_TRUE(c.type->ToString(text, nullptr));
    EXPECT_EQ(Text(text), c.text);
  }
  // The CRef type is missing from this list because it belongs to the vector and is deleted with
  // it.
  for (CType* t : {vector, map, bare}) delete t;
}

// A type of name with an enumeration of integer values.
CType* Enumerated(std::initializer_list<int64_t> values) {
  CType* t = MakeType(u"enum");
  for (int64_t v : values) t->GetEnumeration()->Append(new CInteger(v));
  return t;
}

TEST_F(TypeTest, Identity) {
  CType* base = MakeType(u"CMap", {u"long", u"CString"});
  struct Case {
    // Apart from the first row, each row differs from the base in a single property, so a failure
    // points at the comparison that was missed. Letter case counts here, even where the vocabulary
    // ignores it.
    const char* label;
    CType* other;
    bool identical;
  } cases[] = {
      {"same", MakeType(u"CMap", {u"long", u"CString"}), true},
      {"second argument", MakeType(u"CMap", {u"long", u"CStringTable"}), false},
      {"argument count", MakeType(u"CMap", {u"long"}), false},
      {"name case", MakeType(u"cmap", {u"long", u"CString"}), false},
      {"style", MakeType(u"CMap", {u"long", u"CString"}, CType::kOut), false},
  };
  for (const Case& c : cases) EXPECT_EQ(base->IsIdentical(c.other, true), c.identical) << c.label;

  CType* spaced = MakeType(u"CMap", {u"long", u"CString"});
  *spaced->GetNamespace() = u"gnx";
  EXPECT_FALSE(base->IsIdentical(spaced, true));
  CType* constant = MakeType(u"CMap", {u"long", u"CString"});
  constant->SetConst(true);
  EXPECT_FALSE(base->IsIdentical(constant, true));

  // The three types share the name enum, so the values alone decide. The first and third hold
  // separate CInteger objects, which shows that values are compared and not pointers.
  CType* a = Enumerated({1, 2, 3});
  CType* b = Enumerated({1, 2, 4});
  CType* c = Enumerated({1, 2, 3});
  EXPECT_FALSE(a->IsIdentical(b, true));
  EXPECT_TRUE(a->IsIdentical(c, true));

  // Comparing attaches nothing: absent arrays and namespace count as empty.
  CType* plain = MakeType(u"long");
  CType* other = MakeType(u"long");
  // The bytes are taken before the comparison, so that anything it changed in the stored form
  // would show afterwards.
  std::vector<uint8_t> before = StoredBytes(*plain);
  EXPECT_TRUE(plain->IsIdentical(other, true));
  EXPECT_EQ(StoredBytes(*plain), before);
  EXPECT_EQ(plain->GetArgumentCount(), 0u);
  for (const Case& k : cases) delete k.other;
  for (CType* t : {base, spaced, constant, a, b, c, plain, other}) delete t;
}

std::vector<std::u16string> ArgumentNames(CType& t) {
  std::vector<std::u16string> names;
  // Lists one level, in array order; arguments of arguments are left out.
  for (uint32_t i = 0; i < t.GetArgumentCount(); ++i) names.push_back(Text(*t.GetArgument(i)->GetName()));
  return names;
}

TEST_F(TypeTest, CloneMergesIntoTheTarget) {
  CType* source = MakeType(u"CMap", {u"CString", u"long"});
  // The mark on long makes the update of a matching argument visible in the target.
  source->GetArgument(1)->SetConst(true);
  *source->GetNamespace() = u"gnx";
  source->SetConst(true);
  CType* target = MakeType(u"CMap", {u"long", u"short"});
  EXPECT_EQ(source->Clone(target), target);
  // The target starts with long, short. From the source, CString has no match and is appended,
  // while long matches and is updated in place. The target's own short stays, and its order is
  // kept.
  EXPECT_EQ(ArgumentNames(*target), (std::vector<std::u16string>{u"long", u"short", u"CString"}));
  EXPECT_TRUE(target->GetArgument(0)->GetConst());  // the match was updated
  EXPECT_EQ(target->GetNamespace(), source->GetNamespace());  // shared, not copied
  EXPECT_TRUE(target->GetConst());
  EXPECT_EQ(source->Clone(source), source);

  // With no target given, Clone makes a new type, which the test has to delete.
  CType* fresh = static_cast<CType*>(source->Clone(nullptr));
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->IsIdentical(source, true));

  // A source without arguments clears the target's.
  CType* bare = MakeType(u"CMap");
  bare->Clone(target);
  EXPECT_EQ(target->GetArgumentCount(), 0u);

  CType* values = Enumerated({1, 5});
  CType* into = Enumerated({5, 7});
  values->Clone(into);
  ASSERT_EQ(into->GetEnumerationCount(), 3u);
  // Merging 1, 5 into 5, 7 keeps the two values in place, finds 5 already there and appends 1.
  int64_t expect[] = {5, 7, 1};
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<CInteger*>(into->GetEnumerationValue(i))->GetValue(), expect[i]);
  CString notType;
  // A target that is not a CType is refused with null.
  EXPECT_EQ(values->Clone(&notType), nullptr);
  for (CType* t : {source, target, fresh, bare, values, into}) delete t;
}

// The form of a type without arguments: style, const, empty reference, common part.
std::vector<uint8_t> TypeForm(int32_t style, bool constMark, const std::u16string& name) {
  std::vector<uint8_t> out;
  Put(out, static_cast<uint32_t>(style), 4);
  // The const mark takes one byte. With the 4 bytes of the style before it and the 8 of the empty
  // reference after it, the part specific to a type is 13 bytes long.
  out.push_back(constMark ? 1 : 0);
  Put(out, 0, 8);
  PutText(out, name);
  PutText(out, u"");
  Put(out, 0, 6);
  Put(out, 0x0020, 2);
  Put(out, 0, 16);
  return out;
}

TEST_F(TypeTest, StoredForm) {
  CType* empty = new CType;
  EXPECT_EQ(StoredBytes(*empty), TypeForm(0, false, u""));
  // 13 bytes are the type's own part. Of the 34 bytes in the common part, 6 + 2 + 16 = 24 are the
  // fixed fields, which leaves 10 for the two empty texts.
  EXPECT_EQ(empty->GetPreferredSize(), 13u + 34u);

  CType* filled = Enumerated({1, 2});
  *filled->GetNamespace() = u"gnx";
  filled->SetStyle(CType::kRefStyle);
  filled->SetConst(true);
  // The expected form has no place for the namespace or the values 1 and 2, although the type
  // carries both; 2 is the stored number of kRefStyle.
  std::vector<uint8_t> form = TypeForm(2, true, u"enum");
  EXPECT_EQ(StoredBytes(*filled), form);
  EXPECT_EQ(filled->GetPreferredSize(), form.size());

  CType* back = new CType;
  bool atEnd = false;
  ASSERT_TRUE(ReadStored(*back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back->GetStyle(), CType::kRefStyle);
  EXPECT_TRUE(back->GetConst());
  EXPECT_EQ(back->GetEnumerationCount(), 0u);  // namespace and values are not stored
  // The type read back lacks the namespace and the values, so it differs from its source even
  // though style, const mark and name survived.
  EXPECT_FALSE(back->IsIdentical(filled, true));

  testing::ExpectBrokenFormsReadSafely<CType>(form, 111, 80);
  for (CType* t : {empty, filled, back}) delete t;
}

TEST_F(TypeTest, ArgumentsTravelWithTheCopyStream) {
  // In an in-process copy the argument array keeps its reference; a type read back
  // keeps its arguments.
  CType* source = MakeType(u"CRef", {u"CString"});
  CStream s;
  ASSERT_TRUE(source->ObjectToBuffer(&s));
  EXPECT_EQ(s.GetSize(), source->GetPreferredSize());
  // Reading starts at the current position, which writing has left at the end.
  s.Seek(0);
  CType* back = new CType;
  ASSERT_TRUE(back->ObjectFromBuffer(&s));
  EXPECT_EQ(ArgumentNames(*back), std::vector<std::u16string>{u"CString"});
  EXPECT_EQ(back->GetOriginal(), CType::kReference);
  delete back;
  delete source;
}

}  // namespace
}  // namespace gnx
