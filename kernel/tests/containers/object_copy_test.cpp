// Object copies through the transfer stream.
#include <gtest/gtest.h>

#include "gnx/buffer.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "object_fixture.h"

namespace gnx {
namespace {

// Limits the comparison to the two modes under test, so other flags on the stream cannot disturb
// it.
constexpr uint16_t kModes = CAnyObject::kStorageStream | CAnyObject::kFullInternalRefs;

// Writes one byte and remembers the stream modes it saw on each half.
class TProbe : public CAnyObject {
 public:
  bool ObjectToBuffer(CStream* stream) override {
    m_WriteModes = stream->GetLocalFlags() & kModes;
    stream->WriteU8(m_Value);
    return true;
  }
  bool ObjectFromBuffer(CStream* stream) override {
    m_ReadModes = stream->GetLocalFlags() & kModes;
    return stream->ReadU8(m_Value);
  }
  uint8_t m_Value = 0;
  // The mask cannot produce 0xFFFF, so this value means the method has not run.
  uint16_t m_WriteModes = 0xFFFF, m_ReadModes = 0xFFFF;
};

class ObjectCopyTest : public testing::KernelTest {};

TEST_F(ObjectCopyTest, TransferStreamModes) {
  TProbe source, plain, stored;
  source.m_Value = 42;
  plain.Copy(&source, true);
  EXPECT_EQ(plain.m_Value, 42);
  EXPECT_EQ(source.m_WriteModes, CAnyObject::kFullInternalRefs);
  EXPECT_EQ(plain.m_ReadModes, CAnyObject::kFullInternalRefs);
  stored.Copy(&source, false);
  EXPECT_EQ(stored.m_Value, 42);
  EXPECT_EQ(source.m_WriteModes, CAnyObject::kFullInternalRefs);
  // The second argument changes the reading half alone: with false the reader also sees the
  // storage mode, while the writer sees the same modes as before.
  EXPECT_EQ(stored.m_ReadModes, kModes);

  TProbe untouched;
  untouched.Copy(nullptr, true);
  // Copying from null or from itself ends before the reader is called, so the starting value is
  // still there.
  untouched.Copy(&untouched, true);
  EXPECT_EQ(untouched.m_ReadModes, 0xFFFF);
}

TEST_F(ObjectCopyTest, CloneCopiesValuesOfTheSameClass) {
  CAnyBuffer bytes;
  const uint8_t data[3] = {1, 2, 3};
  bytes.Write(0, 3, data);
  auto* target = new CAnyBuffer;
  EXPECT_EQ(bytes.Clone(target), target);
  // Checked from both sides, since a comparison that looked at one buffer's length could pass in
  // one direction.
  EXPECT_TRUE(target->IsEqual(&bytes));
  EXPECT_TRUE(bytes.IsEqual(target));

  CString text(u"\u041c\u0438\u0440");
  auto* other = new CString(u"old");
  EXPECT_EQ(text.Clone(other), other);
  EXPECT_TRUE(other->IsEqual(text.GetBuffer(), true));
  // A refused clone returns null and must leave the target's earlier text whole.
  EXPECT_EQ(bytes.Clone(other), nullptr);  // another class: nothing copied
  EXPECT_TRUE(other->IsEqual(text.GetBuffer(), true));
  delete target;
  delete other;
}

}  // namespace
}  // namespace gnx
