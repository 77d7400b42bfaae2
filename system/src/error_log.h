// The error log "Errors.txt" in the program's folder: one UTF-8 line per message.
#pragma once

#include <string>

namespace gnxsys::error_log {

constexpr char kFileName[] = "Errors.txt";

// Appends stamp + text + LF in one write, so that lines of concurrent callers never
// mix. The file is created (mode 0600) when missing and never followed through a
// symbolic link. False when it cannot be opened; write errors are ignored.
bool Append(const char16_t* text);

}  // namespace gnxsys::error_log
