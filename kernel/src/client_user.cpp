// The client's user and server. The kernel is single-user: the client always works as
// the predefined user "system".
#include "gnx/client.h"
#include "gnx/kernel_state.h"

namespace gnx {
// GetServer and GetUser answer the server's and the user's classes, which arrive with
// the server (kernel/src/server/).

// The server's users arrive with the server; until then the client keeps no user.
void CClient::TakePredefinedUser() {}

bool CClient::TakeSystemUser() { return true; }

}  // namespace gnx
