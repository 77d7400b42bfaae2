// CTrackManager: the list tool of the tracks of the active map view. Tracks read from
// files live in the layer "TRACKS" of the GPS utility's map view (made on first use in
// the transaction "TRACKS"); the manager keeps the current track and its current
// point, loads and saves tracks through the GPS utility's conversion service, shows and
// hides the layer (transaction "LAYER") and deletes the selected tracks.
//
// One manager lives inside the GPS utility, which attaches it when it activates,
// forwards commands and fixes to it and runs it for "Tracks...". Live positions are
// not recorded into tracks: the pending fix is kept for that and never filled.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "browser/browse_utility.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxgeo/geo_tools.h"
#include "gnxsys/timer.h"
#include "gps/nmea_service.h"
#include "tracks/track.h"
#include "tracks/track_filter.h"

namespace gnx {
class CAnyProjection;
class CLayerView;
}  // namespace gnx

namespace qrl {

class CGpsUtility;
class CTrackPoint;

class CTrackManager : public CBrowseUtility, public gnxsys::CTimeObserver, public CNmeaServiceEvent {
 public:
  CTrackManager();
  ~CTrackManager() override;

  // Binds the manager to the GPS utility (its map projection, the selected-objects
  // notices, the reader service's source-change question); true.
  bool Attach(CGpsUtility* gpsUtility);
  bool Detach();
  // The GPS utility's going: the reader service's and the selected-objects manager's
  // hold on the manager let go, without asking anyone.
  void ReleaseLinks();
  // The filter reset, no current point, no pending fix.
  void Reset();

  CTrack* GetCurrentTrack() const { return m_CurrentTrack.Get(); }
  // Null without a current track or a current point inside it.
  CTrackPoint* GetCurrentTrackPoint();
  // The view of "TRACKS" in the GPS utility's map view, made (and committed) once;
  // null without a map view.
  gnx::CLayerView* GetTracksLayer();
  TTrackFilter& GetTrackFilter() { return m_Filter; }
  // The same track again changes nothing; false (no point chosen) while the GPS
  // utility receives.
  bool SetCurrentTrack(CTrack* track);
  // A point of the current track becomes current and goes to the GPS utility (1036).
  void SelectTrackPoint(int32_t index);
  gnx::CGeoTools& GetDefaultTools() { return m_DefaultTools; }
  // A track read from a file, as loading makes it one of the manager's: its points'
  // visibility within the bounds of the GPS utility's map view, then the track
  // stored in "TRACKS" (transaction "TRACKS") with the layer's tools; a stored track
  // stays where it is.
  void UpdateVisibility(CTrack* track);
  void StoreTrack(CTrack* track);

  bool GetName(gnx::CString& name) override;
  bool GetToolBars(gnx::CAnyArray* toolBars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  void CreateCommands() override;
  // The filter's interval, distance and mode, the reserved flag, the current row, the
  // list window's state.
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;

  // No timer runs for the manager.
  void OnTimer(uint32_t) override {}
  bool CanChangeSource(int32_t) override { return true; }

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override;
  bool DoDeactivate() override { return CBrowseUtility::DoDeactivate(); }

 private:
  void CreateTracksLayer(gnx::CAnyObject* owner);
  void LoadTrack();
  void SaveTrack();
  void ShowTracks(bool show);
  void DeleteTracks();
  void ConvertLayer(gnx::CAnyObject* mapView);

  uint8_t m_Reserved = 1;
  TTrackFilter m_Filter;
  gnx::CAnyProjection* m_Projection = nullptr;
  gnx::CPtr<gnx::CLayerView> m_TracksLayer;
  gnx::CGeoTools m_DefaultTools;
  gnx::CPtr<CTrack> m_CurrentTrack;
  int32_t m_CurrentPoint = 0;
  gnx::CPtr<CTrackPoint> m_PendingFix;
  CGpsUtility* m_GpsUtility = nullptr;
  gnx::CString m_Text;
};

}  // namespace qrl
