/*
 * Keeps finished inks at two levels: a cache in each face, guarded by a lock, and a small memo per
 * thread. Both are looked up by the key that Key builds, and the memo adds the face's serial
 * because it serves many faces.
 */
#include "text/ink_cache.h"

#include <atomic>

#include "text/text_face.h"
#include "text/text_run.h"
#include "thread_owned.h"

namespace platform {

std::u16string InkCache::Key(const char16_t* text, size_t count, const INT* dx, RunLines lines,
                             int32_t angle_tenths) {
  std::u16string key;
  key.reserve(2 + count * (dx ? 3 : 1));
  // The dx flag in the first unit keeps a run with advances from matching a longer text whose
  // units happen to equal them.
  key.push_back(static_cast<char16_t>((lines.underline ? 1 : 0) | (lines.strike_out ? 2 : 0) | (dx ? 4 : 0)));
  key.push_back(static_cast<char16_t>(NormalAngle(angle_tenths)));
  key.append(text, count);
  if (dx)
    for (size_t i = 0; i < count; ++i) {
      const uint32_t a = static_cast<uint32_t>(dx[i]);
      key.push_back(static_cast<char16_t>(a & 0xFFFF));
      key.push_back(static_cast<char16_t>(a >> 16));
    }
  return key;
}

std::shared_ptr<const CachedInk> InkCache::find(const std::u16string& key) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : found->second;
}

std::shared_ptr<const CachedInk> InkCache::keep(const std::u16string& key, CachedInk ink) {
  auto kept = std::make_shared<const CachedInk>(std::move(ink));
  const size_t bytes = kept->ink.bytes() + key.size() * sizeof(char16_t);
  if (bytes > kMaxInkBytes) return kept;
  std::lock_guard<std::mutex> hold(lock_);
  // Everything goes at once, so no order of use is tracked.
  if (entries_.size() >= kMaxEntries || bytes_ + bytes > kMaxBytes) {
    entries_.clear();
    bytes_ = 0;
  }
  // If another thread kept this key first, its entry stays and the bytes are not counted twice.
  if (entries_.emplace(key, kept).second) bytes_ += bytes;
  return kept;
}

uint64_t TextFace::NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

InkMemo* InkMemo::Mine() { return ThreadOwned<InkMemo>::Get(); }

size_t InkMemo::SlotOf(uint64_t face, const std::u16string& key) {
  // Mixes serial and units into a slot number; a collision only overwrites a slot, as InkOf
  // compares both in full.
  uint64_t h = face * 0x9E3779B97F4A7C15ull;
  for (char16_t unit : key) h = (h ^ unit) * 0x100000001B3ull;
  return static_cast<size_t>((h ^ (h >> 29)) % kSlots);
}

size_t InkCache::size() {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

}  // namespace platform
