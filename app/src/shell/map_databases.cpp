// The map databases the kernel's server knows.
#include "shell/map_databases.h"

#include "gnx/any_server.h"
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/server.h"

namespace qrl {

namespace {

// Counts the connected server's database proxies outside three reserved base ids, and hands back
// the proxy when exactly one remains.
constexpr uint16_t kSystemBaseID = 0;
constexpr uint16_t kNoBaseID = 255;

}  // namespace

bool IsMapDatabaseBase(uint16_t base) {
  return base != kSystemBaseID && base != gnx::kResourceBaseID && base != kNoBaseID;
}

uint32_t CountMapDatabases(gnx::CDatabaseProxy** single) {
  if (single) *single = nullptr;
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  if (!client || !client->IsConnected()) return 0;
  gnx::CArray<gnx::CDatabaseProxy>* proxies = client->GetServer()->GetDatabaseProxies();
  gnx::CDatabaseProxy* found = nullptr;
  uint32_t maps = 0;
  for (uint32_t i = 0; i < proxies->GetCount(); ++i) {
    gnx::CDatabaseProxy* proxy = proxies->GetAt(i);
    if (!proxy || !IsMapDatabaseBase(proxy->GetBaseID())) continue;
    found = proxy;
    ++maps;
  }
  // The loop leaves the last match in found, so it is handed out only when it is also the sole
  // one.
  if (single && maps == 1) *single = found;
  return maps;
}

// Zero gives true as well, for instance without a connected client.
bool HasSeveralMapDatabases() { return CountMapDatabases() != 1; }

}  // namespace qrl
