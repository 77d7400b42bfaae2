#include "cartridges/archive_chunks.h"

#include <lzo/lzo1b.h>

#include <algorithm>
#include <memory>

namespace gnx::internal {
namespace {

// Level 1: the fastest; every level writes the same stream format, and levels 1-9 fit
// the LZO1B work memory (99 and 999 need larger ones).
constexpr int kCompressionLevel = 1;

struct TCodeText {
  int32_t code;
  const char16_t* key;
  const char16_t* message;
};

constexpr TCodeText kCompressTexts[] = {
    {LZO_E_ERROR, u"internal.gnx.extension.codec.compr_common", u"Common compression error"},
    {LZO_E_INPUT_OVERRUN, u"internal.gnx.extension.codec.compr_iovr", u"Compression input overrun"},
    {LZO_E_OUTPUT_OVERRUN, u"internal.gnx.extension.codec.compr_oovr", u"Compression output overrun"},
    {LZO_E_LOOKBEHIND_OVERRUN, u"internal.gnx.extension.codec.compr_lbovr", u"Compression lookbehind overrun"},
    {LZO_E_INPUT_NOT_CONSUMED, u"internal.gnx.extension.codec.compr_inputerr",
     u"Compression input is not consumed"},
};

constexpr TCodeText kDecompressTexts[] = {
    {LZO_E_ERROR, u"internal.gnx.extension.codec.decompr_common", u"Common decompression error"},
    {LZO_E_INPUT_OVERRUN, u"internal.gnx.extension.codec.decompr_iovr", u"Deompression input overrun"},
    {LZO_E_OUTPUT_OVERRUN, u"internal.gnx.extension.codec.decompr_oovr", u"Decompression output overrun"},
    {LZO_E_LOOKBEHIND_OVERRUN, u"internal.gnx.extension.codec.decompr_lbovr",
     u"Decompression lookbehind overrun"},
    {LZO_E_INPUT_NOT_CONSUMED, u"internal.gnx.extension.codec.decompr_inputerr",
     u"Decompression input is not consumed"},
};

// Any failing code raises: a code the table does not list (a missing end marker, for
// one) is reported as the common error with its own value.
template <size_t N>
TArchiveResult Fault(const TCodeText (&texts)[N], int32_t code) {
  const TCodeText* text = &texts[0];
  for (const TCodeText& t : texts)
    if (t.code == code) text = &t;
  return TArchiveResult{false, text->key, text->message, code};
}

uint32_t ReadU24(const uint8_t* p) { return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16); }
uint32_t ReadU32(const uint8_t* p) { return ReadU24(p) | (static_cast<uint32_t>(p[3]) << 24); }
void WriteU24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}
void WriteU32(uint8_t* p, uint32_t v) {
  WriteU24(p, v);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

TArchiveResult InitializeArchiveLibrary() {
  int result = lzo_init();
  if (result == LZO_E_OK) return {};
  return TArchiveResult{false, u"internal.gnx.extension.codec.init_fail", u"Compression initialization failed",
                        result};
}

TArchiveResult WrapChunks(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out) {
  const uint32_t fullPieces = size / kPieceSize;
  out.assign((static_cast<size_t>(fullPieces) + 1) * kWorstChunkSize + kTrailerSize, 0);
  // lzo_align_t keeps the work memory aligned as the library wants it.
  std::unique_ptr<lzo_align_t[]> work(new lzo_align_t[LZO1B_MEM_COMPRESS / sizeof(lzo_align_t) + 1]);

  size_t position = 0;
  for (uint32_t piece = 0; piece <= fullPieces; ++piece) {
    uint32_t offset = piece * kPieceSize;
    uint32_t length = piece < fullPieces ? kPieceSize : size - offset;
    lzo_uint produced = kWorstChunkSize - kChunkHeaderSize;
    static const uint8_t kNothing = 0;
    const uint8_t* source = length ? data + offset : &kNothing;
    int result = lzo1b_compress(source, length, out.data() + position + kChunkHeaderSize, &produced, work.get(),
                                kCompressionLevel);
    if (result != LZO_E_OK) return Fault(kCompressTexts, result);
    WriteU24(out.data() + position, static_cast<uint32_t>(produced));
    position += kChunkHeaderSize + produced;
  }
  if (position + kTrailerSize > UINT32_MAX) return Fault(kCompressTexts, LZO_E_OUTPUT_OVERRUN);
  WriteU32(out.data() + position, size);
  out.resize(position + kTrailerSize);
  return {};
}

TArchiveResult UnwrapChunks(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out) {
  if (size < kSmallestWrappedSize)
    return TArchiveResult{false, u"internal.gnx.extension.codec.wrong_size", u"Attempt to unpack too small buffer",
                          0};
  const uint32_t end = size - kTrailerSize;  // the chunks lie in [0, end)
  const uint32_t total = ReadU32(data + end);
  // Every chunk takes at least its header, so the chunks there is room for cannot
  // yield more than this; a larger claim is refused before anything is reserved.
  const uint64_t mostPossible = static_cast<uint64_t>(end / kChunkHeaderSize) * kPieceSize;
  if (total > mostPossible) return Fault(kDecompressTexts, LZO_E_OUTPUT_OVERRUN);

  out.clear();
  uint32_t position = 0;
  while (position < end) {
    if (end - position < kChunkHeaderSize) return Fault(kDecompressTexts, LZO_E_INPUT_OVERRUN);
    uint32_t length = ReadU24(data + position);
    position += kChunkHeaderSize;
    if (length > end - position) return Fault(kDecompressTexts, LZO_E_INPUT_OVERRUN);
    // The output grows by what this chunk may still yield, so a false trailer cannot
    // make us hold more than the chunks really produce.
    size_t produced = out.size();
    lzo_uint room = std::min<uint64_t>(kPieceSize, total - produced);
    out.resize(produced + room);
    static uint8_t kNoRoom = 0;
    uint8_t* target = room ? out.data() + produced : &kNoRoom;
    lzo_uint written = room;
    int result = lzo1b_decompress_safe(data + position, length, target, &written, nullptr);
    if (result != LZO_E_OK) return Fault(kDecompressTexts, result);
    out.resize(produced + written);
    position += length;
  }
  if (out.size() != total) return Fault(kDecompressTexts, LZO_E_INPUT_NOT_CONSUMED);
  return {};
}

}  // namespace gnx::internal
