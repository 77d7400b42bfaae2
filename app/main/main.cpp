// QuorlanPDA: the program's entry point.
#include <cstdio>

#include "shell/registration.h"

// The kernel calls it when it connects the program as a library.
extern "C" void AutoRegister() { qrl::RegisterProgramClasses(); }

int main() {
  std::fprintf(stderr, "QuorlanPDA: the program is not built yet; only its libraries are.\n");
  return 1;
}
