// Where a file protocol may reach: inside the program folder (where the system
// database, its copies and the map databases live). A file name comes from stored
// objects and from callers that build it from outside names, so it is resolved
// before use and refused when it leads elsewhere.
#pragma once

#include <string>

namespace gnx::internal {

// The real path that name leads to (relative names count from the program folder;
// "." and ".." and symbolic links are resolved, the last component need not exist)
// when it lies strictly inside the program folder; empty otherwise, also when the
// folder the file would be in does not exist.
std::string ConfinedPath(const std::u16string& name);

}  // namespace gnx::internal
