#include "current_user.h"

#include "gnx/client.h"

namespace gnx {

// Asked only while the process client is connected: its GetUser raises otherwise.
CUser* CurrentUser() {
  CClient* client = CAnyObject::GetClient();
  return client && client->IsConnected() ? client->GetUser() : nullptr;
}

}  // namespace gnx
