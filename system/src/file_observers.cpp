// Until the system information object exists, every write is allowed and uncounted.
#include "file_observers.h"

namespace gnxsys::file_observers {

bool AllowWrite(const void*, int64_t) { return true; }
int64_t ReadSize() { return 0; }
int64_t WriteSize() { return 0; }

}  // namespace gnxsys::file_observers
