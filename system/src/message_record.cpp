/*
 * Holds the latest messages in one process-wide list, which Note fills and the public functions
 * copy out or empty, each under the same mutex.
 */
#include "gnxsys/message_record.h"

#include <mutex>

#include "message_record_internal.h"

namespace gnxsys {
namespace {

constexpr size_t kKeptRecords = 64;

struct Recent {
  std::mutex lock;
  std::vector<TMessageRecord> records;
};

Recent& RecentState() {
  static Recent* recent = new Recent;  // outlives every static destructor
  return *recent;
}

}  // namespace

std::vector<TMessageRecord> RecentMessages() {
  Recent& r = RecentState();
  std::lock_guard<std::mutex> guard(r.lock);
  // The copy is made before the guard unlocks, so a later Note cannot alter the caller's list.
  return r.records;
}

void ClearRecentMessages() {
  Recent& r = RecentState();
  std::lock_guard<std::mutex> guard(r.lock);
  r.records.clear();
}

namespace message_record {

void Note(const char16_t* key, const char16_t* text) {
  TMessageRecord record{key ? key : u"", text ? text : u""};
  Recent& r = RecentState();
  std::lock_guard<std::mutex> guard(r.lock);
  // The front is the oldest record: the 65th message drops the first, keeping order of arrival.
  if (r.records.size() == kKeptRecords) r.records.erase(r.records.begin());
  r.records.push_back(std::move(record));
}

}  // namespace message_record
}  // namespace gnxsys
