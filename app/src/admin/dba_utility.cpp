// The "Administrator" tool: its tab window, the selected object and its commands.
#include "admin/dba_utility.h"

#include <cmath>

#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace gnx {

namespace {

// Runs the administration window and keeps two sets of references: the selected server, database
// and map, and the opened ones. A selection arrives as kSetObject, updates the first set and
// decides which pages stand beside the tree; the pages then read their data back through the tool.
// kRunMapper copies the selected set into the opened one and asks the owner to show the map. The
// opened set is saved on deactivation and loaded again by the constructor. Commands go to the page
// in front, so the tab indexes 0 for the tree and 2 for the layers are fixed.
constexpr TBorderStyle kNoBorderAdded = static_cast<TBorderStyle>(5);

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanDBAUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(CTabWindow::kSwitchCode, kTabsID, OnTabSwitch)
GNX_END_MESSAGE_MAP()

// Every field is set here: the window is a member of its tool.
CQuorlanDBAUtilityWnd::CQuorlanDBAUtilityWnd() : m_CurTab(0) {}

CQuorlanDBAUtilityWnd::~CQuorlanDBAUtilityWnd() = default;

// The tab window is created first because it is the parent of all pages. Each page gets its owner
// before Create, as a page may already ask the tool for data while it is being created.
LRESULT CQuorlanDBAUtilityWnd::OnCreate(LPARAM createStruct) {
  m_Tabs.SetTabColor(kTabColor);
  m_Tabs.SetBackgroundColor(kTabColor);
  if (!m_Tabs.Create(nullptr, nullptr, this, kTabsID, kChildWindow, kNoBorder)) return -1;
  CAnyObject* tool = GetOwner();
  m_TreeWnd.SetOwner(tool);
  if (!m_TreeWnd.Create(nullptr, nullptr, &m_Tabs, kTreeID, kChildWindow, kNoBorderAdded)) return -1;
  m_Tabs.AppendTab(&m_TreeWnd, qrl::LoadProgramString(kMapsText).GetBuffer(), nullptr, 0xFFFFFFFF);
  const struct {
    CWindow* page;
    int32_t id;
  } pages[] = {{&m_DBPropertyWnd, kDBPropertyID}, {&m_MapviewPropertyWnd, kMapviewPropertyID}, {&m_LayersWnd, kLayersID}};
  for (const auto& p : pages) {
    p.page->SetOwner(tool);
    if (!p.page->Create(nullptr, nullptr, &m_Tabs, p.id, kChildWindow, kNoBorderAdded)) return -1;
    // Not a tab yet: hidden until a selection shows it.
    p.page->Show(false);
  }
  m_Tabs.SetActiveTab(0, false);
  // Comes after all pages exist, since a selection may put them into tabs and fill them.
  m_TreeWnd.SelectCurrentItem();
  return CWindow::OnCreate(createStruct);
}

void CQuorlanDBAUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  // A size message can arrive before the tabs have a window.
  if (m_Tabs.IsValidWindow()) {
    const CRect area(0, 0, static_cast<TCoord>(cx), static_cast<TCoord>(cy));
    m_Tabs.Move(&area, true);
  }
  Refresh(true, static_cast<CRect*>(nullptr));
  CWindow::OnSize(type, cx, cy);
}

void CQuorlanDBAUtilityWnd::OnTabSwitch(NMHDR* header, LRESULT*) {
  if (header) m_CurTab = reinterpret_cast<TTabSwitch*>(header)->m_Index;
}

// Removes from the end, because removing a tab moves the later ones down: with three tabs, 2 goes
// and then 1. Tab 0, the tree, stays. The pages are hidden but not destroyed, so they can be added
// again.
void CQuorlanDBAUtilityWnd::RemoveObjectTabs() {
  for (int i = m_Tabs.GetTabCount() - 1; i >= 1; --i) {
    if (CWindow* page = m_Tabs.GetTabWnd(static_cast<uint32_t>(i))) page->Show(false);
    m_Tabs.RemoveTab(i);
  }
  if (m_Tabs.GetActiveTabIndex() == 0) m_CurTab = 0;
}

// Kind 3, a database, adds its attributes; kind 4, a map, adds attributes and then layers. That
// order gives the layers index 2, which the command methods of the tool rely on. For other kinds
// the tree stands alone.
void CQuorlanDBAUtilityWnd::ShowObjectTabs(int32_t kind) {
  RemoveObjectTabs();
  const CString attributes = qrl::LoadProgramString(kAttributesText);
  if (kind == 3) {
    m_Tabs.AppendTab(&m_DBPropertyWnd, attributes.GetBuffer(), nullptr, 0xFFFFFFFF);
    m_DBPropertyWnd.ShowProperties();
  } else if (kind == 4) {
    m_Tabs.AppendTab(&m_MapviewPropertyWnd, attributes.GetBuffer(), nullptr, 0xFFFFFFFF);
    m_MapviewPropertyWnd.ShowProperties();
    m_Tabs.AppendTab(&m_LayersWnd, qrl::LoadProgramString(kLayersText).GetBuffer(), nullptr, 0xFFFFFFFF);
    m_LayersWnd.ShowLayers();
  }
  // A negative index means no active tab and is treated as the tree.
  m_CurTab = m_Tabs.GetActiveTabIndex() < 0 ? 0 : m_Tabs.GetActiveTabIndex();
  if (IsValidWindow()) Refresh(true, static_cast<CRect*>(nullptr));
}

// Used when the kind has not changed: the pages are refilled in place, so the user stays on the
// tab in front.
void CQuorlanDBAUtilityWnd::RefreshObjectTabs(int32_t kind) {
  if (kind == 3) m_DBPropertyWnd.ShowProperties();
  if (kind == 4) {
    m_MapviewPropertyWnd.ShowProperties();
    m_LayersWnd.ShowLayers();
  }
}

}  // namespace gnx

namespace qrl {

namespace {

using gnx::PointerParam;

// Loading passes false, so that reading never creates the package; saving passes true. Null when
// database 0 or its object package is not available.
gnx::CPackage* SettingsPackage(bool create) {
  gnx::CDatabase* system = gnx::CClient::GetDatabase(0);
  gnx::CPackage* root = system ? system->GetObjectPackage() : nullptr;
  return root ? root->GetPackage(gnx::CString(CQuorlanDBAUtility::kSettingsPackage), create) : nullptr;
}

// Compares the pointer with the client's current list and does not open the database. A null proxy
// or a client that is not connected counts as not registered.
bool IsRegistered(const gnx::CDatabaseProxy* proxy) {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  if (!proxy || !client || !client->IsConnected()) return false;
  gnx::CArray<gnx::CDatabaseProxy>* proxies = client->GetServer()->GetDatabaseProxies();
  for (uint32_t i = 0; i < proxies->GetCount(); ++i)
    if (proxies->GetAt(i) == proxy) return true;
  return false;
}

}  // namespace

CQuorlanDBAUtility::CQuorlanDBAUtility() : m_Level(0) {
  // With exactly one map database the start-up opens it itself; the tool then has no
  // window of its own to show.
  SetStyle(CountMapDatabases() == 1 ? 1 : 0);
  // The window passes this owner on to its pages, so it must be set before the window is created.
  m_Window.SetOwner(this);
  LoadSettings();
}

CQuorlanDBAUtility::~CQuorlanDBAUtility() {
  ClearOpened();
  m_MapView = nullptr;
  m_DBProxy = nullptr;
  m_Server = nullptr;
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
}

// Drops just the opened objects; the selected ones stay.
void CQuorlanDBAUtility::ClearOpened() {
  m_ActiveServer = nullptr;
  m_ActiveDBProxy = nullptr;
  m_ActiveMapView = nullptr;
}

bool CQuorlanDBAUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNameText);
  return true;
}

// True only while the window exists and is visible, not merely because the tool was created.
bool CQuorlanDBAUtility::IsActive() { return m_Window.IsValidWindow() && m_Window.IsVisible(); }

void CQuorlanDBAUtility::CreateCommands() {
  // Both lists are emptied first, so repeated calls do not pile up commands.
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  for (int32_t id :
       {kCmdMenu, 0, kCmdShowOnMap, 0, kCmdRegisterMap, kCmdNewMap, kCmdNewLayer, 0, kCmdCopy, kCmdDeleteMarked})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, kCmdExit, nullptr));
}

bool CQuorlanDBAUtility::GetToolBars(gnx::CAnyArray* bars) {
  return HandOutToolBar(bars);
}

bool CQuorlanDBAUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  if (commands) {
    CreateCommands();
    for (uint32_t i = 0; i < m_MenuCommands.GetCount(); ++i) commands->Append(m_MenuCommands.GetAt(i));
  }
  return true;
}

// The page in front is asked first, and what it does not handle goes to the base class. The
// attributes page at tab 1 takes no commands.
bool CQuorlanDBAUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (command) {
    const uint32_t id = static_cast<uint32_t>(command->GetCommandId());
    const int32_t tab = m_Window.GetCurTab();
    if (tab == 0 && m_Window.GetTreeWnd()->OnCommand(id)) return true;
    if (tab == 2 && m_Window.GetLayersWnd()->OnCommand(id)) return true;
  }
  return CQuorlanUtility::OnCommand(command, object);
}

// Compares the selected object, m_Server and its companions, with the opened one. Only levels 3
// and 4, a database and a map, can ever be allowed; at the other levels the answer is no.
bool CQuorlanDBAUtility::DeleteRuleAllows() {
  gnx::CAnyObject* server = GetActiveServer();
  gnx::CDatabaseProxy* proxy = GetActiveDBProxy();
  gnx::CMapView* view = GetActiveMapView();
  switch (m_Level) {
    case 3:
      // The database that holds the opened map cannot go.
      return !(server && server == m_Server.Get() && proxy == m_DBProxy.Get());
    case 4: {
      if (!server) return true;
      if (server != m_Server.Get() && proxy != m_DBProxy.Get()) return true;
      if (view == m_MapView.Get()) return false;
      // While a sub-map is open, the maps above it stay.
      gnx::CMapView* top = view;
      // Climbs from the opened map to its topmost parent. The limit of 1000 steps ends the loop
      // even if the parents form a circle.
      for (int guard = 0; top && guard < 1000; ++guard) {
        // An empty owning reference would make a new map when read: asked first.
        gnx::CRef<gnx::CMapView>& basic = top->GetBasicMap();
        gnx::CMapView* parent = basic.IsExist() ? basic.Get() : nullptr;
        if (!parent || parent == top) break;
        top = parent;
      }
      return top == view;
    }
    default:
      return false;
  }
}

// The base class decides first. False means the command is unknown here, while true means its
// state has been set, possibly to disabled.
bool CQuorlanDBAUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command) return false;
  const bool active = IsActive();
  const int32_t tab = m_Window.GetCurTab();
  const int32_t kind = m_Level;
  gnx::CQuorlanLayersWnd* layers = m_Window.GetLayersWnd();
  bool enabled = false;
  switch (command->GetCommandId()) {
    case kCmdDeleteMarked:
      // In the tree the deletion rule decides, while on the layers page one marked row is enough.
      // Kind 2 passes the first test but is then refused by the rule.
      enabled = active && kind >= 2 && ((tab == 0 && DeleteRuleAllows()) || (tab == 2 && layers->HasSelection()));
      break;
    case kCmdCopy:
      enabled = active && kind >= 2 && ((tab == 0 && kind == 4) || (tab == 2 && layers->HasSingleSelection()));
      break;
    case kCmdShowOnMap: enabled = active && kind == 4; break;
    case kCmdRegisterServer: enabled = active && tab == 0; break;
    case kCmdNewDatabase:
    case kCmdRegisterMap: enabled = active && tab == 0 && (kind == 1 || kind == 2); break;
    case kCmdNewMap: enabled = active && tab == 0 && (kind == 3 || kind == 4); break;
    // "New layer" has no handler: never enabled.
    case kCmdNewLayer: enabled = false; break;
    default: return false;
  }
  command->SetChecked(false);
  command->SetEnabled(enabled);
  return true;
}

// Sets the selected and the opened server together, as do the two setters below for database and
// map. A click in the tree must not use them, because it changes only the selection.
void CQuorlanDBAUtility::SetServer(gnx::CServer* server) {
  m_Server = server;
  m_ActiveServer = server;
}

void CQuorlanDBAUtility::SetDBProxy(gnx::CDatabaseProxy* proxy) {
  m_DBProxy = proxy;
  m_ActiveDBProxy = proxy;
}

void CQuorlanDBAUtility::SetMapView(gnx::CMapView* view) {
  m_MapView = view;
  m_ActiveMapView = view;
}

// A stored object that can no longer be read counts as not set, so callers test only for null. The
// same holds for the two getters below.
gnx::CAnyObject* CQuorlanDBAUtility::GetActiveServer() {
  try {
    return m_ActiveServer.IsExist() ? m_ActiveServer.Get() : nullptr;
  } catch (const gnxsys::CException&) {
    return nullptr;
  }
}

gnx::CDatabaseProxy* CQuorlanDBAUtility::GetActiveDBProxy() {
  try {
    return m_ActiveDBProxy.IsExist() ? m_ActiveDBProxy.Get() : nullptr;
  } catch (const gnxsys::CException&) {
    return nullptr;
  }
}

gnx::CMapView* CQuorlanDBAUtility::GetActiveMapView() {
  try {
    return m_ActiveMapView.IsExist() ? m_ActiveMapView.Get() : nullptr;
  } catch (const gnxsys::CException&) {
    return nullptr;
  }
}

// Reads server, database and map in the order SaveSettings writes them. Nothing is set until all
// three have been read, so a bad entry does not leave a half-filled selection.
void CQuorlanDBAUtility::LoadSettings() {
  gnx::CPackage* package = SettingsPackage(false);
  gnx::CArray<gnx::CAnyObject>* objects = package ? package->GetObjects() : nullptr;
  // Exactly the three objects, else nothing is remembered.
  if (!objects || objects->GetCount() != 3) return;
  try {
    auto* server = dynamic_cast<gnx::CServer*>(objects->GetAt(0));
    auto* proxy = dynamic_cast<gnx::CDatabaseProxy*>(objects->GetAt(1));
    // A database detached since is not reopened; its map is not even loaded.
    if (!server || !IsRegistered(proxy)) return;
    auto* view = dynamic_cast<gnx::CMapView*>(objects->GetAt(2));
    if (!view) return;
    SetServer(server);
    SetDBProxy(proxy);
    SetMapView(view);
  } catch (const gnxsys::CException&) {
    // A map deleted since, or one whose database does not open: nothing remembered.
    ClearOpened();
    m_Server = nullptr;
    m_DBProxy = nullptr;
    m_MapView = nullptr;
  }
}

// Saves the opened objects, not the selected ones, so merely clicking in the tree does not change
// what the next start opens.
void CQuorlanDBAUtility::SaveSettings() {
  gnx::CClient* client = GetClient();
  if (!client || !client->IsConnected()) return;
  gnx::CNamedTransaction* transaction = client->GetTransaction(kTransaction, nullptr);
  bool saved = false;
  {
    gnx::CTransactor scope(transaction);
    gnx::CPackage* package = SettingsPackage(true);
    gnx::CArray<gnx::CAnyObject>* objects = package ? package->GetObjects() : nullptr;
    if (objects) {
      gnx::CAnyObject* server = GetActiveServer();
      gnx::CAnyObject* proxy = GetActiveDBProxy();
      gnx::CAnyObject* view = GetActiveMapView();
      // Always three objects or none: a reader takes nothing else.
      if (server && proxy && view) {
        // An array of three is overwritten in place; one of any other length, say 2, is emptied
        // and filled anew, so the positions stay 0, 1 and 2.
        if (objects->GetCount() != 3) {
          objects->Clear();
          objects->Append(server);
          objects->Append(proxy);
          objects->Append(view);
        } else {
          objects->DoSetInstance(0, server);
          objects->DoSetInstance(1, proxy);
          objects->DoSetInstance(2, view);
        }
      } else if (objects->GetCount() > 0) {
        // With one of the three missing the old entry is removed too, so a map that is no longer
        // open is not remembered.
        objects->Clear();
      }
      saved = true;
    }
  }
  // The commit stands outside the block, so the transactor's scope has ended before it.
  if (saved) transaction->Commit();
}

bool CQuorlanDBAUtility::DoDeactivate() {
  SaveSettings();
  return gnx::CAnyUtility::DoDeactivate();
}

bool CQuorlanDBAUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kSetObject)) {
    const int32_t kind = static_cast<int32_t>(message->GetParam1());
    auto* server = PointerParam<gnx::CServer>(message->GetParam2());
    auto* proxy = PointerParam<gnx::CDatabaseProxy>(message->GetParam3());
    auto* view = PointerParam<gnx::CMapView>(message->GetParam4());
    switch (kind) {
      // References below the selected level are set to null, so that no page or command works on a
      // database or map from an earlier selection.
      case 1:
      case 2:
        m_Server = server;
        m_DBProxy = nullptr;
        m_MapView = nullptr;
        break;
      case 3:
        m_Server = server;
        m_DBProxy = proxy;
        m_MapView = nullptr;
        break;
      case 4:
        m_Server = server;
        m_DBProxy = proxy;
        m_MapView = view;
        break;
      default: break;
    }
    // The references above must already be set, because the pages read them while being filled.
    // The level starts at 0, so the first selection of kind 1 to 4 always builds the tabs.
    if (kind != m_Level) {
      m_Window.ShowObjectTabs(kind);
      m_Level = kind;
    } else {
      m_Window.RefreshObjectTabs(kind);
    }
    return true;
  }
  if (message->IsName(msg::kRunMapper)) {
    // Here the selection becomes the opened map. It happens before the owner is told, since the
    // owner sends no objects along and fetches the map from this tool.
    m_ActiveServer = m_Server.Get();
    m_ActiveDBProxy = m_DBProxy.Get();
    m_ActiveMapView = m_MapView.Get();
    int64_t result = 0;
    if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kRunMapper, this, &result);
    return true;
  }
  if (message->IsName(msg::kUpdateTree)) {
    // Sent by the map's attributes page after a rename was committed, so that the tree shows the
    // new name.
    m_Window.GetTreeWnd()->RenameMapItem(m_Window.GetTreeWnd()->GetLastItem());
    return true;
  }
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(1);
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

// Splits degrees into whole degrees, minutes and seconds, with a letter in place of the sign:
// latitude -12.5 gives S, 12, 30 and 0.00. Zero counts as N or E.
gnx::CString CQuorlanDBAUtility::FormatCoordinate(double value, bool isLatitude) {
  const char16_t letter = isLatitude ? (value < 0 ? u'S' : u'N') : (value < 0 ? u'W' : u'E');
  const double a = std::fabs(value);
  int64_t degrees = static_cast<int64_t>(a);
  const double minutesExact = (a - static_cast<double>(degrees)) * 60;
  int64_t minutes = static_cast<int64_t>(minutesExact);
  // Rounded at the printed place, then carried: 59.996 seconds is one more minute.
  int64_t hundredths = std::llround((minutesExact - static_cast<double>(minutes)) * 60 * 100);
  // Both carries may be needed: 9.99999999 splits into 9 degrees, 59 minutes and 6000 hundredths,
  // which becomes 60 minutes and then 10 degrees, 0 minutes and 0.00 seconds. The seconds must be
  // carried first, as they can push the minutes to 60.
  if (hundredths >= 6000) {
    hundredths -= 6000;
    ++minutes;
  }
  if (minutes >= 60) {
    minutes -= 60;
    ++degrees;
  }
  return gnx::CString::Format(u"%C %d\u00B0 %d'%2.2f\"", static_cast<int>(letter), static_cast<int>(degrees),
                              static_cast<int>(minutes), static_cast<double>(hundredths) / 100.0);
}

}  // namespace qrl
