// The program's registration in a program that builds or reads the town: the catalogue
// connects the running executable as the program "QuorlanPDA.exe" and calls this, as
// it calls the program's own, so the program's classes are registered in the folder's
// system database and the objects of theirs that the map stores are resolved.
#include "shell/registration.h"

extern "C" void AutoRegister() { qrl::RegisterProgramClasses(); }
