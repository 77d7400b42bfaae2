// The file-write notification of the system information object, as CFile sees it.
#pragma once

#include <cstdint>

namespace gnxsys::file_observers {

// Asks the observers before a write; when they allow it, adds size to the write
// counter. True when the write may go ahead.
bool AllowWrite(const void* buffer, int64_t size);
int64_t ReadSize();
int64_t WriteSize();

}  // namespace gnxsys::file_observers
