#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

#include "platform/display.h"
#include "platform/scripted_answers.h"
#include "platform/utf16.h"

namespace platform {

// The real window, made when a script waits to answer it (message_box_window.cpp).
int MessageBoxWindow(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

namespace {

constexpr size_t kKeptRecords = 64;

struct Recent {
  std::mutex lock;
  std::vector<MessageBoxRecord> records;
};

Recent& RecentState() {
  static Recent* recent = new Recent;
  return *recent;
}

int DefaultButton(UINT type) {
  const UINT buttons = type & 0x0F;
  const UINT def = (type >> 8) & 0x0F;  // 0 first, 1 second, 2 third
  switch (buttons) {
    case MB_OKCANCEL: return def == 1 ? IDCANCEL : IDOK;
    case MB_YESNO: return def == 1 ? IDNO : IDYES;
    case MB_YESNOCANCEL: return def == 2 ? IDCANCEL : def == 1 ? IDNO : IDYES;
    default: return IDOK;
  }
}

}  // namespace

std::vector<MessageBoxRecord> RecentMessageBoxes() {
  Recent& r = RecentState();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.records;
}

void ClearRecentMessageBoxes() {
  Recent& r = RecentState();
  std::lock_guard<std::mutex> guard(r.lock);
  r.records.clear();
}

}  // namespace platform

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  platform::Recent& r = platform::RecentState();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.records.size() == platform::kKeptRecords) r.records.erase(r.records.begin());
    r.records.push_back({text ? std::u16string(text) : std::u16string(),
                         caption ? std::u16string(caption) : std::u16string(), type});
  }
  // On a desktop a person must see the box and answer it: on stderr alone it would say
  // nothing to them, and its question would be answered without being asked.
  if (platform::MessageBoxAnswerWaiting() || platform::IsX11DisplayOpen())
    return platform::MessageBoxWindow(owner, text, caption, type);
  std::string line = "[" + platform::ToUtf8(caption) + "] " + platform::ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return platform::DefaultButton(type);
}
