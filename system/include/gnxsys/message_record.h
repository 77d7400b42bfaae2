// What the message sink was given, for tests.
//
// CException::ShowMessage keeps the key and text of its latest calls in memory, so a
// test can check which key a layer reported without reading the log (which holds
// the text only) or a message box. Safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace gnxsys {

struct TMessageRecord {
  std::u16string key;
  std::u16string text;
};

// The latest calls, oldest first (at most 64).
std::vector<TMessageRecord> RecentMessages();
void ClearRecentMessages();

}  // namespace gnxsys
