// The library's classes as a started kernel holds them once the library is connected
// through the catalogue: their order, texts, parents and field lists, on every start,
// and an object of each made by name, stored in a map database and read back by a
// fresh process.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/field.h"
#include "gnx/library.h"
#include "gnx/package.h"
#include "gnx/ptr.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transactor.h"
#include "gnx/version.h"
#include "gnxgeo/geo_index.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategies.h"
#include "gnxgraph/passage.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/sub_graph.h"
#include "gnxgraph/temp_edge.h"
#include "platform/utf16.h"
#include "read_back.h"

namespace gnx {
namespace {

// The library's class table. Fields read "<section> <name> <type>[ [db type]]", a
// type with arguments as "CRef(CPolyline)".
struct TClassRow {
  const char* m_Name;
  const char* m_Title;
  const char* m_Description;
  // Empty is expected both for a class without a package and for one whose package text is empty.
  const char* m_Package;
  // Empty stands for a class with no version attribute, which is then compared with the default of
  // a fresh CVersion.
  const char* m_Version;
  const char* m_Parent;
  // The exact text FieldsText builds, in declaration order and joined by "; ". It is empty when
  // the class adds no fields of its own.
  const char* m_Fields;
  // The C++ type an instance made by name must really have. A type_info lives for the whole
  // program, so holding a reference is sound.
  const std::type_info& m_Compiled;
};

constexpr const char* kGraph = "gnx.graph";
constexpr const char* kV1 = "1.0.0";

// Row order is part of what is tested: row i is compared with the library's class i, and class
// indices must rise by one from row to row. Each parent from this library stands before its
// children. Names and texts are compared character by character, so trailing spaces and spellings
// must stay as the registered classes have them.
const TClassRow kTable[] = {
    {"CGraphEdge", "CGraphEdge", "Класс описывает ребро графа ", kGraph, kV1, "CAnyObject",
     "private m_Polyline CRef(CPolyline) [geo]; private m_NodeFrom CSoftRef(CGraphNode); private m_TopoEdgeIndx uchar",
     typeid(CGraphEdge)},
    {"CTempEdge", "", "", kGraph, kV1, "CGraphEdge",
     "protected m_RealEdge CRef(CGraphEdge); protected m_NodeTo CRef(CGraphNode); protected m_NodeFrom "
     "CRef(CGraphNode); protected m_Weigth ulong",
     typeid(CTempEdge)},
    {"CGraphNode", "CGraphNode", "Класс описывает вершину графа ", kGraph, kV1, "CGeoPoint",
     "protected m_arEdges CVector(CRef(CGraphEdge)); protected m_Index ulong", typeid(CGraphNode)},
    {"CSubGraph", "CSubGraph", "Класс описывает подграф ", kGraph, kV1, "CAnyCollection",
     "protected m_Graph CSoftRef(CAnyObject); protected m_Name CString; protected m_Bitset CBitset; protected "
     "m_Count ulong",
     typeid(CSubGraph)},
    {"CNullGraph", "Null subgraph", "Класс описывает пустой подграф", kGraph, kV1, "CSubGraph", "", typeid(CNullGraph)},
    {"CGraph", "CGraph", "Класс описывает ориентированный графа ", kGraph, kV1, "CGeoType",
     "protected m_Name CString; protected m_EdgeClass CRef(CClass); protected m_NodeClass CRef(CClass); protected "
     "m_Nodes CRef(CAnyArray); protected m_Edges CRef(CAnyArray); protected m_LockFilter CRef(CSubGraph); protected "
     "m_Filters CAnyArray; protected m_IsValidPriority bool; protected m_IsUsePriority bool; protected "
     "m_MultiplicativeCoef double; protected m_AdditiveCoef ulong; protected m_NotifyFlag bool",
     typeid(CGraph)},
    {"CGeoGraph", "CGraph",
     "Класс описывает ориентированный графа, с возможностью  отображенирия на карте и редактирования ", kGraph, kV1,
     "CGraph",
     "protected m_NodeGeoIndex CRef(CGeoIndex); protected m_EdgeGeoIndex CRef(CGeoIndex); protected m_NameStrategy "
     "CRef(CNameStrategy); protected m_GroupIndex CPtr(CBTreeIndex); protected m_AllowDrawing bool",
     typeid(CGeoGraph)},
    {"CCityPassage", "", "", kGraph, kV1, "CGraphEdge", "public m_StreetID long", typeid(CCityPassage)},
    {"CCountryPassage", "", "", kGraph, kV1, "CGraphEdge", "public StartID ushort; public FinishID ushort",
     typeid(CCountryPassage)},
    {"CHybridPassage", "", "", kGraph, kV1, "CCountryPassage", "public m_StreetID long", typeid(CHybridPassage)},
    {"CRouteEdge", "", "", kGraph, kV1, "CPolyline",
     "protected m_Length double; protected m_Passages CRef(CAnyArray); protected m_Name CString; protected "
     "m_NodeFrom CSoftRef(CGraphNode); protected m_NodeTo CRef(CGraphNode)",
     typeid(CRouteEdge)},
    {"CRouteNode", "", "", kGraph, kV1, "CGraphNode",
     "public m_RealNode CRef(CGraphNode); public m_PrevPassage CRef(CGraphEdge); public m_PrevRouteEdge "
     "CSoftRef(CRouteEdge); public m_NextRouteEdge CRef(CRouteEdge); public m_TurnType long; public "
     "m_CrossroadType long; public m_AtributeSwitch bool; protected m_ShortCount long",
     typeid(CRouteNode)},
    {"CTerminalRouteNode", "", "", kGraph, kV1, "CRouteNode",
     "public m_GraphPoint CRef(CGeoPoint); public m_MapPoint CRef(CGeoPoint); public m_NameObject CRef(CAnyObject) "
     "[inscription]; public m_type ulong",
     typeid(CTerminalRouteNode)},
    {"CRoute", "", "", kGraph, kV1, "CPolyline",
     "public Name CString; public Comment CString; public Time CTimestamp; public m_Distance CLength; protected "
     "m_Items CAnyArray; protected m_GeoIndex CGeoIndex; protected m_GeoTools CGeoTools; protected m_NameStrategy "
     "CSoftRef(CNameStrategy)",
     typeid(CRoute)},
    {"CNameStrategy", "", "Базовый класс алгоритмов именования участков маршрута", "", kV1, "CAnyObject",
     "protected m_ForeignKey CForeignKey; protected m_Graph CSoftRef(CGeoGraph); protected m_ShortLength ulong; "
     "protected m_LongTurnLength ulong",
     typeid(CNameStrategy)},
    {"CCityNameStrategy", "", "класс алгоритмов именования участков маршрута для проезда по городу", "", kV1,
     "CNameStrategy", "", typeid(CCityNameStrategy)},
    {"CCountryNameStrategy", "", "класс алгоритмов именования участков маршрута для проезда по стране", "", kV1,
     "CNameStrategy", "", typeid(CCountryNameStrategy)},
    {"CHybridNameStrategy", "", "класс алгоритмов именования участков маршрута для проезда гибридному графу", "",
     kV1, "CNameStrategy",
     "public m_CityNameStrategy CCityNameStrategy; public m_CountryNameStrategy CCountryNameStrategy",
     typeid(CHybridNameStrategy)},
    {"CCountryGraphNode", "", "", "", "", "CGraphNode", "public m_Settlement CRef(CSettlement)",
     typeid(CCountryGraphNode)},
};

// A null text reads as "(none)", so it cannot pass for an empty one.
std::string Text(const CString* text) { return text ? platform::ToUtf8(text->GetBuffer()) : "(none)"; }

// Arguments are written by recursion, so nested types come out in full: CVector has the argument
// CRef, which has the argument CGraphEdge, giving "CVector(CRef(CGraphEdge))". A type without
// arguments is just its name.
std::string TypeText(CType* type) {
  std::string out = platform::ToUtf8(type->GetNameText().GetBuffer());
  if (type->GetArgumentCount() == 0) return out;
  out += "(";
  for (uint32_t i = 0; i < type->GetArgumentCount(); ++i) out += (i ? "," : "") + TypeText(type->GetArgument(i));
  return out + ")";
}

std::string FieldsText(CClass* c) {
  // The position in this list is the numeric access value, so the order must follow that
  // numbering. The mask at the lookup keeps the index within the four entries.
  static const char* const kSections[] = {"private", "protected", "public", "published"};
  std::string out;
  for (uint32_t i = 0; i < c->GetFieldCount(); ++i) {
    CField* f = c->GetFieldAt(i);
    // An empty slot is passed over. The separator depends on the text so far and not on i, so a
    // skipped first slot leaves no stray "; ".
    if (!f) continue;
    if (!out.empty()) out += "; ";
    out += std::string(kSections[f->GetAccess() & 3]) + " " + Text(&f->GetNameText()) + " " + TypeText(f->GetType());
    // Held in a local because Text takes an address. Only a field with its own database type gets
    // the bracketed suffix, such as " [geo]" for m_Polyline of CGraphEdge.
    const CString db = f->GetDBType();
    if (!db.IsEmpty()) out += " [" + Text(&db) + "]";
  }
  return out;
}

CString Name(const char* utf8) { return CString(platform::FromUtf8(utf8).c_str()); }

class GraphRegistrationTest : public testing::StartedKernelTest {
 protected:
  // The library's classes after connecting it through the catalogue.
  CArray<CClass>* ConnectedClasses() {
    CLibrary* library = Server()->GetLibrary(CString(u"GNXGraph.dll"));
    // A library the catalogue does not know gives null, which the callers assert against before
    // using the list.
    if (!library) return nullptr;
    // Connecting comes before the class list is read, and it is done again after each start.
    library->Connect();
    return library->GetClasses();
  }
};

TEST_F(GraphRegistrationTest, ClassesStandInTableOrderWithTheirTextsAndFieldsOnEveryStart) {
  // These outlive the loop so that the second start can be compared with the first.
  std::vector<uint16_t> first_indices;
  std::vector<int64_t> first_ids;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "after a restart");
    // The fixture has already started the kernel for the first pass, so only the second pass
    // restarts it.
    if (start == 1) { ASSERT_TRUE(Restart()); }
    CArray<CClass>* classes = ConnectedClasses();
    ASSERT_NE(classes, nullptr);
    // A wrong count stops the test here, before the loop reads the list by row number.
    ASSERT_EQ(classes->GetCount(), std::size(kTable));
    std::vector<uint16_t> indices;
    std::vector<int64_t> ids;
    for (uint32_t i = 0; i < std::size(kTable); ++i) {
      const TClassRow& row = kTable[i];
      SCOPED_TRACE(row.m_Name);
      CClass* c = classes->GetAt(i);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(Text(c->GetName()), row.m_Name);
      EXPECT_EQ(Text(c->GetTitle()), row.m_Title);
      EXPECT_EQ(Text(c->GetDescription()), row.m_Description);
      EXPECT_EQ(c->HasPackage() ? Text(c->GetPackage()) : "", row.m_Package);
      EXPECT_EQ(Text(c->GetModule()), "");
      // An assertion rather than an expectation, because the next check goes through the parent.
      ASSERT_NE(c->GetParent(), nullptr);
      EXPECT_EQ(Text(c->GetParent()->GetName()), row.m_Parent);
      EXPECT_EQ(FieldsText(c), row.m_Fields);
      CVersion* version = c->GetVersion();
      ASSERT_NE(version, nullptr);
      // A class without a version attribute has the version value's default.
      const std::string want = *row.m_Version ? row.m_Version : platform::ToUtf8(CVersion().GetVersion().GetBuffer());
      EXPECT_EQ(platform::ToUtf8(version->GetVersion().GetBuffer()), want);
      EXPECT_TRUE(version->GetPlatform()->IsEmpty());
      // The authorship attributes name no one.
      for (CString* maker : {version->GetDesigner(), version->GetCreator(), version->GetCopyright(),
                             version->GetSupportInfo(), version->GetContactInfo()})
        EXPECT_TRUE(maker->IsEmpty()) << Text(maker);
      // Looking the class up by name must give the very descriptor that stands in the library's
      // list, not an equal one.
      EXPECT_EQ(Server()->FindClass(Name(row.m_Name), true), c);
      indices.push_back(c->GetClassIDIndex());
      ids.push_back(c->GetObjectID()->GetID());
      // If the first row gets index 40, the second must get 41; a gap or a swap means the classes
      // were registered in another order.
      if (i > 0) { EXPECT_EQ(indices[i], indices[i - 1] + 1); }  // registered in table order
    }
    if (start == 0) {
      first_indices = indices;
      first_ids = ids;
    } else {
      // The second start found every descriptor unchanged: the same stored classes.
      EXPECT_EQ(indices, first_indices);
      EXPECT_EQ(ids, first_ids);
    }
  }
}

constexpr char16_t kMap[] = u"map";

// What a process finds in the map's package: each object's class name, "!" after it
// when the object is not of the compiled class its registered class names, and the
// edge index key of a geographic graph.
std::string Describe(CArray<CAnyObject>* objects) {
  std::string out;
  for (uint32_t i = 0; i < objects->GetCount(); ++i) {
    CAnyObject* o = objects->GetAt(i);
    // The row is found through the registered class name, not the C++ type, so that the two can
    // then be checked against each other.
    const TClassRow* row = nullptr;
    CClass* c = o ? o->GetClass() : nullptr;
    for (const TClassRow& r : kTable)
      if (c && Text(c->GetName()) == r.m_Name) row = &r;
    // An object that is null or of a class outside the table prints as "?!". The typeid is
    // evaluated only when a row was found, and a row is found only for a non-null object, so the
    // dereference is guarded.
    out += (row ? row->m_Name : "?") + std::string(row && typeid(*o) == row->m_Compiled ? "" : "!");
    if (auto* graph = dynamic_cast<CGeoGraph*>(o)) {
      // The key is read through the index so that the report shows whether it survived storage. A
      // sound graph adds "/m_Polyline"; a missing index or key field adds "/unkeyed".
      CField* key = graph->GetEdgeIndex() ? graph->GetEdgeIndex()->GetField().Get() : nullptr;
      out += "/" + (key ? Text(&key->GetNameText()) : std::string("unkeyed"));
    }
    out += " ";
  }
  return out;
}

TEST_F(GraphRegistrationTest, EachClassIsMadeByNameStoredAndReadBackByAFreshProcess) {
  // The library is connected first, so that its classes can be found by name below.
  ASSERT_NE(ConnectedClasses(), nullptr);
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  {
    // All the appends happen inside one scope, which ends before the commit.
    CTransactor scope(Client()->GetDefaultTransaction());
    for (const TClassRow& row : kTable) {
      SCOPED_TRACE(row.m_Name);
      CClass* c = Server()->FindClass(Name(row.m_Name), true);
      ASSERT_NE(c, nullptr);
      CAnyObject* made = c->CreateInstance();
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->GetClass(), c);
      // Dereferencing gives the dynamic type, so a class whose registration creates only its base
      // would fail here even though GetClass agrees.
      EXPECT_TRUE(typeid(*made) == row.m_Compiled) << typeid(*made).name();
      // Objects go in by table order, and the report lists them in that order on both sides.
      map->GetObjectPackage()->GetObjects()->Append(made);
    }
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  // Taken while the kernel still runs, as the text is all that remains for comparison after Stop.
  const std::string expected = Describe(map->GetObjectPackage()->GetObjects());
  EXPECT_NE(expected.find("CGeoGraph/m_Polyline"), std::string::npos) << expected;
  // This also rules out "?", which is never printed without a "!" after it. What is left is names,
  // slashes and spaces, so the text can be used as a regular expression unescaped.
  EXPECT_EQ(expected.find('!'), std::string::npos) << expected;
  Stop();
  // The child builds its report with the same Describe, so any difference comes from what was
  // stored and read back. The escaped brackets make the whole report match, not just a part of it.
  EXPECT_EXIT(testing::InAFreshProcess(
                  kMap, [](CClient*, CDatabase* read) { return Describe(read->GetObjectPackage()->GetObjects()); }),
              ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

}  // namespace
}  // namespace gnx
