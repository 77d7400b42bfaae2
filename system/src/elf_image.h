// A bounded reader of an ELF image in memory (64-bit, little-endian: this machine's).
//
// Every offset, size, count and string of the file is checked against the bytes that
// are there and every walk is capped, so a truncated or crafted file yields nothing
// (or less), never a read outside the buffer. The buffer must outlive the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gnxsys::elf {

constexpr size_t kMaxName = 1023;  // longer names are cut

struct Section {
  std::string name;
  uint32_t type = 0;
  uint64_t flags = 0, address = 0, offset = 0, size = 0, link = 0, info = 0, alignment = 0, entry_size = 0;
};

class Image {
 public:
  Image(const uint8_t* data, size_t size);

  // The identification and header are sound and the section table lies in the file.
  bool IsValid() const { return valid_; }
  uint16_t Machine() const { return machine_; }
  uint16_t Type() const { return type_; }
  const std::vector<Section>& Sections() const { return sections_; }
  const Section* FindSection(const std::string& name) const;

  // The bytes of a section that has bytes in the file, or false.
  bool Bytes(const Section& section, const uint8_t*& data, size_t& size) const;

  // Defined dynamic symbols: name and value, in the table's order.
  void Exports(const std::function<void(const std::string&, uint64_t)>& report) const;
  // The DT_NEEDED libraries, in order.
  std::vector<std::string> Needed() const;
  // Each needed library with the undefined symbols its version needs tie to it.
  void Imports(const std::function<void(const std::string& function, const std::string& library)>& report) const;

  // The GNU build-id note's bytes; empty without one.
  std::vector<uint8_t> BuildId() const;
  // The image version note our build adds (owner "GNX", type 1: u32 major, u32 minor).
  bool ImageVersion(uint32_t& major, uint32_t& minor) const;
  // The lowest address of a loadable segment (0 for position-independent images).
  uint64_t ImageBase() const;
  // The stack size the program header asks for (0: the system's default).
  uint64_t StackSize() const;

 private:
  bool Read16(uint64_t at, uint16_t& v) const;
  bool Read32(uint64_t at, uint32_t& v) const;
  bool Read64(uint64_t at, uint64_t& v) const;
  std::string String(const Section* strings, uint64_t offset) const;
  const Section* Linked(const Section& section) const;
  void Notes(const std::function<void(const std::string&, uint32_t, const uint8_t*, size_t)>& visit) const;

  const uint8_t* data_;
  size_t size_;
  bool valid_ = false;
  uint16_t machine_ = 0, type_ = 0;
  uint64_t program_offset_ = 0;
  uint16_t program_count_ = 0, program_entry_size_ = 0;
  std::vector<Section> sections_;
};

}  // namespace gnxsys::elf
