/*
 * Finds the PCM samples inside a WAVE file already held in memory, without copying them. Parse
 * checks the RIFF size against the buffer and then walks the chunks; ParseFormat fills in the
 * format, which must be known before the data chunk's bytes can be counted as frames. The walk
 * ends at the first data chunk. Failures go through Fail, which stores the reason, and may leave
 * the result partly filled.
 */
#include "wave_file.h"

#include <cstring>

namespace platform::wave {
namespace {

constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kPcmFormatBytes = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kMaxRate = 768000;  // beyond any sound card

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool Fail(std::string* error, const char* why) {
  *error = why;
  return false;
}

bool ParseFormat(const uint8_t* p, uint32_t size, Wave* wave, std::string* error) {
  // A longer format chunk is accepted; the bytes after the first 16 are ignored.
  if (size < kPcmFormatBytes) return Fail(error, "format chunk too short");
  if (Le16(p) != kFormatPcm) return Fail(error, "not PCM");
  const uint16_t channels = Le16(p + 2);
  const uint32_t rate = Le32(p + 4);
  const uint16_t align = Le16(p + 12);
  const uint16_t bits = Le16(p + 14);
  if (channels != 1 && channels != 2) return Fail(error, "not mono or stereo");
  if (bits != 8 && bits != 16) return Fail(error, "not 8 or 16 bits per sample");
  if (rate == 0 || rate > kMaxRate) return Fail(error, "sample rate out of range");
  // For example, 16-bit stereo needs 2 * 16 / 8 = 4 bytes per frame.
  if (align != channels * bits / 8) return Fail(error, "block alignment does not fit the format");
  wave->channels = channels;
  wave->rate = static_cast<int>(rate);
  wave->bits = bits;
  return true;
}

}  // namespace

bool Parse(const uint8_t* bytes, size_t size, Wave* wave, std::string* error) {
  *wave = Wave{};
  if (size < kRiffHeaderBytes || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF/WAVE file");
  const uint32_t riff_size = Le32(bytes + 4);
  // The RIFF size counts from byte 8 and includes the four bytes of "WAVE", so a 44-byte file may
  // claim at most 36. Bytes after the claimed end are ignored.
  if (riff_size < 4 || riff_size > size - kChunkHeaderBytes) return Fail(error, "RIFF size runs past the file");
  const size_t end = kChunkHeaderBytes + riff_size;
  bool have_format = false;
  size_t at = kRiffHeaderBytes;
  // at never passes end, so this unsigned subtraction cannot wrap.
  while (end - at >= kChunkHeaderBytes) {
    const uint8_t* chunk = bytes + at;
    const uint32_t chunk_size = Le32(chunk + 4);
    at += kChunkHeaderBytes;
    if (chunk_size > end - at) return Fail(error, "chunk runs past the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (!ParseFormat(bytes + at, chunk_size, wave, error)) return false;
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return Fail(error, "data before the format chunk");
      wave->data_offset = at;
      // The accepted formats make frame_bytes 1, 2 or 4, never zero. A partial last frame is
      // dropped: 10 bytes of 16-bit stereo give 2 frames.
      wave->frames = chunk_size / static_cast<uint32_t>(wave->frame_bytes());
      return true;
    }
    at += chunk_size;
    // A 3-byte chunk takes up 4 bytes; the test against end tolerates a missing pad byte after the
    // last chunk.
    if ((chunk_size & 1) && at < end) ++at;  // chunks are padded to even sizes
  }
  return Fail(error, have_format ? "no data chunk" : "no format chunk");
}

}  // namespace platform::wave
