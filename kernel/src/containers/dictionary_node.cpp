#include "gnx/dictionary_node.h"

#include <vector>

#include "gnx/stream.h"

namespace gnx {

namespace {

constexpr uint32_t kStringHeader = 5;  // u32 length, u8 flag
constexpr uint8_t kFlagBytes = 0;      // the text follows one byte per unit

}  // namespace

bool CNode::ObjectToBuffer(CStream* stream) {
  std::vector<uint8_t> text;
  WriteStoredForm(text);
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  m_Next.ObjectToBuffer(stream);
  m_Instance.ObjectToBuffer(stream);
  return true;
}

bool CNode::ObjectFromBuffer(CStream* stream) {
  // The string's header tells how many text bytes follow; they must all be there.
  if (stream->IsUnderflow() || !stream->Expect(kStringHeader)) return false;
  std::vector<uint8_t> bytes(kStringHeader);
  stream->Read(bytes.data(), kStringHeader);
  uint32_t length = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                    uint32_t(bytes[3]) << 24;
  uint64_t textBytes = bytes[4] == kFlagBytes ? uint64_t(length) : uint64_t(length) * 2;
  if (!stream->Expect(textBytes)) return false;
  bytes.resize(size_t(kStringHeader + textBytes));
  stream->Read(bytes.data() + kStringHeader, static_cast<uint32_t>(textBytes));
  size_t used = 0;
  if (!ReadStoredForm(bytes.data(), bytes.size(), used)) return false;
  return m_Next.ObjectFromBuffer(stream) && m_Instance.ObjectFromBuffer(stream) && !stream->IsUnderflow();
}

uint32_t CNode::GetPreferredSize() { return CString::GetPreferredSize() + 16; }

}  // namespace gnx
