// The debugger output.
//
// Without a debugger attached, the texts go to stderr as UTF-8, unchanged (no line
// feed is added). The latest ones are kept for tests, like the message boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

void OutputDebugStringW(LPCWSTR text);

namespace platform {

// The last texts written, oldest first (at most 64); for tests.
std::vector<std::u16string> RecentDebugOutput();
void ClearRecentDebugOutput();

}  // namespace platform
