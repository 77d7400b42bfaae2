// Module file names and folders.
#pragma once

#include <cstdint>

namespace gnxsys {

// Copies the file name of module into buffer (at most size units, the terminator
// included) and returns the units copied before the terminator; 0 on failure.
// Module 0 (or the program's module handle) is the running program; for other modules
// the result is 0.
uint32_t _GetModuleFileName(uint32_t module, char16_t* buffer, uint32_t size);

// Creates the last folder of path; true on success (false when it exists already).
bool _CreateDirectory(const char16_t* path);
// Removes the empty folder path; true on success.
bool _RemoveDirectory(const char16_t* path);

}  // namespace gnxsys
