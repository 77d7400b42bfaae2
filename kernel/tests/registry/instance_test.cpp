// Instances of registered classes: the layout of user-defined fields, creation through
// the compiled parent's factory, and the field-by-field stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "gnx/factory.h"
#include "gnx/stream.h"
#include "gnxsys/exception.h"
#include "registry_fixture.h"
#include "gnx/testing/sink_capture.h"

namespace gnx {

// The compiled part of the user-defined instances: a count written by its own stored
// form.
class CTestBase : public CAnyObject {
 public:
  int32_t m_Count = 0;
  bool ObjectToBuffer(CStream* stream) override {
    stream->WriteI32(m_Count);
    return true;
  }
  bool ObjectFromBuffer(CStream* stream) override { return stream->ReadI32(m_Count); }
  GNX_MEMBERS(CTestBase);
};
GNX_MEMBER_TABLE(CTestBase) {
  static const TMemberOffset k[] = {GNX_MEMBER(CTestBase, m_Count)};
  return {k, 1};
}

namespace {

using testing::Put;
using testing::Text;

// A factory whose class claims a given instance size (the layout starts there).
class SizedFactory : public CFactory<CTestBase> {
 public:
  explicit SizedFactory(uint32_t size) : m_Size(size) {}
  uint32_t GetInstanceSize() override { return m_Size; }
  uint32_t m_Size;
};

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

class InstanceTest : public testing::RegistryTest {
 protected:
  // A compiled class known to the tables under a class index.
  CClass* Compiled(const char16_t* name, CAnyFactory* factory, uint16_t index) {
    auto* c = new CClass;
    c->SetName(name);
    c->SetUserDefined(false);
    c->SetClassIDIndex(index);
    g_KernelState->m_FactoryByClassIndex.Append(index, reinterpret_cast<intptr_t>(factory), true);
    return c;
  }
  CClass* UserDefined(const char16_t* name, CClass* parent) {
    auto* c = new CClass;
    c->SetName(name);
    if (parent) c->SetParent(parent);
    return c;
  }
};

TEST_F(InstanceTest, UserDefinedLayout) {
  struct Case {
    uint32_t parentSize;
    std::vector<const char16_t*> types;
    std::vector<uint32_t> positions, slots;
  };
  const Case cases[] = {
      {20, {u"bool", u"long", u"short"}, {20, 24, 28}, {4, 4, 4}},
      {20, {u"bool", u"bool", u"short"}, {20, 21, 22}, {1, 1, 2}},  // 22 is 2-aligned already
      {4, {u"char", u"char", u"uchar", u"long"}, {4, 5, 6, 8}, {1, 1, 2, 8}},
      {24, {u"long", u"double", u"CRef", u"short"}, {24, 32, 40, 48}, {8, 8, 8, 8}},
      {24, {u"float"}, {24}, {8}},  // the class's fields end on a multiple of 8
  };
  uint16_t index = 1;
  for (const Case& c : cases) {
    CClass* parent = Compiled(u"CTestBase", new SizedFactory(c.parentSize), index++);
    CClass* cls = UserDefined(u"CMine", parent);
    for (size_t i = 0; i < c.types.size(); ++i)
      AddField(cls, u"m_Field", c.types[i], std::u16string(c.types[i]) == u"CRef" ? u"CString" : nullptr);
    cls->ApplyFields();
    uint32_t sum = 0;
    for (size_t i = 0; i < c.types.size(); ++i) {
      EXPECT_EQ(cls->GetFieldAt(i)->GetPosition(), c.positions[i]) << c.parentSize << " field " << i;
      EXPECT_EQ(cls->GetFieldAt(i)->GetSlotSize(), c.slots[i]) << c.parentSize << " field " << i;
      sum += c.slots[i];
    }
    EXPECT_EQ(cls->GetSize(), c.parentSize + sum);
    delete cls;
    delete parent;
  }
}

// The stored form of the road instance: bool, long, short, (enum and pointer not
// stored), the name reference, then the compiled part.
std::vector<uint8_t> RoadForm(uint8_t flag, int32_t length, int16_t lanes, int32_t count) {
  std::vector<uint8_t> out;
  out.push_back(flag);
  Put(out, static_cast<uint32_t>(length), 4);
  Put(out, static_cast<uint16_t>(lanes), 2);
  Put(out, 0, 8);  // an empty reference
  Put(out, static_cast<uint32_t>(count), 4);
  return out;
}

TEST_F(InstanceTest, UserDefinedInstanceRoundTrip) {
  CClass* base = Compiled(u"CTestBase", new CFactory<CTestBase>, 1);
  CClass* road = UserDefined(u"CUserRoad", base);
  CField* flag = AddField(road, u"m_Flag", u"bool");
  CField* length = AddField(road, u"m_Length", u"long");
  CField* lanes = AddField(road, u"m_Lanes", u"short");
  CField* kind = AddField(road, u"m_Kind", u"enum");
  CField* cache = AddField(road, u"m_Cache", u"CPtr", u"CString");
  AddField(road, u"m_Name", u"CRef", u"CString");
  road->ApplyFields();
  EXPECT_EQ(flag->GetPosition(), sizeof(CTestBase));

  CAnyObject* object = road->CreateInstance();
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->GetLocalFlags() & CAnyObject::kUserDefined);
  EXPECT_EQ(object->GetClass(), road);
  auto* bytes = reinterpret_cast<uint8_t*>(object);
  bytes[flag->GetPosition()] = 1;
  int32_t twelve = 1200;
  std::memcpy(bytes + length->GetPosition(), &twelve, 4);
  int16_t three = 3;
  std::memcpy(bytes + lanes->GetPosition(), &three, 2);
  int32_t seven = 7;
  std::memcpy(bytes + kind->GetPosition(), &seven, 4);
  static_cast<CTestBase*>(object)->m_Count = 5;

  CStream stream;
  ASSERT_TRUE(road->WriteInstance(object, &stream));
  const auto* written = static_cast<const uint8_t*>(stream.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(written, written + stream.GetSize()), RoadForm(1, 1200, 3, 5));

  CAnyObject* back = road->CreateInstance();
  stream.Seek(0);
  ASSERT_TRUE(road->ReadInstance(back, &stream));
  auto* read = reinterpret_cast<uint8_t*>(back);
  EXPECT_EQ(read[flag->GetPosition()], 1);
  EXPECT_EQ(std::memcmp(read + length->GetPosition(), &twelve, 4), 0);
  EXPECT_EQ(std::memcmp(read + lanes->GetPosition(), &three, 2), 0);
  int32_t kindBack = -1;
  std::memcpy(&kindBack, read + kind->GetPosition(), 4);
  EXPECT_EQ(kindBack, 0);  // not stored: as the fresh instance had it
  EXPECT_FALSE(reinterpret_cast<CAnyPtr*>(read + cache->GetPosition())->IsExist());
  EXPECT_EQ(static_cast<CTestBase*>(back)->m_Count, 5);
  EXPECT_TRUE(back->GetLocalFlags() & CAnyObject::kUserDefined);

  // A short stream leaves the remaining fields as they were and reads nothing beyond.
  std::vector<uint8_t> cut = RoadForm(1, 1200, 3, 5);
  cut.resize(3);
  CStream shortStream;
  shortStream.Write(cut.data(), static_cast<uint32_t>(cut.size()));
  shortStream.Seek(0);
  CAnyObject* partial = road->CreateInstance();
  EXPECT_TRUE(road->ReadInstance(partial, &shortStream));

  // The compiled class has no field-by-field form.
  CStream untouched;
  EXPECT_FALSE(base->WriteInstance(object, &untouched));
  EXPECT_FALSE(base->ReadInstance(object, &untouched));
  EXPECT_EQ(untouched.GetSize(), 0u);
  for (CAnyObject* o : {object, back, partial}) delete o;
  delete road;
  delete base;
}

TEST_F(InstanceTest, EmbeddedObjectFrameIsSkippedOnReading) {
  CClass* base = Compiled(u"CTestBase", new CFactory<CTestBase>, 1);
  CClass* cls = UserDefined(u"CHolder", base);
  CField* embedded = AddField(cls, u"m_Part", u"CUnknownPart");  // an object embedded by value
  cls->ApplyFields();
  ASSERT_EQ(embedded->GetLaidOutOriginal(), CType::kObject);
  CAnyObject* object = cls->CreateInstance();
  ASSERT_NE(object, nullptr);
  CStream stream;
  ASSERT_TRUE(cls->WriteInstance(object, &stream));
  std::vector<uint8_t> expected;
  Put(expected, 20, 4);
  Put(expected, 0, 20);  // never the live object's bytes
  Put(expected, 0, 4);   // the compiled part
  const auto* written = static_cast<const uint8_t*>(stream.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(written, written + stream.GetSize()), expected);

  // A stored length beyond the slot is skipped, never copied over the object.
  std::vector<uint8_t> oversized;
  Put(oversized, 1000, 4);
  Put(oversized, 0xFF, 4);
  CStream in;
  in.Write(oversized.data(), static_cast<uint32_t>(oversized.size()));
  in.Seek(0);
  EXPECT_TRUE(cls->ReadInstance(object, &in));
  EXPECT_TRUE(in.IsEnd());
  delete object;
  delete cls;
  delete base;
}

TEST_F(InstanceTest, GarbageStreamsReadSafely) {
  CClass* base = Compiled(u"CTestBase", new CFactory<CTestBase>, 1);
  CClass* cls = UserDefined(u"CNumbers", base);
  for (const char16_t* type : {u"bool", u"double", u"CUnknownPart", u"CString", u"short", u"dlong", u"float"})
    AddField(cls, u"m_Field", type);
  cls->ApplyFields();
  CAnyObject* object = cls->CreateInstance();
  ASSERT_NE(object, nullptr);
  std::mt19937 random(131);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes(random() % 64);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    CStream in;
    if (!bytes.empty()) in.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    in.Seek(0);
    EXPECT_TRUE(cls->ReadInstance(object, &in));
  }
  delete object;
  delete cls;
  delete base;
}

// A value field whose class the registry does not know keeps an unbuilt slot: the
// accessors refuse it, as reading and writing skip it.
TEST_F(InstanceTest, AnUnbuiltValueSlotIsRefusedByTheAccessors) {
  CClass* base = Compiled(u"CTestBase", new CFactory<CTestBase>, 1);
  CClass* cls = UserDefined(u"CLabelled", base);
  CField* label = AddField(cls, u"m_Label", u"CString");
  cls->ApplyFields();
  CAnyObject* object = cls->CreateInstance();
  ASSERT_NE(object, nullptr);
  const uint8_t* slot = reinterpret_cast<uint8_t*>(object) + label->GetPosition();
  ASSERT_TRUE(std::all_of(slot, slot + sizeof(void*), [](uint8_t b) { return b == 0; }));
  CString text(u"kept out");
  EXPECT_FALSE(label->SetField(object, &text));
  CPtr<CAnyObject> value(new CString);
  EXPECT_FALSE(label->DoGetField(object, value));
  CString out;
  EXPECT_FALSE(label->ObjectToString(out, object));
  delete object;
  delete cls;
  delete base;
}

TEST_F(InstanceTest, CreationFailures) {
  // A user-defined parent cannot build the instance.
  CClass* userParent = UserDefined(u"CUserBase", nullptr);
  CClass* child = UserDefined(u"CUserChild", userParent);
  {
    testing::SinkCapture sink;
    EXPECT_THROW(child->CreateInstance(), gnxsys::CException);
    EXPECT_NE(sink.Output().find("internal.gnx.CClass.CreateInstance.invalid_class"), std::string::npos);
  }
  CClass* orphan = UserDefined(u"COrphan", nullptr);
  EXPECT_THROW(orphan->CreateInstance(), gnxsys::CException);

  // A compiled class whose library is missing: the library is asked for, then null.
  auto* lost = new CClass;
  lost->SetName(u"CLost");
  lost->SetUserDefined(false);
  lost->SetLibrary(u"GNXLost.dll");
  {
    testing::SinkCapture sink;
    EXPECT_EQ(lost->CreateInstance(), nullptr);
    // A debug message: its text goes to the debugger output.
    EXPECT_NE(sink.Output().find("'GNXLost.dll'"), std::string::npos);
  }
  EXPECT_EQ(m_Host.m_Connected, std::vector<std::u16string>{u"GNXLost.dll"});
  for (CClass* c : {userParent, child, orphan, lost}) delete c;
}

}  // namespace
}  // namespace gnx
