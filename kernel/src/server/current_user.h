// The user the server's operations act for: the process client's user.
#pragma once

namespace gnx {

class CUser;

// The process client's user; null while there is none.
CUser* CurrentUser();

namespace internal {
// Until the client keeps its own user: the user CurrentUser answers (not owned; null
// for none).
void SetCurrentUser(CUser* user);
}  // namespace internal

}  // namespace gnx
