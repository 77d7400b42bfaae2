// The user the server's operations act for: the process client's user.
#pragma once

namespace gnx {

class CUser;

// The process client's user; null while there is no connected process client or it
// has no user. Never raises.
CUser* CurrentUser();

}  // namespace gnx
