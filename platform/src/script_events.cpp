#include "platform/script_events.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

// Every announcement gets the next number; a name keeps the number of its latest.
struct TEvents {
  std::mutex lock;
  uint64_t last = 0;
  std::map<std::string, uint64_t> latest;
};

TEvents& Events() {
  static TEvents events;
  return events;
}

}  // namespace

void AnnounceScriptEvent(const std::string& name) {
  TEvents& e = Events();
  std::lock_guard<std::mutex> guard(e.lock);
  e.latest[name] = ++e.last;
}

uint64_t ScriptEventMark() {
  TEvents& e = Events();
  std::lock_guard<std::mutex> guard(e.lock);
  return e.last;
}

bool ScriptEventSince(const std::string& name, uint64_t mark) {
  TEvents& e = Events();
  std::lock_guard<std::mutex> guard(e.lock);
  const auto found = e.latest.find(name);
  return found != e.latest.end() && found->second > mark;
}

}  // namespace platform
