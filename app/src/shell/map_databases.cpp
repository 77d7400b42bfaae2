#include "shell/map_databases.h"

#include "gnx/any_server.h"
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/server.h"

namespace qrl {

namespace {

constexpr uint16_t kSystemBaseID = 0;
constexpr uint16_t kNoBaseID = 255;

}  // namespace

bool HasSeveralMapDatabases() {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  if (!client || !client->IsConnected()) return true;
  gnx::CArray<gnx::CDatabaseProxy>* proxies = client->GetServer()->GetDatabaseProxies();
  uint32_t maps = 0;
  for (uint32_t i = 0; i < proxies->GetCount(); ++i) {
    gnx::CDatabaseProxy* proxy = proxies->GetAt(i);
    if (!proxy) continue;
    const uint16_t base = proxy->GetBaseID();
    if (base != kSystemBaseID && base != gnx::kResourceBaseID && base != kNoBaseID) ++maps;
  }
  return maps != 1;
}

}  // namespace qrl
