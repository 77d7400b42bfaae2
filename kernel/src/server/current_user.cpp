#include "current_user.h"

namespace gnx {
namespace {
CUser* g_CurrentUser = nullptr;
}  // namespace

CUser* CurrentUser() { return g_CurrentUser; }

namespace internal {
void SetCurrentUser(CUser* user) { g_CurrentUser = user; }
}  // namespace internal

}  // namespace gnx
