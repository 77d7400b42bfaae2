// The object search: its start tool under the map window tool and the search tool it runs.
#include "search/find_object_utilities.h"

#include <initializer_list>

#include "gnx/class.h"
#include "gnx/message.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/settlement.h"
#include "search/address_utility.h"
#include "search/find_settlement_utility.h"
#include "search/search_support.h"
#include "selection/query_utility.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace gnx {

namespace {

// Offers one command that opens a tabbed search over the current map's settlement and street
// layers. The start tool creates the search tool on demand, and the search tool builds a sub-tool
// for each of the two layer kinds the map has, keeping them until the map view changes. Each
// sub-tool's own window becomes a tab page, so tab positions and tool positions must agree.
// Messages from outside are offered to the active sub-tool first and then handled here. The map
// view and the query manager are fetched through the start tool, which must therefore own the
// search tool.
constexpr auto kPageBorder = static_cast<TBorderStyle>(5);
constexpr auto kTabsBorder = static_cast<TBorderStyle>(4);
constexpr int32_t kPageID = 1;

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanFindObjectUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(CTabWindow::kSwitchCode, kTabsID, OnTabChanged)
GNX_END_MESSAGE_MAP()

CQuorlanFindObjectUtilityWnd::~CQuorlanFindObjectUtilityWnd() = default;

// Writes just the tab number, 4 bytes. The search tool appends its sub-tools' state after it, so a
// change of length here must be matched in LoadState.
bool CQuorlanFindObjectUtilityWnd::SaveState(CStream* stream) {
  if (stream) stream->WriteI32(m_ActiveTab);
  return true;
}

bool CQuorlanFindObjectUtilityWnd::LoadState(CStream* stream) {
  int32_t tab = 0;
  // With fewer than 4 bytes left the current tab stays as it was.
  if (stream && stream->GetRemaining() >= 4 && stream->ReadI32(tab)) m_ActiveTab = tab;
  return true;
}

// Asking the owner for its search tools may build them at this moment. Pages are appended in tool
// order, because GetActiveTool uses the tab number as an index into the tool list.
LRESULT CQuorlanFindObjectUtilityWnd::OnCreate(LPARAM createStruct) {
  SetBackgroundColor(kBackgroundColor);
  m_Tabs.SetTabColor(kBackgroundColor);
  m_Tabs.SetBackgroundColor(kBackgroundColor);
  m_Tabs.Create(nullptr, nullptr, this, kTabsID, kChildWindow, kTabsBorder);
  if (auto* tool = dynamic_cast<qrl::CQuorlanFindObjectUtility*>(GetOwner())) {
    CPtrArray<qrl::CQuorlanUtility>& tools = tool->GetSearchTools();
    for (uint32_t i = 0; i < tools.GetCount(); ++i) {
      qrl::CQuorlanUtility* search = tools.GetAt(i);
      auto* page = dynamic_cast<CWindow*>(search ? search->GetWindow() : nullptr);
      if (!page) continue;
      // A page that already has a window is only appended again, not created a second time.
      if (!page->IsValidWindow()) page->Create(nullptr, nullptr, &m_Tabs, kPageID, kChildWindow, kPageBorder);
      CString caption;
      search->GetDescription(caption);
      m_Tabs.AppendTab(page, caption.GetBuffer(), nullptr, 0);
    }
  }
  // The stored tab can be applied only now that the pages exist.
  m_Tabs.SetActiveTab(m_ActiveTab, true);
  return CWindow::OnCreate(createStruct);
}

void CQuorlanFindObjectUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  if (m_Tabs.IsValidWindow()) m_Tabs.Move(0, 0, static_cast<int>(cx), static_cast<int>(cy), true);
  Invalidate(true, static_cast<const CRect*>(nullptr));
  CWindow::OnSize(type, cx, cy);
}

void CQuorlanFindObjectUtilityWnd::OnTabChanged(NMHDR* header, LRESULT* result) {
  // Kept in the member so that SaveState can write the tab without asking the tab window.
  if (header) m_ActiveTab = reinterpret_cast<TTabSwitch*>(header)->m_Index;
  if (result) *result = 1;
}

}  // namespace gnx

namespace qrl {

namespace {

using search::PointerParam;
using search::Whole;

constexpr const char16_t* kQueryUtilityKey = u"CQueryUtility";
constexpr std::initializer_list<const char16_t*> kSettlementNames = {u"SETTLEMENTS", u"Settlments"};
constexpr std::initializer_list<const char16_t*> kStreetNames = {u"STR", u"Streets", u"УЛИЦЫ;ВУЛИЦІ;STREETS"};
constexpr std::initializer_list<const char16_t*> kAddressNames = {u"ADR", u"Address", u"АДРЕС;АДРЕСА;ADDRESS"};
// Bytes of state expected from each sub-tool. LoadState compares the rest of the stream with this
// times the tool count, so a sub-tool that writes another length stops the restoring of them all.
constexpr int32_t kToolState = 8;

// The first layer view of the map view (sublayers searched) whose table bears one of
// the names, tried in order; null when none does.
gnx::CLayerView* FindFirstLayer(gnx::CMapView* view, std::initializer_list<const char16_t*> names) {
  // The names form the outer loop, so an earlier name wins wherever its layer stands in the view.
  for (const char16_t* name : names)
    if (gnx::CLayerView* found = view->FindLayer(name, 0, true, false)) return found;
  return nullptr;
}

bool IsQueryUtilityKey(const gnx::CMessage* message) {
  const auto* key = PointerParam<const char16_t>(message->GetParam1());
  return key && gnx::CString(key).IsEqual(kQueryUtilityKey, true);
}

// Exactly a settlement: neither a compiled nor a database-defined class derived from it.
bool IsPlainSettlement(gnx::CAnyObject* object) {
  if (!object || typeid(*object) != typeid(gnx::CSettlement)) return false;
  gnx::CClass* cls = object->GetClass();
  // An object without a class, or with an unnamed one, passes on its C++ type alone.
  return !cls || !cls->GetName() || cls->GetName()->IsEqual(u"CSettlement", false);
}

}  // namespace

// --- the start tool ---

CQuorlanFindObjectStartUtility::~CQuorlanFindObjectStartUtility() {
  m_FindTool.Remove();
  m_MapView.Remove();
  m_QueryUtility = nullptr;
}

bool CQuorlanFindObjectStartUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kStrFindObjectsTitle);
  return true;
}

bool CQuorlanFindObjectStartUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  return HandOutMenu(commands);
}

CQuorlanFindObjectUtility* CQuorlanFindObjectStartUtility::GetFindTool() {
  if (!m_FindTool) {
    // The owner is set right after creation because the search tool reaches the map view and the
    // query manager by casting its owner to this class; without it both come back null.
    m_FindTool = gnx::CPtr<CQuorlanFindObjectUtility>(new CQuorlanFindObjectUtility);
    m_FindTool->SetOwner(this);
  }
  return m_FindTool.Get();
}

// The menu text is the first sub-tool's name followed by three dots, so building the menu also
// builds the sub-tools.
void CQuorlanFindObjectStartUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  gnx::CPtrArray<CQuorlanUtility>& tools = GetFindTool()->GetSearchTools();
  m_MenuCommands.Clear();
  // Both lists are cleared by now, so a map with neither layer leaves the menu empty and not
  // stale.
  if (tools.GetCount() == 0) return;
  gnx::CString text;
  if (CQuorlanUtility* first = tools.GetAt(0)) first->GetName(text);
  text += u"...";
  auto* command = new CQuorlanCommand(this, nullptr, kRunFindObject, nullptr);
  command->SetName(text);
  m_MenuCommands.Append(command);
}

// Does not start the search itself but asks the owner to run it. The command counts as handled
// even when there is no owner to ask.
bool CQuorlanFindObjectStartUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (command && command->GetCommandId() == kRunFindObject) {
    CQuorlanFindObjectUtility* tool = GetFindTool();
    int64_t result = 0;
    if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kRunUtility, this, &result, Whole(tool));
    return true;
  }
  return CQuorlanUtility::OnCommand(command, object);
}

// Asks the owner once and keeps the answer. A failed request is not remembered, so the next call
// asks again; an answer of another class comes out as null.
CQueryUtility* CQuorlanFindObjectStartUtility::GetQueryUtility() {
  if (!m_QueryUtility) {
    int64_t result = 0;
    gnx::CAnyUtility* owner = GetOwner();
    if (owner && owner->RunMessage(msg::kGetUtility, this, &result, Whole(kQueryUtilityKey)) && result != 0)
      m_QueryUtility = PointerParam<gnx::CAnyUtility>(result);
  }
  return dynamic_cast<CQueryUtility*>(m_QueryUtility.Get());
}

// Asked afresh on each call, unlike the query manager, since GetSearchTools compares the result
// with the view its tools were built for to notice a change of map.
gnx::CMapView* CQuorlanFindObjectStartUtility::GetMapView() {
  int64_t result = 0;
  if (!RunMessage(msg::kGetMapView, this, &result)) return nullptr;
  m_MapView = PointerParam<gnx::CMapView>(result);
  return m_MapView.Get();
}

bool CQuorlanFindObjectStartUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kGetUtility) && IsQueryUtilityKey(message)) {
    // Fetched before answering, so the first asker gets the manager too.
    message->SetResult(Whole(GetQueryUtility()));
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

// --- the object search tool ---

CQuorlanFindObjectUtility::CQuorlanFindObjectUtility() {
  SetStyle(0);
  m_Window.SetOwner(this);
}

CQuorlanFindObjectUtility::~CQuorlanFindObjectUtility() {
  // The sub-tools are dropped while m_Window still exists, because their windows are pages of its
  // tabs.
  DropSearchTools();
  m_ToolsView.Remove();
}

CQuorlanFindObjectStartUtility* CQuorlanFindObjectUtility::StartTool() const {
  return dynamic_cast<CQuorlanFindObjectStartUtility*>(GetOwner());
}

CQueryUtility* CQuorlanFindObjectUtility::GetQueryUtility() {
  CQuorlanFindObjectStartUtility* start = StartTool();
  return start ? start->GetQueryUtility() : nullptr;
}

gnx::CMapView* CQuorlanFindObjectUtility::GetMapView() {
  CQuorlanFindObjectStartUtility* start = StartTool();
  return start ? start->GetMapView() : nullptr;
}

void CQuorlanFindObjectUtility::DropSearchTools() {
  // The pages are the tools' own windows: the tab window lets go of them and goes
  // before the tools do.
  if (m_Window.GetTabs()->GetTabCount() > 0) m_Window.GetTabs()->RemoveAllTabs();
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
  while (m_Tools.GetCount() > 0) {
    const uint32_t last = m_Tools.GetCount() - 1;
    // This pointer holds the tool across its removal from the array, so that its owner can still
    // be cleared on a live object.
    gnx::CPtr<CQuorlanUtility> tool(m_Tools.GetAt(last));
    m_Tools.DoDelete(last);
    // Someone else may still hold the tool; clearing the owner keeps it from calling back into
    // this object.
    if (tool) tool->SetOwner(nullptr);
    tool.Remove();
  }
}

// Returns the sub-tools for the current map view, rebuilding them when the view differs from the
// one they were made for. The settlement search comes before the address search, but a map with
// only streets has the address search at index 0, so look tools up by class and not by position.
gnx::CPtrArray<CQuorlanUtility>& CQuorlanFindObjectUtility::GetSearchTools() {
  gnx::CMapView* view = GetMapView();
  // An empty list does not count as built: the layers are looked for again on each call until one
  // is found.
  if (m_Tools.GetCount() > 0 && view == m_ToolsView.Get()) return m_Tools;
  if (m_Tools.GetCount() > 0) DropSearchTools();
  m_ToolsView = view;
  if (!view) return m_Tools;
  if (gnx::CLayerView* settlements = FindFirstLayer(view, kSettlementNames)) {
    auto* tool = new CQuorlanFindSettlementUtility;
    tool->SetOwner(this);
    // The view is handed over before Activate, so the tool is never activated without its layer.
    tool->SetSettlementsView(settlements);
    tool->Activate();
    m_Tools.Append(tool);
  }
  if (gnx::CLayerView* streets = FindFirstLayer(view, kStreetNames)) {
    auto* tool = new CAddressUtility;
    tool->SetOwner(this);
    tool->SetStreetsView(streets);
    // May be null: a street layer alone is enough for the address search to be offered.
    tool->SetAddressesView(FindFirstLayer(view, kAddressNames));
    tool->Activate();
    m_Tools.Append(tool);
  }
  return m_Tools;
}

// Does not build tools. A tab number restored from a map with more tools can lie past the end, for
// example tab 1 with one tool, and then gives null; callers must expect that.
CQuorlanUtility* CQuorlanFindObjectUtility::GetActiveTool() {
  const int32_t i = m_Window.GetActiveTab();
  return i >= 0 && static_cast<uint32_t>(i) < m_Tools.GetCount() ? m_Tools.GetAt(static_cast<uint32_t>(i)) : nullptr;
}

// Compares the exact class, so a tool of a derived class is not found.
CQuorlanUtility* CQuorlanFindObjectUtility::FindToolByClass(const std::type_info& cls) {
  for (uint32_t i = 0; i < m_Tools.GetCount(); ++i)
    if (CQuorlanUtility* tool = m_Tools.GetAt(i); tool && typeid(*tool) == cls) return tool;
  return nullptr;
}

// Called by the settlement window when a row is selected. The choice narrows the address search
// only on a region map, and the exact type check before it is what makes the static_cast below
// valid.
void CQuorlanFindObjectUtility::OnSettlementChosen(gnx::CAnyObject* object) {
  gnx::CMapView* view = GetMapView();
  if (!view || view->GetType() != gnx::CMapView::mtRegion || !IsPlainSettlement(object)) return;
  if (auto* address = dynamic_cast<CAddressUtility*>(FindToolByClass(typeid(CAddressUtility))))
    address->SetSettlement(static_cast<gnx::CSettlement*>(object));
}

// --- state ---

void CQuorlanFindObjectUtility::SaveState(gnx::CStream* stream) {
  m_Window.SaveState(stream);
  for (uint32_t i = 0; i < m_Tools.GetCount(); ++i)
    if (CQuorlanUtility* tool = m_Tools.GetAt(i)) tool->SaveState(stream);
}

void CQuorlanFindObjectUtility::LoadState(gnx::CStream* stream) {
  // Must come before the length check below, which counts on the 4 bytes of the tab being
  // consumed: with two tools exactly 16 must then remain.
  m_Window.LoadState(stream);
  gnx::CPtrArray<CQuorlanUtility>& tools = GetSearchTools();
  // The state of another map's tools is no state of these.
  if (!stream || stream->GetRemaining() != tools.GetCount() * kToolState) return;
  for (uint32_t i = 0; i < tools.GetCount(); ++i)
    if (CQuorlanUtility* tool = tools.GetAt(i)) tool->LoadState(stream);
}

bool CQuorlanFindObjectUtility::GetSettingName(gnx::CString& name) {
  name = u"qrlfoutility";
  return true;
}

// --- names and help ---

bool CQuorlanFindObjectUtility::GetName(gnx::CString& name) {
  gnx::CPtrArray<CQuorlanUtility>& tools = GetSearchTools();
  if (CQuorlanUtility* first = tools.GetCount() > 0 ? tools.GetAt(0) : nullptr) return first->GetName(name);
  name = LoadProgramString(kStrFindObjectsTitle);
  return true;
}

// Help follows the active tab and falls back to the base class when no tool stands behind it.
gnx::CString CQuorlanFindObjectUtility::GetHelpFile() {
  if (CQuorlanUtility* active = GetActiveTool()) return active->GetHelpFile();
  return CQuorlanUtility::GetHelpFile();
}

// --- activation ---

bool CQuorlanFindObjectUtility::DoActivate() {
  GetSearchTools();
  int64_t result = 0;
  // The selection notices are requested only from a manager that did activate, and m_Attached
  // records it so that DoDeactivate detaches only what was attached.
  if (CQueryUtility* manager = GetQueryUtility(); manager && manager->Activate()) {
    manager->RunMessage(msg::kAttachSelNotify, this, &result, Whole(this));
    m_Attached = true;
  }
  // The object parameter is 0: the search starts with no current object.
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kSetCurrentObject, this, &result, 0, 0, 0, 0);
  return true;
}

bool CQuorlanFindObjectUtility::DoDeactivate() {
  if (m_Attached) {
    int64_t result = 0;
    if (CQueryUtility* manager = GetQueryUtility())
      manager->RunMessage(msg::kDetachSelNotify, this, &result, Whole(this));
    // Cleared even when the manager is gone, so a second deactivation does not try to detach
    // again.
    m_Attached = false;
  }
  return CQuorlanUtility::DoDeactivate();
}

// --- messages ---

bool CQuorlanFindObjectUtility::DoMessage(gnx::CMessage* message) {
  CQueryUtility* manager = GetQueryUtility();
  // These two skip the active sub-tool and go straight to the base class. They are reported as
  // handled whatever the base class answers.
  if (message->IsName(msg::kSetCurrentObject) || message->IsName(msg::kRunMapper)) {
    CQuorlanUtility::DoMessage(message);
    return true;
  }
  // Back up from the active search tool, which hands what it does not know to its
  // owner: the call that handed it down goes on with it.
  if (message == m_Forwarding) return false;
  CQuorlanUtility* active = GetActiveTool();
  gnx::CAnyObject* sender = message->GetSender();
  // Messages sent by this tool, the active sub-tool or the manager are not handed down. A
  // sub-tool's own request would otherwise return to it, and the manager's notices are translated
  // further down.
  if (active && sender != this && sender != active && sender != manager) {
    // The previous value is restored afterwards because calls nest. While message A is with the
    // sub-tool, a message B may arrive; when B is done, A must again be recognised as the one
    // being forwarded.
    gnx::CMessage* outer = m_Forwarding;
    m_Forwarding = message;
    const bool answered = active->RunMessage(message);
    m_Forwarding = outer;
    if (answered) return true;
  }
  if (message->IsName(msg::kRemoveSelItems) || message->IsName(msg::kRemoveAllSelItems) ||
      message->IsName(msg::kAppendSelItems)) {
    // The manager's selection notices become a plain refresh of the active sub-tool, so sub-tools
    // need not know the notices themselves.
    int64_t result = 0;
    return active && active->RunMessage(msg::kRefresh, this, &result);
  }
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(1);
    return true;
  }
  if (message->IsName(msg::kGetUtility) && IsQueryUtilityKey(message)) {
    message->SetResult(Whole(manager));
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

// --- commands ---

void CQuorlanFindObjectUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  for (int32_t id : {kCmdMenu, 0, kMap, kUnselectAll, 0, kCmdNotepad, kCmdSelectedObjects, kCmdFindRoutes, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  m_MenuCommands.Clear();
  if (HasSeveralMapDatabases()) {
    m_MenuCommands.Append(new CQuorlanCommand(nullptr, nullptr, kCmdAdministrator, nullptr));
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, 0, nullptr));
  }
  for (int32_t id : {kCmdAbout, kCmdHelp, 0, kCmdExit})
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
}

bool CQuorlanFindObjectUtility::GetToolBars(gnx::CAnyArray* bars) {
  return HandOutToolBar(bars);
}

bool CQuorlanFindObjectUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  return HandOutMenu(commands);
}

bool CQuorlanFindObjectUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return false;
  const int32_t id = command->GetCommandId();
  // Shows the owner's current object on the map. With no current object the array is empty and the
  // map is still run.
  if (id == kMap) {
    int64_t result = 0;
    gnx::CAnyUtility* owner = GetOwner();
    if (!owner) return true;
    owner->RunMessage(msg::kGetCurrentObject, this, &result);
    auto* current = PointerParam<gnx::CAnyObject>(result);
    gnx::CPtr<gnx::CAnyPtrArray> objects(new gnx::CAnyPtrArray);
    if (current) objects->DoAppend(current);
    CQueryUtility* manager = GetQueryUtility();
    // The two flags are independent: redraw is 1 when the selection has changed, showAll is 1 when
    // the current object itself is selected. Without a manager both are 0.
    const int64_t redraw = manager && manager->IsSelectionChanged() ? 1 : 0;
    const int64_t showAll = manager && current && manager->IsSelected(current) ? 1 : 0;
    owner->RunMessage(msg::kRunMapper, this, &result, Whole(objects.Get()), redraw, showAll);
    objects.Remove();
    return true;
  }
  // These act on the sub-tool's own data and are passed to it unchanged; without an active tool
  // they count as handled.
  if (id == kUnselectAll || id == 402 || id == 405 || id == 419 || id == 420) {
    CQuorlanUtility* active = GetActiveTool();
    return active ? active->OnCommand(command, object) : true;
  }
  return CQuorlanUtility::OnCommand(command, object);
}

bool CQuorlanFindObjectUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command) return false;
  if (command->GetCommandId() == kMap) {
    command->SetEnabled(true);
    command->SetChecked(false);
    return true;
  }
  // Only the sub-tool knows whether it has something selected, so it sets the state of this
  // command.
  if (command->GetCommandId() == kUnselectAll) {
    CQuorlanUtility* active = GetActiveTool();
    return active && active->OnUpdateCommand(command);
  }
  return false;
}

}  // namespace qrl
