// RIFF/WAVE PCM files: the format and where the samples lie, every size checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::wave {

struct Wave {
  int channels = 0;       // 1 or 2
  int rate = 0;           // frames per second
  int bits = 0;           // 8 (unsigned) or 16 (signed little-endian)
  size_t data_offset = 0; // of the first sample in the file's bytes
  uint32_t frames = 0;
  int frame_bytes() const { return channels * bits / 8; }
};

// Reads the header of the file's bytes (size of them). true and *wave when they hold
// 8- or 16-bit PCM, mono or stereo, at any rate, with the format chunk before the data
// chunk and no chunk running past the file; otherwise false and *error says why.
bool Parse(const uint8_t* bytes, size_t size, Wave* wave, std::string* error);

}  // namespace platform::wave
