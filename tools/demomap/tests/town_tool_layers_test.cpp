// The layers the program's tools keep what a user makes in, read back in a fresh
// process: found by name in the town's map view once each and nowhere else, of the
// tool's table class, with the alias, presentation and name index the tool gives a
// layer it makes; and the program's classes catalogued under the program.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gnx/btree_index.h"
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
  gnx::CMapView* MapAt(uint32_t i) {
    gnx::CPackage* maps = Package(kMapsPackage);
    if (!maps || i >= maps->GetObjects()->GetCount()) return nullptr;
    return dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(i));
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
    const char* alias;  // the map's language's part (a string table holds one text)
    uint32_t lineColour;
    int32_t lineWidth;
    const char16_t* indexed;
  } cases[] = {
      {kRoutesLayer, u"CRoute", "Routes...", 0xFF7E40, 2, u"Name"},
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
    EXPECT_EQ(layer->GetCount(), 0u);
    EXPECT_TRUE(view->IsVisible());
    // Whatever the map's interface language is switched to, the alias reads as the
    // tool set it.
    for (int32_t language : {0, 1, 2}) {
      gnx::CAnyObject::SetLangID(language);
      gnx::CString alias;
      view->GetAlias(alias, language);
      EXPECT_EQ(Utf8(alias), c.alias) << "language " << language;
    }
    gnx::CAnyObject::SetLangID(kLanguage);
    gnx::CPen* pen = view->GetTools()->GetLineTool()->GetPen();
    EXPECT_EQ(static_cast<uint32_t>(pen->GetColor()), c.lineColour);
    EXPECT_EQ(pen->GetWidth(), c.lineWidth);
    EXPECT_FALSE(pen->IsScaled()) << "as wide at every scale";
    EXPECT_NE(dynamic_cast<gnx::CBTreeIndex*>(layer->GetIndex(c.indexed)), nullptr);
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
