/*
 * Reads a 64-bit little-endian ELF image held in memory and answers questions about its sections,
 * dynamic symbols, needed libraries, notes and load layout. The constructor checks the header and
 * builds the section list; later queries walk that list or the program headers and go back to the
 * same bytes, so the buffer must outlive the object. Numbers from the file pass through
 * bounds-checked readers or a section range check before they lead to data. An image without a
 * section table is still valid: it yields no symbols, libraries or notes, but its base address and
 * stack size can still be found.
 */
#include "elf_image.h"

#include <elf.h>

#include <map>

namespace gnxsys::elf {
namespace {

// Limits on counts that come from the file, so a damaged header cannot cause a huge allocation or
// a very long loop. Exceeding kMaxSections rejects the image; the other three only cut a walk
// short.
constexpr uint64_t kMaxSections = 65535;
constexpr uint64_t kMaxSymbols = 1u << 20;
constexpr uint64_t kMaxDynamic = 1u << 16;
constexpr uint64_t kMaxVersionNeeds = 4096;

}  // namespace

// valid_ is set only at the two points that accept the image, so every early return is a
// rejection.
Image::Image(const uint8_t* data, size_t size) : data_(data), size_(size) {
  if (data == nullptr || size < sizeof(Elf64_Ehdr)) return;
  if (data[EI_MAG0] != ELFMAG0 || data[EI_MAG1] != ELFMAG1 || data[EI_MAG2] != ELFMAG2 || data[EI_MAG3] != ELFMAG3 ||
      data[EI_CLASS] != ELFCLASS64 || data[EI_DATA] != ELFDATA2LSB || data[EI_VERSION] != EV_CURRENT)
    return;
  uint16_t shentsize = 0, shnum = 0, shstrndx = 0;
  uint64_t shoff = 0;
  // The numbers are field offsets in the 64-byte ELF header. The size check above covers them all,
  // so these results need no test.
  Read16(16, type_);
  Read16(18, machine_);
  Read64(32, program_offset_);
  Read64(40, shoff);
  Read16(54, program_entry_size_);
  Read16(56, program_count_);
  Read16(58, shentsize);
  Read16(60, shnum);
  Read16(62, shstrndx);
  // A program header table that does not fit is treated as absent rather than fatal. The offset is
  // compared first so that the subtraction cannot wrap, and dividing avoids an overflowing
  // product: with 1000 bytes left and 56-byte entries, at most 17 entries are accepted.
  if (program_count_ != 0 && (program_entry_size_ < sizeof(Elf64_Phdr) || program_offset_ > size_ ||
                              (size_ - program_offset_) / program_entry_size_ < program_count_))
    program_count_ = 0;
  if (shoff == 0 && shnum == 0) {
    valid_ = true;  // no section table: a stripped image still loads
    return;
  }
  if (shentsize < sizeof(Elf64_Shdr) || shoff > size_) return;
  uint64_t count = shnum;
  if (count == 0) {  // more sections than the header can count: the first entry holds it
    if (!Read64(shoff + 32, count)) return;
  }
  // Must come before the resize and the loop: it bounds the allocation and guarantees that each
  // entry's fixed fields lie inside the file.
  if (count > kMaxSections || (size_ - shoff) / shentsize < count) return;
  sections_.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = shoff + i * shentsize;
    Section& s = sections_[i];
    uint32_t name = 0, link = 0, info = 0;
    Read32(at, name);
    Read32(at + 4, s.type);
    Read64(at + 8, s.flags);
    Read64(at + 16, s.address);
    Read64(at + 24, s.offset);
    Read64(at + 32, s.size);
    Read32(at + 40, link);
    Read32(at + 44, info);
    Read64(at + 48, s.alignment);
    Read64(at + 56, s.entry_size);
    s.link = link;
    s.info = info;
    // Parks the name's string table offset as decimal text, because the section holding the names
    // may come later in the table.
    s.name = std::to_string(name);  // resolved below
  }
  // An index outside the table gives null, for which String returns an empty text: the sections
  // stay usable but have no names.
  const Section* names = shstrndx < count ? &sections_[shstrndx] : nullptr;
  for (Section& s : sections_) s.name = String(names, std::stoull(s.name));
  valid_ = true;
}

// The test is written as size_ - at, not at + 2, because at may come from the file and the sum
// could wrap. On failure v is untouched, so callers rely on the value they initialised it with.
// The wider readers follow the same rule.
bool Image::Read16(uint64_t at, uint16_t& v) const {
  if (at > size_ || size_ - at < 2) return false;
  v = static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
  return true;
}

bool Image::Read32(uint64_t at, uint32_t& v) const {
  if (at > size_ || size_ - at < 4) return false;
  v = 0;
  // Assembles from the highest byte down, which needs no alignment and does not depend on the
  // host's byte order.
  for (int i = 3; i >= 0; --i) v = v << 8 | data_[at + i];
  return true;
}

bool Image::Read64(uint64_t at, uint64_t& v) const {
  if (at > size_ || size_ - at < 8) return false;
  v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | data_[at + i];
  return true;
}

bool Image::Bytes(const Section& s, const uint8_t*& data, size_t& size) const {
  // A SHT_NOBITS section occupies no file bytes; its size describes memory only, so it must not be
  // used as a file range.
  if (s.type == SHT_NOBITS || s.offset > size_ || s.size > size_ - s.offset) return false;
  data = data_ + s.offset;
  size = s.size;
  return true;
}

std::string Image::String(const Section* strings, uint64_t offset) const {
  const uint8_t* data;
  size_t size;
  if (strings == nullptr || strings->type != SHT_STRTAB || !Bytes(*strings, data, size) || offset >= size) return {};
  std::string out;
  // Stops at the zero byte, the end of the section or kMaxName, so an unterminated string cannot
  // run past its table.
  for (uint64_t i = offset; i < size && data[i] != 0 && out.size() < kMaxName; ++i) out += static_cast<char>(data[i]);
  return out;
}

const Section* Image::Linked(const Section& s) const { return s.link < sections_.size() ? &sections_[s.link] : nullptr; }

const Section* Image::FindSection(const std::string& name) const {
  for (const Section& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

void Image::Exports(const std::function<void(const std::string&, uint64_t)>& report) const {
  for (const Section& s : sections_) {
    const uint8_t* data;
    size_t size;
    if (s.type != SHT_DYNSYM || !Bytes(s, data, size)) continue;
    const uint64_t count = std::min<uint64_t>(size / sizeof(Elf64_Sym), kMaxSymbols);
    const Section* names = Linked(s);
    // Entry 0 of a symbol table is the reserved null symbol.
    for (uint64_t i = 1; i < count; ++i) {
      const uint64_t at = s.offset + i * sizeof(Elf64_Sym);
      uint32_t name = 0;
      uint16_t section = 0;
      uint64_t value = 0;
      Read32(at, name);
      // Read directly: count comes from a size that Bytes has checked, so the whole entry is
      // inside the file.
      const uint8_t info = data_[at + 4];
      Read16(at + 6, section);
      Read64(at + 8, value);
      const int kind = ELF64_ST_TYPE(info);
      // An undefined symbol is an import, and section and file symbols name no exported item.
      if (section == SHN_UNDEF || kind == STT_SECTION || kind == STT_FILE) continue;
      const std::string text = String(names, name);
      if (!text.empty()) report(text, value);
    }
  }
}

std::vector<std::string> Image::Needed() const {
  std::vector<std::string> out;
  for (const Section& s : sections_) {
    const uint8_t* data;
    size_t size;
    if (s.type != SHT_DYNAMIC || !Bytes(s, data, size)) continue;
    const uint64_t count = std::min<uint64_t>(size / sizeof(Elf64_Dyn), kMaxDynamic);
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t tag = 0, value = 0;
      Read64(s.offset + i * sizeof(Elf64_Dyn), tag);
      Read64(s.offset + i * sizeof(Elf64_Dyn) + 8, value);
      // DT_NULL ends the table even when the section has spare entries after it.
      if (tag == DT_NULL) break;
      if (tag == DT_NEEDED) {
        const std::string name = String(Linked(s), value);
        if (!name.empty()) out.push_back(name);
      }
    }
  }
  return out;
}

// Symbols do not name their library, so the link is made through versions: the version needs map
// an index to a library, and the version table gives each symbol its index. Symbols without such
// an index are not reported by name.
void Image::Imports(const std::function<void(const std::string&, const std::string&)>& report) const {
  const std::vector<std::string> needed = Needed();
  // Version index -> library, from the version needs.
  std::map<uint16_t, std::string> library_of_version;
  for (const Section& s : sections_) {
    const uint8_t* data;
    size_t size;
    if (s.type != SHT_GNU_verneed || !Bytes(s, data, size)) continue;
    uint64_t at = s.offset;
    for (uint64_t n = 0; n < std::min<uint64_t>(s.info, kMaxVersionNeeds); ++n) {
      uint16_t aux_count = 0;
      uint32_t file = 0, aux = 0, next = 0;
      // The whole fixed record must fit in what is left of the section, since at was advanced by
      // an offset from the file.
      if (at - s.offset > s.size || s.offset + s.size - at < sizeof(Elf64_Verneed)) break;
      Read16(at + 2, aux_count);
      Read32(at + 4, file);
      Read32(at + 8, aux);
      Read32(at + 12, next);
      const std::string library = String(Linked(s), file);
      uint64_t a = at + aux;
      for (uint16_t k = 0; k < aux_count && k < kMaxVersionNeeds; ++k) {
        if (a < s.offset || a - s.offset > s.size || s.offset + s.size - a < sizeof(Elf64_Vernaux)) break;
        uint16_t other = 0;
        uint32_t aux_next = 0;
        Read16(a + 6, other);
        Read32(a + 12, aux_next);
        // The top bit of a version index is the hidden flag, not part of the number; it is masked
        // here and in the lookup so that both sides match.
        library_of_version[other & 0x7FFF] = library;
        if (aux_next == 0) break;
        a += aux_next;
      }
      if (next == 0) break;
      at += next;
    }
  }
  const Section* versions = nullptr;
  for (const Section& s : sections_)
    if (s.type == SHT_GNU_versym) versions = &s;

  std::map<std::string, std::vector<std::string>> functions;
  for (const Section& s : sections_) {
    const uint8_t* data;
    size_t size;
    if (s.type != SHT_DYNSYM || !Bytes(s, data, size)) continue;
    const uint64_t count = std::min<uint64_t>(size / sizeof(Elf64_Sym), kMaxSymbols);
    for (uint64_t i = 1; i < count && versions != nullptr; ++i) {
      const uint64_t at = s.offset + i * sizeof(Elf64_Sym);
      uint32_t name = 0;
      // section starts as 1, not SHN_UNDEF, so an unread field would not pass for an import.
      uint16_t section = 1, version = 0;
      Read32(at, name);
      Read16(at + 6, section);
      // The version table runs parallel to the symbols with two bytes per entry: symbol 5 has its
      // version at byte 10.
      if (section != SHN_UNDEF || i >= versions->size / 2 || !Read16(versions->offset + 2 * i, version)) continue;
      auto library = library_of_version.find(version & 0x7FFF);
      const std::string text = String(Linked(s), name);
      if (library != library_of_version.end() && !text.empty()) functions[library->second].push_back(text);
    }
  }
  // Reports in the order of the needed list. Functions tied to a library that is not on it are
  // dropped.
  for (const std::string& library : needed) {
    auto it = functions.find(library);
    if (it == functions.end() || it->second.empty()) {
      report(std::string(), library);  // listed once, with no function we can tie to it
      continue;
    }
    for (const std::string& function : it->second) report(function, library);
    functions.erase(it);  // a library needed twice is reported once
  }
}

void Image::Notes(const std::function<void(const std::string&, uint32_t, const uint8_t*, size_t)>& visit) const {
  for (const Section& s : sections_) {
    const uint8_t* data;
    size_t size;
    if (s.type != SHT_NOTE || !Bytes(s, data, size)) continue;
    size_t at = 0;
    for (int guard = 0; guard < 1024 && size - at >= 12; ++guard) {
      const uint32_t name_size = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
      const uint32_t desc_size = data[at + 4] | data[at + 5] << 8 | data[at + 6] << 16 | static_cast<uint32_t>(data[at + 7]) << 24;
      const uint32_t type = data[at + 8] | data[at + 9] << 8 | data[at + 10] << 16 | static_cast<uint32_t>(data[at + 11]) << 24;
      // Sizes are rounded up to 4 in 64 bits, so a size near the 32-bit limit cannot wrap to a
      // small one. A 4-byte name and a 20-byte descriptor advance at by 12 + 4 + 20 = 36.
      const uint64_t name_padded = (static_cast<uint64_t>(name_size) + 3) / 4 * 4;
      const uint64_t desc_padded = (static_cast<uint64_t>(desc_size) + 3) / 4 * 4;
      // Tests the unpadded descriptor size, so a last note without its trailing padding is still
      // visited; the check after the visit then ends the walk.
      if (name_padded > size - at - 12 || desc_size > size - at - 12 - name_padded) break;
      std::string owner(reinterpret_cast<const char*>(data + at + 12), name_size);
      if (!owner.empty() && owner.back() == '\0') owner.pop_back();
      visit(owner, type, data + at + 12 + name_padded, desc_size);
      if (desc_padded > size - at - 12 - name_padded) break;
      at += 12 + name_padded + desc_padded;
    }
  }
}

std::vector<uint8_t> Image::BuildId() const {
  std::vector<uint8_t> id;
  Notes([&id](const std::string& owner, uint32_t type, const uint8_t* desc, size_t size) {
    // Notes cannot be stopped early, so id.empty() keeps the first identifier found. Without one
    // the result is empty.
    if (owner == "GNU" && type == NT_GNU_BUILD_ID && id.empty()) id.assign(desc, desc + size);
  });
  return id;
}

bool Image::ImageVersion(uint32_t& major, uint32_t& minor) const {
  bool found = false;
  Notes([&](const std::string& owner, uint32_t type, const uint8_t* desc, size_t size) {
    // The first matching note wins. Without one, major and minor stay untouched and the result is
    // false.
    if (owner != "GNX" || type != 1 || size < 8 || found) return;
    major = desc[0] | desc[1] << 8 | desc[2] << 16 | static_cast<uint32_t>(desc[3]) << 24;
    minor = desc[4] | desc[5] << 8 | desc[6] << 16 | static_cast<uint32_t>(desc[7]) << 24;
    found = true;
  });
  return found;
}

uint64_t Image::ImageBase() const {
  // UINT64_MAX marks that no loadable segment was seen and becomes 0, which is also the answer for
  // an image linked at address 0.
  uint64_t base = UINT64_MAX;
  for (uint16_t i = 0; i < program_count_; ++i) {
    const uint64_t at = program_offset_ + static_cast<uint64_t>(i) * program_entry_size_;
    uint32_t type = 0;
    uint64_t address = 0;
    Read32(at, type);
    Read64(at + 16, address);
    if (type == PT_LOAD && address < base) base = address;
  }
  return base == UINT64_MAX ? 0 : base;
}

uint64_t Image::StackSize() const {
  for (uint16_t i = 0; i < program_count_; ++i) {
    const uint64_t at = program_offset_ + static_cast<uint64_t>(i) * program_entry_size_;
    uint32_t type = 0;
    uint64_t memory = 0;
    Read32(at, type);
    Read64(at + 40, memory);
    // 0 can mean that the header is absent or that it states no size.
    if (type == PT_GNU_STACK) return memory;
  }
  return 0;
}

}  // namespace gnxsys::elf
