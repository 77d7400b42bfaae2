// The debugger output.
//
// There is no debugger to attach here: the texts go, as UTF-8 and unchanged (no line
// feed is added), to the debug log "debug.log" of the program folder, begun anew once it
// passes 1 MiB. The platform setting "debug_output = stderr" (GNX_DEBUG_OUTPUT=stderr)
// writes them to stderr as well; by default the terminal sees none of them. The latest
// ones are kept for tests, like the message boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

void OutputDebugStringW(LPCWSTR text);

namespace platform {

inline constexpr char kDebugLogName[] = "debug.log";
inline constexpr char kDebugOutputKey[] = "debug_output";

// Whether the setting asks for the texts on stderr too.
bool DebugOutputToStderr();

// The last texts written, oldest first (at most 64); for tests.
std::vector<std::u16string> RecentDebugOutput();
void ClearRecentDebugOutput();

}  // namespace platform
