/*
 * Tests the codec objects over the chunk format: how they change a buffer in place, how their
 * context array is stored and read back, and how failures are raised. Put and Get carry plain byte
 * vectors into and out of the kernel's buffers. Failures are told apart by the key of the last
 * recorded message, so the record is cleared before each Unwrap that has to raise.
 */
#include "gnx/archiver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gnx/stream.h"
#include "gnxsys/exception.h"
#include "gnxsys/message_record.h"
#include "object_fixture.h"
#include "platform/testing/temp_folder.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;

class ArchiverTest : public testing::KernelTest {
 protected:
  static void Put(CAnyBuffer& buffer, const Bytes& bytes) {
    buffer.Clear();
    // Nothing is written for empty input, as the data pointer of an empty vector may be null; the
    // Clear alone makes the buffer empty.
    if (!bytes.empty()) buffer.Write(0, static_cast<uint32_t>(bytes.size()), bytes.data());
  }
  static Bytes Get(const CAnyBuffer& buffer) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer.GetBuffer());
    return p ? Bytes(p, p + buffer.GetSize()) : Bytes();
  }
  // The key of the raise that Unwrap made, with the buffer left as it was.
  std::u16string UnwrapFails(CArchiver& archiver, const Bytes& input) {
    CAnyBuffer buffer;
    Put(buffer, input);
    gnxsys::ClearRecentMessages();
    EXPECT_THROW(archiver.Unwrap(&buffer), gnxsys::CException);
    // Compared after the raise, so an Unwrap that wrote into the buffer before finding the fault
    // would be caught.
    EXPECT_EQ(Get(buffer), input) << "the caller's bytes must stay";
    auto messages = gnxsys::RecentMessages();
    return messages.empty() ? u"" : messages.back().key;
  }
  platform::testing::TempFolder m_Folder;  // the error log goes here
};

TEST_F(ArchiverTest, BaseCodecLeavesTheBufferAlone) {
  CAnyCodec codec;
  CCodecContext context;
  EXPECT_FALSE(codec.IsReadOnly());
  CAnyBuffer buffer;
  Put(buffer, {1, 2, 3});
  codec.Wrap(&buffer);
  codec.Unwrap(&buffer);
  EXPECT_EQ(Get(buffer), (Bytes{1, 2, 3}));
  EXPECT_TRUE(context.Initialize(&buffer));
  EXPECT_EQ(context.GetPriority(), 0);
  EXPECT_EQ(context.GetSystemKey(), nullptr);
}

// A codec's stored form is its context array; the archiver's holds the count 0 alone.
TEST_F(ArchiverTest, CodecStoresItsContextArray) {
  CArchiver archiver;
  EXPECT_EQ(archiver.GetInitializers()->GetCount(), 0u);
  // Four bytes for the count, with no references after it.
  EXPECT_EQ(archiver.GetPreferredSize(), 4u);
  CStream empty;
  ASSERT_TRUE(archiver.ObjectToBuffer(&empty));
  const uint8_t* stored = static_cast<const uint8_t*>(empty.GetBuffer());
  EXPECT_EQ(Bytes(stored, stored + empty.GetSize()), (Bytes{0, 0, 0, 0}));

  auto* codec = new CAnyCodec;
  auto* a = new CCodecContext;
  auto* b = new CCodecContext;
  codec->GetInitializers()->Append(a);
  codec->GetInitializers()->Append(b);
  // 4 bytes of count and 8 for each of the two references: 4 + 2 * 8 = 20.
  EXPECT_EQ(codec->GetPreferredSize(), 20u);
  CStream stream;
  ASSERT_TRUE(codec->ObjectToBuffer(&stream));
  ASSERT_EQ(stream.GetSize(), 20u);
  EXPECT_EQ(static_cast<const uint8_t*>(stream.GetBuffer())[0], 2);
  // The stream was just written, so it has to go back to the start before it is read.
  stream.Seek(0);
  auto* back = new CAnyCodec;
  ASSERT_TRUE(back->ObjectFromBuffer(&stream));
  ASSERT_EQ(back->GetInitializers()->GetCount(), 2u);
  EXPECT_EQ(back->GetInitializers()->GetAt(0), a);  // in memory the references name the same contexts
  EXPECT_EQ(back->GetInitializers()->GetAt(1), b);

  // Tries each length from 0 to 19. At 12 the count and the first reference are whole, yet the
  // array must still end up empty and not half filled.
  for (uint32_t cut = 0; cut < stream.GetSize(); ++cut) {
    CStream truncated;
    truncated.Write(stream.GetBuffer(), cut);
    truncated.Seek(0);
    CAnyCodec partial;
    EXPECT_FALSE(partial.ObjectFromBuffer(&truncated)) << cut;
    EXPECT_EQ(partial.GetInitializers()->GetCount(), 0u) << cut;
  }
  delete back;
  delete codec;
  // Both codecs named these contexts without owning them, so they are deleted here, once.
  delete a;
  delete b;
}

TEST_F(ArchiverTest, BuffersRoundTrip) {
  CArchiver archiver;
  EXPECT_FALSE(archiver.IsReadOnly());
  CAnyBuffer buffer;
  archiver.Wrap(&buffer);
  EXPECT_EQ(Get(buffer), (Bytes{0x03, 0, 0, 0x21, 0, 0, 0, 0, 0, 0}));
  archiver.Unwrap(&buffer);
  EXPECT_EQ(buffer.GetSize(), 0u);

  std::mt19937 random(5);
  // 524289 is one byte more than a full piece, so the last size needs two chunks.
  for (size_t size : {size_t{1}, size_t{1000}, size_t{524289}}) {
    SCOPED_TRACE(size);
    Bytes data(size);
    // Every third byte is random and the others change slowly, so the data is neither constant nor
    // pure noise.
    for (size_t i = 0; i < size; ++i) data[i] = i % 3 ? static_cast<uint8_t>(i / 7) : static_cast<uint8_t>(random());
    Put(buffer, data);
    archiver.Wrap(&buffer);
    EXPECT_NE(Get(buffer), data);
    archiver.Unwrap(&buffer);
    EXPECT_EQ(Get(buffer), data);
  }
  // A null buffer must be accepted without a raise.
  archiver.Wrap(nullptr);
  archiver.Unwrap(nullptr);
}

TEST_F(ArchiverTest, FailuresRaiseAndKeepTheBuffer) {
  CArchiver archiver;
  EXPECT_EQ(UnwrapFails(archiver, Bytes{0x03, 0, 0, 0x21, 0, 0, 0, 0, 0}), u"internal.gnx.extension.codec.wrong_size");
  // The chunk claims 9 bytes, but only 3 lie between its length and the trailer.
  EXPECT_EQ(UnwrapFails(archiver, Bytes{0x09, 0, 0, 0x21, 0, 0, 0, 0, 0, 0}),
            u"internal.gnx.extension.codec.decompr_iovr");
  // The framing is whole, but the trailer promises 5 bytes and the chunk yields none.
  EXPECT_EQ(UnwrapFails(archiver, Bytes{0x03, 0, 0, 0x21, 0, 0, 5, 0, 0, 0}),
            u"internal.gnx.extension.codec.decompr_inputerr");
}

}  // namespace
}  // namespace gnx
