// The layers the program's tools keep what a user makes in, read back in a fresh
// process: found by name in the town's map view once each and nowhere else, of the
// tool's table class, with the alias, presentation and name index the tool gives a
// layer it makes; and the program's classes catalogued under the program.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gnx/btree_index.h"
#include "gnx/field.h"
#include "gnx/class.h"
#include "gnx/geo_tools.h"
#include "gnx/layer_view.h"
#include "gnx/library.h"
#include "gnx/map_view.h"
#include "gnx/pen.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

class TownToolLayersTest : public TownTest {
 protected:
  // The tracks' and waypoints' tables are of the program's classes: the test program
  // connects itself as the program, as the program's start-up does.
  void SetUp() override {
    TownTest::SetUp();
    if (HasFatalFailure()) return;
    gnx::CLibrary* program = Server()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
    ASSERT_NE(program, nullptr);
    program->Connect();
    ASSERT_NE(Server()->FindClass(gnx::CString(u"CTrack"), true), nullptr);
  }
  gnx::CMapView* MapAt(uint32_t i) {
    gnx::CPackage* maps = Package(kMapsPackage);
    if (!maps || i >= maps->GetObjects()->GetCount()) return nullptr;
    return dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(i));
  }
  // Alias, shown, labelled, the field presentations (name=format, "!" when not
  // flagged) and whether the name is indexed: the form a tool gives its layer.
  static std::string Describe(gnx::CLayerView* view) {
    gnx::CString alias;
    view->GetAlias(alias, -1);
    std::string out = Utf8(alias) + (view->IsVisible() ? " visible" : "") + (view->IsAutoSign() ? " labels" : "");
    gnx::CArray<gnx::CFieldInfo>* fields = view->GetFields();
    for (uint32_t i = 0; fields && i < fields->GetCount(); ++i) {
      gnx::CFieldInfo* info = fields->GetAt(i);
      out += " " + Utf8(info->GetFieldName());
      if (info->GetFormat()->GetLength() > 0) out += "=" + Utf8(*info->GetFormat());
      if (!(info->GetFlags() & 1)) out += "!";
    }
    return out;
  }
  static int Count(gnx::CMapView* view, const char16_t* name) {
    int count = 0;
    gnx::CArray<gnx::CLayerView>& layers = view->GetLayers();
    for (uint32_t i = 0; i < layers.GetCount(); ++i)
      if (gnx::CLayer* layer = layers.GetAt(i)->GetLayer(); layer && layer->GetName()->IsEqual(name, false)) ++count;
    return count;
  }
};

TEST_F(TownToolLayersTest, EachToolLayerIsInTheTownOnceAsItsToolMakesIt) {
  const struct {
    const char16_t* name;
    const char16_t* tableClass;
    const char* form;  // the alias is the map's language's part (a string table holds one text)
    uint32_t lineColour;
    int32_t lineWidth;
    uint32_t records;
  } cases[] = {
      {kRoutesLayer, u"CRoute", "Routes... visible Name! Comment! Time! m_Distance!", 0xFF7E40, 2, 0},
      {kTracksLayer, u"CTrack",
       "Tracks m_Name m_StartDate=dd-MMM-yy m_StartTime=hh:mm:ss m_Time=hh:mm:ss m_Distance m_SpeedOnTrack", 0, 2, 0},
      {kWaypointsLayer, u"CWaypoint",
       "Waypoints labels m_Latitude=GGG.MM.SS m_Longitude=GGG.MM.SS m_Time=DD/MM/YYYY hh:mm:ss m_Name m_Comment", 0, 1,
       0},
  };
  gnx::CMapView* town = MapAt(0);
  gnx::CMapView* region = MapAt(1);
  ASSERT_TRUE(town && region);
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    EXPECT_EQ(Count(town, c.name), 1);
    EXPECT_EQ(Count(region, c.name), 0) << "the tools make their own there";
    gnx::CLayerView* view = town->FindLayer(c.name, 0, true, false);
    ASSERT_NE(view, nullptr);
    gnx::CLayer* layer = view->GetLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->GetTableClass(), nullptr);
    EXPECT_TRUE(layer->GetTableClass()->IsClass(c.tableClass));
    EXPECT_EQ(layer->GetCount(), c.records);
    EXPECT_EQ(Describe(view), c.form);
    // Whatever the map's interface language is switched to, the alias reads as the
    // tool set it.
    gnx::CString first;
    view->GetAlias(first, kLanguage);
    for (int32_t language : {0, 1, 2}) {
      gnx::CAnyObject::SetLangID(language);
      gnx::CString alias;
      view->GetAlias(alias, language);
      EXPECT_EQ(Utf8(alias), Utf8(first)) << "language " << language;
    }
    gnx::CAnyObject::SetLangID(kLanguage);
    gnx::CLineTool* line = view->GetTools()->GetLineTool();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(line->GetPen()->GetColor()), c.lineColour);
    EXPECT_EQ(line->GetPen()->GetWidth(), c.lineWidth);
    // The lists find records by name through the index on the inscription field.
    gnx::CField* inscription = layer->GetFieldByDBType(u"inscription", nullptr);
    const gnx::CString indexed(inscription ? *inscription->GetName() : *layer->GetField(0u)->GetName());
    EXPECT_NE(dynamic_cast<gnx::CBTreeIndex*>(layer->GetIndex(indexed.GetBuffer())), nullptr);
  }
}

// The program's classes are catalogued under the program's module name, so the
// program's own start-up resolves the objects of its classes that the map stores.
TEST_F(TownToolLayersTest, TheProgramsClassesAreCataloguedUnderTheProgram) {
  gnx::CLibrary* program = Server()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
  ASSERT_NE(program, nullptr);
  std::set<std::string> classes;
  for (uint32_t i = 0; i < program->GetClasses()->GetCount(); ++i)
    if (gnx::CClass* cls = program->GetClasses()->GetAt(i)) classes.insert(Utf8(cls->GetNameText()));
  for (const char* name : {"CTrack", "CTrackPoint", "CWaypoint"}) EXPECT_EQ(classes.count(name), 1u) << name;
}

}  // namespace
}  // namespace demomap::testing
