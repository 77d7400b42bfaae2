// Captures what the system layer's message sink is given (as "key: text" lines) and
// what goes to the debugger output while it is alive (sent to stderr meanwhile).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gnxsys/message_record.h"
#include "platform/debug_output.h"
#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnx::testing {

class SinkCapture {
 public:
  SinkCapture() {
    gnxsys::ClearRecentMessages();
    platform::SetSetting(platform::kDebugOutputKey, "stderr");
    ::testing::internal::CaptureStderr();
  }
  ~SinkCapture() {
    if (!done_) ::testing::internal::GetCapturedStderr();
    platform::SetSetting(platform::kDebugOutputKey, "");
  }
  // Everything written so far; ends the capture.
  const std::string& Output() {
    if (!done_) {
      for (const auto& m : gnxsys::RecentMessages())
        out_ += LogLine(platform::ToUtf8(m.key), platform::ToUtf8(m.text));
      out_ += ::testing::internal::GetCapturedStderr();
      platform::SetSetting(platform::kDebugOutputKey, "");
      done_ = true;
    }
    return out_;
  }
  // The form a logged line takes for a key and a text.
  static std::string LogLine(const std::string& key, const std::string& text) { return key + ": " + text + "\n"; }

 private:
  bool done_ = false;
  std::string out_;
};

}  // namespace gnx::testing
