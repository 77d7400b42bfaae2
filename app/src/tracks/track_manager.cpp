// The track manager: the list tool of the tracks, their loading, saving and recording.
#include "tracks/track_manager.h"

#include <utility>

#include "gnxgeo/any_projection.h"
#include "gnx/client.h"
#include "gnx/server.h"
#include "gnx/field.h"
#include "gnxgraphics/font.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/layer_view_ex.h"
#include "gnxgeo/map_view.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnxgraphics/pen.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnx/transactor.h"
#include "gps/gps_utility.h"
#include "selection/query_utility.h"
#include "tracks/converter_service.h"
#include "tracks/track.h"
#include "tracks/track_point.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_dlg.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "tracks/list_tools.h"

#include "shell/tool_messages.h"

namespace qrl {

using namespace listtools;

namespace {

constexpr int32_t kLoadTrack = qrl::kCmdLoadTrack, kSaveTrack = qrl::kCmdSaveTrackToFile,
                  kShowTracks = qrl::kCmdShowTracks, kHideTracks = qrl::kCmdHideTracks;
constexpr int32_t kMapClick = qrl::kCmdMapClick, kDelete = qrl::kCmdDeleteMarked,
                  kMapViewChanged = qrl::kCmdMapViewChanged, kUnselectAll = qrl::kCmdUnselectAll,
                  kMap = qrl::kCmdShowOnMap;
constexpr int32_t kShowTrackPoint = qrl::kCmdTrackPoint;
constexpr uint32_t kTracksName = kStrTracksName, kTracksAlias = kStrTracksAlias, kLoadTitle = kStrLoadTrack,
                   kSaveTitle = kStrSaveTrackToFile;
constexpr uint32_t kDeleteOne = kStrDeleteTrack, kDeleteSeveral = kStrDeleteMarkedTracks;
// Serves both as the name of the layer, in the search and in the creation, and as the name of the
// transaction; the search finds a created layer only while the two uses agree.
constexpr const char16_t* kTracksTransaction = u"TRACKS";
// One text in three languages, parted by semicolons: Russian, Ukrainian, English.
constexpr const char16_t* kEmptyTrack = u"Пустой трек;Пустий трек;Track is empty";
constexpr int32_t kMaxScale = 1000;

// Null while there is no client or no server, so callers can ask before a database is open.
gnx::CClass* TrackClass() {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  return client && client->GetServer() ? client->GetServer()->FindClass(gnx::CString(u"CTrack"), true) : nullptr;
}

}  // namespace

// The tools set up here are a template: CreateTracksLayer hands them to a new layer, and LoadTrack
// copies them into a track before it is read.
CTrackManager::CTrackManager() {
  if (auto* line = dynamic_cast<gnx::CLineTool*>(m_DefaultTools.GetTool(gnx::CGeoTools::kLine, true)))
    line->GetPen()->SetWidth(2);
  m_DefaultTools.GetTool(gnx::CGeoTools::kPoint, true);
  Reset();
  // Replaces the -1 that Reset has just set. With no current track GetCurrentTrackPoint still
  // answers null, and Attach or a change of track puts -1 back.
  m_CurrentPoint = 0;
}

// The event link is cut first, because the pointer cleared at the end is the only way to the NMEA
// service. A second call finds it null and skips that step.
void CTrackManager::ReleaseLinks() {
  if (m_GpsUtility) m_GpsUtility->GetNmeaService().DetachEvent(static_cast<CNmeaServiceEvent*>(this));
  CBrowseUtility::ReleaseLinks();
  m_GpsUtility = nullptr;
}

CTrackManager::~CTrackManager() {
  m_CurrentTrack.Remove();
  m_PendingFix.Remove();
}

// Forgets the recording position but keeps the current track. The index -1 means no point is
// chosen, and a filter just reset accepts the next point that has a latitude.
void CTrackManager::Reset() {
  m_Filter.Reset();
  m_CurrentPoint = -1;
  m_PendingFix = nullptr;
}

// Null is allowed: the projection is then cleared and no event is attached.
bool CTrackManager::Attach(CGpsUtility* gpsUtility) {
  m_GpsUtility = gpsUtility;
  // Its messages climb through the GPS utility, also before it is first run as a tool.
  SetOwner(gpsUtility);
  Reset();
  gnx::CMapView* view = gpsUtility ? gpsUtility->GetMapView() : nullptr;
  m_Projection = view ? view->GetProjection().Get() : nullptr;
  if (CQueryUtility* query = GetQueryUtility()) SendTo(query, msg::kAttachSelNotify, this, Whole(this));
  if (gpsUtility) {
    // Once, however often the GPS utility activates.
    gpsUtility->GetNmeaService().DetachEvent(static_cast<CNmeaServiceEvent*>(this));
    // The cast picks the event base of this object; the detaching calls use the same cast, so they
    // name the same pointer.
    gpsUtility->GetNmeaService().AttachEvent(static_cast<CNmeaServiceEvent*>(this));
  }
  return true;
}

// Keeps m_GpsUtility, unlike ReleaseLinks, so commands that go through it still work afterwards.
bool CTrackManager::Detach() {
  Reset();
  if (m_GpsUtility) m_GpsUtility->GetNmeaService().DetachEvent(static_cast<CNmeaServiceEvent*>(this));
  if (CQueryUtility* query = GetQueryUtility()) SendTo(query, msg::kDetachSelNotify, this, Whole(this));
  return true;
}

// The index is checked against the present count on each call, as the track's points may have
// changed since it was set: index 5 in a track of 5 points gives null.
CTrackPoint* CTrackManager::GetCurrentTrackPoint() {
  if (m_CurrentPoint < 0 || !m_CurrentTrack) return nullptr;
  gnx::CArray<CTrackPoint>& points = m_CurrentTrack->GetTrackPoints();
  if (static_cast<uint32_t>(m_CurrentPoint) >= points.GetCount()) return nullptr;
  return points.GetAt(static_cast<uint32_t>(m_CurrentPoint));
}

// Three steps, each tried only when the one before gave nothing: the layer kept from an earlier
// call, one the map view already has, and a new one. Null if there is no map view or the creation
// fails; nothing is kept then, so the next call tries again.
gnx::CLayerView* CTrackManager::GetTracksLayer() {
  if (m_TracksLayer) return m_TracksLayer.Get();
  // The message's answer is a number that carries the pointer, hence the reinterpret_cast.
  auto* view = reinterpret_cast<gnx::CMapView*>(SendTo(m_GpsUtility, msg::kGetMapView, this));
  if (!view) return nullptr;
  m_TracksLayer = view->FindLayer(kTracksTransaction, 0, true, false);
  if (!m_TracksLayer) {
    gnx::CClient* client = GetClient();
    gnx::CPtr<gnx::CTransaction> transaction(
        client ? client->GetTransaction(kTracksTransaction, m_GpsUtility) : nullptr);
    {
      // The inner block ends the transactor's scope before Commit is called. Without a client the
      // transaction is null and the layer is created all the same.
      gnx::CTransactor scope(transaction.Get());
      CreateTracksLayer(view);
    }
    if (transaction) transaction->Commit();
  }
  return m_TracksLayer.Get();
}

// The cast is unchecked: the owner must be a gnx::CMapView.
void CTrackManager::CreateTracksLayer(gnx::CAnyObject* owner) {
  auto* view = static_cast<gnx::CMapView*>(owner);
  gnx::CLayerViewEx* layerView = NewListLayer(kTracksTransaction, TrackClass(), &m_DefaultTools, kTracksAlias);
  if (!layerView) return;
  m_TracksLayer = layerView;
  // The period of the track shows as a date and two times; the visibility flag is the
  // manager's business, not the user's.
  SetFieldFormat(layerView, u"m_StartDate", u"dd-MMM-yy");
  SetFieldFormat(layerView, u"m_StartTime", u"hh:mm:ss");
  SetFieldFormat(layerView, u"m_Time", u"hh:mm:ss");
  // Taken out before FlagAllFields, which then meets only the fields that stay.
  RemoveField(layerView, u"m_IsVisible");
  FlagAllFields(layerView);
  m_Text = IndexInscriptionField(layerView);
  gnx::CModificator guard(view);
  view->AppendLayer(layerView);
}

// False means only that the receiver is running: the track has become the current one, but its
// first point was not selected. Setting the same track again changes nothing, so the chosen point
// and the filter's state survive.
bool CTrackManager::SetCurrentTrack(CTrack* track) {
  if (track == m_CurrentTrack.Get()) return true;
  m_CurrentTrack = track;
  // The old index belongs to the old track; index 40 would otherwise point into the new one.
  Reset();
  if (!track) return true;
  if (track->m_IsVisible) {
    // The map may draw the chosen track over the others; nobody takes it up yet.
    gnx::CPtr<gnx::CAnyPtrArray> objects(new gnx::CAnyPtrArray);
    objects->DoAppend(track);
    SendTo(GetOwner(), msg::kRedrawByObjects, this, Whole(objects.Get()), 0);
    objects.Remove();
  }
  if (m_GpsUtility && m_GpsUtility->IsReceiving()) return false;
  if (track->GetTrackPoints().GetCount() > 0) SelectTrackPoint(0);
  return true;
}

// An index out of range is ignored and the earlier choice stays. The index is stored even without
// a GPS utility; with one, the point is sent on as the object of a kShowTrackPoint command.
void CTrackManager::SelectTrackPoint(int32_t index) {
  if (!m_CurrentTrack || index < 0 || static_cast<uint32_t>(index) >= m_CurrentTrack->GetTrackPoints().GetCount())
    return;
  m_CurrentPoint = index;
  if (!m_GpsUtility) return;
  CQuorlanCommand command(nullptr, nullptr, kShowTrackPoint, nullptr);
  m_GpsUtility->OnCommand(&command, m_CurrentTrack->GetTrackPoints().GetAt(static_cast<uint32_t>(index)));
}

bool CTrackManager::GetName(gnx::CString& name) {
  name = LoadProgramString(kTracksName);
  return true;
}

void CTrackManager::CreateCommands() { CreateListCommands(); }

bool CTrackManager::GetToolBars(gnx::CAnyArray* toolBars) { return HandOutToolBar(toolBars); }

bool CTrackManager::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) { return HandOutMenu(commands); }

// The layer is handed over as the table view before the base class activates. The first activation
// may therefore create the layer, and without a layer the activation fails.
bool CTrackManager::DoActivate() {
  gnx::CLayerView* layer = GetTracksLayer();
  if (!layer) return false;
  SendTo(this, msg::kSetTableView, this, Whole(layer));
  if (!CBrowseUtility::DoActivate()) return false;
  CreateCommands();
  return true;
}

bool CTrackManager::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kSetCurrentObject)) {
    // An object that is not a CTrack casts to null and so clears the current track. The sender
    // gets 1 in either case, not the result of SetCurrentTrack.
    SetCurrentTrack(dynamic_cast<CTrack*>(reinterpret_cast<gnx::CAnyObject*>(message->GetParam1())));
    message->SetResult(1);
    return true;
  }
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(1);
    return true;
  }
  return CBrowseUtility::DoMessage(message);
}

// The base class has the first say, and a command it takes never reaches the switch. True means
// the command was handled, not that it succeeded: LoadTrack given up at the file choice also ends
// in true.
bool CTrackManager::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return false;
  if (CBrowseUtility::OnCommand(command, object)) return true;
  switch (command->GetCommandId()) {
    case kLoadTrack: LoadTrack(); return true;
    case kSaveTrack: SaveTrack(); return true;
    case kShowTracks: ShowTracks(true); return true;
    case kHideTracks: ShowTracks(false); return true;
    case kMapClick: {
      // The click is passed on to this object as a message with the clicked object as its
      // parameter; the result is not used.
      int64_t result = 0;
      RunMessage(kMapClick, this, &result, Whole(object));
      return true;
    }
    case kDelete: DeleteTracks(); return true;
    case kMapViewChanged: ConvertLayer(object); return true;
    case kUnselectAll: ClearSelection(); return true;
    default: return false;
  }
}

// The return value tells whether the command is answered here, while the enabled state goes out
// through AnswerCommandState. Showing and hiding tracks have no case and end in false.
bool CTrackManager::OnUpdateCommand(CQuorlanCommand* command) {
  if (!command) return false;
  if (CBrowseUtility::OnUpdateCommand(command)) return true;
  const bool listShown = IsListShown(this);
  bool enabled = false;
  switch (command->GetCommandId()) {
    // Either a current track or a selected record is enough, and the list need not be shown.
    case kDelete: enabled = m_CurrentTrack || HasSelectedRecords(this); break;
    case kMap:
    case kLoadTrack: enabled = listShown; break;
    case kSaveTrack: enabled = listShown && m_CurrentTrack; break;
    case kUnselectAll: enabled = HasMarkedObjects(); break;
    default: return false;
  }
  return AnswerCommandState(command, enabled);
}

// The order and widths are the stored format, and LoadState reads the same sequence: interval, 4
// bytes of distance, two single bytes, 4 bytes of row, then the window. A row of -1 is written as
// 4294967295 and cast back on reading.
void CTrackManager::SaveState(gnx::CStream* stream) {
  if (!stream) return;
  m_Filter.m_MinInterval.ObjectToBuffer(stream);
  stream->WriteU32(m_Filter.m_MinDistance);
  stream->WriteU8(m_Filter.m_ByTime);
  stream->WriteU8(m_Reserved);
  stream->WriteU32(static_cast<uint32_t>(m_CurrentRow));
  m_Window.SaveState(stream);
}

void CTrackManager::LoadState(gnx::CStream* stream) {
  if (!stream) return;
  gnx::CTimeinterval interval;
  uint32_t distance = 0, row = 0;
  uint8_t byTime = 0, reserved = 0;
  // Read whole before anything changes: a cut state leaves the manager as it was.
  if (!interval.ObjectFromBuffer(stream) || !stream->ReadU32(distance) || !stream->ReadU8(byTime) ||
      !stream->ReadU8(reserved) || !stream->ReadU32(row) || stream->GetRemaining() < kWindowStateSize)
    return;
  // The check above made sure that kWindowStateSize bytes remain, so the window's part is read
  // only when it is there in full.
  m_Window.LoadState(stream);
  m_Filter.m_MinInterval = interval;
  m_Filter.m_MinDistance = distance;
  m_Filter.m_ByTime = byTime;
  // The values come from the stream unchecked, so they are brought within the filter's limits
  // here: with an interval inside its limits, a stored distance of 0 becomes kLeastDistance.
  m_Filter.CheckRange();
  m_Reserved = reserved;
  m_CurrentRow = static_cast<int32_t>(row);
}

// Giving up at the file choice leaves everything as it was. Otherwise the converter service fills
// a new track, which is kept only if it has at least one point.
void CTrackManager::LoadTrack() {
  if (!m_GpsUtility) return;
  CConverterService* service = m_GpsUtility->GetConverterService();
  if (!service || !service->ChooseFileToRead(true)) return;
  gnx::CPtr<CTrack> track(new CTrack);
  track->GetTools().ImportFromTools(&m_DefaultTools);
  service->SetOperation(CConverterService::kReadTrack);
  service->SetTrack(track.Get());
  service->SetProjection(m_Projection);
  RunConversion(service, LoadProgramString(kLoadTitle));
  // The points read before a "Stop" make a track too.
  CTrack* read = service->GetTrack();
  if (read && read->GetTrackPoints().GetCount() > 0) {
    m_CurrentTrack = read;
    // Done before StoreTrack, so the record is appended with its visibility already worked out for
    // the map's present bounds.
    UpdateVisibility(read);
    StoreTrack(read);
    // The row can be looked up only after StoreTrack has put the track into the table.
    m_CurrentRow = GetRowOfObject(read);
    m_Window.GetObjectListWnd()->Refresh();
    if (GetSelectNew()) SetObjectSelected(read, 1);
  } else {
    ShowMessage(this, gnx::CQuorlanMsgBox::kAttention, kEmptyTrack);
  }
  // The service belongs to the GPS utility and outlives this call, so it must let go of the track
  // whether or not points were read.
  service->SetTrack(nullptr);
}

// The service is set up only after a file is chosen, so a cancelled choice leaves it untouched.
// The track's name goes into the file choice through m_Text.
void CTrackManager::SaveTrack() {
  if (!m_GpsUtility || !m_CurrentTrack) return;
  CConverterService* service = m_GpsUtility->GetConverterService();
  m_Text = m_CurrentTrack->m_Name;
  if (!service || !service->ChooseFileToWrite(true, m_Text)) return;
  service->SetOperation(CConverterService::kWriteTrack);
  service->SetTrack(m_CurrentTrack.Get());
  RunConversion(service, LoadProgramString(kSaveTitle));
  service->SetTrack(nullptr);
}

// Works on the layer as a whole; the m_IsVisible flags of the tracks stay as they are.
void CTrackManager::ShowTracks(bool show) {
  gnx::CLayerView* layer = GetTracksLayer();
  if (!layer) return;
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kLayerTransaction, nullptr) : nullptr);
  {
    gnx::CTransactor scope(transaction.Get());
    gnx::CModificator guard(layer);
    layer->SetVisible(show);
    if (show) {
      gnx::CGeoTools* tools = layer->GetTools();
      // A kind of tool the layer lacks is skipped. The others get the scale range from 0 to
      // kMaxScale, so a narrower range set earlier does not keep the shown tracks off the map.
      for (int32_t kind : {gnx::CGeoTools::kPoint, gnx::CGeoTools::kLine})
        if (gnx::CGeoTool* tool = tools->GetTool(kind, false)) {
          tool->SetMinScale(0, tools);
          tool->SetMaxScale(kMaxScale, tools);
        }
    } else {
      // Hiding also switches automatic signing off, and showing does not switch it on again.
      layer->SetAutoSign(false);
    }
  }
  if (transaction) transaction->Commit();
  // Sent after the commit, so the redraw follows the finished change.
  SendTo(m_GpsUtility, msg::kRedraw, nullptr);
}

void CTrackManager::DeleteTracks() { DeleteSelectedAfterAsking(this, kDeleteOne, kDeleteSeveral); }

// Turns two opposite corners of the map's bounds into geographic coordinates and lets the track
// compare itself with them. Without a map view the flag stays as it was.
void CTrackManager::UpdateVisibility(CTrack* track) {
  gnx::CMapView* view = m_GpsUtility ? m_GpsUtility->GetMapView() : nullptr;
  if (!view || !track) return;
  gnx::CAnyProjection* projection = view->GetProjectionOrDefault();
  gnx::TRect bounds;
  view->GetBoundsRect().GetValue(bounds);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  MapToGeo(projection, bounds.MinX, bounds.MinY, minX, minY);
  MapToGeo(projection, bounds.MaxX, bounds.MaxY, maxX, maxY);
  // A projection may reverse an axis, so the corners are sorted again: minY 51 and maxY 50 become
  // 50 and 51.
  if (minX > maxX) std::swap(minX, maxX);
  if (minY > maxY) std::swap(minY, maxY);
  track->UpdateVisibility(minX, minY, maxX, maxY);
}

// Storing twice does no harm: a track already stored returns at once, and one found in the table
// is not appended again.
void CTrackManager::StoreTrack(CTrack* track) {
  gnx::CLayerView* layer = GetTracksLayer();
  if (!layer || !track || track->IsStored()) return;
  gnx::CLayer* table = layer->GetLayer();
  if (!table) return;
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kTracksTransaction, nullptr) : nullptr);
  {
    gnx::CTransactor scope(transaction.Get());
    uint32_t position = 0;
    if (!table->FindRecord(track, position)) {
      table->AppendRecord(track);
      gnx::CModificator guard(track);
      // The track takes over the tools of the layer, which replace the default ones LoadTrack gave
      // it.
      track->GetTools().ImportFromTools(layer->GetTools());
    }
  }
  if (transaction) transaction->Commit();
}

// Takes the projection from the view it is given; any other object, or null, clears it and leaves
// the layer unconverted. It uses m_TracksLayer directly, so a change of view does not create the
// layer.
void CTrackManager::ConvertLayer(gnx::CAnyObject* mapView) {
  auto* view = dynamic_cast<gnx::CMapView*>(mapView);
  m_Projection = view ? view->GetProjection().Get() : nullptr;
  if (auto* layer = dynamic_cast<gnx::CLayerViewEx*>(m_TracksLayer.Get()); layer && m_Projection)
    layer->ConvertToProjection(m_Projection);
}

}  // namespace qrl
