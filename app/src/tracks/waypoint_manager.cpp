// The waypoint manager: the list tool of the waypoints, their marking, loading and saving.
#include "tracks/waypoint_manager.h"

#include <cstdint>
#include <vector>

#include "gnx/client.h"
#include "gnx/filter.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/subtable.h"
#include "gnx/transactor.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/layer_view_ex.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gps/gps_utility.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/icons.h"
#include "platform/message_box.h"
#include "platform/painting.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"
#include "selection/query_utility.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell/select_text_on_tap.h"
#include "tracks/converter_service.h"
#include "tracks/list_tools.h"
#include "tracks/waypoint.h"

#include "shell/tool_messages.h"

namespace gnx {

// Lets the user mark, name, list, load, save and delete waypoints. A map click or a GPS fix makes
// a waypoint, AddWaypoint has it named in the dialog and appended to the layer, and ShowWaypoint
// then brings it onto the map. GetWaypointsLayer finds or makes that layer and keeps it in
// m_WaypointsLayer for the later calls. Loading and saving pass the records through the converter
// service's own list. Attach comes before the rest, since it sets the GPS utility and the
// projection they work with.
GNX_BEGIN_MESSAGE_MAP(CQuorlanWaypointDlg, CQuorlanDlg)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_CONTROL(EN_CHANGE, CQuorlanWaypointDlg::kNameEdit, OnNameChange)
GNX_END_MESSAGE_MAP()

namespace {
// Gaps in pixels: below the buttons, between the description and the buttons.
constexpr int32_t kButtonGap = 3, kCommentGap = 4;
}  // namespace

// The dialog keeps just the pointer, so the waypoint must outlive it. With null the name starts
// empty and OK stores nothing.
CQuorlanWaypointDlg::CQuorlanWaypointDlg(qrl::CWaypoint* waypoint) : m_Waypoint(waypoint) {}

CQuorlanWaypointDlg::~CQuorlanWaypointDlg() = default;

CString CQuorlanWaypointDlg::ItemText(int32_t item) {
  const HWND edit = GetDlgItem(item);
  const int length = ::GetWindowTextLengthW(edit);
  // One place more than the length holds the terminator: a text of 5 characters needs 6. An empty
  // control still gets one zero, which makes an empty string.
  std::vector<char16_t> buffer(static_cast<size_t>(length < 0 ? 0 : length) + 1, u'\0');
  ::GetWindowTextW(edit, buffer.data(), length + 1);
  return CString(buffer.data());
}

bool CQuorlanWaypointDlg::OnInitDialog() {
  CQuorlanDlg::OnInitDialog();
  for (int32_t item : {kNameLabel, kCommentLabel, static_cast<int32_t>(IDOK), static_cast<int32_t>(IDCANCEL)})
    LocalizeDlgItemText(GetHandle(), item);
  for (int32_t item : {kNameLabel, kCommentLabel})
    if (CWindow* label = GetDlgItemCtrl(item)) label->SetBackgroundColor(kLabelColor);
  m_NameEdit.Attach(GetDlgItem(kNameEdit));
  ::SetWindowTextW(m_NameEdit.GetHandle(), m_Waypoint ? m_Waypoint->m_Name.GetBuffer() : u"");
  // Selects the whole suggested name, so that typing replaces it.
  m_NameEdit.SetSelection(0, -1);
  ::SetWindowTextW(GetDlgItem(kCommentEdit), u"");
  // Called directly so that the OK button matches the initial text, whether or not filling the
  // edit raised EN_CHANGE.
  OnNameChange();
  return true;
}

bool CQuorlanWaypointDlg::PreTranslateMessage(MSG* message) {
  qrl::SelectTextOnTap(message, m_NameEdit);
  return CQuorlanDlg::PreTranslateMessage(message);
}

void CQuorlanWaypointDlg::OnOK() {
  const CString name = ItemText(kNameEdit);
  // Enter reaches OK while the button is disabled: a waypoint always has a name.
  if (name.IsEmpty()) return;
  if (m_Waypoint) {
    // The fields are written before the base class ends the dialog, so the caller of ShowModal
    // finds the new values when it returns. The waypoint is not yet in the layer at this point.
    m_Waypoint->m_Name = name;
    m_Waypoint->m_Comment = ItemText(kCommentEdit);
  }
  CDialog::OnOK();
}

void CQuorlanWaypointDlg::OnNameChange() {
  ::EnableWindow(GetDlgItem(IDOK), ::GetWindowTextLengthW(GetDlgItem(kNameEdit)) > 0 ? TRUE : FALSE);
}

// Keeps the buttons at the bottom edge and gives the description edit the height left above them.
// Only vertical places change for the buttons; their left edges and sizes stay.
void CQuorlanWaypointDlg::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CQuorlanDlg::OnSize(type, cx, cy);
  const HWND ok = GetDlgItem(IDOK), cancel = GetDlgItem(IDCANCEL), comment = GetDlgItem(kCommentEdit);
  // A size message can come while the controls do not exist yet; there is nothing to place then.
  if (!ok || !cancel || !comment) return;
  const RECT okRect = ItemRect(GetHandle(), ok);
  // With a client height of 200 and a button height of 20, the buttons go to 200 - 20 - 3 = 177.
  const int32_t buttonY = static_cast<int32_t>(cy) - (okRect.bottom - okRect.top) - kButtonGap;
  for (HWND button : {ok, cancel}) {
    const RECT r = ItemRect(GetHandle(), button);
    ::SetWindowPos(button, HWND{0}, r.left, buttonY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  const RECT c = ItemRect(GetHandle(), comment);
  // With the buttons at 177 and the edit's top at 60 this gives 177 - 60 - 4 = 113. In a very low
  // window it turns negative, and the call below uses 0 instead.
  const int32_t height = buttonY - c.top - kCommentGap;
  ::SetWindowPos(comment, HWND{0}, c.left, c.top, c.right - c.left, height < 0 ? 0 : height, SWP_NOZORDER);
  ::InvalidateRect(comment, nullptr, TRUE);
  ::SetCursor(::LoadCursorW(HINSTANCE{0}, IDC_ARROW));
}

}  // namespace gnx

namespace qrl {

using namespace listtools;

namespace {

constexpr int32_t kDelete = qrl::kCmdDeleteMarked, kMap = qrl::kCmdShowOnMap, kUnselectAll = qrl::kCmdUnselectAll,
                  kPosition = qrl::kCmdPosition;
constexpr int32_t kWaypointOnMap = qrl::kCmdWaypointOnMap, kWaypointByGps = qrl::kCmdWaypointByGps,
                  kLoadWaypoints = qrl::kCmdLoadWaypoints, kSaveWaypoints = qrl::kCmdSaveWaypoints;
constexpr uint32_t kWaypointsAlias = kStrWaypoints, kLoadTitle = kStrLoadWaypoints, kSaveTitle = kStrSaveWaypoints,
                   kCaption = kStrWaypointAttributes;
constexpr uint32_t kDeleteOne = kStrDeleteWaypoint, kDeleteSeveral = kStrDeleteMarkedWaypoints;
constexpr const char16_t* kWaypointsTransaction = u"WAYPOINTS";
constexpr const char16_t* kDegrees = u"GGG.MM.SS";
constexpr uint32_t kLabelColour = 215;
constexpr int32_t kLabelHeight = 8;
constexpr double kNearMetres = 10.0, kFarMetres = 100.0;
constexpr int32_t kMaxScale = 1000;

// Looks the class up on the server by name, and gives null while there is no client or no server.
gnx::CClass* WaypointClass() {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  return client && client->GetServer() ? client->GetServer()->FindClass(gnx::CString(u"CWaypoint"), true) : nullptr;
}

}  // namespace

CWaypointManager::CWaypointManager() : m_ClickManager(new CMapClickManager) {
  // A waypoint draws as a point with its name; tools without a scale range would draw
  // neither, so "Show waypoints" would show nothing. The range is the one the track
  // manager gives its tools when it shows tracks.
  for (int32_t kind : {gnx::CGeoTools::kPoint, gnx::CGeoTools::kInscription})
    if (gnx::CGeoTool* tool = m_DefaultTools.GetTool(kind, true)) {
      tool->SetMinScale(0, &m_DefaultTools);
      tool->SetMaxScale(kMaxScale, &m_DefaultTools);
    }
  m_Window.SetOwner(this);
  m_ClickManager->SetReceiver(this);
  m_ClickManager->SetOwner(this);
}

CWaypointManager::~CWaypointManager() { m_ClickManager.Remove(); }

// After this m_GpsUtility is null, so loading, saving and the search for a nearby object take
// their null branches. The click manager loses its receiver first, before the base class drops its
// own links.
void CWaypointManager::ReleaseLinks() {
  m_ClickManager->SetReceiver(nullptr);
  CBrowseUtility::ReleaseLinks();
  m_GpsUtility = nullptr;
}

// The order matters: GetWaypointsLayer asks m_GpsUtility for the map view, and a new layer is made
// with m_DefaultTools, so both the link and the label font are set before it is called. Returns
// false if no layer could be found or made; the links stay set even then.
bool CWaypointManager::Attach(CGpsUtility* gpsUtility) {
  m_GpsUtility = gpsUtility;
  SetOwner(gpsUtility);
  if (auto* label = dynamic_cast<gnx::CInscriptionTool*>(m_DefaultTools.GetTool(gnx::CGeoTools::kInscription, true))) {
    gnx::CFont* font = label->GetFont();
    font->SetTextColor(static_cast<int32_t>(kLabelColour));
    font->SetHeight(kLabelHeight);
    font->SetName(u"Tahoma");
  }
  gnx::CMapView* view = gpsUtility ? gpsUtility->GetMapView() : nullptr;
  // The projection is null without a map view. It is taken once here, and later conversions use
  // this one.
  m_Projection = view ? view->GetProjection().Get() : nullptr;
  gnx::CLayerView* layer = GetWaypointsLayer();
  if (!layer) return false;
  // The message goes to this manager itself; DoMessage has no branch for it and passes it on to
  // the base class, which gets the layer as its table.
  SendTo(this, msg::kSetTableView, this, Whole(layer));
  return true;
}

// Tries three sources in turn: the layer kept from an earlier call, one already in the map view,
// and a new one made in its own transaction. Gives null without a map view, so callers test the
// result.
gnx::CLayerView* CWaypointManager::GetWaypointsLayer() {
  if (m_WaypointsLayer) return m_WaypointsLayer.Get();
  auto* view = reinterpret_cast<gnx::CMapView*>(SendTo(m_GpsUtility, msg::kGetMapView, this));
  if (!view) return nullptr;
  m_WaypointsLayer = view->FindLayer(kWaypointsTransaction, 0, true, false);
  if (m_WaypointsLayer) {
    // The degrees show in the same form however the layer was made.
    if (gnx::CArray<gnx::CFieldInfo>* fields = m_WaypointsLayer->GetFields())
      for (uint32_t i = 0; i < 2 && i < fields->GetCount(); ++i)
        if (!fields->GetAt(i)->GetFormat()->IsEqual(kDegrees, true)) fields->GetAt(i)->SetFormat(gnx::CString(kDegrees));
    return m_WaypointsLayer.Get();
  }
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kWaypointsTransaction, nullptr) : nullptr);
  {
    // The inner block ends the transactor's scope before the commit below. The early return for a
    // failed layer leaves the function without committing.
    gnx::CTransactor scope(transaction.Get());
    gnx::CLayerViewEx* layerView =
        NewListLayer(kWaypointsTransaction, WaypointClass(), &m_DefaultTools, kWaypointsAlias);
    if (!layerView) return nullptr;
    m_WaypointsLayer = layerView;
    layerView->SetAutoSign(true);
    SetFieldFormat(layerView, u"m_Latitude", kDegrees);
    SetFieldFormat(layerView, u"m_Longitude", kDegrees);
    SetFieldFormat(layerView, u"m_Time", u"DD/MM/YYYY hh:mm:ss");
    FlagAllFields(layerView);
    m_Text = IndexInscriptionField(layerView);
    // Declared after the transactor, so it is destroyed first: the guard on the view ends while
    // the transactor is still there.
    gnx::CModificator guard(view);
    view->AppendLayer(layerView);
  }
  if (transaction) transaction->Commit();
  return m_WaypointsLayer.Get();
}

// Returns true only once the waypoint is in the layer. A null waypoint, a declined dialog or a
// missing layer gives false with nothing appended, and the callers here commit their transaction
// only on true.
bool CWaypointManager::AddWaypoint(CWaypoint* waypoint, bool ask) {
  if (!waypoint) return false;
  if (ask && !EditWaypointAttributes(waypoint)) return false;
  gnx::CLayerView* layer = GetWaypointsLayer();
  if (!layer || !layer->GetLayer()) return false;
  waypoint->ConvertToProjection(nullptr, m_Projection, nullptr);
  // A waypoint from a fix keeps the fix's time; one made now is stamped now.
  if (!waypoint->m_Time.IsDefinite()) waypoint->m_Time.SetCurrent();
  // A waypoint paints with its own tools, so it takes over the layer's tools here; otherwise it
  // would not follow the layer's look.
  waypoint->GetGeoTools().ImportFromTools(layer->GetTools());
  layer->GetLayer()->AppendRecord(waypoint);
  // The row can be looked up only after the record has been appended.
  m_CurrentRow = GetRowOfObject(waypoint);
  m_Window.GetObjectListWnd()->Refresh();
  if (GetSelectNew()) SetObjectSelected(waypoint, 1);
  return true;
}

// Suggests a name, then lets the user change it. The inscription of a nearby object replaces a
// name passed in, and if the name is then empty the current time is used. Returns true only if the
// dialog closed with OK.
bool CWaypointManager::EditWaypointAttributes(CWaypoint* waypoint) {
  TCoord x = 0, y = 0;
  waypoint->GetMapPosition(x, y, m_Projection);
  const gnx::TPoint at(x, y);
  gnx::CAnyObject* near = m_GpsUtility ? m_GpsUtility->FindNearestObject(at, kNearMetres) : nullptr;
  // The wide search runs only if the narrow one found nothing: an object 60 metres away is missed
  // with 10 and found with 100, while one at 5 metres is taken at once.
  if (!near && m_GpsUtility) near = m_GpsUtility->FindNearestObject(at, kFarMetres);
  if (near) {
    gnx::CString inscription;
    near->GetInscription(inscription);
    waypoint->m_Name = inscription;
  }
  if (waypoint->m_Name.IsEmpty()) {
    gnx::CTimestamp now;
    now.SetCurrent();
    now.ToString(waypoint->m_Name, nullptr);
  }
  gnx::CQuorlanWaypointDlg dialog(waypoint);
  // The template is a resource number passed in a pointer parameter, as Windows resource calls
  // accept it; it must not be read as text.
  if (!dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanWaypointDlg::kTemplate}),
                     static_cast<HWND>(0), 0, gnx::CDialog::kTopLevelDialog, GetResourceInstance()))
    return false;
  dialog.SetOwner(this);
  gnx::PlaceAboveKeyboard(dialog);
  // The attributes' own title: the route tool's "Start by current object" would tell
  // the person placing a waypoint that a route is being started.
  dialog.SetText(LoadProgramString(kCaption).GetBuffer());
  SHSipPreference(dialog.GetHandle(), SIP_UP);
  const bool ok = dialog.ShowModal() == IDOK;
  // The answer is taken before this, and the window is destroyed only if it still exists after the
  // modal loop.
  if (dialog.IsValidWindow()) dialog.DestroyWindow();
  return ok;
}

// Makes a waypoint at the clicked point, in map coordinates, and asks for its attributes. The
// transaction is opened before the waypoint is made and committed only if it was added; on refusal
// the waypoint is removed and nothing is shown.
void CWaypointManager::OnMapClick(const gnx::TPoint* point, const char16_t* name) {
  if (!point) return;
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kWaypointsTransaction, nullptr) : nullptr);
  gnx::CPtr<CWaypoint> waypoint(new CWaypoint);
  bool added = false;
  {
    gnx::CTransactor scope(transaction.Get());
    // Both values start from the raw point, so they are defined whatever MapToGeo does with them.
    double longitude = point->x, latitude = point->y;
    MapToGeo(m_Projection, point->x, point->y, longitude, latitude);
    waypoint->SetGeoPosition(longitude, latitude);
    waypoint->m_Time.SetCurrent();
    // The name may be null and then counts as empty. It is only a first suggestion, since a nearby
    // object's inscription takes its place.
    waypoint->m_Name = name ? name : u"";
    added = AddWaypoint(waypoint.Get(), true);
  }
  if (!added) {
    waypoint.Remove();
    return;
  }
  if (transaction) transaction->Commit();
  ShowWaypoint(waypoint.Get());
}

// Marks the last position received through the kPosition command. DBL_MAX in a coordinate means
// that none has arrived. The rest runs as for a map click, except that the data comes from the fix
// and needs no conversion from map coordinates first.
void CWaypointManager::SetWaypointByGps() {
  // Before the first fix there is no position to mark.
  if (m_LastPosition.m_Latitude == DBL_MAX || m_LastPosition.m_Longitude == DBL_MAX) return;
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kWaypointsTransaction, nullptr) : nullptr);
  gnx::CPtr<CWaypoint> waypoint(new CWaypoint);
  bool added = false;
  {
    gnx::CTransactor scope(transaction.Get());
    waypoint->SetGpsData(&m_LastPosition);
    added = AddWaypoint(waypoint.Get(), true);
  }
  if (!added) {
    waypoint.Remove();
    return;
  }
  if (transaction) transaction->Commit();
  ShowWaypoint(waypoint.Get());
}

// If the mapper is already the active utility, a redraw is enough. Otherwise the mapper is first
// run with the waypoint as the object to show, and then redrawn.
void CWaypointManager::ShowWaypoint(CWaypoint* waypoint) {
  const int64_t active = SendTo(this, msg::kGetActiveUtility, this);
  const int64_t mapper = SendTo(this, msg::kFindMapperUtility, this);
  if (active != mapper) {
    gnx::CPtr<gnx::CAnyPtrArray> objects(new gnx::CAnyPtrArray);
    objects->DoAppend(waypoint);
    // The array is emptied as soon as the call returns, so a receiver has to read it during the
    // message.
    SendTo(this, msg::kRunMapper, this, Whole(objects.Get()));
    objects->Clear();
    objects.Remove();
  }
  // The earlier answer was the mapper's address as a whole number; here it is turned back into the
  // object.
  SendTo(reinterpret_cast<gnx::CAnyObject*>(mapper), msg::kRedraw, nullptr);
}

// The short form of AddWaypoint for loading many records: no dialog, no time stamp, no change of
// row or selection, no refresh. It does not test the layer, so the caller must have done so, as
// LoadWaypoints does.
void CWaypointManager::PlaceAndAppend(CWaypoint* waypoint) {
  gnx::CLayerView* layer = GetWaypointsLayer();
  waypoint->ConvertToProjection(nullptr, m_Projection, nullptr);
  waypoint->GetGeoTools().ImportFromTools(layer->GetTools());
  layer->GetLayer()->AppendRecord(waypoint);
}

void CWaypointManager::LoadWaypoints() {
  CConverterService* service = m_GpsUtility ? m_GpsUtility->GetConverterService() : nullptr;
  gnx::CLayerView* layer = GetWaypointsLayer();
  // The file chooser is last in the condition, so the user is asked only when there are a service
  // and a layer to load into.
  if (!service || !layer || !layer->GetLayer() || !service->ChooseFileToRead(false)) return;
  service->SetOperation(CConverterService::kReadWaypoints);
  // Entries left from an earlier run would otherwise be appended again with the new ones.
  service->GetWaypoints().Clear();
  // Any result but 1 drops what was read so far, so a broken-off conversion adds nothing to the
  // layer.
  if (RunConversion(service, LoadProgramString(kLoadTitle)) != 1) {
    service->GetWaypoints().Clear();
    return;
  }
  // This is a reference to the service's own list, not a copy. It is cleared only at the end,
  // because the selection step below still looks up each record in it.
  gnx::CPtrArray<CWaypoint>& read = service->GetWaypoints();
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kWaypointsTransaction, nullptr) : nullptr);
  {
    gnx::CTransactor scope(transaction.Get());
    for (uint32_t i = 0; i < read.GetCount(); ++i) PlaceAndAppend(read.GetAt(i));
  }
  if (transaction) transaction->Commit();
  if (GetSelectNew() && read.GetCount() > 0) {
    // One notice for the whole file.
    gnx::CLayer* table = layer->GetLayer();
    gnx::CFilter* filter = table->CreateFilter(false);
    // Starts with no record marked, then marks those just loaded. If they are found at positions 5
    // and 6, just these two bits are set and the older records stay out of the notice.
    filter->GetBitset().SetBits(0, table->GetCount(), false);
    for (uint32_t i = 0; i < read.GetCount(); ++i) {
      uint32_t position = 0;
      if (table->FindRecord(read.GetAt(i), position)) filter->GetBitset().SetBit(position, true);
    }
    // The index is reset after the last bit has changed and before the subtable is made from the
    // filter.
    filter->ResetIndex();
    gnx::CPtr<gnx::CSubtable> items(table->CreateSubtable(filter, false));
    if (CQueryUtility* query = GetQueryUtility())
      SendTo(query, msg::kAppendItems, this, Whole(table), Whole(items.Get()));
    items.Remove();
  }
  read.Clear();
  m_Window.GetObjectListWnd()->Refresh();
}

// Saves the selected waypoints, or the whole list if none is selected. The records are gathered
// before the user is asked for a file, so an empty list opens no chooser.
void CWaypointManager::SaveWaypoints() {
  CConverterService* service = m_GpsUtility ? m_GpsUtility->GetConverterService() : nullptr;
  if (!service) return;
  gnx::CPtr<gnx::CAnyPtrArray> chosen(new gnx::CAnyPtrArray);
  gnx::CVector<uint32_t> rows;
  GetSelectedRecords(rows);
  for (uint32_t i = 0; i < rows.GetCount(); ++i)
    if (gnx::CAnyObject* object = GetObjectByRow(rows[i])) chosen->DoAppend(object);
  // The row count is one more than the number of records: with a count of 4, rows 0, 1 and 2 are
  // taken.
  if (chosen->GetCount() == 0)
    for (uint32_t row = 0; row < (GetRowCount() - 1); ++row) chosen->DoAppend(GetObjectByRow(static_cast<int32_t>(row)));
  if (chosen->GetCount() == 0 || !service->ChooseFileToWrite(false, gnx::CString(u""))) {
    chosen->Clear();
    chosen.Remove();
    return;
  }
  service->SetOperation(CConverterService::kWriteWaypoints);
  service->GetWaypoints().Clear();
  // The cast leaves out objects that are not waypoints, so the service's list can be shorter than
  // the chosen one.
  for (uint32_t i = 0; i < chosen->GetCount(); ++i)
    if (auto* waypoint = dynamic_cast<CWaypoint*>(chosen->DoGetInstance(i))) service->GetWaypoints().Append(waypoint);
  chosen->Clear();
  chosen.Remove();
  RunConversion(service, LoadProgramString(kSaveTitle));
  // The list belongs to the service and is used by loading too, so it is left empty whatever the
  // conversion returned.
  service->GetWaypoints().Clear();
}

void CWaypointManager::DeleteWaypoints() { DeleteSelectedAfterAsking(this, kDeleteOne, kDeleteSeveral); }

void CWaypointManager::CreateCommands() { CreateListCommands(); }

bool CWaypointManager::GetToolBars(gnx::CAnyArray* toolBars) { return HandOutToolBar(toolBars); }

bool CWaypointManager::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) { return HandOutMenu(commands); }

bool CWaypointManager::DoActivate() {
  if (!CBrowseUtility::DoActivate()) return false;
  // The commands are made only after the base class has activated; on its failure nothing is
  // created.
  CreateCommands();
  return true;
}

// Answers the messages meant for waypoints and leaves the others to the base class. A click brings
// the point in the first parameter and the name in the second, and OnMapClick copes with null in
// either.
bool CWaypointManager::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kOnMapClick)) {
    OnMapClick(reinterpret_cast<const gnx::TPoint*>(message->GetParam1()),
               reinterpret_cast<const char16_t*>(message->GetParam2()));
    return true;
  }
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(1);
    return true;
  }
  if (message->IsName(msg::kGetCurSel)) {
    // The waypoint itself, so that callers can tell its class.
    message->SetResult(m_CurrentRow >= 0 ? Whole(GetObjectByRow(m_CurrentRow)) : 0);
    return true;
  }
  return CBrowseUtility::DoMessage(message);
}

// The base class has the first say, and a command it handles does not reach the switch. False
// tells the caller that neither of them knew the command.
bool CWaypointManager::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return false;
  if (CBrowseUtility::OnCommand(command, object)) return true;
  switch (command->GetCommandId()) {
    case kDelete: DeleteWaypoints(); return true;
    case kUnselectAll: ClearSelection(); return true;
    case kPosition:
      // A fix without a latitude is ignored, so m_LastPosition keeps the last usable one. The
      // command counts as handled either way.
      if (auto* fix = dynamic_cast<CCoordGpsData*>(object); fix && fix->m_Latitude != DBL_MAX)
        fix->CopyTo(&m_LastPosition);
      return true;
    case kWaypointByGps: SetWaypointByGps(); return true;
    case kLoadWaypoints: LoadWaypoints(); return true;
    case kSaveWaypoints: SaveWaypoints(); return true;
    default: return false;
  }
}

// Works out whether a command is enabled, again after the base class. An unknown command returns
// false without an answer about its state.
bool CWaypointManager::OnUpdateCommand(CQuorlanCommand* command) {
  if (!command) return false;
  if (CBrowseUtility::OnUpdateCommand(command)) return true;
  const bool listShown = IsListShown(this);
  bool enabled = false;
  switch (command->GetCommandId()) {
    case kDelete: enabled = HasSelectedRecords(this); break;
    case kMap:
    case kLoadWaypoints: enabled = listShown; break;
    case kUnselectAll: enabled = HasMarkedObjects(); break;
    case kWaypointOnMap: enabled = true; break;
    case kWaypointByGps:
      // The position alone is not enough: it stays stored after the NMEA service stops, so the
      // service must be running as well.
      enabled = m_GpsUtility && m_GpsUtility->GetNmeaService().IsRunning() && m_LastPosition.m_Latitude != DBL_MAX;
      break;
    // The same count as in SaveWaypoints: a row count of 1 means an empty list, and there is
    // nothing to save.
    case kSaveWaypoints: enabled = listShown && (GetRowCount() - 1) > 0; break;
    default: return false;
  }
  return AnswerCommandState(command, enabled);
}

void CWaypointManager::SaveState(gnx::CStream* stream) {
  if (!stream) return;
  // A row of -1 is written as 0xFFFFFFFF, and the cast in LoadState turns it back into -1. The row
  // comes first and the window's part after it, which LoadState relies on.
  stream->WriteU32(static_cast<uint32_t>(m_CurrentRow));
  m_Window.SaveState(stream);
}

void CWaypointManager::LoadState(gnx::CStream* stream) {
  // The row is read into a local and reaches m_CurrentRow only after the size check has passed.
  uint32_t row = 0;
  // The list window's part must be whole too: a cut state leaves the manager as it was.
  if (!stream || !stream->ReadU32(row) || stream->GetRemaining() < kWindowStateSize) return;
  m_Window.LoadState(stream);
  m_CurrentRow = static_cast<int32_t>(row);
}

}  // namespace qrl
