// The route tool and the passage editing tools on the road graph.
#include "routes/graph_utilities.h"

#include <cstring>
#include <typeinfo>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/collection.h"
#include "gnx/filter.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/subtable.h"
#include "gnx/transactor.h"
#include "gnxforms/window.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/mapper.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraph/sub_graph.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnxsys/module_resources.h"
#include "gps/gps_utility.h"
#include "routes/graph_edit_utility.h"
#include "routes/route_points_utility.h"
#include "routes/route_task.h"
#include "routes/route_utility.h"
#include "routes/select_edge_click_manager.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"

#include "shell/tool_messages.h"

namespace qrl {

namespace {

using gnx::PointerParam;
using gnx::Whole;

// Serves both as the name the layer is found by and as the name of the transaction its changes run
// in.
constexpr const char16_t* kRoutesName = u"ROUTES";
constexpr const char16_t* kLayerTransaction = u"LAYER";
constexpr uint32_t kRoutesColour = 0xFF7E40;
// Device pixels, not scaled: wide enough to stand out over the town's street lines
// (two or three pixels) at every scale and on the 192 dpi screen too.
constexpr int32_t kRoutesPenWidth = 4;
constexpr int32_t kWholeRange = 1000;
constexpr uint32_t kNoBlockingsText = kStrNoBlockings, kRoutesText = kStrRoutes;
constexpr int32_t kPassageStartBitmap = kBmpPassageStart, kPassageEndBitmap = kBmpPassageEnd,
                  kCurrentStartBitmap = kBmpCurrentPassageStart, kCurrentEndBitmap = kBmpCurrentPassageEnd;
// A distance on the screen; PickPassage converts it to map units, so the catch area looks the same
// at each scale.
constexpr int32_t kPickRadiusPixels = 4;

// The values are the program's command ids, so a command from a menu, a message code or a
// generated event all meet in the one switch in OnCommand.
enum : int32_t {
  kStartByGps = qrl::kCmdStartByGps,
  kStartOnMap = qrl::kCmdStartOnMap,
  kStartByObject = qrl::kCmdStartByObject,
  kFinishOnMap = qrl::kCmdFinishOnMap,
  kFinishByObject = qrl::kCmdFinishByObject,
  kRouteCalculated = qrl::kCmdRouteCalculated,
  kGraphChosen = qrl::kCmdGraphChosen,
  kCalculate = qrl::kCmdCalculateRoute,
  kRecalculate = qrl::kCmdRecalculateRoute,
  kRoutesWindow = qrl::kCmdRoutes,
  kPassagesWindow = qrl::kCmdPassages,
  kRouteSelected = qrl::kCmdRouteSelected,
  kRoutePoints = qrl::kCmdRoutePoints,
  kShowRoutes = qrl::kCmdShowRoutes,
  kHideRoutes = qrl::kCmdHideRoutes,
  kPassageSelection = qrl::kCmdSelectPassages,
  kDropPassageSelection = qrl::kCmdDropPassageSelection,
  kRouteDeleted = qrl::kCmdRouteDeleted
};

// Creates an object through the server's class of that name. The result is null without a client,
// without such a class, or when the instance is not a T, so callers test it.
template <class T>
T* Make(const char16_t* className) {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  gnx::CClass* cls = client ? client->GetServer()->FindClass(gnx::CString(className), true) : nullptr;
  return cls ? dynamic_cast<T*>(cls->CreateInstance()) : nullptr;
}

gnx::CTransaction* Transaction(const char16_t* name) {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  return client ? client->GetTransaction(name, nullptr) : nullptr;
}

// Compares the class name the object reports, not its C++ type. A null object belongs to no class.
bool IsOfClass(gnx::CAnyObject* object, const char16_t* name) {
  gnx::CClass* cls = object ? object->GetClass() : nullptr;
  return cls && cls->GetNameText().IsEqual(name, true);
}

void LoadBitmap(gnx::CBitmap& bitmap, int32_t id) {
  // A bitmap that has its handle is left alone, so repeated activation loads each icon once.
  if (bitmap.GetHandle()) return;
  if (const uint32_t handle = gnxsys::_LoadBitmap(static_cast<uint32_t>(GetResourceInstance()), id))
    bitmap.AttachHandle(handle);
}

// Looks for the very same object, by address. A null collection counts as empty.
bool Holds(gnx::CAnyCollection* objects, gnx::CAnyObject* object) {
  for (uint32_t i = 0; objects && i < objects->GetCount(); ++i)
    if (objects->DoGetInstance(i) == object) return true;
  return false;
}

}  // namespace

// The tool counts as active once its route task exists. Deactivation keeps the task, so the answer
// stays true after it.
bool CQuorlanGraphUtility::IsActive() { return static_cast<bool>(m_RouteTask); }
bool CQuorlanGraphUtility::IsPassageSelectionRunning() const { return static_cast<bool>(m_EdgeClick); }
CSelectEdgeClickManager* CQuorlanGraphUtility::GetEdgeClick() const { return m_EdgeClick.Get(); }

CQuorlanGraphUtility::CQuorlanGraphUtility() { SetStyle(1); }

CQuorlanGraphUtility::~CQuorlanGraphUtility() {
  // The view must forget this listener before the members go, or it could call into an object half
  // taken down.
  if (m_MapView) m_MapView->DetachEvent(static_cast<gnx::CMapViewEvent*>(this));
  m_EdgeClick.Remove();
  m_RouteTask.Remove();
  m_SelectedPassages.Clear();
  m_RouteEdgePairs.RemoveAll();
  m_EdgeWindowPairs.RemoveAll();
  m_LockedPairs.RemoveAll();
  m_GraphViews.Clear();
  m_QueryUtility = nullptr;
  m_GpsUtility = nullptr;
  m_CurrentRoute = nullptr;
  m_RoutesTable = nullptr;
  m_RoutesIndex = nullptr;
  m_MapView = nullptr;
}

bool CQuorlanGraphUtility::GetSettingName(gnx::CString& name) {
  name = u"qrlgraphutil";
  return true;
}

// Three values of four bytes each, 12 in all, which is the size LoadState asks for before it
// reads.
void CQuorlanGraphUtility::SaveState(gnx::CStream* stream) {
  if (!stream) return;
  stream->WriteI32(m_GraphIndex);
  stream->WriteU32(m_ZoomToRoute);
  stream->WriteU32(m_SelectRoute);
}

void CQuorlanGraphUtility::LoadState(gnx::CStream* stream) {
  if (!stream || stream->GetRemaining() < 12) return;
  int32_t index = -1;
  uint32_t zoom = 0, select = 0;
  // All three are read into locals first, so a failed read leaves the members as they were. The
  // index is not checked here; SelectGraph does that once the graph layers are known.
  if (!stream->ReadI32(index) || !stream->ReadU32(zoom) || !stream->ReadU32(select)) return;
  m_GraphIndex = index;
  m_ZoomToRoute = zoom;
  m_SelectRoute = select;
}

// --- the owner chain ---

CQuorlanUtility* CQuorlanGraphUtility::GetActiveUtility() {
  int64_t result = 0;
  if (!RunMessage(msg::kGetActiveUtility, this, &result)) return nullptr;
  return PointerParam<CQuorlanUtility>(result);
}

CQuorlanUtility* CQuorlanGraphUtility::FindMapper() {
  int64_t result = 0;
  if (!RunMessage(msg::kFindMapperUtility, this, &result)) return nullptr;
  return PointerParam<CQuorlanUtility>(result);
}

void CQuorlanGraphUtility::SendToMapper(const char16_t* name, int64_t p1) {
  int64_t result = 0;
  gnx::RunMessageOn(FindMapper(), name, this, &result, p1);
}

// Brings the map forward when another tool is active, as picking a point or a passage needs it. If
// the mapper is already active, nothing is sent.
void CQuorlanGraphUtility::CheckMapper() {
  CQuorlanUtility* active = GetActiveUtility();
  CQuorlanUtility* mapper = FindMapper();
  int64_t result = 0;
  if (active != mapper) RunMessage(msg::kRunMapper, this, &result);
}

// --- activation, the task and the map view ---

CRouteTask* CQuorlanGraphUtility::GetRouteTask() {
  // Created on first need. Code that must have a task calls this method; code that only serves an
  // existing one tests m_RouteTask instead, so that it does not create one.
  if (!m_RouteTask) m_RouteTask = new CRouteTask(this);
  return m_RouteTask.Get();
}

bool CQuorlanGraphUtility::DoActivate() {
  // The task goes first: if it refuses, nothing has been attached or loaded yet.
  if (!GetRouteTask()->Activate()) return false;
  int64_t result = 0;
  RunMessage(msg::kGetUtility, this, &result, Whole(u"CQueryUtility"));
  m_QueryUtility = PointerParam<gnx::CAnyUtility>(result);
  // The result is set back to 0 before each question, so an unanswered one gives null and not the
  // pointer from the question before.
  result = 0;
  RunMessage(msg::kGetMapView, this, &result);
  // A view kept from an earlier run is watched again (deactivation let it go).
  if (m_MapView) m_MapView->AttachEvent(static_cast<gnx::CMapViewEvent*>(this));
  // Returns at once for the view already held, which is why that view had to be attached again
  // above.
  SetMapView(PointerParam<gnx::CMapView>(result));
  result = 0;
  RunMessage(msg::kGetUtility, this, &result, Whole(u"CGpsUtility"));
  m_GpsUtility = PointerParam<CQuorlanUtility>(result);
  LoadBitmap(m_PassageStartIcon, kPassageStartBitmap);
  LoadBitmap(m_PassageEndIcon, kPassageEndBitmap);
  LoadBitmap(m_CurrentStartIcon, kCurrentStartBitmap);
  LoadBitmap(m_CurrentEndIcon, kCurrentEndBitmap);
  gnx::CacheScreenDpi();
  // The icons are enlarged only on dense screens: 96 dpi leaves them as they are, 192 dpi enlarges
  // them.
  if (gnx::g_ScreenDpiX > 130) gnx::CRoute::EnlargeBitmaps();
  return true;
}

// Takes the tool off the view and hands both listeners, this tool and its task, to the owner for
// detaching. The view pointer is kept so that DoActivate can attach to it again.
bool CQuorlanGraphUtility::DoDeactivate() {
  if (m_MapView) m_MapView->DetachEvent(static_cast<gnx::CMapViewEvent*>(this));
  int64_t result = 0;
  if (gnx::CAnyUtility* owner = GetOwner()) {
    // The cast comes before the address is turned into a number: with several base classes the
    // address of the CWindowEventEx part can differ from that of the whole object.
    owner->RunMessage(msg::kDetachTask, nullptr, &result, Whole(static_cast<gnx::CWindowEventEx*>(this)));
    if (m_RouteTask)
      owner->RunMessage(msg::kDetachTask, nullptr, &result,
                        Whole(static_cast<gnx::CWindowEventEx*>(m_RouteTask.Get())));
  }
  return true;
}

// Moves the tool to another map. A null view or the present one changes nothing, so the current
// route and graph survive a repeated call.
void CQuorlanGraphUtility::SetMapView(gnx::CMapView* view) {
  if (!view || view == m_MapView.Get()) return;
  // Drops the table and index of the old map. PrepareRoutesIndex keeps an index it already has, so
  // without this the old one would stay in use for the new map.
  ClearRouteDisplay();
  GetRouteTask()->SetMapView(view);
  if (m_MapView) m_MapView->DetachEvent(static_cast<gnx::CMapViewEvent*>(this));
  view->AttachEvent(static_cast<gnx::CMapViewEvent*>(this));
  m_MapView = view;
  m_GraphViews.Clear();
  gnx::CArray<gnx::CLayerView>& layers = view->GetLayers();
  // Walks from the last layer to the first, so the last graph layer gets index 0. With graph
  // layers B and then C, m_GraphViews holds C, B, and the saved graph index counts in that order.
  for (uint32_t i = layers.GetCount(); i-- > 0;) {
    gnx::CLayerView* layerView = layers.GetAt(i);
    gnx::CLayer* layer = layerView ? layerView->GetLayer() : nullptr;
    gnx::CClass* cls = layer ? layer->GetTableClass() : nullptr;
    if (cls && cls->IsClass(u"CGeoGraph")) m_GraphViews.Append(layerView);
  }
  SelectGraph(m_GraphIndex);
  // Called for its effects, not its result: it finds or creates the routes layer and fills the
  // table and index.
  GetRoutesLayer();
}

void CQuorlanGraphUtility::SelectGraph(int32_t index) {
  // The cast makes a negative index very large, so -1 and an index past the end fail the same
  // test. Both fall back to graph 0 if there is one.
  if (static_cast<uint32_t>(index) >= m_GraphViews.GetCount()) {
    if (m_GraphViews.GetCount() == 0) {
      // Without graph layers the graph and its name strategy are cleared and the task is told with
      // 0. m_GraphIndex is left alone, so the saved choice can still apply to a later map.
      m_Graph.GetFirst() = nullptr;
      m_Graph.GetSecond() = nullptr;
      GetRouteTask()->RunCommand(kGraphChosen, 0);
      return;
    }
    index = 0;
  }
  m_GraphIndex = index;
  gnx::CTable* table = m_GraphViews.GetAt(static_cast<uint32_t>(index))->GetTable();
  // The graph is the first record of the layer's table. An empty table gives a null graph, and the
  // task is told of that too.
  auto* graph = table && table->GetCount() > 0 ? dynamic_cast<gnx::CGeoGraph*>(table->GetRecord(0)) : nullptr;
  m_Graph.GetFirst() = graph;
  m_Graph.GetSecond() = graph ? graph->GetNameStrategy() : nullptr;
  GetRouteTask()->RunCommand(kGraphChosen, reinterpret_cast<intptr_t>(graph));
}

// Asks the reference whether its object still exists before casting, so a vanished graph gives
// null. Callers fetch the graph when they need it and test it.
gnx::CGeoGraph* CQuorlanGraphUtility::GetGraph() {
  return m_Graph.GetFirst().IsExist() ? dynamic_cast<gnx::CGeoGraph*>(m_Graph.GetFirst().Get()) : nullptr;
}

gnx::CNameStrategy* CQuorlanGraphUtility::GetNameStrategy() {
  return m_Graph.GetSecond().IsExist() ? dynamic_cast<gnx::CNameStrategy*>(m_Graph.GetSecond().Get()) : nullptr;
}

gnx::CLayerView* CQuorlanGraphUtility::GetGraphView() {
  // The index alone is not enough: it may come from a saved state, or remain after the graph
  // layers have gone.
  if (!GetGraph() || static_cast<uint32_t>(m_GraphIndex) >= m_GraphViews.GetCount()) return nullptr;
  return m_GraphViews.GetAt(static_cast<uint32_t>(m_GraphIndex));
}

// --- the routes layer ---

gnx::CLayerView* CQuorlanGraphUtility::GetRoutesLayer() {
  if (!m_MapView) return nullptr;
  // An existing layer is reused; only a map without one gets a new one. Callers can therefore ask
  // at any time, but asking may add a layer to the map.
  gnx::CLayerView* view = m_MapView->FindLayer(kRoutesName, 0, true, false);
  if (!view) {
    // Opened before the objects are created and committed only after the layer is on the map. The
    // return for a missing class or object leaves without a commit.
    gnx::CTransactor scope(Transaction(kRoutesName));
    auto* layer = Make<gnx::CLayer>(u"CLayer");
    view = Make<gnx::CLayerView>(u"CLayerView");
    gnx::CClient* client = gnx::CAnyObject::GetClient();
    gnx::CClass* routeClass = client ? client->GetServer()->FindClass(gnx::CString(u"CRoute"), true) : nullptr;
    if (!layer || !view || !routeClass) return nullptr;
    *layer->GetName() = kRoutesName;
    // Ties the layer's table to the route class, so that its records are routes.
    layer->SetTableClass(routeClass, true);
    view->SetLayer(layer);
    gnx::CGeoTools* tools = view->GetTools();
    gnx::CPen* pen = tools->GetLineTool()->GetPen();
    pen->Create(gnx::CPen::kSolid, 0, kRoutesPenWidth, static_cast<int32_t>(kRoutesColour));
    pen->SetScaled(false);
    view->SetVisible(true);
    // Both tools get the full range from 0 to 1000, for the points as well as the lines of a
    // route.
    for (gnx::CGeoTool* tool : {static_cast<gnx::CGeoTool*>(tools->GetPointTool()),
                                static_cast<gnx::CGeoTool*>(tools->GetLineTool())}) {
      tool->SetMinScale(0, tools);
      tool->SetMaxScale(kWholeRange, tools);
    }
    m_MapView->AppendLayer(view);
    scope.Commit();
  }
  const int32_t language = gnx::CAnyObject::GetLangID();
  m_RoutesAlias = gnx::CString();
  view->GetAlias(m_RoutesAlias, language);
  // The alias is kept per language. Only an empty one gets the program's text, so a name already
  // given in this language stays.
  if (m_RoutesAlias.IsEmpty()) {
    gnx::CTransactor scope(Transaction(kRoutesName));
    m_RoutesAlias = LoadProgramString(kRoutesText);
    view->SetAlias(m_RoutesAlias, language);
    scope.Commit();
  }
  // Set on each call, also for a layer that was found, because ClearRouteDisplay empties the table
  // and the index.
  m_RoutesTable = view->GetLayer();
  PrepareRoutesIndex();
  return view;
}

// Finds or creates the index that ToggleRouteSelection uses to turn a route into its position. An
// index already held is kept, so a change of table must clear it first.
void CQuorlanGraphUtility::PrepareRoutesIndex() {
  if (m_RoutesIndex || !m_RoutesTable) return;
  gnx::CTable* table = m_RoutesTable.Get();
  // The inscription field is preferred and the first field stands in for it. A table with no
  // fields is left without an index.
  gnx::CField* field = table->GetFieldByDBType(u"inscription", nullptr);
  if (!field) field = table->GetField(0u);
  if (!field) return;
  const gnx::CString name(*field->GetName());
  auto* index = dynamic_cast<gnx::CBTreeIndex*>(table->GetIndex(name.GetBuffer()));
  // A missing index is created in a transaction and then fetched by name again. If the second
  // search fails too, m_RoutesIndex stays null and ToggleRouteSelection does nothing.
  if (!index) {
    gnx::CTransactor scope(Transaction(kRoutesName));
    table->SetIndex(name.GetBuffer());
    scope.Commit();
    index = dynamic_cast<gnx::CBTreeIndex*>(table->GetIndex(name.GetBuffer()));
  }
  m_RoutesIndex = index;
}

// Leaves the table, the index and the current route null. Whoever needs the table afterwards has
// to call GetRoutesLayer first, as StoreRoute and SetMapView do.
void CQuorlanGraphUtility::ClearRouteDisplay() {
  m_RoutesTable = nullptr;
  m_RoutesIndex = nullptr;
  if (m_CurrentRoute) {
    CQuorlanUtility* mapper = FindMapper();
    auto* window = mapper ? dynamic_cast<gnx::CWindow*>(mapper->GetWindow()) : nullptr;
    // The redraw is sent only if the mapper's window exists and can be seen.
    if (window && window->IsValidWindow() && window->IsVisible()) {
      // The ends of the 16-bit range are swapped, 32767 before -32768, so the rectangle holds no
      // point.
      gnx::CRect empty(32767, 32767, -32768, -32768);
      SendToMapper(msg::kRedraw, Whole(&empty));
    }
  }
  m_CurrentRoute = nullptr;
}

void CQuorlanGraphUtility::StoreRoute(gnx::CRoute* route) {
  // The old route is let go even if the new one turns out to be null, so a calculation without a
  // result leaves no current route.
  ClearRouteDisplay();
  // Must follow ClearRouteDisplay, which has just emptied m_RoutesTable. A layer that was found
  // also means that m_MapView is set, and the distance below relies on that.
  gnx::CLayerView* view = GetRoutesLayer();
  if (!route || !view || !m_RoutesTable) return;
  {
    gnx::CTransactor scope(Transaction(kRoutesName));
    route->CalculateDistance(m_MapView->GetProjectionOrDefault());
    route->GetTime().SetCurrent();
    // The route takes its drawing tools from the layer as they are at this moment.
    route->GetGeoTools().ImportFromTools(view->GetTools());
    gnx::CGeoGraph* graph = GetGraph();
    gnx::CSubGraph* filter = graph ? graph->GetLockFilter() : nullptr;
    // The comment records which blockings the route was made with: the name of the lock filter, or
    // the text for none if there is no filter or it is a null one.
    route->GetComment() = !filter || filter->IsNull() ? LoadProgramString(kNoBlockingsText) : filter->GetName();
    // A layer is given the record through its own AppendRecord, any other table through the
    // general one.
    if (auto* layer = dynamic_cast<gnx::CLayer*>(m_RoutesTable.Get()))
      layer->AppendRecord(route);
    else
      m_RoutesTable->AppendRecord(route, true, true);
    scope.Commit();
  }
  m_CurrentRoute = route;
  // Goes through OnCommand like a choice made by the user, so the task gets the new route as well.
  gnx::CPtr<CQuorlanCommand> selected(new CQuorlanCommand(this, nullptr, kRouteSelected, nullptr));
  OnCommand(selected.Get(), route);
  selected.Remove();
}

// Sets the route in the tool and in an existing task directly, without a command. Null clears
// both.
void CQuorlanGraphUtility::SetCurrentRoute(gnx::CRoute* route) {
  m_CurrentRoute = route;
  if (m_RouteTask) m_RouteTask->SetRoute(route);
}

// Adds the route to the query tool's selection, or takes it out if it is there. The query tool
// works on subtables, so the single route is wrapped in one.
void CQuorlanGraphUtility::ToggleRouteSelection(gnx::CRoute* route) {
  if (!route || !m_RoutesTable || !m_RoutesIndex || !m_QueryUtility) return;
  gnx::CTable* table = m_RoutesTable.Get();
  gnx::CSubtable* subtable = table->CreateSubtable(nullptr, false);
  if (!subtable) return;
  // Holds the subtable until the method ends, past its removal from the table below.
  gnx::CPtr<gnx::CSubtable> hold(subtable);
  gnx::CBitset& bits = subtable->GetFilter()->GetBitset();
  // All bits are cleared, then the route's own is set: position 5 leaves only bit 5. A route the
  // index does not know gives a negative position and an empty subtable.
  bits.SetBits(false);
  const int32_t position = m_RoutesIndex->GetPositionInContainer(route);
  if (position >= 0) bits.SetBit(static_cast<uint32_t>(position), true);
  int64_t answer = 0;
  // The answer decides the direction: nonzero means the route is already selected and is removed,
  // 0 means it is appended.
  m_QueryUtility->RunMessage(msg::kIsExist, this, &answer, Whole(table), Whole(route));
  int64_t result = 0;
  m_QueryUtility->RunMessage(answer != 0 ? msg::kRemoveItems : msg::kAppendItems, this, &result, Whole(table),
                             Whole(subtable));
  // The subtable served this one message and must not stay registered with the table.
  table->RemoveSubtable(subtable);
}

void CQuorlanGraphUtility::ShowRoutes(bool show) {
  // Creates the layer if the map has none, so even hiding the routes can add it.
  gnx::CLayerView* view = GetRoutesLayer();
  if (!view) return;
  {
    gnx::CTransactor scope(Transaction(kLayerTransaction));
    view->SetVisible(show);
    // Visibility alone may not be enough: scale limits set on the layer could still hide the
    // routes, so showing them also restores the full range.
    if (show) {
      gnx::CGeoTools* tools = view->GetTools();
      for (gnx::CGeoTool* tool : {static_cast<gnx::CGeoTool*>(tools->GetPointTool()),
                                  static_cast<gnx::CGeoTool*>(tools->GetLineTool())}) {
        tool->SetMinScale(0, tools);
        tool->SetMaxScale(kWholeRange, tools);
      }
    } else {
      view->SetAutoSign(false);
    }
    scope.Commit();
  }
  // Sent after the transaction's block has closed, so the map is drawn from the committed state.
  int64_t result = 0;
  RunMessage(msg::kRedraw, this, &result);
}

// --- commands ---

void CQuorlanGraphUtility::AddCommand(int32_t id) { m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr)); }

// Builds the menu from the present state: the active tool, the GPS service, the route and the
// visible layers. GetMenuCommands calls it each time, so no entry outlives the state it was made
// for.
void CQuorlanGraphUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  AddCommand(kStartOnMap);
  auto* gps = dynamic_cast<CGpsUtility*>(m_GpsUtility.Get());
  // Starting from the GPS position is offered only while the NMEA service runs.
  if (gps && gps->GetNmeaService().IsRunning()) AddCommand(kStartByGps);
  CQuorlanUtility* active = GetActiveUtility();
  CQuorlanUtility* mapper = FindMapper();
  // A tool that does not answer keeps the selection it is assumed to have.
  int64_t selection = 1;
  if (int64_t answer = 0; active && active->RunMessage(msg::kGetCurSel, this, &answer)) selection = answer;
  // A start or finish by object needs an active tool other than the mapper, of style 0, whose
  // selection is not reported as 0. CGraphEditUtility sets style 0 and can pass; this tool sets
  // style 1 and cannot.
  const bool byObject = selection != 0 && active && active != mapper && active->GetStyle() == 0;
  if (byObject) AddCommand(kStartByObject);
  AddCommand(kFinishOnMap);
  if (byObject) AddCommand(kFinishByObject);
  if (!IsOfClass(active, u"CRoutePointsUtility")) AddCommand(kRoutePoints);
  AddCommand(0);
  CRouteTask* task = GetRouteTask();
  // A current route can be recalculated; without one, both ends must be set before a calculation
  // is offered. With only a start, neither entry appears.
  if (m_CurrentRoute) {
    AddCommand(kRecalculate);
    AddCommand(0);
  } else if (task->GetStart().GetMapPoint() && task->GetFinish().GetMapPoint()) {
    AddCommand(kCalculate);
    AddCommand(0);
  }
  gnx::CLayerView* routes = GetRoutesLayer();
  // One entry for two commands: it names the opposite of the present state, as the entry for
  // passage selection below does.
  AddCommand(routes && routes->IsVisible() ? kHideRoutes : kShowRoutes);
  AddCommand(IsPassageSelectionRunning() ? kDropPassageSelection : kPassageSelection);
  if (!dynamic_cast<CGraphEditUtility*>(active)) AddCommand(kPassagesWindow);
  if (!IsOfClass(active, u"CRouteUtility")) AddCommand(kRoutesWindow);
}

// The list is rebuilt even if the caller passes no array to fill.
bool CQuorlanGraphUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  CreateCommands();
  if (!commands) return true;
  for (uint32_t i = 0; i < m_MenuCommands.GetCount(); ++i) commands->Append(m_MenuCommands.GetAt(i));
  return true;
}

bool CQuorlanGraphUtility::GetToolBars(gnx::CAnyArray* bars) {
  m_UtilityToolBar.Clear();
  for (uint32_t i = 0; i < m_ToolBarCommands.GetCount(); ++i) m_UtilityToolBar.AppendCommand(m_ToolBarCommands.GetAt(i));
  // Hands out the address of a member, which is emptied and refilled at the next call.
  if (bars) bars->DoAppend(&m_UtilityToolBar);
  return true;
}

bool CQuorlanGraphUtility::OnUpdateCommand(CQuorlanCommand* command) {
  return GetRouteTask()->OnUpdateCommand(command);
}

// Carries out the tool's commands, whether from a menu, a message or a generated event. What
// object must be depends on the id; false means the id is not one of this tool's.
bool CQuorlanGraphUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return false;
  int64_t result = 0;
  switch (command->GetCommandId()) {
    case kStartByGps:
      if (m_RouteTask) {
        // These values remain if there is no GPS tool to overwrite them.
        gnx::TPoint position{32767, 32767};
        if (auto* gps = dynamic_cast<CGpsUtility*>(m_GpsUtility.Get())) gps->GetPosition(position.x, position.y);
        // The object parameter here carries the address of a local point, not an object. The
        // receiver may use it only as a TPoint and only during this call.
        m_RouteTask->OnCommand(command, reinterpret_cast<gnx::CAnyObject*>(&position));
        CheckMapper();
        SendToMapper(msg::kRedraw);
      }
      return true;
    case kStartOnMap:
    case kFinishOnMap: {
      // The map comes forward first, then the distance tool, the waypoint marking and the passage
      // selection are stopped, so that the next click goes to the start or finish alone.
      CheckMapper();
      SendToMapper(msg::kStopDistanceUtility);
      SendToMapper(msg::kStopMarkWaypoint);
      DropPassageSelection();
      CRouteTask* task = GetRouteTask();
      // Both click managers belong to the task, so none is created here and the task has to
      // outlive the picking.
      CMapClickManager& click = command->GetCommandId() == kStartOnMap ? task->GetStartClick() : task->GetFinishClick();
      RunMessage(msg::kRunUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(&click)), 1);
      return true;
    }
    case kStartByObject:
    case kFinishByObject:
      if (m_RouteTask) m_RouteTask->OnCommand(command, object);
      return true;
    case kRouteCalculated: StoreRoute(dynamic_cast<gnx::CRoute*>(object)); return true;
    case kGraphChosen: GetRouteTask()->OnCommand(command, object); return true;
    case kCalculate:
    case kRecalculate:
      // The state is set before the command is passed on, and both commands take the same path.
      // The kCalculate message ends up here too.
      GetRouteTask()->SetState(3);
      GetRouteTask()->OnCommand(command, object);
      return true;
    case kRoutesWindow: {
      auto* routes = new CRouteUtility;
      // The owner is set before the tool is run, because a tool like this reaches the route tool
      // through its owner.
      routes->SetOwner(this);
      RunMessage(msg::kRunUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(routes)));
      return true;
    }
    case kPassagesWindow: {
      auto* edit = new CGraphEditUtility;
      edit->SetOwner(this);
      // The editing tool keeps the graph chosen at this moment; a later SelectGraph does not
      // change what it edits.
      edit->SetEditGraph(GetGraph());
      RunMessage(msg::kRunUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(edit)));
      return true;
    }
    case kRouteSelected:
      // A null object, or one that is not a route, clears the current route.
      m_CurrentRoute = dynamic_cast<gnx::CRoute*>(object);
      // The task recalculates the route it holds: it follows the current one.
      if (m_RouteTask) m_RouteTask->OnCommand(command, object);
      return true;
    case kRoutePoints: {
      auto* points = new CRoutePointsUtility;
      points->SetOwner(this);
      RunMessage(msg::kRunUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(points)));
      return true;
    }
    case kShowRoutes: ShowRoutes(true); return true;
    case kHideRoutes: ShowRoutes(false); return true;
    case kPassageSelection: StartPassageSelection(); return true;
    case kDropPassageSelection: DropPassageSelection(); return true;
    default: return false;
  }
}

// --- messages ---

bool CQuorlanGraphUtility::DoMessage(gnx::CMessage* message) {
  // Means something different in each message: a canvas, an object, a command id, a point or a map
  // view. It is converted only inside the matching branch.
  const int64_t p1 = message->GetParam1();
  if (message->GetCode() == gnx::CMapper::kMsgDrawData) {
    auto* canvas = PointerParam<gnx::CCanvas>(p1);
    // The start and finish are painted first, so the selected passages lie over them.
    if (m_RouteTask) m_RouteTask->PaintTerminals(canvas);
    PaintSelectedPassages(canvas);
    return true;
  }
  if (message->GetCode() == gnx::CMapper::kMsgKeepClear) {
    // A start or finish being set is a flag of the route to come: no label covers it.
    if (m_RouteTask) m_RouteTask->PaintTerminals(PointerParam<gnx::CCanvas>(p1));
    return true;
  }
  if (message->GetCode() == kRouteSelected) {
    gnx::CPtr<CQuorlanCommand> selected(new CQuorlanCommand(this, nullptr, kRouteSelected, nullptr));
    OnCommand(selected.Get(), PointerParam<gnx::CAnyObject>(p1));
    selected.Remove();
    return true;
  }
  const bool append = message->IsName(msg::kAppendSelItems);
  const bool remove = message->IsName(msg::kRemoveSelItems);
  const bool erase = message->IsName(msg::kDeleteSelected);
  if (append || remove || erase) {
    gnx::CTable* cosmetic = m_MapView && m_MapView->HasCosmeticLayer() ? m_MapView->GetCosmeticLayer() : nullptr;
    // The mapper sends changes of the selection for any table; only those of the cosmetic layer
    // concern the current route.
    const bool onCosmetic = cosmetic && PointerParam<gnx::CAnyObject>(p1) == cosmetic;
    auto* objects = PointerParam<gnx::CAnyCollection>(message->GetParam3());
    if (append) {
      if (!onCosmetic) return false;
      // Runs from the last object to the first and selects each route it meets, stopping at the
      // current one. With A and B in the list and no current route, B is selected, then A, and A
      // stays. If B is already current, nothing changes.
      for (uint32_t i = objects ? objects->GetCount() : 0; i-- > 0;) {
        auto* route = dynamic_cast<gnx::CRoute*>(objects->DoGetInstance(i));
        if (!route) continue;
        if (route == m_CurrentRoute.Get()) break;
        gnx::CPtr<CQuorlanCommand> selected(new CQuorlanCommand(this, nullptr, kRouteSelected, nullptr));
        OnCommand(selected.Get(), route);
        selected.Remove();
      }
      return true;
    }
    if (m_CurrentRoute && onCosmetic && Holds(objects, m_CurrentRoute.Get())) {
      // The task is told before the pointer is cleared, since it is given the route's address.
      // Merely taking the route out of the selection does not send this command.
      if (erase) GetRouteTask()->RunCommand(kRouteDeleted, reinterpret_cast<intptr_t>(m_CurrentRoute.Get()));
      m_CurrentRoute = nullptr;
    }
    return true;
  }
  if (message->IsName(msg::kGenerateEvent)) {
    // The first parameter is a command id and the second its object, so other tools can trigger
    // any command of the switch without making a command themselves.
    gnx::CPtr<CQuorlanCommand> event(new CQuorlanCommand(this, nullptr, static_cast<int32_t>(p1), nullptr));
    OnCommand(event.Get(), PointerParam<gnx::CAnyObject>(message->GetParam2()));
    event.Remove();
    return true;
  }
  if (message->IsName(msg::kGetGraph)) {
    message->SetResult(Whole(GetGraph()));
    return true;
  }
  if (message->IsName(msg::kGetEdgeName)) return true;
  if (message->IsName(msg::kGetGraphView)) {
    message->SetResult(Whole(GetGraphView()));
    return true;
  }
  if (message->IsName(msg::kGetRoute)) {
    message->SetResult(Whole(m_CurrentRoute.Get()));
    return true;
  }
  if (message->IsName(msg::kSetStart) || message->IsName(msg::kSetFinish)) {
    CRouteTask* task = GetRouteTask();
    auto* point = PointerParam<gnx::TPoint>(p1);
    auto* object = PointerParam<gnx::CAnyObject>(message->GetParam2());
    const bool set =
        message->IsName(msg::kSetStart) ? task->SetStart(point, object, true) : task->SetFinish(point, object, true);
    // The result says whether the point was accepted; the true returned below says only that the
    // message was handled.
    message->SetResult(set ? 1 : 0);
    return true;
  }
  if (message->IsName(msg::kCalculate)) {
    gnx::CPtr<CQuorlanCommand> calculate(new CQuorlanCommand(this, nullptr, kCalculate, nullptr));
    OnCommand(calculate.Get(), PointerParam<gnx::CAnyObject>(p1));
    calculate.Remove();
    return true;
  }
  if (message->IsName(msg::kUpdateMapView)) {
    SetMapView(PointerParam<gnx::CMapView>(p1));
    return true;
  }
  if (message->IsName(msg::kOnSelectEdgeClick)) {
    auto* point = PointerParam<gnx::TPoint>(p1);
    // Packs x into the low 16 bits and y into the high ones. The step through uint16_t keeps the
    // sign of a negative x out of y's half: x = -1, y = 2 gives 0x0002FFFF.
    const uint32_t packed =
        point ? static_cast<uint16_t>(point->x) | (static_cast<uint32_t>(static_cast<uint16_t>(point->y)) << 16) : 0;
    // The map is redrawn only if the click changed the selection. A miss goes on to the base
    // class.
    if (point && PickPassage(packed) == 1) {
      SendToMapper(msg::kRedraw);
      return true;
    }
    return gnx::CAnyUtility::DoMessage(message);
  }
  if (message->IsName(msg::kDropPassageSelection)) {
    DropPassageSelection();
    return true;
  }
  return gnx::CAnyUtility::DoMessage(message);
}

// --- passage selection ---

int32_t CQuorlanGraphUtility::AppendPassage(gnx::CGraphEdge* edge) {
  // Returns the index of the new entry, or -1 for a null edge. Duplicates are not looked for here;
  // PickPassage calls FindPassage first.
  if (!edge) return -1;
  m_SelectedPassages.Append(edge);
  return static_cast<int32_t>(m_SelectedPassages.GetCount()) - 1;
}

// Compares addresses, so the edge for the opposite direction of the same road is not found. That
// folding is left to MakePairs when painting.
int32_t CQuorlanGraphUtility::FindPassage(gnx::CGraphEdge* edge) {
  for (uint32_t i = 0; i < m_SelectedPassages.GetCount(); ++i)
    if (m_SelectedPassages.GetAt(i) == edge) return static_cast<int32_t>(i);
  return -1;
}

void CQuorlanGraphUtility::GetPassageName(gnx::CGraphEdge* edge, gnx::CString& name) {
  // Cleared first, so the caller gets an empty name and not an old one if there is no name
  // strategy.
  name = gnx::CString();
  if (gnx::CNameStrategy* strategy = GetNameStrategy()) strategy->GetPassageName(edge, name);
}

// Switches the passage under the click: an unselected one is added and becomes current, a selected
// one is taken out. Returns 1 if the selection changed and 0 if nothing was hit or picking is not
// running.
int32_t CQuorlanGraphUtility::PickPassage(uint32_t packed) {
  if (!m_EdgeClick) return 0;
  gnx::CGeoGraph* graph = GetGraph();
  if (!graph) return 0;
  gnx::CCanvas* canvas = m_EdgeClick->GetCanvas();
  gnx::CScaler* scaler = canvas ? canvas->GetScaler() : nullptr;
  // Four pixels become map units at the canvas's present scale. Without a scaler the 4 is used as
  // it is.
  const int32_t radius = scaler ? scaler->ScreenToMap(kPickRadiusPixels) : kPickRadiusPixels;
  // Undoes the packing done in DoMessage: low half x, high half y.
  gnx::CPoint point(static_cast<TCoord>(packed & 0xFFFF), static_cast<TCoord>(packed >> 16));
  gnx::CPtrArray<gnx::CGraphEdge> edges;
  if (!graph->GetNearestEdges(&point, radius, edges, nullptr) || edges.GetCount() == 0) return 0;
  // Only the first edge handed back counts, even if several lie within the radius.
  gnx::CGraphEdge* edge = edges.GetAt(0);
  const int32_t found = FindPassage(edge);
  if (found < 0) {
    m_CurrentPassage = AppendPassage(edge);
  } else {
    // Deleting an entry moves the later ones down: without entry 0, the passage at index 2 is at
    // 1. An index kept from before could then name the wrong passage, so none is current.
    m_CurrentPassage = -1;
    m_SelectedPassages.DoDelete(static_cast<uint32_t>(found));
  }
  return 1;
}

void CQuorlanGraphUtility::StartPassageSelection() {
  CheckMapper();
  SendToMapper(msg::kStopDistanceUtility);
  SendToMapper(msg::kStopMarkWaypoint);
  int64_t result = 0;
  // The road graph has to be seen to be picked from, so a hidden graph layer is shown and the map
  // redrawn.
  if (gnx::CLayerView* view = GetGraphView(); view && !view->IsVisible()) {
    {
      gnx::CWaitCursor wait;
      view->SetVisible(true);
    }
    RunMessage(msg::kRedraw, this, &result);
  }
  // A click manager still held is used again, with its tool and owner already set.
  if (!m_EdgeClick) {
    m_EdgeClick = new CSelectEdgeClickManager;
    m_EdgeClick->SetGraphTool(this);
    m_EdgeClick->SetOwner(this);
  }
  // Sent also when selection is already running, so the manager is run again after other map tools
  // were stopped.
  RunMessage(msg::kRunUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(m_EdgeClick.Get())), 1);
}

// Ends the picking but keeps the picked passages: m_SelectedPassages is not touched, and
// PaintSelectedPassages goes on painting them, as it needs the graph view but not its visibility.
void CQuorlanGraphUtility::DropPassageSelection() {
  int64_t result = 0;
  if (gnx::CLayerView* view = GetGraphView(); view && view->IsVisible()) {
    view->SetVisible(false);
    RunMessage(msg::kRedraw, this, &result);
  }
  if (m_EdgeClick) {
    // A second reference keeps the manager alive through the stop message. The member is cleared
    // only afterwards, so PickPassage and the menu see no selection running from then on.
    gnx::CPtr<CSelectEdgeClickManager> tool = m_EdgeClick;
    RunMessage(msg::kStopUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(tool.Get())));
    m_EdgeClick = nullptr;
  }
}

void CQuorlanGraphUtility::PaintPair(gnx::CCanvas* canvas, const TEdgePair& pair, gnx::TDrawParams& params,
                                     gnx::CBitmap& start, gnx::CBitmap& end) {
  // One edge stands for the whole road, whichever of its two directions the pair holds. An empty
  // pair paints nothing.
  gnx::CGraphEdge* edge = pair.Representative();
  if (!edge) return;
  if (gnx::CPolyline* line = edge->GetPolyline()) line->CheckSelf(canvas, &params);
  const uint32_t count = edge->GetPointCount();
  // Has to come before the points are read: with no points, count - 1 would wrap round to a huge
  // index.
  if (count == 0) return;
  // The ends in the direction of the first edge, or against the second one's.
  const bool forward = static_cast<bool>(pair.First);
  TCoord sx = 0, sy = 0, ex = 0, ey = 0;
  // With five points, a pair that has a first edge starts at point 0 and ends at point 4. A pair
  // with only the second edge starts at 4 and ends at 0, so the icons keep the road's direction.
  edge->GetPoint(forward ? 0 : count - 1, sx, sy);
  edge->GetPoint(forward ? count - 1 : 0, ex, ey);
  // The canvas is shared with other painting, so its icon is held here and put back after the two
  // marks.
  gnx::CPtr<gnx::CBitmap> before(canvas->GetIcon());
  const struct {
    TCoord x, y;
    gnx::CBitmap* icon;
  } marks[] = {{sx, sy, &start}, {ex, ey, &end}};
  for (const auto& m : marks) {
    gnx::CGeoPoint mark(m.x, m.y);
    canvas->SetIcon(m.icon);
    mark.DoPaint(canvas, nullptr);
  }
  canvas->SetIcon(before.Get());
}

// Paints the selected roads over the map, in the colour of the graph layer's line tool. Runs on
// each draw message and forms the pairs anew, so a change of the selection needs only a redraw.
void CQuorlanGraphUtility::PaintSelectedPassages(gnx::CCanvas* canvas) {
  gnx::CLayerView* view = GetGraphView();
  if (!canvas || !view) return;
  CEdgePairList pairs;
  MakePairs(m_SelectedPassages, pairs);
  if (pairs.GetCount() == 0) return;
  gnx::TDrawParams params;
  params.m_Tools = view->GetTools();
  params.m_CheckMode = gnx::cmRedraw;
  if (gnx::CLineTool* line = view->GetTools()->GetLineTool()) params.m_CheckColor = line->GetPen()->GetColor();
  // The current passage indexes the selected edges; the pairs fold both directions of a
  // road into one, so the pair marked as current is the one that holds that edge.
  int32_t current = -1;
  // The index is checked against the list before use; if it does not fit, all pairs are painted as
  // ordinary ones.
  if (m_CurrentPassage >= 0 && static_cast<uint32_t>(m_CurrentPassage) < m_SelectedPassages.GetCount()) {
    gnx::CGraphEdge* edge = m_SelectedPassages.GetAt(static_cast<uint32_t>(m_CurrentPassage));
    for (uint32_t i = 0; i < pairs.GetCount() && current < 0; ++i)
      if (pairs[i].First.Get() == edge || pairs[i].Second.Get() == edge) current = static_cast<int32_t>(i);
  }
  // The current pair is left out here and painted last with its own icons, so that no other
  // passage covers it.
  for (uint32_t i = 0; i < pairs.GetCount(); ++i)
    if (static_cast<int32_t>(i) != current) PaintPair(canvas, pairs[i], params, m_PassageStartIcon, m_PassageEndIcon);
  if (current >= 0)
    PaintPair(canvas, pairs[static_cast<uint32_t>(current)], params, m_CurrentStartIcon, m_CurrentEndIcon);
}

}  // namespace qrl
