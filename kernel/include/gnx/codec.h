// CAnyCodec: a cartridge that transforms a byte buffer in place (Wrap) and back
// (Unwrap); the archiver is one. CCodecContext: a source of external keys a codec may
// consult. The defaults change nothing.
//
// A codec keeps the contexts it may consult in a persistent array (empty unless its
// owner fills it; the archiver never does). Stored form: that array's (u32 count, then
// one 8-byte reference per context); nothing else.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/buffer.h"
#include "gnx/cartridge.h"

namespace gnx {

class CCodecContext : public CAnyCartridge {
 public:
  CCodecContext() = default;
  ~CCodecContext() override = default;

  // --- context slots, in slot order ---
  // Takes the context's key material; the base accepts anything (true).
  virtual bool Initialize(CAnyBuffer* key);
  // The order among several contexts; the base answers 0.
  virtual int32_t GetPriority();
  // The key the context supplies, owned by the context; the base has none (null).
  virtual CAnyBuffer* GetSystemKey();
};

class CAnyCodec : public CAnyCartridge {
 public:
  CAnyCodec() = default;
  ~CAnyCodec() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  // False when the array does not read whole (it then holds no context).
  bool ObjectFromBuffer(CStream* stream) override;
  // The array's: 4 + 8 per context.
  uint32_t GetPreferredSize() override;

  // The contexts, owned by the codec.
  CArray<CCodecContext>* GetInitializers() { return &m_Initializers; }

  // --- codec slots, in slot order ---
  // The base answers false.
  virtual bool IsReadOnly();
  // Encodes the buffer's bytes in place; the base leaves them as they are.
  virtual void Wrap(CAnyBuffer* buffer);
  // Decodes the buffer's bytes in place; the base leaves them as they are.
  virtual void Unwrap(CAnyBuffer* buffer);

 private:
  CArray<CCodecContext> m_Initializers;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CAnyCodec);
};

}  // namespace gnx
