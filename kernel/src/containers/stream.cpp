/*
 * Reads and writes numbers and raw bytes at a moving position, over a growing buffer in CStream
 * and over fixed memory supplied by the caller in CViewStream. Numbers are stored low byte first,
 * whatever their type. Running short sets m_Underflow, and from then on every number read fails
 * and gives 0 until Clear, Seek or SetView resets the flag. A caller can therefore read several
 * fields and check once at the end.
 */
#include "gnx/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace gnx {
namespace {

// The position after moving count bytes on; held at the largest offset rather than
// wrapping back into the stream.
uint32_t Advanced(uint32_t position, uint32_t count) {
  // The sum needs 64 bits: 4294967290 plus 10 would wrap to 4 in 32 bits.
  uint64_t next = uint64_t(position) + count;
  return next > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(next);
}

}  // namespace

void CStream::Clear() {
  m_Position = 0;
  m_Underflow = false;
  m_Buffer.Clear();
}

void CStream::Seek(uint32_t position) {
  // A seek past the end stops at the end, and any seek clears an earlier underflow.
  m_Position = std::min(position, GetSize());
  m_Underflow = false;
}

void CStream::Read(void* destination, uint32_t count) {
  // A short read still copies what is there and moves on by the full count: with 10 bytes,
  // position 8 and count 4, two bytes are copied and the position becomes 12. The rest of the
  // destination is not written.
  if (count > GetRemaining()) m_Underflow = true;
  m_Buffer.Read(std::min(m_Position, GetSize()), count, destination);
  m_Position = Advanced(m_Position, count);
}

void CStream::Write(const void* source, uint32_t count) {
  m_Buffer.Write(m_Position, count, source);
  m_Position = Advanced(m_Position, count);
}

uint32_t CStream::GetPosition() const { return m_Position; }

uint32_t CStream::GetSize() const { return m_Buffer.GetSize(); }

uint32_t CStream::GetRemaining() const {
  uint32_t size = GetSize();
  uint32_t position = GetPosition();
  // The position may lie beyond the end after a short read, where a plain subtraction would wrap
  // to a huge count.
  return position < size ? size - position : 0;
}

// Tests for count bytes without consuming them, so a length taken from the data can be checked
// before memory is set aside for it. Failure sets the flag and moves the position to the end,
// unless it is already further on.
bool CStream::Expect(uint64_t count) {
  if (!m_Underflow && count <= GetRemaining()) return true;
  m_Underflow = true;
  m_Position = std::max(GetPosition(), GetSize());
  return false;
}

void CStream::WriteU16(uint16_t value) {
  uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  Write(bytes, 2);
}

void CStream::WriteU32(uint32_t value) {
  uint8_t bytes[4];
  // Shifting makes the byte order independent of the machine: 0x0A0B0C0D is written as 0D 0C 0B
  // 0A.
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
  Write(bytes, 4);
}

void CStream::WriteU64(uint64_t value) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(value >> (8 * i));
  Write(bytes, 8);
}

void CStream::WriteFloat(float value) { WriteU32(std::bit_cast<uint32_t>(value)); }

void CStream::WriteDouble(double value) { WriteU64(std::bit_cast<uint64_t>(value)); }

namespace {

// Reads count little-endian bytes into value; false (value 0) when they were not all
// there or the stream had already run short.
bool ReadLittle(CStream& stream, uint64_t& value, uint32_t count) {
  value = 0;
  if (!stream.Expect(count)) return false;
  uint8_t bytes[8] = {};
  stream.Read(bytes, count);
  // Starts at the highest byte: for 34 12, value is first 0x12 and then 0x1234.
  for (uint32_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return true;
}

}  // namespace

bool CStream::ReadU8(uint8_t& value) {
  uint64_t v;
  bool ok = ReadLittle(*this, v, 1);
  // The target is overwritten on failure too, with 0, so a default placed there beforehand does
  // not survive.
  value = static_cast<uint8_t>(v);
  return ok;
}

bool CStream::ReadU16(uint16_t& value) {
  uint64_t v;
  bool ok = ReadLittle(*this, v, 2);
  value = static_cast<uint16_t>(v);
  return ok;
}

bool CStream::ReadU32(uint32_t& value) {
  uint64_t v;
  bool ok = ReadLittle(*this, v, 4);
  value = static_cast<uint32_t>(v);
  return ok;
}

bool CStream::ReadU64(uint64_t& value) { return ReadLittle(*this, value, 8); }

bool CStream::ReadI32(int32_t& value) {
  uint32_t v;
  bool ok = ReadU32(v);
  // The cast brings the sign back: FE FF FF FF is read as 4294967294 and becomes -2.
  value = static_cast<int32_t>(v);
  return ok;
}

bool CStream::ReadI64(int64_t& value) {
  uint64_t v;
  bool ok = ReadU64(v);
  value = static_cast<int64_t>(v);
  return ok;
}

bool CStream::ReadFloat(float& value) {
  uint32_t bits;
  bool ok = ReadU32(bits);
  value = std::bit_cast<float>(bits);
  return ok;
}

bool CStream::ReadDouble(double& value) {
  uint64_t bits;
  bool ok = ReadU64(bits);
  value = std::bit_cast<double>(bits);
  return ok;
}

bool CStream::ObjectToBuffer(CStream* target) { return m_Buffer.ObjectToBuffer(target); }

// Replaces the content only; this stream's own position and underflow flag stay as they were.
bool CStream::ObjectFromBuffer(CStream* source) { return m_Buffer.ObjectFromBuffer(source); }

// The 4 bytes are the length that the buffer writes ahead of its data.
uint32_t CStream::GetPreferredSize() { return GetSize() + 4; }

// --- view stream ---

void CViewStream::SetView(void* data, uint32_t size, uint32_t position) {
  // The memory is used in place, not copied, so it must stay valid as long as the view is in use.
  // Null data gives size 0.
  m_View = static_cast<uint8_t*>(data);
  m_ViewSize = data ? size : 0;
  m_Position = std::min(position, m_ViewSize);
  m_Underflow = false;
}

// Only rewinds: the viewed bytes and their size remain.
void CViewStream::Clear() {
  m_Position = 0;
  m_Underflow = false;
}

void CViewStream::Seek(uint32_t position) {
  m_Position = std::min(position, m_ViewSize);
  m_Underflow = false;
}

void CViewStream::Read(void* destination, uint32_t count) {
  uint32_t available = GetRemaining();
  if (count > available) m_Underflow = true;
  uint32_t n = std::min(count, available);
  if (destination && n) std::memcpy(destination, m_View + m_Position, n);
  m_Position = Advanced(m_Position, count);
}

void CViewStream::Write(const void* source, uint32_t count) {
  uint32_t available = GetRemaining();
  uint32_t n = std::min(count, available);
  // A view cannot grow, so a write that does not fit stores the part that does and reports the
  // rest as underflow.
  if (count > available) m_Underflow = true;
  if (source && n) std::memmove(m_View + m_Position, source, n);
  m_Position = Advanced(m_Position, count);
}

bool CViewStream::ObjectToBuffer(CStream* target) {
  if (!target) return false;
  // Length and then bytes, the same form a CStream stores, so a CStream can load what a view
  // wrote.
  target->WriteU32(m_ViewSize);
  target->Write(m_View, m_ViewSize);
  return true;
}

// Loading into a view is refused, and nothing is taken from the source.
bool CViewStream::ObjectFromBuffer(CStream*) { return false; }

}  // namespace gnx
