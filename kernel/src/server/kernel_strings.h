// The kernel's own string table (resources/GNXKernel): texts the server gives its
// predefined groups and users, in the interface language of the client's user.
#pragma once

#include <cstdint>

#include "gnx/string.h"

namespace gnx {

// Ids of the kernel's strings.
constexpr uint32_t kStringGroupName = 102;         // 102-104 by predefined type; 102 also
                                                   // describes "admin"
constexpr uint32_t kStringGroupDescription = 105;  // 105-107 by predefined type
constexpr uint32_t kStringVersionError = 108;   // a database of another system database
constexpr uint32_t kStringUsersGroup = 109;
constexpr uint32_t kStringGuestsGroup = 110;

// Loads string id of the kernel's table into text (CString::Load on the kernel's
// module); false, text unchanged, when there is no such string. Raises as Load does
// while no client's user gives the language.
bool LoadKernelString(uint32_t id, CString& text);

// The interface language of the device: 0 Russian, 1 Ukrainian, 2 English.
int32_t DeviceInterfaceLanguage();

// String id of the kernel's table in the client's user's language, or, while no user
// gives one (a server made before any client connected), in the device's language;
// empty when there is no such string. Never raises.
CString KernelText(uint32_t id);

}  // namespace gnx
