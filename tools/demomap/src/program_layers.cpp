#include "program_layers.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "build_support.h"
#include "demomap/drive.h"
#include "demomap/town_window.h"
#include "gnxgeo/any_projection.h"
#include "gnxgraphics/canvas.h"
#include "gnx/client.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnx/modificator.h"
#include "gnx/message.h"
#include "gnx/ptr.h"
#include "gnxgraphics/scaler.h"
#include "gnx/timestamp.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxsys/text_file.h"
#include "gps/gps_utility.h"
#include "platform/utf16.h"
#include "tracks/converter_service.h"
#include "tracks/nmea_file_converter.h"
#include "tracks/track.h"
#include "tracks/waypoint.h"
#include "routes/graph_utilities.h"
#include "shell/quorlan_command.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint_manager.h"

namespace demomap {
namespace {

constexpr char16_t kWaypointsTransaction[] = u"WAYPOINTS";
// The track manager's "Show tracks".
constexpr int32_t kShowTracks = 1067;


// The reading runs to its end here; its points pass the track manager's filter, as a
// track file loaded by a user does.
class CTrackReading : public qrl::CConverterOwner {
 public:
  explicit CTrackReading(qrl::TTrackFilter* filter) : m_Filter(filter) {}
  bool IsRunning() override { return true; }
  void ReportProgress(const gnx::CString& text) override { m_Last = text; }
  qrl::TTrackFilter* GetTrackFilter() override { return m_Filter; }
  const gnx::CString& Last() const { return m_Last; }

 private:
  qrl::TTrackFilter* m_Filter;
  gnx::CString m_Last;
};

void MakeRoutesLayer(gnx::CMapView* view) {
  // The route tool makes its layer when it is given a map view without one.
  gnx::CPtr<qrl::CQuorlanGraphUtility> routeTool(new qrl::CQuorlanGraphUtility);
  routeTool->SetMapView(view);
  const bool routes = routeTool->GetRoutesLayer() && routeTool->GetRoutesIndex();
  routeTool.Remove();
  if (!routes) throw CBuildFailure("the route tool made no routes layer");
}

// The drive's recording read by the program's NMEA track reader, from a file of the
// builder's own (a recording the folder already holds is the user's), then stored by
// the track manager as it stores a loaded track.
void StoreSampleTrack(qrl::CTrackManager& manager, gnx::CAnyProjection* projection, const std::string& text,
                      const char16_t* name) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("demomap-drive-" + std::to_string(::getpid()) + ".nmea")).string();
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (!out || std::fclose(out) != 0 || !written) throw CBuildFailure("cannot write " + path);
  }
  gnx::CPtr<qrl::CTrack> track(new qrl::CTrack);
  track->GetTools().ImportFromTools(&manager.GetDefaultTools());
  track->m_Name = name;
  gnx::CPtr<qrl::CNmeaFileConverter> reader(new qrl::CNmeaFileConverter);
  CTrackReading reading(&manager.GetTrackFilter());
  reader->SetOwner(&reading);
  reader->SetProjection(projection);
  bool read = false;
  {
    gnxsys::CTextFile file;
    if (file.Open(platform::FromUtf8(path).c_str(), qrl::CConverterService::kReadMode))
      read = reader->ReadTrack(&file, track.Get());
  }
  std::remove(path.c_str());
  reader.Remove();
  if (!read || track->GetTrackPoints().GetCount() == 0)
    throw CBuildFailure("the drive's recording gave no track: " + platform::ToUtf8(reading.Last().GetBuffer()));
  manager.UpdateVisibility(track.Get());
  manager.StoreTrack(track.Get());
  if (!track->IsStored()) throw CBuildFailure("the sample track was not stored");
}

// Placed at their map points in degrees, as a tap places one, and added by the
// waypoint manager without its dialog: their names are given.
void AddSampleWaypoints(qrl::CWaypointManager& manager, gnx::CAnyProjection* projection,
                        const std::vector<TSampleWaypoint>& samples) {
  gnx::CTimestamp start;
  start.SetValue(kDriveStart[0], kDriveStart[1], kDriveStart[2], kDriveStart[3], kDriveStart[4], kDriveStart[5], 0,
                 true);
  gnx::CTransaction* transaction = gnx::CAnyObject::GetClient()->GetTransaction(kWaypointsTransaction, nullptr);
  {
    gnx::CTransactor scope(transaction);
    for (const TSampleWaypoint& sample : samples) {
      gnx::CPtr<qrl::CWaypoint> waypoint(new qrl::CWaypoint);
      double longitude = 0, latitude = 0;
      MapToDegrees(*projection, sample.x, sample.y, longitude, latitude);
      waypoint->SetGeoPosition(longitude, latitude);
      waypoint->m_Time = start;
      waypoint->m_Name = sample.name;
      waypoint->m_Comment = sample.comment;
      if (!manager.AddWaypoint(waypoint.Get(), false)) throw CBuildFailure("a sample waypoint was not added");
    }
  }
  if (!transaction || !transaction->Commit()) throw CBuildFailure("the sample waypoints were not committed");
}

}  // namespace

void MakeProgramLayers(gnx::CMapView* view, const std::string& drive, const std::vector<TSampleWaypoint>& samples,
                       const char16_t* trackName, bool automaticLabels) {
  auto* projection = dynamic_cast<gnx::CAnyProjection*>(view->GetProjection().Get());
  if (!projection) throw CBuildFailure("the town's map view has no projection");
  MakeRoutesLayer(view);

  // The track and waypoint managers work for the GPS utility in the town's window; the
  // waypoint manager makes its layer when the utility starts.
  gnx::CPtr<CTownWindow> window(new CTownWindow(view));
  gnx::CPtr<qrl::CGpsUtility> gps(new qrl::CGpsUtility);
  gps->SetOwner(window.Get());
  bool made = false;
  if (gps->Activate()) {
    qrl::CTrackManager& tracks = gps->GetTrackManager();
    qrl::CWaypointManager& waypoints = gps->GetWaypointManager();
    made = tracks.GetTracksLayer() && waypoints.GetWaypointsLayer();
    if (made) {
      StoreSampleTrack(tracks, projection, drive, trackName);
      if (automaticLabels) {
        gnx::CTransaction* transaction = gnx::CAnyObject::GetClient()->GetTransaction(kWaypointsTransaction, nullptr);
        {
          gnx::CTransactor scope(transaction);
          gnx::CLayerView* layer = waypoints.GetWaypointsLayer();
          gnx::CModificator guard(layer);
          layer->GetTools()->GetInscriptionTool()->SetStyle(gnx::CInscriptionTool::isAutomatic);
        }
        if (!transaction || !transaction->Commit()) throw CBuildFailure("the waypoints' labels were not committed");
      }
      AddSampleWaypoints(waypoints, projection, samples);
      // A new tracks layer stays hidden until the user shows the tracks; the town's
      // sample is shown, as "Show tracks" shows it.
      qrl::CQuorlanCommand show(&tracks, nullptr, kShowTracks, nullptr);
      tracks.OnCommand(&show, nullptr);
      made = tracks.GetTracksLayer()->IsVisible();
    }
    gps->Deactivate();
  }
  gps.Remove();
  window.Remove();
  if (!made) throw CBuildFailure("the track and waypoint managers made no layers");
}

}  // namespace demomap
