// The archiver's wrapped form, as bytes in and bytes out (CArchiver puts it on buffers).
//
//   chunk 1 .. chunk n   each: u24 length L, then one whole LZO1B stream of L bytes
//   trailer              u32 length N of the unwrapped data
// All little-endian. The data is cut into pieces of kPieceSize bytes, then one final
// piece of N mod kPieceSize bytes that is always present (an empty piece is the 3-byte
// end-of-stream marker alone). Every piece is compressed on its own.
//
// Neither function throws or raises: a failure is described in the result, and the
// output is then unspecified (the caller keeps its own bytes).
#pragma once

#include <cstdint>
#include <vector>

namespace gnx::internal {

constexpr uint32_t kPieceSize = 524288;
// LZO1B's worst case for a whole piece (piece + piece / 64 + 19) plus the chunk header.
constexpr uint32_t kChunkHeaderSize = 3;
constexpr uint32_t kWorstChunkSize = kPieceSize + kPieceSize / 64 + 19 + kChunkHeaderSize;
constexpr uint32_t kTrailerSize = 4;
// The empty final piece and the trailer.
constexpr uint32_t kSmallestWrappedSize = kChunkHeaderSize + 3 + kTrailerSize;

// What went wrong; the key and message are the archiver's error texts.
struct TArchiveResult {
  bool ok = true;
  const char16_t* key = nullptr;
  const char16_t* message = nullptr;
  int32_t code = 0;  // the library's result code, or the code a check stands for
};

// Whether the LZO library agrees with the types it was built for (its init call).
TArchiveResult InitializeArchiveLibrary();

// out receives the wrapped form of size bytes at data (data may be null for size 0).
TArchiveResult WrapChunks(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out);

// out receives the unwrapped bytes of the wrapped form at data. Every chunk must lie
// before the trailer, decode cleanly, yield no more than its piece, and together the
// chunks must use every byte before the trailer and yield exactly N bytes.
TArchiveResult UnwrapChunks(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out);

}  // namespace gnx::internal
