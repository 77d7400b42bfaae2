// The wrapped form against the LZO library itself: an independent reader of the
// framing decodes our chunks with the library's safe decompressor, and pieces that the
// library compressed at every level, framed here, must unwrap.
#include "cartridges/archive_chunks.h"

#include <gtest/gtest.h>
#include <lzo/lzo1b.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace gnx::internal {
namespace {

using Bytes = std::vector<uint8_t>;

// Bytes of data in a full piece. The last piece is always shorter, so data of exactly this size is
// followed by an empty piece.
constexpr uint32_t kPiece = 524288;

// Text, runs, noise and repeats, so that every kind of LZO1B token occurs.
Bytes MixedData(size_t size, uint32_t seed = 7) {
  // The contents depend only on size and seed, so a failing case can be made again. Each turn of
  // the outer loop writes a run of 1 to 300 bytes of one kind, cut off at the end of the data.
  Bytes data(size);
  std::mt19937 random(seed);
  const char* words = "the quick brown fox jumps over the lazy dog ";
  for (size_t i = 0; i < size;) {
    size_t run = 1 + random() % 300;
    int kind = random() % 4;
    for (size_t j = 0; j < run && i < size; ++j, ++i) {
      // 44 is the length of the text with its last space. Both i and j advance, so a run takes
      // every second character.
      if (kind == 0) data[i] = static_cast<uint8_t>(words[(i + j) % 44]);
      else if (kind == 1) data[i] = 0;
      else if (kind == 2) data[i] = static_cast<uint8_t>(random());
      else data[i] = i >= 1000 ? data[i - 1000] : static_cast<uint8_t>(j);
    }
  }
  return data;
}

// Reads width bytes, lowest first, by starting from the highest. The trailer 00 00 08 00 goes 0,
// 0x08, 0x0800, 0x080000, which is 524288. at() throws when the form is too short instead of
// reading past it.
uint32_t Le(const Bytes& b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}

// The offset is that of the three-byte length, so the compressed bytes start at offset + 3; length
// does not count those three.
struct TChunk {
  size_t offset;
  uint32_t length;
};

// The framing read without the code under test.
std::vector<TChunk> Chunks(const Bytes& wrapped) {
  std::vector<TChunk> chunks;
  size_t at = 0;
  // Stops when no more than the four trailer bytes remain. In the ten-byte empty form the single
  // chunk moves at from 0 to 6, and 6 + 4 meets the end. A length that runs too far puts at past
  // the trailer and fails the check below.
  while (at + 4 < wrapped.size()) {
    uint32_t length = Le(wrapped, at, 3);
    chunks.push_back({at, length});
    at += 3 + length;
  }
  EXPECT_EQ(at + 4, wrapped.size()) << "chunks must end at the trailer";
  return chunks;
}

// Decodes every chunk with the library: full pieces, then the final piece.
Bytes OracleUnwrap(const Bytes& wrapped) {
  std::vector<TChunk> chunks = Chunks(wrapped);
  uint32_t total = Le(wrapped, wrapped.size() - 4, 4);
  // The division gives the full pieces and the 1 is the final one: 524287 bytes make one chunk,
  // 524288 make two.
  EXPECT_EQ(chunks.size(), total / kPiece + 1u);
  Bytes out;
  for (size_t i = 0; i < chunks.size(); ++i) {
    Bytes piece(kPiece);
    // Passes the room in and brings the decoded size back, so it is set anew for each chunk.
    lzo_uint produced = piece.size();
    int result = lzo1b_decompress_safe(wrapped.data() + chunks[i].offset + 3, chunks[i].length, piece.data(),
                                       &produced, nullptr);
    EXPECT_EQ(result, LZO_E_OK) << "chunk " << i;
    // The final piece holds the remainder, which is 0 for an exact multiple; a total of 524289
    // gives 524288 and then 1.
    EXPECT_EQ(produced, i + 1 < chunks.size() ? kPiece : total % kPiece) << "chunk " << i;
    out.insert(out.end(), piece.begin(), piece.begin() + produced);
  }
  return out;
}

Bytes Wrap(const Bytes& data) {
  Bytes out;
  TArchiveResult r = WrapChunks(data.data(), static_cast<uint32_t>(data.size()), out);
  EXPECT_TRUE(r.ok);
  return out;
}

TArchiveResult Unwrap(const Bytes& wrapped, Bytes& out) {
  return UnwrapChunks(wrapped.data(), static_cast<uint32_t>(wrapped.size()), out);
}

// A result without a key compares as an empty string, since a null pointer cannot be made into
// one.
std::u16string Key(const TArchiveResult& r) { return r.key ? r.key : u""; }

class ArchiveChunksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitializeArchiveLibrary().ok); }
};

TEST_F(ArchiveChunksTest, FramingIsExact) {
  // Length 3, the end marker 21 00 00, then a total of 0. This is the smallest form, ten bytes.
  EXPECT_EQ(Wrap({}), (Bytes{0x03, 0, 0, 0x21, 0, 0, 0, 0, 0, 0}));

  Bytes one = Wrap(MixedData(kPiece));
  std::vector<TChunk> chunks = Chunks(one);
  ASSERT_EQ(chunks.size(), 2u);
  // Ten bytes are the empty final chunk (3 + 3) and the trailer, here 0x00080000 for one full
  // piece.
  Bytes tail(one.end() - 10, one.end());
  EXPECT_EQ(tail, (Bytes{0x03, 0, 0, 0x21, 0, 0, 0x00, 0x00, 0x08, 0x00}));

  Bytes three = Wrap(MixedData(2 * kPiece + 1));
  EXPECT_EQ(Chunks(three).size(), 3u);
  EXPECT_EQ(Le(three, three.size() - 4, 4), 2 * kPiece + 1);
}

TEST_F(ArchiveChunksTest, RoundTripsAgreeWithTheLibrary) {
  // The sizes lie on both sides of a piece boundary. The last is 3145728 bytes, exactly six
  // pieces, so it ends with an empty seventh.
  for (size_t size : {size_t{0}, size_t{1}, size_t{kPiece - 1}, size_t{kPiece}, size_t{kPiece + 1},
                      size_t{3} << 20}) {
    SCOPED_TRACE(size);
    Bytes data = MixedData(size, static_cast<uint32_t>(size));
    Bytes wrapped = Wrap(data);
    EXPECT_EQ(OracleUnwrap(wrapped), data);
    // Starts with bytes in it, so an Unwrap that appended instead of replacing would fail.
    Bytes back{1, 2, 3};
    ASSERT_TRUE(Unwrap(wrapped, back).ok);
    EXPECT_EQ(back, data);
  }
}

TEST_F(ArchiveChunksTest, PiecesCompressedAtEveryLevelUnwrap) {
  Bytes data = MixedData(kPiece + 5000, 99);
  std::vector<lzo_align_t> work(LZO1B_MEM_COMPRESS / sizeof(lzo_align_t) + 1);
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE(level);
    Bytes wrapped;
    for (size_t offset = 0;; offset += kPiece) {
      // The data gives a full piece and one of 5000 bytes. The loop ends on the first short piece,
      // so the framing always has a final one.
      size_t length = std::min<size_t>(kPiece, data.size() - offset);
      // Noise can grow when compressed, so the chunk gets spare room: 5000 + 78 + 19 = 5097 bytes
      // for the second piece.
      Bytes chunk(length + length / 64 + 19);
      lzo_uint produced = chunk.size();
      ASSERT_EQ(lzo1b_compress(data.data() + offset, length, chunk.data(), &produced, work.data(), level), LZO_E_OK);
      wrapped.push_back(produced & 0xFF);
      wrapped.push_back((produced >> 8) & 0xFF);
      wrapped.push_back((produced >> 16) & 0xFF);
      wrapped.insert(wrapped.end(), chunk.begin(), chunk.begin() + produced);
      if (length < kPiece) break;
    }
    uint32_t n = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) wrapped.push_back((n >> (8 * i)) & 0xFF);
    Bytes back;
    ASSERT_TRUE(Unwrap(wrapped, back).ok);
    EXPECT_EQ(back, data);
  }
}

// Every failure is one of the codec's internal keys.
TEST_F(ArchiveChunksTest, BrokenFormsAreRefusedWithTheirKeys) {
  const std::u16string prefix = u"internal.gnx.extension.codec.";
  Bytes good = Wrap(MixedData(3000));
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  auto setTrailer = [](Bytes& b, uint32_t n) {
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = (n >> (8 * i)) & 0xFF;
  };
  // The key is the part after the prefix; null marks the two cases judged separately below. In the
  // third case a length of 5 would end at byte 8, though the trailer starts at 6. The 0x20 in the
  // trailer claims 2097152 bytes from one empty chunk.
  struct {
    const char* what;
    Bytes input;
    const char16_t* key;
  } cases[] = {
      {"9 bytes", Bytes{0x03, 0, 0, 0x21, 0, 0, 0, 0, 0}, u"wrong_size"},
      {"nothing", Bytes{}, u"wrong_size"},
      {"chunk length into the trailer", Bytes{0x05, 0, 0, 0x21, 0, 0, 0, 0, 0, 0}, u"decompr_iovr"},
      {"chunk header cut by the trailer", Bytes{0x03, 0, 0, 0x21, 0, 0, 0x01, 0, 0, 0, 0}, u"decompr_iovr"},
      {"length no chunk can hold", Bytes{0x03, 0, 0, 0x21, 0, 0, 0, 0, 0x20, 0}, u"decompr_oovr"},
      {"length above what the chunks give", with([&](Bytes& b) { setTrailer(b, 3001); }), u"decompr_inputerr"},
      {"length below what the chunks give", with([&](Bytes& b) { setTrailer(b, 2999); }), u"decompr_oovr"},
      {"bytes after the last chunk", with([&](Bytes& b) { b.insert(b.end() - 4, {0x21, 0, 0}); }), u"decompr_iovr"},
      {"a second, empty chunk", with([&](Bytes& b) { b.insert(b.end() - 4, {0x03, 0, 0, 0x21, 0, 0}); }), nullptr},
      {"end marker missing", with([&](Bytes& b) {
         // The three marker bytes lie just before the trailer. The chunk's length shrinks by 3
         // with them, so the framing still adds up and the refusal has to come from decompression.
         // 3000 bytes make one chunk, so its length is at offset 0.
         b.erase(b.end() - 7, b.end() - 4);
         uint32_t l = Le(b, 0, 3) - 3;
         b[0] = l & 0xFF, b[1] = (l >> 8) & 0xFF, b[2] = l >> 16;
       }),
       nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out;
    TArchiveResult r = Unwrap(c.input, out);
    if (c.key) {
      ASSERT_FALSE(r.ok);
      EXPECT_EQ(Key(r), prefix + c.key);
      EXPECT_NE(r.message, nullptr);
    } else if (std::string(c.what) == "a second, empty chunk") {
      EXPECT_TRUE(r.ok);  // an empty chunk adds nothing and is taken
    } else {
      ASSERT_FALSE(r.ok);
      // Finding the prefix at position 0 means the key starts with it. Which decompression key
      // comes is left open.
      EXPECT_EQ(Key(r).rfind(prefix + u"decompr_", 0), 0u);
      EXPECT_NE(r.code, 0);
    }
  }
}

TEST_F(ArchiveChunksTest, DamagedFormsNeverCrash) {
  Bytes data = MixedData(5000, 3);
  Bytes good = Wrap(data);
  const std::u16string prefix = u"internal.gnx.extension.codec.";
  // Only truncation must fail. Other damage may leave a form that still decodes, and then the
  // output size has to match the trailer.
  auto check = [&](const Bytes& input, bool mustFail) {
    Bytes out;
    TArchiveResult r = Unwrap(input, out);
    if (r.ok) {
      EXPECT_FALSE(mustFail);
      ASSERT_GE(input.size(), 4u);
      EXPECT_EQ(out.size(), Le(input, input.size() - 4, 4));
    } else {
      EXPECT_EQ(Key(r).rfind(prefix, 0), 0u);
    }
  };
  for (size_t length = 0; length < good.size(); ++length)  // truncated
    check(Bytes(good.begin(), good.begin() + length), true);
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {  // bit-flipped, one to four bits
    Bytes b = good;
    // Two flips can hit the same bit and cancel out, so even an unchanged form may reach the
    // check.
    for (int flips = 1 + random() % 4; flips > 0; --flips) b[random() % b.size()] ^= 1 << (random() % 8);
    check(b, false);
  }
  for (int round = 0; round < 300; ++round) {  // lengthened and garbage
    Bytes b = good;
    for (int extra = 1 + random() % 40; extra > 0; --extra) b.insert(b.begin() + random() % b.size(), random());
    check(b, false);
    // At least ten bytes, the size of the smallest form, so the garbage is not refused for being
    // too short.
    Bytes garbage(10 + random() % 200);
    for (uint8_t& x : garbage) x = random();
    check(garbage, false);
  }
}

}  // namespace
}  // namespace gnx::internal
