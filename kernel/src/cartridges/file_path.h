// Where a file protocol's name leads. Opening files by their path is the protocol's
// job: the system database, its copies and map databases on any storage are named by
// full paths, so an absolute name is taken as it stands. A relative name counts from
// the program folder, as the program's own files do.
#pragma once

#include <string>

namespace gnx::internal {

// The path name leads to, in the file system's bytes; empty for an empty name, a name
// holding a zero character (it would cut the path short) or a name without a file
// part ("/", a name ending in '/').
std::string FilePath(const std::u16string& name);

}  // namespace gnx::internal
