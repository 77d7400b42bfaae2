// Class registration: pre-registration order, registration by descriptor and hash sum,
// in-place update, the platform filter, the member check, filing into the server's
// lists and unregistration.
#include <gtest/gtest.h>

#include <cstddef>

#include "gnx/factory.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"
#include "registry/registry_tables.h"
#include "registry_fixture.h"
#include "gnx/testing/sink_capture.h"

namespace gnx {

// Compiled classes of the tests. Two builds of one road class: the second adds a field.
class CTestRoad : public CAnyObject {
 public:
  // m_Length comes first here and last in CTestRoad2, so its offset tells the tests which build's
  // layout a stored class carries.
  int32_t m_Length = 0;
  CRef<CString> m_Name;
  GNX_MEMBERS(CTestRoad);
};
// The table gives registration the compiled side of the comparison: descriptor fields are checked
// against these names and take their offsets from here. m_Deep has no C++ member behind it, yet a
// descriptor must still declare it, as the "missing field" case shows.
GNX_MEMBER_TABLE(CTestRoad) {
  static const TMemberOffset k[] = {GNX_MEMBER(CTestRoad, m_Length), GNX_MEMBER(CTestRoad, m_Name),
                                    GNX_PHANTOM(m_Deep)};
  // The count is written by hand and must equal the number of entries in k.
  return {k, 3};
}

// Stands in for the same class after a rebuild. Its descriptors still use the name CTestRoad, so
// registration meets the stored class again although the factory's C++ type is another one.
class CTestRoad2 : public CAnyObject {
 public:
  CRef<CString> m_Name;
  int16_t m_Lanes = 0;
  int32_t m_Length = 0;
  GNX_MEMBERS(CTestRoad2);
};
GNX_MEMBER_TABLE(CTestRoad2) {
  static const TMemberOffset k[] = {GNX_MEMBER(CTestRoad2, m_Name), GNX_MEMBER(CTestRoad2, m_Lanes),
                                    GNX_MEMBER(CTestRoad2, m_Length), GNX_PHANTOM(m_Deep)};
  // Four entries: three real members and the phantom.
  return {k, 4};
}

// Classes without members of their own, one compiled class each.
template <int N>
class CProbe : public CAnyObject {};

namespace {

using testing::Text;

// Builds one field as a descriptor reader would. The optional argument becomes a type argument, so
// type CRef with argument CString describes a CRef<CString>.
CField* AddField(CClass* c, const char16_t* name, const char16_t* type, const char16_t* argument = nullptr) {
  auto* f = new CField;
  *f->GetName() = name;
  *f->GetType()->GetName() = type;
  if (argument) {
    auto* a = new CType;
    *a->GetName() = argument;
    f->GetType()->GetArguments()->Append(a);
  }
  // The owner is a back reference to the class, set here by hand in addition to appending the
  // field to the class's list.
  f->GetOwner() = c;
  c->GetFields()->Append(f);
  return f;
}

// A method is given just a name here, which is enough for the tests that count methods.
void AddMethod(CClass* c, const char16_t* name) {
  auto* m = new CMethod;
  *m->GetName() = name;
  c->GetMethods()->Append(m);
}

// Returns the names in stored order, so comparing the result checks the order of the fields as
// well as their presence.
std::vector<std::u16string> FieldNames(CClass* c) {
  std::vector<std::u16string> names;
  for (uint32_t i = 0; i < c->GetFieldCount(); ++i) names.push_back(Text(c->GetFieldAt(i)->GetNameText()));
  return names;
}

// Gives each test a library that is current for registration and the base classes that descriptors
// derive from. A test adds descriptors to m_Host under a text key, passes that key to
// CClass::Register and then inspects the library, the packages, the lists and the class table.
class RegistrationTest : public testing::RegistryTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because the lines below already use m_Host.
    RegistryTest::SetUp();
    m_Library = m_Host.AddLibrary(u"GNXGraph.dll");
    // Must name the library added above: registered classes are expected in m_Library and report
    // this name from GetLibrary.
    m_Host.m_Current = u"GNXGraph.dll";
    // Parents are created before their children, since Base takes the parent as a finished
    // pointer.
    m_Object = Base(u"CAnyObject", nullptr);
    m_Cartridge = Base(u"CAnyCartridge", m_Object);
    m_Codec = Base(u"CAnyCodec", m_Cartridge);
    m_Service = Base(u"CAnyService", m_Object);
  }

  // Creates a class that is stored but not registered. It goes to m_Stored and not into m_Library,
  // which is why tests can expect a library count of 0 or 1 despite the four base classes made in
  // SetUp.
  CClass* Base(const char16_t* name, CClass* parent) {
    auto* c = new CClass;
    c->SetName(name);
    if (parent) c->SetParent(parent);
    m_Host.m_Stored.push_back(c);
    return c;
  }

  // A road descriptor: its fields, and whether it carries a method, a title and a
  // platform text.
  void AddRoad(const std::u16string& key, std::vector<std::pair<const char16_t*, const char16_t*>> fields,
               const char16_t* method = nullptr, const char16_t* title = nullptr,
               const char16_t* platform = nullptr, const char16_t* package = u"gnx.graph") {
    // Stores a recipe, not a class: each run builds a new CClass, so no two parses share an
    // object. The field vector is copied into the closure, but the texts are held as bare pointers
    // and must outlive it; the callers pass string literals. Reusing a key replaces the earlier
    // recipe.
    m_Host.m_Descriptors[key] = [this, fields, method, title, platform, package] {
      auto* c = new CClass;
      c->SetName(u"CTestRoad");
      c->SetParent(m_Object);
      c->SetPackage(package);
      for (auto& [name, type] : fields) {
        // CRef is the one field type here that needs an argument, so it is recognised by its text
        // and given CString.
        if (std::u16string(type) == u"CRef")
          AddField(c, name, type, u"CString");
        else
          AddField(c, name, type);
      }
      if (method) AddMethod(c, method);
      if (title) *c->GetTitle() = title;
      if (platform) *c->GetVersion()->GetPlatform() = platform;
      return c;
    };
  }

  // A member-less class descriptor deriving from parent.
  void AddKind(const std::u16string& key, const char16_t* name, CClass* parent) {
    // The parent pointer is captured by value when AddKind is called, so it has to be set by then;
    // SetUp does that for the fixture's base classes. Without fields the descriptor fits a CProbe,
    // which has no members to list.
    m_Host.m_Descriptors[key] = [name, parent] {
      auto* c = new CClass;
      c->SetName(name);
      c->SetParent(parent);
      return c;
    };
  }

  // Searches m_Library alone, so nullptr means that the class is not registered there, even if an
  // object for it still exists.
  CClass* Registered(const char16_t* name) {
    for (uint32_t i = 0; i < m_Library->GetCount(); ++i)
      if (m_Library->GetAt(i)->GetName()->IsEqual(name, true)) return m_Library->GetAt(i);
    return nullptr;
  }

  // Keeps the order of the host's list, so the tests also check at which place an entry is filed
  // or replaced.
  std::vector<std::u16string> Names(IClassRegistryHost::TClassList list) {
    std::vector<std::u16string> names;
    CArray<CClass>* l = m_Host.m_Lists[list];
    for (uint32_t i = 0; i < l->GetCount(); ++i) names.push_back(Text(*l->GetAt(i)->GetName()));
    return names;
  }

  CArray<CClass>* m_Library = nullptr;
  CClass* m_Object = nullptr;
  CClass* m_Cartridge = nullptr;
  CClass* m_Codec = nullptr;
  CClass* m_Service = nullptr;
};

// Matches the member table of CTestRoad by name and size, with m_Deep for the phantom entry.
const std::vector<std::pair<const char16_t*, const char16_t*>> kRoadFields = {
    {u"m_Length", u"long"}, {u"m_Name", u"CRef"}, {u"m_Deep", u"ulong"}};

TEST_F(RegistrationTest, PreregistrationHandsOutIndicesInCallOrder) {
  // Each CProbe<N> is a C++ type of its own, so the three factories yield three different type
  // keys.
  CAnyFactory* factories[] = {new CFactory<CProbe<1>>, new CFactory<CProbe<2>>, new CFactory<CProbe<3>>};
  for (CAnyFactory* f : factories) CClass::Preregister(f);
  CClass::Preregister(nullptr);
  TKernelState* state = g_KernelState;
  // Three classes were counted; the null factory took no index.
  EXPECT_EQ(m_Host.m_Table.m_Count, 3);
  CProbe<2> probe;
  // The type key is taken from a live instance. CProbe<2> was passed second, and indices start at
  // 1, so it maps to 2.
  EXPECT_EQ(state->m_ClassIndexByTypeKey.GetInstance(registry::TypeKeyOf(&probe)), 2);
  EXPECT_EQ(state->m_FactoryByClassIndex.GetInstance(3), reinterpret_cast<intptr_t>(factories[2]));
  // The probe's class is now known: a second call changes nothing.
  CClass::Preregister(factories[0]);
  EXPECT_EQ(m_Host.m_Table.m_Count, 3);

  // Reopening: the same order maps to the stored identifiers of the table's entries.
  for (CAnyHash* table : {static_cast<CAnyHash*>(&state->m_FactoryByClassIndex), static_cast<CAnyHash*>(&state->m_ClassIndexByTypeKey)})
    table->Clear();
  // The maps held in the kernel state are now empty while the host's table keeps its three
  // entries, which is the situation of a fresh start on an existing database.
  state->m_ClassesByIndex.Clear();
  // Gives every entry a recognisable identifier: entry 3 gets 0x43 shifted left by 16 bits, plus
  // 1, which is 0x430001.
  for (uint16_t i = 1; i <= 3; ++i) m_Host.m_Table.m_Entries[i].SetID((int64_t(0x40 + i) << 16) | 1);
  // The running index goes back to the first entry, so that the calls below meet the table's
  // entries in the same order as before.
  state->m_PreregisterIndex = 1;
  for (CAnyFactory* f : factories) CClass::Preregister(f);
  // Three calls moved the index from 1 to 4. The mapping rests on call order alone, so a changed
  // order would tie a factory to another class's identifier.
  EXPECT_EQ(state->m_PreregisterIndex, 4);
  EXPECT_EQ(state->m_ClassIndexByTypeKey.GetInstance(registry::TypeKeyOf(&probe)), 2);
  EXPECT_EQ(state->m_FactoryByClassObjID.GetInstance((int64_t(0x43) << 16) | 1), reinterpret_cast<intptr_t>(factories[2]));
  EXPECT_EQ(m_Host.m_Table.m_Count, 3);  // nothing new allocated
}

TEST_F(RegistrationTest, UnchangedDescriptorIsKnownByItsHashSum) {
  AddRoad(u"road v1", kRoadFields);
  CAnyFactory* factory = new CFactory<CTestRoad>;
  CClass::Register(factory, CString(u"road v1"));
  CClass* road = Registered(u"CTestRoad");
  ASSERT_NE(road, nullptr);
  EXPECT_FALSE(road->IsUserDefined());
  EXPECT_EQ(Text(*road->GetLibrary()), u"GNXGraph.dll");
  // Indices are handed out from 1, so a zero would mean that the class received none.
  EXPECT_NE(road->GetClassIDIndex(), 0);
  EXPECT_EQ(road->GetSize(), sizeof(CTestRoad));
  // Compiled classes take the compiler's offsets; a phantom field is never accessed.
  EXPECT_EQ(road->GetField(CString(u"m_Length"))->GetPosition(), offsetof(CTestRoad, m_Length));
  EXPECT_EQ(road->GetField(CString(u"m_Name"))->GetPosition(), offsetof(CTestRoad, m_Name));
  EXPECT_EQ(road->GetField(CString(u"m_Deep"))->GetLaidOutOriginal(), CType::kByAddress);
  // The package tree holds it, and instances find their class.
  CPackage* graph = m_Host.m_Database->GetClassPackage()->GetPackage(CString(u"gnx.graph"), false);
  ASSERT_NE(graph, nullptr);
  EXPECT_TRUE(graph->GetObjects()->IsExist(road));
  CAnyObject* instance = road->CreateInstance();
  ASSERT_NE(instance, nullptr);
  // Closes the circle: the stored class creates the object through its factory, and the object
  // leads back to the same stored class.
  EXPECT_EQ(instance->GetClass(), road);
  delete instance;

  // The text is the same as before, so its hash sum matches and the descriptor is not built a
  // second time.
  CClass::Register(factory, CString(u"road v1"));
  EXPECT_EQ(m_Host.m_Parses, 1);  // not read again
  EXPECT_EQ(m_Library->GetCount(), 1u);
  EXPECT_EQ(Registered(u"CTestRoad"), road);
}

TEST_F(RegistrationTest, ChangedDescriptorUpdatesTheStoredClassInPlace) {
  AddRoad(u"road v1", kRoadFields, u"Draw");
  CClass::Register(new CFactory<CTestRoad>, CString(u"road v1"));
  CClass* road = Registered(u"CTestRoad");
  ASSERT_NE(road, nullptr);
  // Identifier, index and hash sum are copied before the updates, because road itself is changed
  // in place and could not serve as its own reference.
  CObjectID id = *road->GetObjectID();
  uint16_t index = road->GetClassIDIndex();
  uint64_t firstSum = road->GetHashsum();

  // Only a method and the title changed: the class is identical and stays as it is.
  AddRoad(u"road v1 with title", kRoadFields, u"Paint", u"Road");
  CClass::Register(new CFactory<CTestRoad>, CString(u"road v1 with title"));
  // A different text has a different hash sum, so it must be parsed before registration can find
  // that the class is identical.
  EXPECT_EQ(m_Host.m_Parses, 2);
  EXPECT_EQ(Registered(u"CTestRoad"), road);
  // The new hash sum is stored even though nothing else is taken over; otherwise the same text
  // would have to be parsed again at every start.
  EXPECT_NE(road->GetHashsum(), firstSum);
  EXPECT_EQ(road->GetMethods()->GetCount(), 1u);

  // A new build adds a field and replaces the method: updated in place.
  AddRoad(u"road v2", {{u"m_Name", u"CRef"}, {u"m_Lanes", u"short"}, {u"m_Length", u"long"}, {u"m_Deep", u"ulong"}},
          u"Paint");
  // Factory and descriptor have to change together: the v2 fields fit the member table of
  // CTestRoad2, not that of CTestRoad.
  CClass::Register(new CFactory<CTestRoad2>, CString(u"road v2"));
  CClass* after = Registered(u"CTestRoad");
  // The object's address must survive the update, since anything that already points to the class
  // would otherwise hold a stale one.
  EXPECT_EQ(after, road);
  EXPECT_TRUE(road->GetObjectID()->IsEqual(id));
  EXPECT_EQ(road->GetClassIDIndex(), index);
  // The fields follow the new descriptor's order. m_Lanes lands in second place and is not
  // appended at the end.
  EXPECT_EQ(FieldNames(road), (std::vector<std::u16string>{u"m_Name", u"m_Lanes", u"m_Length", u"m_Deep"}));
  EXPECT_EQ(road->GetField(CString(u"m_Lanes"))->GetPosition(), offsetof(CTestRoad2, m_Lanes));
  EXPECT_EQ(road->GetMethods()->GetCount(), 2u);  // the dropped method remains
  EXPECT_EQ(m_Library->GetCount(), 1u);

  // A build that drops a field: the field goes.
  AddRoad(u"road v3", {{u"m_Length", u"long"}, {u"m_Name", u"CRef"}, {u"m_Deep", u"ulong"}});
  CClass::Register(new CFactory<CTestRoad>, CString(u"road v3"));
  // Fields end up exactly as the descriptor lists them, so m_Lanes is gone, whereas methods from
  // earlier builds are kept.
  EXPECT_EQ(FieldNames(road), (std::vector<std::u16string>{u"m_Length", u"m_Name", u"m_Deep"}));
  EXPECT_EQ(road->GetClassIDIndex(), index);
}

TEST_F(RegistrationTest, PackageMoveFilesTheExistingClass) {
  AddRoad(u"road v1", kRoadFields);
  CClass::Register(new CFactory<CTestRoad>, CString(u"road v1"));
  CClass* road = Registered(u"CTestRoad");
  // The fields are listed in another order than in the member table of CTestRoad. Registration
  // accepts this because it matches them by name, not by position.
  AddRoad(u"road moved", {{u"m_Name", u"CRef"}, {u"m_Length", u"long"}, {u"m_Deep", u"ulong"}}, nullptr, nullptr,
          nullptr, u"gnx.roads");
  CClass::Register(new CFactory<CTestRoad>, CString(u"road moved"));
  CPackage* root = m_Host.m_Database->GetClassPackage();
  EXPECT_EQ(Text(*road->GetPackage()), u"gnx.roads");
  // GetPackage with false may return nullptr for an unknown package. Both are expected here: the
  // first registration brought in gnx.graph and the second gnx.roads.
  EXPECT_TRUE(root->GetPackage(CString(u"gnx.roads"), false)->GetObjects()->IsExist(road));
  EXPECT_FALSE(root->GetPackage(CString(u"gnx.graph"), false)->GetObjects()->IsExist(road));
}

TEST_F(RegistrationTest, ForeignPlatformIsNotRegistered) {
  // Neither text names WinCE, the platform that makes the difference in the last case of this
  // test.
  const char16_t* platforms[] = {u"Win9x;WinNT", u"WinNT"};
  for (const char16_t* platform : platforms) {
    AddRoad(u"desktop road", kRoadFields, nullptr, nullptr, platform);
    CClass::Register(new CFactory<CTestRoad>, CString(u"desktop road"));
    // The fourth character tells the passes apart in a failure message: 57 for the '9' of Win9x,
    // 78 for the 'N' of WinNT.
    EXPECT_EQ(m_Library->GetCount(), 0u) << int(platform[3]);
    CPackage* graph = m_Host.m_Database->GetClassPackage()->GetPackage(CString(u"gnx.graph"), false);
    EXPECT_TRUE(!graph || graph->GetObjects()->GetCount() == 0);  // no entry left behind
    // A refused class must not use up a class index either.
    EXPECT_EQ(m_Host.m_Table.m_Count, 0);
  }
  // It is enough that WinCE appears somewhere in the list. A descriptor with no platform text is
  // accepted too, as the other tests show.
  AddRoad(u"every road", kRoadFields, nullptr, nullptr, u"Win9x;WinNT;WinCE");
  CClass::Register(new CFactory<CTestRoad>, CString(u"every road"));
  EXPECT_NE(Registered(u"CTestRoad"), nullptr);
}

TEST_F(RegistrationTest, DescriptorErrorsFailLoudly) {
  // Unreadable text, a field the compiled class lacks, a size that differs, a missing field.
  AddRoad(u"extra field", {{u"m_Length", u"long"}, {u"m_Name", u"CRef"}, {u"m_Deep", u"ulong"}, {u"m_Width", u"long"}});
  // The number of fields is right here, so a check that merely counted them would miss this error.
  AddRoad(u"renamed field", {{u"m_Len", u"long"}, {u"m_Name", u"CRef"}, {u"m_Deep", u"ulong"}});
  // A short takes 2 bytes while m_Length is an int32_t of 4, so the name matches and the size does
  // not.
  AddRoad(u"wrong size", {{u"m_Length", u"short"}, {u"m_Name", u"CRef"}, {u"m_Deep", u"ulong"}});
  // The field left out is the phantom m_Deep: it has no storage, but the descriptor must still
  // declare it.
  AddRoad(u"missing field", {{u"m_Length", u"long"}, {u"m_Name", u"CRef"}});
  for (const char16_t* text : {u"<class name='CTestRoad'", u"extra field", u"renamed field", u"wrong size", u"missing field"}) {
    // A new capture for each text, so the assertion found below belongs to this pass and not to an
    // earlier one.
    testing::SinkCapture sink;
    EXPECT_THROW(CClass::Register(new CFactory<CTestRoad>, CString(text)), gnxsys::CException) << int(text[0]);
    EXPECT_NE(sink.Output().find("internal.assert.gnx.CClass::Register"), std::string::npos);
    // The failure has to come before the class is filed; a half-checked class must not stay in the
    // library.
    EXPECT_EQ(m_Library->GetCount(), 0u);
  }
}

// Descriptor texts as a library carries them, read by the kernel's descriptor reader.
const char kLength[] = "<field name='m_Length'><type name='long'/></field>";
const char kName[] = "<field name='m_Name'><type name='CRef'><type name='CString'/></type></field>";
const char kLanes[] = "<field name='m_Lanes'><type name='short'/></field>";
const char kDeep[] = "<field name='m_Deep'><type name='ulong'/></field>";

// Puts head among the attributes of the class element, the fields into its private section and one
// method into its public section. The caller joins several attributes with spaces, as in
// "package='gnx.graph' platform='WinNT'".
std::string RoadText(const std::string& head, const std::string& fields, const char* method) {
  return "<class name='CTestRoad' " + head + "><private>" + fields + "</private><public><method name='" + method +
         "'><type name='long'/></method></public></class>";
}

TEST_F(RegistrationTest, DescriptorTextsOfSuccessiveBuilds) {
  // Makes the host read the text itself, so this test needs no entries in m_Descriptors.
  m_Host.m_ReadTexts = true;
  const std::string graph = "package='gnx.graph'";
  const std::string v1 = std::string(kLength) + kName + kDeep;
  const std::string v2 = std::string(kName) + kLanes + kLength + kDeep;
  const std::vector<std::u16string> v1Fields = {u"m_Length", u"m_Name", u"m_Deep"};
  const std::vector<std::u16string> v2Fields = {u"m_Name", u"m_Lanes", u"m_Length", u"m_Deep"};
  // One start of the program: the build that runs, the text it carries and the state expected
  // afterwards.
  struct TStep {
    const char* what;
    // Has to fit the fields in text, because those are checked against the member table of the
    // chosen class.
    bool secondBuild;
    std::string text;
    bool read;                           // the text is parsed (not known by its hash sum, nor refused by its head)
    std::vector<std::u16string> fields;  // empty: nothing registered
    const char16_t* package;
    uint32_t methods;
    // Expected offset of m_Length. It differs between the builds, so it shows whose layout the
    // stored class has.
    size_t lengthAt;
  };
  // The steps build on one another through the one stored class, so their order matters. A refused
  // step repeats the expectations of the step before it, which proves that it changed nothing.
  const TStep steps[] = {
      {"foreign platform, new database",
       false,
       RoadText(graph + " platform='WinNT'", v1, "Draw"),
       false,
       {},
       nullptr,
       0,
       0},
      {"first", false, RoadText(graph + " platform='Win9x;WinNT;WinCE'", v1, "Draw"), true, v1Fields, u"gnx.graph", 1,
       offsetof(CTestRoad, m_Length)},
      {"unchanged", false, RoadText(graph + " platform='Win9x;WinNT;WinCE'", v1, "Draw"), false, v1Fields, u"gnx.graph",
       1, offsetof(CTestRoad, m_Length)},
      // Identical: the stored class keeps its method, nothing of the re-read text is merged in.
      {"methods only", false, RoadText("title='Road' " + graph, v1, "Paint"), true, v1Fields, u"gnx.graph", 1,
       offsetof(CTestRoad, m_Length)},
      {"field added", true, RoadText(graph, v2, "Paint"), true, v2Fields, u"gnx.graph", 2,
       offsetof(CTestRoad2, m_Length)},
      {"field dropped", false, RoadText(graph, v1, "Paint"), true, v1Fields, u"gnx.graph", 2,
       offsetof(CTestRoad, m_Length)},
      {"package moved", false, RoadText("package='gnx.roads'", v1, "Paint"), true, v1Fields, u"gnx.roads", 2,
       offsetof(CTestRoad, m_Length)},
      {"foreign platform, registered", true, RoadText(graph + " platform='Win9x;WinNT'", v2, "Paint"), false, v1Fields,
       u"gnx.roads", 2, offsetof(CTestRoad, m_Length)},
  };
  CPackage* root = m_Host.m_Database->GetClassPackage();
  CClass* road = nullptr;
  CObjectID id;
  uint16_t index = 0;
  int parses = 0;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    // The two factories are unrelated template instances, so the conditional needs both cast to
    // their common base.
    CAnyFactory* factory = step.secondBuild ? static_cast<CAnyFactory*>(new CFactory<CTestRoad2>)
                                            : static_cast<CAnyFactory*>(new CFactory<CTestRoad>);
    CClass::Register(factory, CString(platform::FromUtf8(step.text).c_str()));
    // The flag adds 0 or 1, and the running total goes 0, 1, 1, 2, 3, 4, 5, 5 over the eight
    // steps.
    parses += step.read;
    EXPECT_EQ(m_Host.m_Parses, parses);
    // Applies to the first step alone, where no class exists yet that the checks further down
    // could look at.
    if (step.fields.empty()) {
      EXPECT_EQ(m_Library->GetCount(), 0u);
      EXPECT_EQ(m_Host.m_Table.m_Count, 0);
      CPackage* left = root->GetPackage(CString(u"gnx.graph"), false);
      EXPECT_TRUE(!left || left->GetObjects()->GetCount() == 0);
      continue;
    }
    ASSERT_EQ(m_Library->GetCount(), 1u);
    // Taken once, at the first step that registers something; all later steps are compared with
    // these values.
    if (!road) {
      road = Registered(u"CTestRoad");
      ASSERT_NE(road, nullptr);
      id = *road->GetObjectID();
      index = road->GetClassIDIndex();
    }
    // The same stored class throughout, updated in place.
    EXPECT_EQ(Registered(u"CTestRoad"), road);
    EXPECT_TRUE(road->GetObjectID()->IsEqual(id));
    EXPECT_EQ(road->GetClassIDIndex(), index);
    EXPECT_EQ(FieldNames(road), step.fields);
    EXPECT_EQ(road->GetField(CString(u"m_Length"))->GetPosition(), step.lengthAt);
    // Methods accumulate by name: Draw stays when Paint arrives, giving 2, and later texts that
    // name Paint again do not add a second one.
    EXPECT_EQ(road->GetMethods()->GetCount(), step.methods);
    EXPECT_EQ(Text(*road->GetPackage()), step.package);
    // Its package holds it alone: no parsed class is left filed anywhere.
    for (const char16_t* package : {u"gnx.graph", u"gnx.roads"}) {
      // Null is normal here: gnx.roads need not exist before the step that moves the class, and
      // then counts as holding 0 objects.
      CPackage* p = root->GetPackage(CString(package), false);
      bool own = std::u16string(package) == step.package;
      EXPECT_EQ(p ? p->GetObjects()->GetCount() : 0u, own ? 1u : 0u) << platform::ToUtf8(package);
      if (own) {
        EXPECT_TRUE(p->GetObjects()->IsExist(road));
      }
    }
  }
}

// A descriptor's field aliases are kept in the language the registry read it in; a
// start in another interface language (the folder's map switched to it) must read the
// descriptor again, else the lists title their columns in the first language for good.
TEST_F(RegistrationTest, AStartInAnotherLanguageReadsTheFieldAliasesAgain) {
  m_Host.m_ReadTexts = true;
  const std::string length =
      "<field name='m_Length'> <alias lang_id='ru' value='Длина'/> <alias lang_id='ua' value='Довжина'/> "
      "<alias lang_id='en' value='Length'/> <type name='long'/> </field>";
  // One text serves all starts, so its hash sum stays the same and only the change of language can
  // cause another parse.
  const std::u16string text = platform::FromUtf8(RoadText("package='gnx.graph'", length + kName + kDeep, "Draw"));
  // The identifiers select ru for 0, ua for 1 and en for 2. The expected parse totals are 1, 1, 2,
  // 3, 3, 4. The last start returns to language 2 and must read again, because aliases are kept
  // for just one language at a time.
  const struct {
    TLangID language;
    bool read;
    const char16_t* alias;
  } starts[] = {{2, true, u"Length"}, {2, false, u"Length"}, {0, true, u"Длина"}, {1, true, u"Довжина"},
                {1, false, u"Довжина"}, {2, true, u"Length"}};
  int parses = 0;
  CClass* road = nullptr;
  for (const auto& start : starts) {
    SCOPED_TRACE(start.language);
    // Must be set before Register, which reads the aliases in the language that is current at that
    // moment.
    m_Language.m_Language = start.language;
    CClass::Register(new CFactory<CTestRoad>, CString(text.c_str()));
    parses += start.read;
    EXPECT_EQ(m_Host.m_Parses, parses);
    if (!road) road = Registered(u"CTestRoad");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(Registered(u"CTestRoad"), road) << "the stored class, updated in place";
    CString alias;
    road->GetField(CString(u"m_Length"))->GetAlias(alias, kCurrentLanguage, false);
    EXPECT_EQ(Text(alias), start.alias);
  }
}

TEST_F(RegistrationTest, CartridgesAndServicesAreFiled) {
  AddKind(u"codec", u"CAnyCodec", m_Cartridge);
  AddKind(u"lzo", u"CLzoCodec", m_Codec);
  AddKind(u"lzo again", u"clzocodec", m_Codec);
  AddKind(u"zip", u"CZipCodec", m_Codec);
  AddKind(u"tracker", u"CTracker", m_Service);
  CClass::Register(new CFactory<CProbe<10>>, CString(u"codec"));
  CClass::Register(new CFactory<CProbe<11>>, CString(u"lzo"));
  CClass::Register(new CFactory<CProbe<12>>, CString(u"zip"));
  CClass::Register(new CFactory<CProbe<13>>, CString(u"tracker"));
  using H = IClassRegistryHost;
  // CAnyCodec itself was registered as well but is not listed: classes derived from it are filed,
  // not the base.
  EXPECT_EQ(Names(H::kCodecsPatterns), (std::vector<std::u16string>{u"CLzoCodec", u"CZipCodec"}));
  EXPECT_EQ(Names(H::kServices), std::vector<std::u16string>{u"CTracker"});
  for (H::TClassList other : {H::kCodecContexts, H::kConverters, H::kUtilities, H::kLanguages})
    EXPECT_TRUE(Names(other).empty());
  // A name that differs only in case replaces its entry.
  CClass::Register(new CFactory<CProbe<14>>, CString(u"lzo again"));
  // The replacement takes over the first place instead of going to the end, and comes from another
  // compiled class, CProbe<14>.
  EXPECT_EQ(Names(H::kCodecsPatterns), (std::vector<std::u16string>{u"clzocodec", u"CZipCodec"}));

  CClass* tracker = Registered(u"CTracker");
  // Saved before the class is unregistered, to be compared with the head of the table's free list
  // afterwards.
  uint16_t index = tracker->GetClassIDIndex();
  CClass::Unregister(tracker);
  EXPECT_TRUE(Names(H::kServices).empty());
  // The object outlives its registration: it can still be queried, but no longer counts as a
  // compiled class.
  EXPECT_TRUE(tracker->IsUserDefined());
  EXPECT_EQ(m_Host.m_Table.m_FreeHead, index);  // the index is free for the next class
  EXPECT_EQ(Registered(u"CTracker"), nullptr);
  CClass* zip = Registered(u"CZipCodec");
  CClass::Unregister(zip);
  EXPECT_EQ(Names(H::kCodecsPatterns), std::vector<std::u16string>{u"clzocodec"});
  // Freed entries form a chain through their block identifier. The codec's entry was freed last,
  // so it links to the tracker's, which was the head until then. The class still reports its old
  // index.
  EXPECT_EQ(m_Host.m_Table.m_Entries[zip->GetClassIDIndex()].GetBlockID(), index);  // free list
  // A null class is accepted and ignored.
  CClass::Unregister(nullptr);
}

TEST_F(RegistrationTest, FieldsFindTheirValueClass) {
  // The integer's own field, which its compiled class lists.
  m_Host.m_Descriptors[u"integer"] = [this] {
    auto* c = new CClass;
    c->SetName(u"CInteger");
    c->SetParent(m_Object);
    AddField(c, u"m_Value", u"dlong");
    return c;
  };
  CClass::Register(new CFactory<CInteger>, CString(u"integer"));
  CClass* integer = Registered(u"CInteger");
  ASSERT_NE(integer, nullptr);
  // The holder is merely stored, not registered: a field can find its value class without its
  // owner being in the library.
  CClass* owner = Base(u"CHolder", m_Object);
  auto* field = new CField;
  *field->GetName() = u"m_Count";
  *field->GetType()->GetName() = u"CInteger";
  field->GetOwner() = owner;
  owner->GetFields()->Append(field);
  CPtr<CClass> valueClass;
  field->GetValueClass(valueClass);
  EXPECT_EQ(valueClass.Get(), integer);
  // The type knows just the name CInteger, so the size has to come from the registered class.
  EXPECT_EQ(field->GetType()->GetSize(), sizeof(CInteger));  // the class's real size
}

TEST_F(RegistrationTest, StructureRegistryIsOneDictionary) {
  CDictionary<CInteger>* structures = CClass::GetStructureRegistry();
  ASSERT_NE(structures, nullptr);
  EXPECT_EQ(CClass::GetStructureRegistry(), structures);
  // The integer stored under a structure's name is its size, here 8 bytes.
  structures->Append(CString(u"TPoint"), new CInteger(8));
  CType point;
  *point.GetName() = u"TPoint";
  // Being in the dictionary is what makes a name a structure. TPoint is neither a registered class
  // nor a built-in type, and both its kind and its size follow from the entry above.
  EXPECT_EQ(point.GetOriginal(), CType::kStructure);
  EXPECT_EQ(point.GetSize(), 8u);
}

}  // namespace
}  // namespace gnx
