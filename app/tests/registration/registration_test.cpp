// The program's registration in the light class registry: the classes in their order
// with their packages, modules and parents, and tools made by class name.
#include <string>
#include <vector>

#include "admin/dba_start_utility.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/type.h"
#include "gnx/testing/registry_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "gnxsys/exception.h"
#include "mapview/map_util.h"
#include "platform/utf16.h"
#include "shell/registration.h"

namespace {

// A missing text becomes "(none)", so it shows up as a failed comparison instead of a crash.
std::string Text(const gnx::CString* text) { return text ? platform::ToUtf8(text->GetBuffer()) : "(none)"; }

class ProgramRegistrationTest : public gnx::testing::ClassRegistryTest {
 protected:
  // The two libraries are registered ahead of the program, whose classes build on types from
  // outside it. A registration error is turned into a fatal failure that carries the captured
  // output, so no test body runs on a half-filled registry.
  void SetUp() override {
    ClassRegistryTest::SetUp();
    ASSERT_TRUE(RegisterLibrary("libGNXGraphics.so", u"GNXGraphics.dll"));
    ASSERT_TRUE(RegisterLibrary("libGNXGeoObject.so", u"GNXGeoObject.dll"));
    m_Classes = m_Host.AddLibrary(u"QuorlanPDA.exe");
    // Names the library that the classes registered next belong to. It is set before the
    // registration and cleared after it, so that nothing later is counted as the program's.
    m_Host.m_Current = u"QuorlanPDA.exe";
    gnx::testing::SinkCapture sink;
    try {
      qrl::RegisterProgramClasses();
    } catch (const gnxsys::CException& e) {
      FAIL() << platform::ToUtf8(e.GetText()) << "\n" << sink.Output();
    }
    m_Host.m_Current.clear();
  }
  // The program's class list as the host hands it out, still empty at that point;
  // RegisterProgramClasses fills it. Null until SetUp has got that far.
  gnx::CArray<gnx::CClass>* m_Classes = nullptr;
};

// Rows are compared by position, so a class registered in another place fails even if all its
// details are right.
TEST_F(ProgramRegistrationTest, ClassesInTheirOrderWithPackageModuleParentAndFields) {
  struct Row {
    const char* name;
    const char* package;
    const char* module;
    const char* parent;
    const char* fields;  // "name:type" in declaration order, space separated
  };
  // The names are expected letter for letter as registered, "gnx.Naviagtor" and
  // "CSatteliteGpsData" included; correcting a spelling here alone would break the match.
  const Row rows[] = {
      {"CQuorlanUtility", "gnx.extension.utility", "UtilityManager", "CAnyUtility", ""},
      {"CQuorlanDBAStartUtility", "gnx.startutility", "QuorlanAdmin", "CQuorlanUtility", ""},
      {"CQuorlanFindObjectStartUtility", "gnx.extension.utility.mappertask", "QuorlanFindObject", "CQuorlanUtility",
       ""},
      {"CQueryUtility", "gnx.extension.utility.mappertask", "QuorlanQueryUtil", "CQuorlanUtility", ""},
      {"CMapUtil", "gnx.extension.utility", "MapperUtility", "CAnyUtility", ""},
      {"CGpsUtility", "gnx.extension.utility.mappertask", "QuorlanGpsUtil", "CQuorlanUtility", ""},
      {"CGpsData", "gnx.Naviagtor", "QuorlanGpsUtil", "CAnyObject", "m_Time:CTimestamp"},
      {"CCoordGpsData", "gnx.Naviagtor", "QuorlanGpsUtil", "CGpsData",
       "m_Latitude:double m_Longitude:double m_Elevation:double m_Speed:double m_Course:double"},
      {"CSatteliteGpsData", "gnx.Naviagtor", "QuorlanGpsUtil", "CGpsData", "m_Info:CAnyMemoryBuffer"},
      {"CPrecisionGpsData", "gnx.Naviagtor", "QuorlanGpsUtil", "CGpsData", "m_HDOP:float m_PDOP:float m_VDOP:float"},
      {"CNmeaParser", "gnx.GpsProtocol", "QuorlanGpsUtil", "CAnyObject", ""},
      {"CTrackPoint", "gnx.Naviagtor", "QuorlanGpsUtil", "CGeoPoint",
       "m_Latitude:double m_Longitude:double m_Time:CTimestamp m_Elevation:float m_Course:float m_Speed:float "
       "m_SatteliteData:CRef m_PrecisionData:CRef"},
      {"CWaypoint", "gnx.Naviagtor", "QuorlanGpsUtil", "CTrackPoint",
       "m_Name:CString m_Comment:CString m_Symbol:ulong m_GeoTools:CGeoTools"},
      {"CTrack", "gnx.Naviagtor", "QuorlanGpsUtil", "CPolyline",
       "m_Name:CString m_IsVisible:bool m_StartDate:CDate m_StartTime:CTime m_Time:CTimeinterval m_Distance:CLength "
       "m_SpeedOnTrack:double m_GeoMinX:double m_GeoMinY:double m_GeoMaxX:double m_GeoMaxY:double "
       "m_TrackPoints:CAnyArray m_Tools:CGeoTools"},
      {"CQuorlanGraphUtility", "gnx.extension.utility.mappertask", "QuorlanGraphUtility", "CQuorlanUtility", ""},
      {"CGraphEditUtility", "gnx.extension.utility.mappertask", "QuorlanGraphUtility", "CQuorlanUtility", ""},
      {"CQuorlanFindObjectUtility", "gnx.extension.utility.qrl", "QuorlanFindObject", "CQuorlanUtility", ""},
  };
  ASSERT_NE(m_Classes, nullptr);
  // Equal counts make the indexing below valid and catch a class added without a row.
  ASSERT_EQ(m_Classes->GetCount(), std::size(rows));
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    gnx::CClass* c = m_Classes->GetAt(i);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Text(c->GetName()), rows[i].name);
    EXPECT_EQ(Text(c->GetPackage()), rows[i].package);
    EXPECT_EQ(Text(c->GetModule()), rows[i].module);
    // Fatal, because the parent's name is read next.
    ASSERT_NE(c->GetParent(), nullptr);
    EXPECT_EQ(Text(c->GetParent()->GetName()), rows[i].parent);
    // Builds the same "name:type" text as the row. Only a class's own fields are listed: the row
    // of CWaypoint starts at m_Name and does not repeat m_Latitude from CTrackPoint. A class
    // without fields gives an empty text.
    std::string fields;
    for (uint32_t f = 0; f < c->GetFieldCount(); ++f) {
      gnx::CField* field = c->GetFieldAt(f);
      if (!fields.empty()) fields += " ";
      fields += Text(field->GetName()) + ":" + Text(field->GetType()->GetName());
    }
    EXPECT_EQ(fields, rows[i].fields);
  }
}

// The registry keeps a label in the language current when the descriptor was read.
class ProgramLabelsTest : public ProgramRegistrationTest, public ::testing::WithParamInterface<int> {
 protected:
  // Set in the constructor because it runs before SetUp, where the classes are registered and
  // their labels read. Setting it in the test body would be too late.
  ProgramLabelsTest() { m_Language.m_Language = GetParam(); }
};

// Checks a few labels in one language per run; the parameter picks both the language and the
// column to compare.
TEST_P(ProgramLabelsTest, FieldLabelsInTheInterfaceLanguage) {
  struct Row {
    const char* cls;
    const char16_t* field;
    const char* ru;
    const char* uk;
    const char* en;  // "" where the descriptor gives no label in that language
  };
  // The labels are the descriptors' own texts, "Latutude" included. The row of m_SatteliteData
  // shows that a label given in one language only stays empty in the others.
  const Row rows[] = {
      {"CTrackPoint", u"m_Latitude", "Широта", "Широта", "Latutude"},
      {"CTrackPoint", u"m_SatteliteData", "Спутники", "", ""},
      {"CWaypoint", u"m_Comment", "Описание", "Опис", "Description"},
      {"CTrack", u"m_Distance", "Длина ( м )", "Довжина ( м )", "Length ( m )"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    gnx::CClass* c = m_Host.FindClass(gnx::CString(r.cls));
    ASSERT_NE(c, nullptr);
    gnx::CField* field = c->GetField(gnx::CString(r.field));
    ASSERT_NE(field, nullptr);
    // Indexed by the language number: 0 is ru, 1 is uk, 2 is en. The order must match the values
    // the suite is run with.
    const char* expected[3] = {r.ru, r.uk, r.en};
    gnx::CString label;
    field->GetAlias(label, gnx::kCurrentLanguage, false);
    EXPECT_EQ(Text(&label), expected[GetParam()]);
  }
}

// Each value gets a fresh fixture, so the classes are registered anew in that language. A further
// value needs another column in the rows, or the index runs past the array.
INSTANTIATE_TEST_SUITE_P(Languages, ProgramLabelsTest, ::testing::Values(0, 1, 2));

// Makes objects through the registered class alone, which shows that the registration connects
// each name to the right C++ type.
TEST_F(ProgramRegistrationTest, ToolsAreMadeByClassName) {
  gnx::CClass* start = m_Host.FindClass(gnx::CString(u"CQuorlanDBAStartUtility"));
  ASSERT_NE(start, nullptr);
  gnx::CAnyObject* made = start->CreateInstance();
  EXPECT_NE(dynamic_cast<qrl::CQuorlanDBAStartUtility*>(made), nullptr);
  gnx::CClass* mapper = m_Host.FindClass(gnx::CString(u"CMapUtil"));
  ASSERT_NE(mapper, nullptr);
  gnx::CAnyObject* map = mapper->CreateInstance();
  ASSERT_NE(dynamic_cast<qrl::CMapUtil*>(map), nullptr);
  // The object leads back to the very class entry it was made from, not merely to one of the same
  // name.
  EXPECT_EQ(map->GetClass(), mapper);
  // The map tool does not count as a CQuorlanUtility by its registered parents.
  EXPECT_FALSE(mapper->IsClass(u"CQuorlanUtility"));
}

}  // namespace
