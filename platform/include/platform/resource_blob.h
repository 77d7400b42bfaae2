// The stored form of a module's resources: one blob that the resource compiler writes
// into a section "gnxres" of the module and that the module registers at load.
//
// Layout (little-endian, offsets from the start of the blob):
//   header, 20 bytes: "GNXR", u16 version (1), u16 0, u32 total size, u32 count,
//                     u32 0 (reserved)
//   count entries, 20 bytes each:
//     u32 type reference, u32 name reference, u32 data offset, u32 data size,
//     u32 language (0: neutral; else the handheld's language id, 0x419 ...)
//   strings and data, each 4-byte aligned.
// A reference with bit 31 set is a numeric id (low 16 bits); otherwise it is the offset
// of a name: u16 length, then that many UTF-16 units.
//
// Several blobs may follow one another (each starts 8-byte aligned), as when a module
// links more than one table. Readers check every offset, size and count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Numeric resource types, as the handheld numbers them.
constexpr uint16_t kResCursor = 1;
constexpr uint16_t kResBitmap = 2;
constexpr uint16_t kResIcon = 3;
constexpr uint16_t kResMenu = 4;
constexpr uint16_t kResDialog = 5;
constexpr uint16_t kResString = 6;
constexpr uint16_t kResAccelerator = 9;
constexpr uint16_t kResData = 10;
constexpr uint16_t kResGroupCursor = 12;
constexpr uint16_t kResGroupIcon = 14;
constexpr uint16_t kResToolBar = 241;

// A resource type or name: a number, or a text (compared without regard to case).
struct ResourceKey {
  uint16_t id = 0;
  std::u16string name;  // empty: numeric

  static ResourceKey Number(uint16_t id) { return ResourceKey{id, {}}; }
  static ResourceKey Text(std::u16string name) { return ResourceKey{0, std::move(name)}; }
  bool IsName() const { return !name.empty(); }
  bool Matches(const ResourceKey& other) const;
};

struct ResourceItem {
  ResourceKey type;
  ResourceKey name;
  uint32_t language = 0;
  const uint8_t* data = nullptr;  // inside the parsed blob
  uint32_t size = 0;
};

constexpr uint32_t kBlobMagic = 0x52584E47;  // "GNXR"
constexpr uint16_t kBlobVersion = 1;
constexpr size_t kBlobHeaderSize = 20;
constexpr size_t kBlobEntrySize = 20;
constexpr uint32_t kNumericRef = 0x80000000u;

// Appends the items of every blob in [data, data + size) to out. False (out keeps the
// items of the blobs read before) at the first malformed blob.
bool ParseResourceBlobs(const uint8_t* data, size_t size, std::vector<ResourceItem>& out);

// Builds one blob. Items are written in the order added; the output is the same bytes
// for the same input.
class ResourceBlobWriter {
 public:
  void Add(const ResourceKey& type, const ResourceKey& name, const std::vector<uint8_t>& data,
           uint32_t language = 0);
  std::vector<uint8_t> Finish() const;

 private:
  struct Item {
    ResourceKey type, name;
    uint32_t language;
    std::vector<uint8_t> data;
  };
  std::vector<Item> items_;
};

}  // namespace platform
