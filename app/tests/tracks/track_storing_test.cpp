// Storing tracks on the demo town as the track and waypoint managers store them: a
// track appended to "TRACKS" with its tools, a waypoint appended to "WAYPOINTS", one
// transaction and one synchronous commit each. What one more track writes to the map
// file must not grow with the tracks stored before it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database_files.h"
#include "gnx/library.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/modificator.h"
#include "gnx/page_format.h"
#include "gnx/server.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gps/gps_utility.h"
#include "qrl/testing/app_fixture.h"
#include "tracks/list_tools.h"
#include "tracks/track.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint.h"
#include "tracks/waypoint_manager.h"

namespace qrl {
namespace {

using gnx::Whole;

// The map window the GPS utility works in: the town's map view and a canvas on it.
class CTownWindow : public CQuorlanUtility {
 public:
  explicit CTownWindow(gnx::CMapView* view) : m_View(view) {
    m_Canvas = new gnx::CCanvas;
    m_Canvas->CreateMemoryCanvas();
    m_Canvas->SetScaler(new gnx::CScaler);
    view->InitCanvas(m_Canvas.Get(), gnx::TSize(480, 640), gnx::TSize(480, 640));
  }

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"GetMapView")) {
      message->SetResult(Whole(m_View));
      return true;
    }
    if (message->IsName(u"GetCanvas")) {
      message->SetResult(Whole(m_Canvas.Get()));
      return true;
    }
    return CQuorlanUtility::DoMessage(message);
  }

 private:
  gnx::CMapView* m_View;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
};

class TrackStoringTest : public testing::TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    // The layers' record classes are the program's.
    gnx::CLibrary* program = m_Client->GetServer()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
    ASSERT_NE(program, nullptr);
    program->Connect();
    m_Window = new CTownWindow(MapView0());
    m_Gps = new CGpsUtility;
    m_Gps->SetOwner(m_Window.Get());
    ASSERT_TRUE(m_Gps->Activate());
    ASSERT_NE(m_Gps->GetTrackManager().GetTracksLayer(), nullptr);
    ASSERT_NE(m_Gps->GetWaypointManager().GetWaypointsLayer(), nullptr);
    MapView0()->GetBoundsRect().GetValue(m_Bounds);
  }
  void TearDown() override {
    if (m_Gps) {
      m_Gps->Deactivate();
      m_Gps.Remove();
    }
    m_Window.Remove();
    TownAppTest::TearDown();
  }

  // The map point t of the way along a zigzag over the town (0 <= t < 1), as degrees.
  void Position(uint32_t seed, double t, double& lon, double& lat) {
    const double width = double(m_Bounds.MaxX) - m_Bounds.MinX, height = double(m_Bounds.MaxY) - m_Bounds.MinY;
    const double x = m_Bounds.MinX + width * (0.1 + 0.8 * t);
    const double y = m_Bounds.MinY + height * (0.1 + 0.8 * ((seed * 37 + uint32_t(t * 1000)) % 1000) / 1000.0);
    listtools::MapToGeo(MapView0()->GetProjectionOrDefault(), x, y, lon, lat);
  }

  // Track n (40 to 139 points, a second apart) and a waypoint at its start, stored in
  // one transaction and committed synchronously; the bytes the map's file and its copy
  // were given for it.
  uint64_t StoreTrack(uint32_t n) {
    CTrackManager& tracks = m_Gps->GetTrackManager();
    gnx::CAnyProjection* projection = MapView0()->GetProjectionOrDefault();
    gnx::CPtr<CTrack> track(new CTrack);
    track->GetTools().ImportFromTools(&tracks.GetDefaultTools());
    track->m_Name = gnx::CString((u"Track " + std::u16string(1, char16_t(u'A' + n % 26))).c_str());
    const uint32_t count = 40 + (n * 37) % 100;
    for (uint32_t i = 0; i < count; ++i) {
      auto* point = new CTrackPoint;
      double lon = 0, lat = 0;
      Position(n, double(i) / count, lon, lat);
      point->SetGeoPosition(lon, lat);
      point->m_Time.SetValue(2026, 5, 1 + n % 28, 9 + i / 3600, (i / 60) % 60, i % 60, 0, true);
      track->AppendPoint(point, projection);
    }
    tracks.UpdateVisibility(track.Get());
    gnx::CPtr<CWaypoint> waypoint(new CWaypoint);
    double lon = 0, lat = 0;
    Position(n, 0, lon, lat);
    waypoint->SetGeoPosition(lon, lat);
    waypoint->m_Name = track->m_Name;

    // The track manager's store, in the one transaction that the waypoint joins.
    gnx::CTransaction* transaction = m_Client->GetTransaction(u"TRACKS", nullptr);
    const gnx::CDatabaseFiles::TCounts before = gnx::CDatabaseFiles::GetCounts();
    {
      gnx::CTransactor scope(transaction);
      gnx::CLayerView* layer = tracks.GetTracksLayer();
      layer->GetLayer()->AppendRecord(track.Get());
      {
        gnx::CModificator guard(track.Get());
        track->GetTools().ImportFromTools(layer->GetTools());
      }
      EXPECT_TRUE(m_Gps->GetWaypointManager().AddWaypoint(waypoint.Get(), false));
    }
    EXPECT_TRUE(transaction->SynchronousCommit());
    EXPECT_TRUE(track->IsStored()) << n;
    const gnx::CDatabaseFiles::TCounts after = gnx::CDatabaseFiles::GetCounts();
    return after.m_DatabaseBytes - before.m_DatabaseBytes;
  }

  gnx::CPtr<CTownWindow> m_Window;
  gnx::CPtr<CGpsUtility> m_Gps;
  gnx::TRect m_Bounds{};
};

// Pages written for one track (page 0 twice among them): the track's own, the pages of
// the record lists, name indexes and layers it changes. Twenty tracks after sixty are
// stored must cost what twenty after twenty did, give or take a page.
TEST_F(TrackStoringTest, OneMoreTrackWritesTheSamePagesHoweverManyAreStored) {
  std::vector<uint64_t> pages;
  std::string trace;
  for (uint32_t n = 0; n < 80; ++n) {
    pages.push_back(StoreTrack(n) / gnx::kPageSize);
    trace += " " + std::to_string(pages.back());
    if (HasFailure()) return;
  }
  auto mean = [&](size_t from) {
    uint64_t sum = 0;
    for (size_t i = from; i < from + 20; ++i) sum += pages[i];
    return double(sum) / 20;
  };
  EXPECT_LE(mean(60), mean(20) + 1) << "pages per track:" << trace;
}

}  // namespace
}  // namespace qrl
