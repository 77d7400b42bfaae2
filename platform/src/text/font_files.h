// Where the DejaVu faces live: the Debian packages fonts-dejavu-core (regular, bold)
// and fonts-dejavu-extra (oblique, bold oblique). No font configuration is consulted.
#pragma once

#include <string>

namespace platform {

// The file of DejaVu Sans in the style asked for.
std::string DejaVuFile(bool bold, bool italic);

}  // namespace platform
