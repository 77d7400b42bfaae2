// The layers the program's tools keep what a user makes in, read back in a fresh
// process: found by name in the town's map view once each and nowhere else, of the
// tool's table class, with the alias, presentation and name index the tool gives a
// layer it makes; the sample track along the drive and the sample waypoints where the
// inventory places them; and the program's classes catalogued under the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "gnx/btree_index.h"
#include "gnx/field.h"
#include "gnx/class.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/layer_view.h"
#include "gnx/library.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/pen.h"
#include "gnx/timestamp.h"
#include "tracks/track.h"
#include "tracks/track_point.h"
#include "tracks/waypoint.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

class TownToolLayersTest : public TownTest {
 protected:
  // The tracks' and waypoints' records are of the program's classes: the test program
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
      {kRoutesLayer, u"CRoute", "Routes... visible Name! Comment! Time! m_Distance!", 0xFF7E40, 4, 0},
      {kTracksLayer, u"CTrack",
       "Tracks visible m_Name m_StartDate=dd-MMM-yy m_StartTime=hh:mm:ss m_Time=hh:mm:ss m_Distance m_SpeedOnTrack", 0,
       2, 1},
      {kWaypointsLayer, u"CWaypoint",
       "Waypoints labels m_Latitude=GGG.MM.SS m_Longitude=GGG.MM.SS m_Time=DD/MM/YYYY hh:mm:ss m_Name m_Comment", 0, 1,
       std::size(kSampleWaypoints)},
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

// Distance in map units from (x, y) to the drive's line through its corners.
double FromDrive(double x, double y) {
  double best = 1e300;
  for (size_t i = 0; i + 1 < std::size(kDrive); ++i) {
    const TIntersection a = Intersection(kDrive[i].column, kDrive[i].row);
    const TIntersection b = Intersection(kDrive[i + 1].column, kDrive[i + 1].row);
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)));
  }
  return best;
}

TEST_F(TownToolLayersTest, TheSampleTrackFollowsTheDriveAndTheWaypointsStandWherePlaced) {
  gnx::CMapView* town = MapAt(0);
  ASSERT_NE(town, nullptr);
  gnx::CTimestamp start;
  start.SetValue(kDriveStart[0], kDriveStart[1], kDriveStart[2], kDriveStart[3], kDriveStart[4], kDriveStart[5], 0,
                 true);

  gnx::CLayer* tracks = town->FindLayer(kTracksLayer, 0, true, false)->GetLayer();
  ASSERT_EQ(tracks->GetCount(), 1u);
  auto* track = dynamic_cast<qrl::CTrack*>(tracks->GetRecord(0));
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(Utf8(track->m_Name), Utf8(kSampleTrack));
  gnx::CArray<qrl::CTrackPoint>& points = track->GetTrackPoints();
  ASSERT_GT(points.GetCount(), 1u);
  // On the streets driven, through every corner, in the drive's order of time. The
  // recording opens with a GGA, which carries no date; the RMC of the same fix
  // completes its point, so every point carries the recording's date and time, the
  // first the drive's start, and a fix's two sentences give one point.
  std::vector<bool> passed(std::size(kDrive), false);
  int64_t last = start.GetTotalMilliseconds();
  for (uint32_t i = 0; i < points.GetCount(); ++i) {
    qrl::CTrackPoint* p = points.GetAt(i);
    SCOPED_TRACE(i);
    EXPECT_LE(FromDrive(p->GetX(), p->GetY()), 1.0);
    ASSERT_TRUE(p->m_Time.IsDateExist());
    if (i == 0) {
      EXPECT_EQ(p->m_Time.GetTotalMilliseconds(), start.GetTotalMilliseconds());
    } else {
      EXPECT_GT(p->m_Time.GetTotalMilliseconds(), last);
      last = p->m_Time.GetTotalMilliseconds();
    }
    for (size_t c = 0; c < std::size(kDrive); ++c) {
      const TIntersection corner = Intersection(kDrive[c].column, kDrive[c].row);
      if (std::hypot(p->GetX() - corner.x, p->GetY() - corner.y) <= 1.0) passed[c] = true;
    }
  }
  EXPECT_LE(last - start.GetTotalMilliseconds(), int64_t{3600} * 1000) << "the drive's date";
  int32_t year = 0, month = 0, day = 0;
  track->m_StartDate.GetValue(year, month, day);
  EXPECT_EQ(year * 10000 + month * 100 + day, kDriveStart[0] * 10000 + kDriveStart[1] * 100 + kDriveStart[2]);
  for (size_t c = 0; c < std::size(kDrive); ++c) EXPECT_TRUE(passed[c]) << "corner " << c;

  gnx::CLayer* waypoints = town->FindLayer(kWaypointsLayer, 0, true, false)->GetLayer();
  ASSERT_EQ(waypoints->GetCount(), std::size(kSampleWaypoints));
  for (uint32_t i = 0; i < waypoints->GetCount(); ++i) {
    const TSampleWaypoint& sample = kSampleWaypoints[i];
    SCOPED_TRACE(Utf8(sample.name));
    auto* waypoint = dynamic_cast<qrl::CWaypoint*>(waypoints->GetRecord(i));
    ASSERT_NE(waypoint, nullptr);
    EXPECT_EQ(Utf8(waypoint->m_Name), Utf8(sample.name));
    EXPECT_EQ(Utf8(waypoint->m_Comment), Utf8(sample.comment));
    EXPECT_LE(std::hypot(waypoint->GetX() - sample.x, waypoint->GetY() - sample.y), 1.0);
    EXPECT_EQ(waypoint->m_Time.GetTotalMilliseconds(), start.GetTotalMilliseconds());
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
