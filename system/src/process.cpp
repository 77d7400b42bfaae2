#include "gnxsys/process.h"

#include <unistd.h>

#include <cstdlib>

namespace gnxsys {

int32_t GetCurrentHostName(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return -1;
  if (gethostname(buffer, static_cast<size_t>(size)) != 0) {
    buffer[0] = 0;
    return -1;
  }
  buffer[size - 1] = 0;  // a name cut to size need not be terminated
  return 0;
}

void _TerminateProcess() { std::_Exit(0); }

}  // namespace gnxsys
