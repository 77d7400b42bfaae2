// CAnyProtocol: a cartridge through which the kernel reaches the bytes of a storage or
// talks to a peer: connect and disconnect, an existence test, and block reads and
// writes at a byte offset. This base is closed and refuses everything.
//
// A protocol has no lock of its own; its users serialise their calls.
#pragma once

#include <cstdint>

#include "gnx/cartridge.h"
#include "gnx/string.h"

namespace gnx {

class CAnyProtocol : public CAnyCartridge {
 public:
  CAnyProtocol() = default;
  ~CAnyProtocol() override = default;

  // --- protocol slots, in slot order; the base answers false / 0 ---
  virtual bool Connect();
  virtual bool Disconnect();
  virtual bool IsCorrect(const CString& text);
  virtual bool IsConnected();
  virtual bool IsExist();
  // The operating system's handle of the open connection, 0 when closed.
  virtual uint32_t GetHandle();
  // size bytes at offset into buffer; true only when every byte arrived.
  virtual bool Read(uint32_t offset, uint32_t size, void* buffer);
  // size bytes from buffer at offset.
  virtual bool Write(uint32_t offset, uint32_t size, const void* buffer);

 protected:
  // Hooks around a commit; the kernel's commit path calls neither. The base does nothing.
  virtual void DoBeforeCommit();
  virtual void DoAfterCommit();
};

}  // namespace gnx
