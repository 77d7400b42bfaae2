#include "platform/debug_output.h"

#include <cstdio>
#include <mutex>

#include "platform/utf16.h"

namespace platform {
namespace {

constexpr size_t kKeptTexts = 64;

struct Recent {
  std::mutex lock;
  std::vector<std::u16string> texts;
};

Recent& RecentState() {
  static Recent* recent = new Recent;  // outlives every static destructor
  return *recent;
}

}  // namespace

std::vector<std::u16string> RecentDebugOutput() {
  Recent& r = RecentState();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.texts;
}

void ClearRecentDebugOutput() {
  Recent& r = RecentState();
  std::lock_guard<std::mutex> guard(r.lock);
  r.texts.clear();
}

}  // namespace platform

void OutputDebugStringW(LPCWSTR text) {
  platform::Recent& r = platform::RecentState();
  std::u16string s = text ? std::u16string(text) : std::u16string();
  std::string bytes = platform::ToUtf8(s);
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.texts.size() == platform::kKeptTexts) r.texts.erase(r.texts.begin());
  r.texts.push_back(std::move(s));
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}
