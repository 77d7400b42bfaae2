// The first tool the utility manager runs: it opens a map or the administration tool.
#include "admin/dba_start_utility.h"

#include "admin/dba_utility.h"
#include "gnx/any_server.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "shell/map_databases.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace qrl {

namespace {

using gnx::PointerParam;
using gnx::Whole;

// The first map of the database's "Basic Maps"; null when it has none.
gnx::CMapView* FirstBasicMap(gnx::CDatabaseProxy* proxy) {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  gnx::CString name;
  proxy->GetName(name);
  // The database is taken from the server by name, not from the proxy itself.
  gnx::CDatabase* database = client->GetServer()->GetDatabase(name);
  gnx::CPackage* root = database ? database->GetObjectPackage() : nullptr;
  // With false the package is only looked up, so a database without one gives null and is not
  // changed.
  gnx::CPackage* maps = root ? root->GetPackage(gnx::CString(CQuorlanDBAStartUtility::kMapsPackage), false) : nullptr;
  gnx::CArray<gnx::CAnyObject>* views = maps ? maps->GetObjects() : nullptr;
  return views && views->GetCount() > 0 ? dynamic_cast<gnx::CMapView*>(views->GetAt(0)) : nullptr;
}

}  // namespace

CQuorlanDBAStartUtility::CQuorlanDBAStartUtility() : m_IsDBAActive(0) { SetStyle(1); }

// Both tools have this object as their owner, so they are released before it goes.
CQuorlanDBAStartUtility::~CQuorlanDBAStartUtility() {
  m_MapUtil = nullptr;
  m_DBAUtility = nullptr;
}

bool CQuorlanDBAStartUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNameText);
  return true;
}

bool CQuorlanDBAStartUtility::GetSettingName(gnx::CString& name) {
  name = kSettingName;
  return true;
}

// The flag is worked out at the moment of saving: 1 only if the administration tool exists and its
// window is visible.
void CQuorlanDBAStartUtility::SaveState(gnx::CStream* stream) {
  m_IsDBAActive = m_DBAUtility.IsExist() && m_DBAUtility->IsActive() ? 1 : 0;
  stream->WriteU32(m_IsDBAActive);
}

// A failed read leaves the flag as it was, which is 0 after construction.
void CQuorlanDBAStartUtility::LoadState(gnx::CStream* stream) {
  uint32_t flag = 0;
  if (stream->ReadU32(flag)) m_IsDBAActive = flag;
}

void CQuorlanDBAStartUtility::SetMapUtil(gnx::CAnyUtility* tool) {
  m_MapUtil = tool;
  if (tool) tool->SetOwner(this);
}

// Created on first need, since its constructor already counts the map databases and loads the
// remembered map.
void CQuorlanDBAStartUtility::MakeDBAUtility() {
  if (!m_DBAUtility.IsExist()) m_DBAUtility = new CQuorlanDBAUtility;
}

// This tool does not run others itself: the request goes up to its own owner, and without one
// nothing happens.
void CQuorlanDBAStartUtility::RunTool(gnx::CAnyUtility* tool) {
  int64_t result = 0;
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kRunUtility, this, &result, Whole(tool));
}

// Chooses what the user sees first. With exactly one map database the remembered map opens, or
// else the first basic map. Otherwise a remembered map opens, preceded by the administration tool
// if that was visible when the state was saved; with no map to open, the administration tool runs
// alone.
bool CQuorlanDBAStartUtility::DoActivate() {
  MakeDBAUtility();
  CQuorlanDBAUtility* dba = m_DBAUtility.Get();
  gnx::CClient* client = GetClient();
  gnx::CDatabaseProxy* single = nullptr;
  // The map databases are counted, not all proxies: the resource database (254) that
  // the kernel registers for the maps' icons is not a map.
  if (client && client->IsConnected() && CountMapDatabases(&single) == 1) {
    gnx::CServer* server = client->GetServer();
    // The map's icons live in the resource database: attached before the first draw.
    server->GetResourceDatabase();
    gnx::CMapView* view = dba->GetActiveMapView();
    if (!view) {
      view = FirstBasicMap(single);
      if (view) {
        // These setters fill both the selected and the opened object, so OpenMapView finds the
        // proxy and the next activation finds the map.
        dba->SetServer(server);
        dba->SetDBProxy(single);
        dba->SetMapView(view);
      }
    }
    if (view) {
      OpenMapView(view, nullptr, false, false);
      return true;
    }
    // A map database without a first map: the user picks one in the tool, which must
    // then show its window.
    dba->SetStyle(0);
  }
  dba->SetOwner(this);
  if (gnx::CMapView* view = dba->GetActiveMapView()) {
    // The administration tool is run first, so the map is the last one requested.
    if (m_IsDBAActive != 0) RunTool(dba);
    OpenMapView(view, nullptr, false, false);
    return true;
  }
  RunTool(dba);
  return true;
}

void CQuorlanDBAStartUtility::OpenMapView(gnx::CMapView* view, gnx::CAnyCollection* objects, bool redraw,
                                          bool showAll) {
  // Holds a reference for the whole call, as the messages below may make the tools change their
  // own references to the view.
  gnx::CPtr<gnx::CMapView> hold(view);
  // The active database is set before the map tool receives the view.
  if (m_DBAUtility.IsExist())
    if (gnx::CDatabaseProxy* proxy = m_DBAUtility->GetDBProxy()) gnx::CClient::SetActiveDBProxy(proxy);
  // The map's icons live in the resource database: attached before the first draw, on
  // every way a map is opened (the administration tool's too).
  if (gnx::CClient* client = GetClient(); client && client->IsConnected()) client->GetServer()->GetResourceDatabase();
  if (!m_MapUtil.IsExist()) {
    m_MapUtil = CreateMapUtil();
    if (m_MapUtil.IsExist()) m_MapUtil->SetOwner(this);
  }
  gnx::CAnyUtility* map = m_MapUtil.Get();
  if (!map) return;
  int64_t result = 0;
  // The receiver reads these by position: view, objects, redraw, show all. The view can be null
  // when kRunMapper arrives before a map was chosen.
  map->RunMessage(msg::kSetMapView, this, &result, Whole(view), Whole(objects), redraw ? 1 : 0, showAll ? 1 : 0);
  RunTool(map);
  // Blinking comes after the tool has been run, and only for a collection that is not empty.
  if (objects && objects->GetCount() != 0) map->RunMessage(msg::kBlink, this, &result, Whole(objects));
}

// Finds the class by name among the server's utilities and instantiates it; null when the client
// is not connected or no class matches.
gnx::CAnyUtility* CQuorlanDBAStartUtility::CreateUtility(const char16_t* className) {
  gnx::CClient* client = GetClient();
  if (!client || !client->IsConnected()) return nullptr;
  gnx::CArray<gnx::CClass>* classes = client->GetServer()->GetUtilities();
  for (uint32_t i = 0; classes && i < classes->GetCount(); ++i) {
    gnx::CClass* cls = classes->GetAt(i);
    if (cls && cls->GetNameText().IsEqual(className, true))
      return dynamic_cast<gnx::CAnyUtility*>(cls->CreateInstance());
  }
  return nullptr;
}

bool CQuorlanDBAStartUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kRunDBA)) {
    MakeDBAUtility();
    // Set here as well, because DoActivate returns before setting the owner when it opens the map
    // of a single database directly.
    m_DBAUtility->SetOwner(this);
    RunTool(m_DBAUtility.Get());
    return true;
  }
  if (message->IsName(msg::kRunMapper)) {
    gnx::CMapView* view = m_DBAUtility.IsExist() ? m_DBAUtility->GetMapView() : nullptr;
    OpenMapView(view, PointerParam<gnx::CAnyCollection>(message->GetParam1()), message->GetParam2() != 0,
                message->GetParam3() != 0);
    return true;
  }
  if (message->IsName(msg::kGetDatabase)) {
    gnx::CDatabaseProxy* proxy = m_DBAUtility.IsExist() ? m_DBAUtility->GetActiveDBProxy() : nullptr;
    gnx::CDatabase* database = nullptr;
    if (proxy) {
      gnx::CString name;
      proxy->GetName(name);
      database = GetClient()->GetServer()->GetDatabase(name);
    }
    message->SetResult(Whole(database));
    return true;
  }
  if (message->IsName(msg::kGetMapView)) {
    // Stays 0, a null view for the sender, when there is no map tool to ask.
    int64_t view = 0;
    if (m_MapUtil.IsExist()) m_MapUtil->RunMessage(msg::kGetMapView, this, &view);
    message->SetResult(view);
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

}  // namespace qrl
