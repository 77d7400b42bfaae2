// CAnyNetProtocol: the base of network protocols. A network protocol carries whole
// messages: one Write on one side is one Read(buffer) on the other, in order. Every
// operation of this base answers false (Accept null).
#pragma once

#include <cstdint>

#include "gnx/protocol.h"
#include "gnx/string.h"

namespace gnx {

class CAnyMemoryBuffer;

class CAnyNetProtocol : public CAnyProtocol {
 public:
  // The record of an asynchronous read; nothing in the system fills or reads it.
  struct TAsynchronousRead {
    uint32_t m_Size = 0;
    void* m_Data = nullptr;
  };

  CAnyNetProtocol() = default;
  ~CAnyNetProtocol() override = default;

  using CAnyProtocol::Read;

  // --- network slots, in slot order ---
  // A connection accepted by a listening protocol, owned by the caller; the base has none.
  virtual CAnyNetProtocol* Accept();
  // Receives size bytes into buffer.
  virtual bool Read(CAnyMemoryBuffer& buffer, uint32_t size);
  // Receives the next whole message into buffer, sized to it.
  virtual bool Read(CAnyMemoryBuffer& buffer);
  virtual bool AsynchronousRead(void* context);
  virtual bool GetAsynchronouslyReadData(void* context, TAsynchronousRead& read);

  // Fills name with this machine's host name (at most 256 8-bit characters); empty
  // when the system cannot tell it.
  static void GetCurrentHostName(CString& name);
};

}  // namespace gnx
