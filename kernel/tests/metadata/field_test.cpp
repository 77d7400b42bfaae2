// Fields: reflective read and write over every origin at real member offsets, compare,
// text, emptiness, bounds, schema words, identity, clone and stored form.
#include "gnx/field.h"

#include <gtest/gtest.h>

#include <random>

#include "gnx/boolean.h"
#include "gnx/float.h"
#include "gnx/integer.h"
#include "metadata_fixture.h"
#include "registry_double.h"

namespace gnx {
namespace {

using testing::Put;
using testing::PutText;
using testing::ReadStored;
using testing::StoredBytes;
using testing::Text;

// One member per origin.
class Sample : public CAnyObject {
 public:
  // The order of the members is free, because FieldTest computes each offset from the member's
  // real address.
  int8_t m_Char = 0;
  uint8_t m_UChar = 0;
  uint8_t m_Bool = 0;
  int16_t m_Short = 0;
  int16_t m_Coord = 0;
  uint32_t m_ULong = 0;
  int32_t m_Long = 0;
  int32_t m_Enum = 0;
  int64_t m_DLong = 0;
  double m_Double = 0;
  float m_Float = 0;
  CString m_Text;
  CInteger m_Number;
  CPtr<CString> m_Ptr;
  CRef<CString> m_Ref;
  CSoftRef<CString> m_Soft;
};

// Gives each test a registry with the classes its fields name, and a helper that makes laid-out
// fields. The fixture owns the registry and the fields; samples, inputs and bounds are the
// business of the tests.
class FieldTest : public testing::MetadataTest {
 protected:
  void SetUp() override {
    MetadataTest::SetUp();
    m_Registry = new testing::RegistryDouble;
    m_Owner = m_Registry->AddClass(u"CSample", nullptr, sizeof(Sample));
    // The last argument marks the class as user-defined, which decides how a string field is
    // cloned into it.
    m_UserClass = m_Registry->AddClass(u"CUserClass", nullptr, 64, true);
    m_Registry->AddClass(u"CString", nullptr, sizeof(CString));
    m_Registry->AddClass(u"CInteger", nullptr, sizeof(CInteger));
  }
  void TearDown() override {
    // The fields refer to owner classes that came from the registry, so they are deleted before
    // it, and the registry before the base fixture is torn down.
    for (CField* f : m_Fields) delete f;
    delete m_Registry;
    MetadataTest::TearDown();
  }
  // A laid-out field of the sample class for the member at member.
  CField* Field(const char16_t* typeName, const void* member, const Sample* sample,
                const char16_t* argument = nullptr) {
    CField* f = new CField;
    *f->GetType()->GetName() = typeName;
    // Wrapper types such as CPtr or CRef need the class they refer to as a type argument; plain
    // types pass null.
    if (argument) {
      CType* a = new CType;
      *a->GetName() = argument;
      f->GetType()->GetArguments()->Append(a);
    }
    f->GetOwner() = m_Owner;
    // The distance in bytes from the start of the sample. Both pointers must lie in the same
    // object, otherwise the difference has no meaning.
    uint32_t offset = static_cast<uint32_t>(static_cast<const uint8_t*>(member) -
                                            reinterpret_cast<const uint8_t*>(sample));
    // Code and size are derived from the type, so its name and arguments must be set before this
    // call.
    f->SetLayout(f->GetType()->GetOriginal(), offset, f->GetType()->GetSize());
    // From here on TearDown deletes the field, so a test must not delete it itself.
    m_Fields.push_back(f);
    return f;
  }
  testing::RegistryDouble* m_Registry = nullptr;
  CAnyMetadata* m_Owner = nullptr;
  CAnyMetadata* m_UserClass = nullptr;
  // Also takes fields that tests make themselves, such as clones, once they are pushed here.
  std::vector<CField*> m_Fields;
};

// The cast is unchecked, so this is for values read from fields that give a CInteger.
int64_t IntegerOf(CAnyPtr& p) { return static_cast<CInteger*>(p.DoGetInstance())->GetValue(); }

TEST_F(FieldTest, ReadAndWriteByOrigin) {
  Sample* s = new Sample;
  s->m_UChar = 200;
  s->m_ULong = 0xFFFFFFFFu;
  s->m_Bool = 1;
  s->m_Char = -3;
  struct Case {
    const char16_t* type;
    const void* member;
    // Unsigned members read as signed numbers of their width: 200 in a uchar reads as 200 - 256 =
    // -56, and 0xFFFFFFFF in a ulong as -1.
    int64_t read;  // what the member reads as before the write
    int64_t write;
    // A write keeps the low bytes that fit the member. 0x1FF in a uchar leaves 0xFF, which reads
    // as -1; 0x100000002 in a ulong leaves 2; 0x18000 in a TCoord leaves 0x8000, read as -32768. A
    // bool takes the low byte of an integer as it is, so 0x102 reads back as 2.
    int64_t readBack;
  } integers[] = {
      {u"uchar", &s->m_UChar, -56, 0x1FF, -1},
      {u"char", &s->m_Char, -3, 0x7F, 0x7F},
      {u"ulong", &s->m_ULong, -1, 0x100000002, 2},
      {u"short", &s->m_Short, 0, -2, -2},
      {u"TCoord", &s->m_Coord, 0, 0x18000, -32768},
      {u"long", &s->m_Long, 0, -7, -7},
      {u"dlong", &s->m_DLong, 0, 0x123456789, 0x123456789},
      {u"bool", &s->m_Bool, 1, 0x102, 2},
  };
  for (const Case& c : integers) {
    CField* f = Field(c.type, c.member, s);
    std::u16string name = Text(*f->GetType()->GetName());
    std::string label(name.begin(), name.end());
    CAnyPtr value;
    ASSERT_TRUE(f->GetField(s, value)) << label;
    EXPECT_EQ(IntegerOf(value), c.read) << label;
    CInteger* input = new CInteger(c.write);
    EXPECT_TRUE(f->SetField(s, input)) << label;
    ASSERT_TRUE(f->GetField(s, value));
    EXPECT_EQ(IntegerOf(value), c.readBack) << label;
    EXPECT_FALSE(f->IsEmpty(s));
    delete input;
  }
  // Looks at the member directly, so the full 64-bit write is confirmed without the field's own
  // reading.
  EXPECT_EQ(s->m_DLong, 0x123456789);

  // A boolean true writes the byte 1.
  CField* flag = Field(u"bool", &s->m_Bool, s);
  CBoolean* yes = new CBoolean(true);
  EXPECT_TRUE(flag->SetField(s, yes));
  EXPECT_EQ(s->m_Bool, 1);
  delete yes;

  CField* single = Field(u"float", &s->m_Float, s);
  CField* dbl = Field(u"double", &s->m_Double, s);
  CFloat* tenth = new CFloat(0.1);
  EXPECT_TRUE(single->SetField(s, tenth));
  EXPECT_TRUE(dbl->SetField(s, tenth));
  CAnyPtr value;
  ASSERT_TRUE(single->GetField(s, value));
  // 0.1 loses digits on its way through the float member, so the expected value is the float
  // widened to double, not 0.1 itself. The double member below gives back exactly what was
  // written.
  EXPECT_EQ(static_cast<CFloat*>(value.DoGetInstance())->GetValue(), static_cast<double>(0.1f));
  ASSERT_TRUE(dbl->GetField(s, value));
  EXPECT_EQ(static_cast<CFloat*>(value.DoGetInstance())->GetValue(), 0.1);

  // Neither read nor written: enumerations. Read only: in-memory pointers.
  CField* enumeration = Field(u"enum", &s->m_Enum, s);
  EXPECT_FALSE(enumeration->GetField(s, value));
  EXPECT_FALSE(enumeration->SetField(s, tenth));
  CField* pointer = Field(u"CPtr", &s->m_Ptr, s, u"CString");
  EXPECT_TRUE(pointer->IsEmpty(s));
  EXPECT_FALSE(pointer->GetField(s, value));
  // A failed read leaves value empty, so a caller does not go on with an earlier answer.
  EXPECT_FALSE(value.IsExist());
  CString* held = new CString(u"held");
  s->m_Ptr = held;
  EXPECT_FALSE(pointer->IsEmpty(s));
  ASSERT_TRUE(pointer->GetField(s, value));
  // The pointer field gives the very object pointed to, not a copy.
  EXPECT_EQ(value.DoGetInstance(), held);
  EXPECT_FALSE(pointer->SetField(s, held));
  delete tenth;

  // Strings and value objects go through the embedded object's SetValue.
  CField* text = Field(u"CString", &s->m_Text, s);
  CString* abc = new CString(u"abc");
  EXPECT_TRUE(text->SetField(s, abc));
  EXPECT_EQ(Text(s->m_Text), u"abc");
  ASSERT_TRUE(text->GetField(s, value));
  // For an embedded string the read gives a separate object, so the caller does not hold a pointer
  // into the sample.
  EXPECT_NE(value.DoGetInstance(), &s->m_Text);
  EXPECT_EQ(Text(*static_cast<CString*>(value.DoGetInstance())), u"abc");
  CField* number = Field(u"CInteger", &s->m_Number, s);
  CInteger* five = new CInteger(5);
  EXPECT_TRUE(number->SetField(s, five));
  EXPECT_EQ(s->m_Number.GetValue(), 5);

  // References: empty, then assigned through the field and read back.
  for (const void* member : {static_cast<const void*>(&s->m_Ref), static_cast<const void*>(&s->m_Soft)}) {
    // The loop variable is a bare address, so comparing it with the member's address picks the
    // matching type name.
    CField* ref = Field(member == &s->m_Ref ? u"CRef" : u"CSoftRef", member, s, u"CString");
    EXPECT_TRUE(ref->IsEmpty(s));
    EXPECT_FALSE(ref->GetField(s, value));
    EXPECT_TRUE(ref->SetField(s, abc));
    EXPECT_FALSE(ref->IsEmpty(s));
    ASSERT_TRUE(ref->GetField(s, value));
    // The reference now leads to abc itself; the string was not copied.
    EXPECT_EQ(value.DoGetInstance(), abc);
  }
  // Assigning through the field must not turn the soft reference into a strong one.
  EXPECT_TRUE(s->m_Soft.IsSoft());
  // value and the sample's references still lead to abc and held, so all of them let go before
  // those strings are deleted.
  value.DoSetInstance(nullptr);
  s->m_Ref = nullptr;
  s->m_Soft = nullptr;
  s->m_Ptr = nullptr;
  delete abc;
  delete five;
  delete held;
  delete s;
}

TEST_F(FieldTest, WithoutOwnerNothingIsAccessed) {
  Sample* s = new Sample;
  // Made without the Field helper, so it has neither owner nor layout, and the test has to delete
  // it.
  CField* f = new CField;
  *f->GetType()->GetName() = u"long";
  CAnyPtr value(new CInteger);
  EXPECT_FALSE(f->DoGetField(s, value));
  EXPECT_FALSE(f->SetField(s, value.DoGetInstance()));
  // With no owner the field cannot reach the member, and it counts as empty even though the sample
  // has one.
  EXPECT_TRUE(f->IsEmpty(s));
  EXPECT_EQ(f->GetSize(), 0u);
  EXPECT_EQ(f->GetOriginal(), CType::kInt32);  // the type's own code until laid out
  // The object is picked up before value is cleared, because afterwards nothing else would lead to
  // it for the delete.
  CAnyObject* holder = value.DoGetInstance();
  value.DoSetInstance(nullptr);
  delete holder;
  delete f;
  delete s;
}

// Comparing an integer field with a number gives the sign of number - stored value for
// every width, as the field reads it (sign and all), whether the number is a plain
// integer or another domain value.
TEST_F(FieldTest, IntegerFieldsCompareAsTheyRead) {
  Sample* s = new Sample;
  s->m_Char = -100;
  s->m_UChar = 200;
  s->m_Bool = 1;
  s->m_Short = -30000;
  s->m_Coord = 32767;
  // Reads as -16, so a comparison that took the member as unsigned would give the wrong sign.
  s->m_ULong = 0xFFFFFFF0u;
  s->m_Long = -5;
  // Needs more than 32 bits, yet it and its neighbours are exact as a double, so the CFloat
  // comparison below is not blurred by rounding.
  s->m_DLong = int64_t(1) << 40;
  struct Case {
    const char16_t* type;
    void* member;
  } cases[] = {{u"char", &s->m_Char},   {u"uchar", &s->m_UChar}, {u"bool", &s->m_Bool},
               {u"short", &s->m_Short}, {u"TCoord", &s->m_Coord}, {u"ulong", &s->m_ULong},
               {u"long", &s->m_Long},   {u"dlong", &s->m_DLong}};
  for (const Case& c : cases) {
    CField* f = Field(c.type, c.member, s);
    std::u16string name = Text(*f->GetType()->GetName());
    std::string label(name.begin(), name.end());
    CAnyPtr read;
    ASSERT_TRUE(f->GetField(s, read)) << label;
    // The expected order is built on what the field itself reads, so comparing and reading cannot
    // drift apart.
    const int64_t stored = IntegerOf(read);
    for (int64_t delta : {-1, 0, 1}) {
      // The number may lie outside the member's range: 32767 in a TCoord is compared with 32768,
      // which must not wrap round to -32768.
      CInteger* number = new CInteger(stored + delta);
      CFloat* floating = new CFloat(double(stored + delta));
      const int32_t sign = delta < 0 ? -1 : delta > 0 ? 1 : 0;
      // For the uchar 200, which reads as -56, the numbers -57, -56 and -55 give -1, 0 and 1.
      EXPECT_EQ(f->CompareField(s, number), sign) << label << " " << delta;
      EXPECT_EQ(f->CompareField(s, floating), sign) << label << " " << delta;
      delete number;
      delete floating;
    }
  }
  delete s;
}

TEST_F(FieldTest, CompareCacheAndText) {
  Sample* a = new Sample;
  Sample* b = new Sample;
  a->m_Long = 10;
  b->m_Long = 20;
  // Laid out from sample a but used on b too: the offset is relative to the object, so one field
  // serves every sample.
  CField* f = Field(u"long", &a->m_Long, a);
  CInteger* probe = new CInteger(15);
  EXPECT_EQ(f->CompareField(a, nullptr), 1);
  // The sign is that of number - stored value: 15 - 10 gives 1, and for the other sample 15 - 20
  // gives -1.
  EXPECT_EQ(f->CompareField(a, probe), 1);
  EXPECT_EQ(f->CompareField(b, probe), -1);
  CField* enumeration = Field(u"enum", &a->m_Enum, a);
  // An enumeration cannot be read, so it compares as equal to null and as different from a number.
  EXPECT_EQ(enumeration->CompareField(a, nullptr), 0);
  EXPECT_EQ(enumeration->CompareField(a, probe), -1);

  CAnyPtr first, second;
  ASSERT_TRUE(f->GetFieldEx(a, first));
  ASSERT_TRUE(f->GetFieldEx(b, second));
  // GetFieldEx hands out one shared object per field. Reading b overwrites what was read from a,
  // so first now shows 20 as well; a caller who needs both values must take the first out before
  // the second call.
  EXPECT_EQ(first.DoGetInstance(), second.DoGetInstance());
  EXPECT_EQ(IntegerOf(first), 20);

  CString text;
  ASSERT_TRUE(f->ObjectToString(text, a));
  EXPECT_EQ(Text(text), u"10");
  ASSERT_TRUE(f->ObjectFromString(CString(u"42"), b));
  EXPECT_EQ(b->m_Long, 42);
  delete probe;
  delete a;
  delete b;
}

TEST_F(FieldTest, SchemaWords) {
  CField* f = new CField;
  f->SetDBType(u"Indexed");
  EXPECT_EQ(Text(f->GetDBType()), u"indexed");
  f->SetDBType(u"unique");
  // A word that is already there is not added again, whatever its letter case.
  f->SetDBType(u"UNIQUE");
  EXPECT_EQ(Text(f->GetDBType()), u"indexed unique");
  // The test accepts the beginning of a word: index matches the stored indexed.
  EXPECT_TRUE(f->IsDBType(u"index"));
  EXPECT_TRUE(f->IsDBType(u"Unique"));
  EXPECT_FALSE(f->IsDBType(u""));
  EXPECT_FALSE(f->IsDBType(nullptr));
  struct Case {
    const char16_t* start;
    const char16_t* word;
    // The spaces are part of the expectation. Removing the last word leaves the space before it,
    // while removing a first or middle word takes one space along.
    const char16_t* result;
  } cases[] = {
      {u"indexed unique", u"indexed", u"unique"},
      {u"indexed unique", u"unique", u"indexed "},
      {u"indexed unique sortable", u"unique", u"indexed sortable"},
      {u"indexed unique", u"checked", u"indexed unique"},
      {u"indexed unique", nullptr, u""},
      {u"indexed", u"INDEXED", u""},
  };
  for (const Case& c : cases) {
    CField* g = new CField;
    std::u16string start = c.start;
    // Adds the words one at a time, as SetDBType takes one word per call. For the text indexed
    // unique the first word ends at 7, the second runs from 8 to 14, and at = 15 ends the loop.
    for (size_t at = 0, next; at < start.size(); at = next + 1) {
      next = start.find(u' ', at);
      if (next == std::u16string::npos) next = start.size();
      g->SetDBType(start.substr(at, next - at).c_str());
    }
    // A null word clears all the words.
    g->ClearDBType(c.word);
    EXPECT_EQ(Text(g->GetDBType()), c.result);
    delete g;
  }
  delete f;
}

TEST_F(FieldTest, Bounds) {
  Sample* s = new Sample;
  CField* text = Field(u"CString", &s->m_Text, s);
  CInteger* bound = new CInteger(3);
  // A string field takes no bounds.
  EXPECT_FALSE(text->SetMin(bound));
  CField* number = Field(u"long", &s->m_Long, s);
  // Asking for a bound that was not set makes one and attaches it, so the second call gives the
  // same object. Such a bound compares as equal to the number 3.
  CAnyDomain* unset = number->GetMin();
  ASSERT_NE(unset, nullptr);
  EXPECT_EQ(number->GetMin(), unset);  // attached
  EXPECT_EQ(unset->Compare(bound), 0);
  EXPECT_TRUE(number->SetMax(bound));
  // The field keeps the object it was given, not a copy, and so the test does not delete it.
  EXPECT_EQ(number->GetMax(), bound);
  delete s;
}

TEST_F(FieldTest, IdentityAndClone) {
  Sample* s = new Sample;
  CField* a = Field(u"long", &s->m_Long, s);
  CField* b = Field(u"long", &s->m_Long, s);
  EXPECT_TRUE(a->IsIdentical(b, true));
  *b->GetDefault() = u"1";
  EXPECT_FALSE(a->IsIdentical(b, true));
  *a->GetDefault() = u"1";
  // Makes the two alike again, so the next difference can come from the schema word alone.
  EXPECT_TRUE(a->IsIdentical(b, true));
  b->SetDBType(u"indexed");
  EXPECT_FALSE(a->IsIdentical(b, true));

  // A string field cloned into a field of a user-defined class becomes a reference.
  CField* text = Field(u"CString", &s->m_Text, s);
  text->SetDBType(u"inscription");
  CField* user = new CField;
  m_Fields.push_back(user);
  // The owner must be set before cloning, because its class decides that the string becomes a
  // reference.
  user->GetOwner() = m_UserClass;
  EXPECT_EQ(text->Clone(user), user);
  EXPECT_EQ(Text(*user->GetType()->GetName()), u"CRef");
  ASSERT_EQ(user->GetType()->GetArgumentCount(), 1u);
  EXPECT_EQ(Text(*user->GetType()->GetArgument(0)->GetName()), u"CString");
  // The code follows the new type: the CString of the source has turned into a CRef with CString
  // as its argument.
  EXPECT_EQ(user->GetOriginal(), CType::kReference);
  EXPECT_EQ(Text(user->GetDBType()), u"inscription");

  // Elsewhere the clone is a copy, bounds made of the source bound's class.
  CInteger* low = new CInteger(-5);
  ASSERT_TRUE(a->SetMin(low));
  auto* copy = static_cast<CField*>(a->Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  m_Fields.push_back(copy);
  copy->GetOwner() = m_Owner;
  EXPECT_TRUE(copy->IsIdentical(a, true));
  EXPECT_NE(copy->GetMin(), low);
  // The copy has a bound object of its own with the same value, so changing one field's bound
  // leaves the other's alone.
  EXPECT_EQ(low->Compare(copy->GetMin()), 0);
  delete s;
}

// The form of a field without references, type without arguments, and no owner.
std::vector<uint8_t> FieldForm(int32_t original, uint32_t size, uint32_t position,
                               const std::u16string& typeName, const std::u16string& words,
                               const std::u16string& name) {
  std::vector<uint8_t> out;
  Put(out, static_cast<uint32_t>(original), 4);
  Put(out, size, 4);
  Put(out, position, 4);
  Put(out, 0, 13);  // type: style, const, arguments
  PutText(out, typeName);
  PutText(out, u"");
  Put(out, 0, 6);
  Put(out, 0x0020, 2);
  Put(out, 0, 16);
  Put(out, 0, 4 + 24);  // style, default, minimum, maximum
  PutText(out, words);
  // The field ends with the same common part as its embedded type above: a name, an empty text and
  // the same fixed tail. The type is written in full before the field's own words and name.
  PutText(out, name);
  PutText(out, u"");
  Put(out, 0, 6);
  Put(out, 0x0020, 2);
  Put(out, 0, 16);
  return out;
}

TEST_F(FieldTest, StoredForm) {
  CField* empty = new CField;
  EXPECT_EQ(StoredBytes(*empty), FieldForm(0, 0, 0, u"", u"", u""));
  EXPECT_EQ(empty->GetPreferredSize(), StoredBytes(*empty).size());

  CField* filled = new CField;
  *filled->GetName() = u"m_Long";
  *filled->GetType()->GetName() = u"long";
  filled->SetLayout(CType::kInt32, 40, 4);
  filled->SetDBType(u"indexed");
  filled->SetCalculated(true);
  // The type code is written out as a number, so a change to the constant's value, which would
  // make older stored fields unreadable, fails here.
  std::vector<uint8_t> form = FieldForm(0x30000008, 4, 40, u"long", u"indexed", u"m_Long");
  EXPECT_EQ(StoredBytes(*filled), form);
  EXPECT_EQ(filled->GetPreferredSize(), form.size());

  CField* back = new CField;
  // The stored form has no calculated flag, as filled is written with it set and its bytes still
  // match the form. Reading must therefore reset the flag, and it is set here to make that
  // visible.
  back->SetCalculated(true);
  bool atEnd = false;
  ASSERT_TRUE(ReadStored(*back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_FALSE(back->GetCalculated());
  EXPECT_EQ(back->GetPosition(), 40u);
  EXPECT_EQ(back->GetOriginal(), CType::kInt32);
  // Both sides have the flag cleared before they are compared.
  filled->SetCalculated(false);
  EXPECT_TRUE(back->IsIdentical(filled, true));

  testing::ExpectBrokenFormsReadSafely<CField>(form, 112, 160);
  for (CField* f : {empty, filled, back}) delete f;
}

}  // namespace
}  // namespace gnx
