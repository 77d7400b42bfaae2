// InkCache: the ink of runs a face drew lately, so that a text drawn again (a house
// number among thousands, a street name on every redraw) is laid out and rasterised
// once and only painted after that.
//
// A run's ink is decided by its face (each face keeps its own cache), its units, their
// advances, its lines and its escapement; the key holds all of them that the face
// does not. Bounded: past kMaxEntries entries or kMaxBytes of coverage the cache starts
// afresh, and inks still held by callers live on. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/types.h"
#include "text/text_image.h"

namespace platform {

struct RunLines;

// A run's ink as painting needs it: the coverage cut to the pixels that have any (the
// others paint nothing), and the run's width.
struct CachedInk {
  TextImage ink;
  int64_t width = 0;
};

class InkCache {
 public:
  static constexpr size_t kMaxEntries = 4096;
  static constexpr size_t kMaxBytes = size_t{1} << 20;
  // An ink larger than this is not kept: such a text is rare and would crowd out many.
  static constexpr size_t kMaxInkBytes = size_t{64} << 10;

  // The key of the run of count units of text with lines and angle_tenths; advances
  // are part of it only when dx gives them (else the face decides them from the units).
  static std::u16string Key(const char16_t* text, size_t count, const INT* dx, RunLines lines,
                            int32_t angle_tenths);

  // The ink kept under key, or null.
  std::shared_ptr<const CachedInk> find(const std::u16string& key);

  // Keeps ink under key (unless it is too large) and answers it.
  std::shared_ptr<const CachedInk> keep(const std::u16string& key, CachedInk ink);
  size_t size();

 private:
  std::mutex lock_;
  std::unordered_map<std::u16string, std::shared_ptr<const CachedInk>> entries_;
  size_t bytes_ = 0;
};

// The calling thread's memo of the inks it painted lately, by face serial and key: asked
// before a face's cache, without a lock (see InkOf).
struct InkMemo {
  static constexpr size_t kSlots = 64;
  struct Slot {
    uint64_t face = 0;  // the face's serial; 0 for an empty slot
    std::u16string key;
    std::shared_ptr<const CachedInk> ink;
  };
  Slot slots[kSlots];
  static size_t SlotOf(uint64_t face, const std::u16string& key);
  // Null once the thread's memo was released (a thread that is ending).
  static InkMemo* Mine();
};

}  // namespace platform
