// The program's registration: what its exported AutoRegister runs when the kernel
// connects the program as a library.
#pragma once

namespace qrl {

// Registers the program's classes in their fixed order (the order is a stored format:
// the system database files the classes by it). Errors raised by the class registry
// pass to the caller.
void RegisterProgramClasses();

}  // namespace qrl
