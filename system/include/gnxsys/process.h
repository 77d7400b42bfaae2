// The host name and the end of the process.
#pragma once

#include <cstdint>

namespace gnxsys {

// Stores the host name in buffer (always terminated when size > 0). Returns 0 on
// success, -1 on failure (the name does not fit, or size is not positive).
int32_t GetCurrentHostName(char* buffer, int32_t size);

// Ends the process at once with exit code 0: no destructor or handler runs.
[[noreturn]] void _TerminateProcess();

}  // namespace gnxsys
