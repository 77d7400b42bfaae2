#include "admin/dba_start_utility.h"

#include "gnx/any_server.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/map_view.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "shell/map_databases.h"

namespace qrl {

namespace {

intptr_t Whole(const void* pointer) { return reinterpret_cast<intptr_t>(pointer); }

}  // namespace

CQuorlanDBAStartUtility::~CQuorlanDBAStartUtility() = default;

bool CQuorlanDBAStartUtility::GetSettingName(gnx::CString& name) {
  name = u"qrldbastartutility";
  return true;
}

gnx::CDatabaseProxy* CQuorlanDBAStartUtility::SingleMapDatabase() {
  gnx::CDatabaseProxy* single = nullptr;
  CountMapDatabases(&single);
  return single;
}

bool CQuorlanDBAStartUtility::DoActivate() {
  if (m_Opened) return true;
  gnx::CDatabaseProxy* proxy = SingleMapDatabase();
  if (!proxy) return true;
  gnx::CServer* server = GetClient()->GetServer();
  gnx::CClient::SetActiveDBProxy(proxy);
  // The map's icons live in the resource database: attached before the first draw.
  server->GetResourceDatabase();
  gnx::CString name;
  proxy->GetName(name);
  gnx::CDatabase* map = server->GetDatabase(name);
  gnx::CPackage* maps = map ? map->GetObjectPackage()->GetPackage(gnx::CString(kMapsPackage), false) : nullptr;
  gnx::CArray<gnx::CAnyObject>* views = maps ? maps->GetObjects() : nullptr;
  gnx::CAnyObject* view = views && views->GetCount() > 0 ? views->GetAt(0) : nullptr;
  gnx::CClass* cls = server->FindClass(gnx::CString(u"CMapUtil"), true);
  auto* tool = cls && view ? dynamic_cast<gnx::CAnyUtility*>(cls->CreateInstance()) : nullptr;
  if (!tool) return true;
  m_Opened = true;
  gnx::CPtr<gnx::CAnyUtility> hold(tool);
  tool->SetOwner(GetOwner());
  int64_t result = 0;
  tool->RunMessage(u"SetMapView", this, &result, Whole(view));
  if (gnx::CAnyUtility* manager = GetOwner()) manager->RunMessage(u"RunUtility", this, &result, Whole(tool));
  return true;
}

}  // namespace qrl
