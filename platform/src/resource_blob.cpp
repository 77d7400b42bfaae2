/*
 * Reads and writes a little-endian container of resources: a header, a table of fixed-size
 * entries, then the names and data that entries point to by offsets from the blob's start.
 * ParseResourceBlobs walks blobs laid end to end, reads every field through the bounds-checked
 * Reader and appends items that point into the caller's buffer, so that buffer must outlive them.
 * ResourceBlobWriter gathers items through Add, and Finish lays them out as one blob of the same
 * format. Keys are numbers or names, and names compare without regard to case.
 */
#include "platform/resource_blob.h"

namespace platform {
namespace {

// Upper-cases one UTF-16 unit by fixed ranges, so the result never depends on the locale. U+00F7
// is the division sign inside a run of letters and stays as it is.
uint16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  // These Cyrillic letters lie 80 above their capitals, not 32: 0x451 becomes 0x401.
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U16(size_t at, uint16_t& v) const {
    // Testing at first keeps size_ - at from wrapping; at + 2 > size_ could overflow for a huge
    // offset.
    if (at > size_ || size_ - at < 2) return false;
    v = static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
    return true;
  }
  bool U32(size_t at, uint32_t& v) const {
    if (at > size_ || size_ - at < 4) return false;
    v = static_cast<uint32_t>(data_[at]) | static_cast<uint32_t>(data_[at + 1]) << 8 |
        static_cast<uint32_t>(data_[at + 2]) << 16 | static_cast<uint32_t>(data_[at + 3]) << 24;
    return true;
  }
  // A reference with the kNumericRef bit carries the number in its low 16 bits; any other is the
  // offset of a 16-bit length followed by that many units. An empty name is refused, and a failed
  // read leaves key untouched.
  bool Key(uint32_t ref, ResourceKey& key) const {
    if (ref & kNumericRef) {
      key = ResourceKey::Number(static_cast<uint16_t>(ref));
      return true;
    }
    uint16_t length;
    // U16 has proved that ref + 2 fits, so the subtraction cannot wrap. With 9 bytes left after
    // the length, at most 4 units pass.
    if (!U16(ref, length) || length == 0 || (size_ - ref - 2) / 2 < length) return false;
    key.id = 0;
    key.name.resize(length);
    for (uint16_t i = 0; i < length; ++i) {
      uint16_t unit = 0;  // in range: the length was checked against the size above
      U16(ref + 2 + 2u * i, unit);
      key.name[i] = static_cast<char16_t>(unit);
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Align(std::vector<uint8_t>& out, size_t to) {
  while (out.size() % to) out.push_back(0);
}

}  // namespace

// A number never equals a name. Fold maps one unit to one unit, so names of different lengths can
// be told apart before any folding.
bool ResourceKey::Matches(const ResourceKey& other) const {
  if (IsName() != other.IsName()) return false;
  if (!IsName()) return id == other.id;
  if (name.size() != other.name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (Fold(name[i]) != Fold(other.name[i])) return false;
  return true;
}

// Returns false at the first damaged blob; items of the blobs before it stay in out, while none of
// the damaged one's are added. Trailing bytes too few for a header are ignored.
bool ParseResourceBlobs(const uint8_t* data, size_t size, std::vector<ResourceItem>& out) {
  size_t at = 0;
  while (size - at >= kBlobHeaderSize) {
    Reader head(data + at, size - at);
    uint32_t magic, total, count;
    uint16_t version;
    head.U32(0, magic);
    head.U16(4, version);
    head.U32(8, total);
    head.U32(12, count);
    if (magic == 0 && total == 0) break;  // padding after the last blob
    // The lower bound on total keeps the subtraction below from wrapping and makes every round
    // advance. Dividing the room by the entry size bounds count without a product that could
    // overflow.
    if (magic != kBlobMagic || version != kBlobVersion || total < kBlobHeaderSize || total > size - at ||
        count > (total - kBlobHeaderSize) / kBlobEntrySize)
      return false;
    // Limited to total, not to the rest of the buffer, so that no reference can reach into the
    // next blob.
    const Reader blob(data + at, total);
    std::vector<ResourceItem> items;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t e = kBlobHeaderSize + static_cast<size_t>(i) * kBlobEntrySize;
      uint32_t type_ref = 0, name_ref = 0, offset = 0, length = 0, language = 0;
      // An entry cut off by the blob's end is a damaged table, not one of zeros.
      if (!blob.U32(e, type_ref) || !blob.U32(e + 4, name_ref) || !blob.U32(e + 8, offset) ||
          !blob.U32(e + 12, length) || !blob.U32(e + 16, language))
        return false;
      ResourceItem item;
      if (!blob.Key(type_ref, item.type) || !blob.Key(name_ref, item.name)) return false;
      // An empty resource may sit exactly at the blob's end: offset equal to total passes with
      // length 0.
      if (offset > total || length > total - offset) return false;
      item.language = language;
      item.data = data + at + offset;
      item.size = length;
      items.push_back(std::move(item));
    }
    out.insert(out.end(), items.begin(), items.end());
    at += total;
    // Blobs start at multiples of 8 from the buffer's start: at 20 this adds 4, at 24 nothing.
    at += (8 - at % 8) % 8;
    // The last blob may lack its padding; leaving here also keeps size - at in the loop condition
    // from wrapping.
    if (at > size) break;
  }
  return true;
}

void ResourceBlobWriter::Add(const ResourceKey& type, const ResourceKey& name, const std::vector<uint8_t>& data,
                             uint32_t language) {
  items_.push_back(Item{type, name, language, data});
}

std::vector<uint8_t> ResourceBlobWriter::Finish() const {
  std::vector<uint8_t> out;
  Put32(out, kBlobMagic);
  Put16(out, kBlobVersion);
  Put16(out, 0);
  Put32(out, 0);  // total size, set below
  Put32(out, static_cast<uint32_t>(items_.size()));
  Put32(out, 0);
  const size_t entries = out.size();
  // The whole table is reserved before any name or data is appended, so entries keep their places
  // and are filled in by index as the offsets become known.
  out.resize(entries + items_.size() * kBlobEntrySize, 0);
  // Numbers take no space outside the entry. A name is appended at the current end, so this call
  // can grow out and move its storage.
  auto key_ref = [&out](const ResourceKey& key) -> uint32_t {
    if (!key.IsName()) return kNumericRef | key.id;
    Align(out, 4);
    const uint32_t at = static_cast<uint32_t>(out.size());
    Put16(out, static_cast<uint16_t>(key.name.size()));
    for (char16_t c : key.name) Put16(out, c);
    return at;
  };
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    const size_t e = entries + i * kBlobEntrySize;
    // key_ref has finished appending before Set32 indexes out, so the write lands in the storage
    // as it is after any move.
    Set32(out, e, key_ref(item.type));
    Set32(out, e + 4, key_ref(item.name));
    Align(out, 4);
    Set32(out, e + 8, static_cast<uint32_t>(out.size()));
    Set32(out, e + 12, static_cast<uint32_t>(item.data.size()));
    Set32(out, e + 16, item.language);
    out.insert(out.end(), item.data.begin(), item.data.end());
  }
  // The padding counts in the total: 45 bytes become 48, and 48 is what goes to offset 8.
  Align(out, 8);
  Set32(out, 8, static_cast<uint32_t>(out.size()));
  return out;
}

}  // namespace platform
