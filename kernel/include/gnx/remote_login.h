// The login that every remote server of this process uses: one user name and one
// password, both settings of the kernel, never built in.
//
// User name: the platform setting "RemoteUser" (platform.ini or GNX_REMOTEUSER),
// "admin" when it is not set.
// Password: the environment variable GNX_REMOTE_PASSWORD; else the first line of the
// file that the setting "RemotePasswordFile" names, which must be a regular file of
// this process's user that nobody else may read or write (mode 0600 or stricter); else
// empty. A password never comes from platform.ini itself (readable by anyone who can
// read the program folder) and is never logged or shown.
#pragma once

#include <string>

namespace gnx::remote {

std::u16string GetLoginUserName();
std::u16string GetLoginPassword();

}  // namespace gnx::remote
