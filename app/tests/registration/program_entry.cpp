// The test program stands in for the program file: connecting "QuorlanPDA.exe" in a
// test process runs this, as the kernel runs the program's own AutoRegister.
#include "shell/registration.h"

extern "C" void AutoRegister() { qrl::RegisterProgramClasses(); }
