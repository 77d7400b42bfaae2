// CStream: the sequential reader and writer through which every stored form passes
// (object pages, tool state files, remote transfer, object copies).
//
// Classes write their fields one after another with Write and read them back in the
// same order with Read; numbers go least significant byte first (the typed helpers
// below write them byte by byte). The stream adds no tags, lengths or padding.
//
// Position rules: Seek stops at the end; Read and Write advance the position by the
// full count asked, so after a read past the end the position exceeds the size and
// IsEnd is false. A read that finds fewer bytes than asked also sets the sticky
// underflow state: every stored-form reader answers false once it is set, so a
// truncated block is rejected instead of loading garbage. Seek and Clear reset it.
//
// Mode bits live in the stream's own local flags (kStorageStream 0x0010,
// kFullInternalRefs 0x0800 of CAnyObject); on a storage stream the base-identifier
// word of the stream's own identifier holds the database whose page is being read.
//
// Writes are changes of the stream's buffer: a stream inside a heap object reports
// that object to the change guard; a stream on the stack reports nothing.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"

namespace gnx {

class CStream : public CAnyDomain {
 public:
  CStream() : m_Position(0), m_Underflow(false) {}
  ~CStream() override = default;

  // --- stream slots, in slot order ---
  // Position 0, size 0; the block and its capacity stay for reuse.
  virtual void Clear();
  // The position becomes min(position, size).
  virtual void Seek(uint32_t position);
  // Copies what lies between the position and the end, at most count bytes, into
  // destination (null: nothing copied, the bytes are skipped); the destination's other
  // bytes keep their content. The position advances by count in any case.
  virtual void Read(void* destination, uint32_t count);
  // Writes count bytes at the position, growing the stream (capacity 2 × end when the
  // end passes it). Null source or count 0: nothing written. The position advances by
  // count in any case.
  virtual void Write(const void* source, uint32_t count);
  virtual uint32_t GetPosition() const;
  virtual uint32_t GetSize() const;

  void Reserve(uint32_t bytes) { m_Buffer.Reserve(bytes); }
  // Size becomes bytes, new bytes 0; the position stays.
  void Resize(uint32_t bytes) { m_Buffer.Resize(bytes, true); }
  // The first byte; null while the stream never held any.
  void* GetBuffer() const { return m_Buffer.GetBuffer(); }
  uint32_t GetLimit() const { return m_Buffer.GetLimit(); }
  bool IsEmpty() const { return m_Buffer.IsEmpty(); }
  bool IsEnd() const { return m_Position == GetSize(); }
  bool IsEqual(const CStream* other) const { return other && m_Buffer.IsEqual(&other->m_Buffer); }

  // The sticky underflow state (see above).
  bool IsUnderflow() const { return m_Underflow; }
  void SetUnderflow() { m_Underflow = true; }
  // Bytes between the position and the end (0 past the end).
  uint32_t GetRemaining() const;
  // Whether count more bytes can be read. When not, skips to the end and sets the
  // underflow state: for readers that check a stored count before allocating for it.
  bool Expect(uint64_t count);

  // Little-endian fields. The readers answer false (the value set to 0) when the
  // bytes were not all there; the underflow state is then set.
  void WriteU8(uint8_t value) { Write(&value, 1); }
  void WriteU16(uint16_t value);
  void WriteU32(uint32_t value);
  void WriteU64(uint64_t value);
  void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
  void WriteI64(int64_t value) { WriteU64(static_cast<uint64_t>(value)); }
  // IEEE bits as they are (NaN payloads and -0.0 included), least significant first.
  void WriteFloat(float value);
  void WriteDouble(double value);
  bool ReadU8(uint8_t& value);
  bool ReadU16(uint16_t& value);
  bool ReadU32(uint32_t& value);
  bool ReadU64(uint64_t& value);
  bool ReadI32(int32_t& value);
  bool ReadI64(int64_t& value);
  bool ReadFloat(float& value);
  bool ReadDouble(double& value);

  // The stream's bytes in the byte-buffer form (u32 count, then the bytes); the
  // position is neither written nor changed by reading.
  bool ObjectToBuffer(CStream* target) override;
  bool ObjectFromBuffer(CStream* source) override;
  uint32_t GetPreferredSize() override;

 protected:
  CAnyBuffer m_Buffer;
  uint32_t m_Position;
  bool m_Underflow;
};

// A stream over memory it does not own (a page of a database file): the data address,
// length and position are set from outside and reset to none afterwards. It never
// grows, reports no change and frees nothing; writes stop at the end of the view
// (setting the underflow state when cut short).
class CViewStream : public CStream {
 public:
  CViewStream() : m_View(nullptr), m_ViewSize(0) {}
  ~CViewStream() override = default;

  // REQUIRES: data stays valid for size bytes until ResetView or destruction.
  void SetView(void* data, uint32_t size, uint32_t position = 0);
  void ResetView() { SetView(nullptr, 0); }
  void* GetView() const { return m_View; }
  void* GetBuffer() const { return m_View; }

  // The viewed bytes in the byte-buffer form; a view cannot be read into (false).
  bool ObjectToBuffer(CStream* target) override;
  bool ObjectFromBuffer(CStream* source) override;

  void Clear() override;
  void Seek(uint32_t position) override;
  void Read(void* destination, uint32_t count) override;
  void Write(const void* source, uint32_t count) override;
  uint32_t GetSize() const override { return m_ViewSize; }

 private:
  uint8_t* m_View;
  uint32_t m_ViewSize;
};

}  // namespace gnx
