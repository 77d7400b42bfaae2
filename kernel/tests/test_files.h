// Small helpers the kernel's tests share: whole files as bytes, and object identifiers
// from their parts.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gnx/object_id.h"

namespace gnx::testing {

// The whole file; empty when it cannot be read.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The file holds exactly bytes afterwards.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline CObjectID MakeID(uint16_t page, uint16_t block, uint16_t base = 0, uint16_t flags = 0) {
  CObjectID id;
  id.SetPageID(page);
  id.SetBlockID(block);
  id.SetBaseID(base);
  id.SetFlags(flags);
  return id;
}

}  // namespace gnx::testing
