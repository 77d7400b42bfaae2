// Runs a call on a thread of its own and tells what it raised there: the tests of the
// kernel's thread rule (a call from a thread that does not own the databases is refused)
// ask it of tables, indexes, layers alike.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "gnxsys/exception.h"
#include "gnxsys/message_record.h"
#include "platform/utf16.h"

namespace gnx::testing {

// What a call raised on another thread: the key the message sink was given last and the
// exception's text; both empty when it did not raise.
struct TRefusal {
  std::string key;
  std::string text;
};

// Runs call on a new thread and waits for it to end.
inline TRefusal OnAnotherThread(const std::function<void()>& call) {
  TRefusal refusal;
  std::thread([&] {
    try {
      call();
    } catch (const gnxsys::CException& e) {
      refusal.text = platform::ToUtf8(e.GetText());
      const auto messages = gnxsys::RecentMessages();
      if (!messages.empty()) refusal.key = platform::ToUtf8(messages.back().key);
    }
  }).join();
  return refusal;
}

}  // namespace gnx::testing
