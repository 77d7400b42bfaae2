// CMessage: a synchronous message between objects, by name or by number, with a
// sender, four 64-bit parameters and a 64-bit result. RunMessage (gnx/object.h) builds
// one on the stack and hands it to the receiver's DoMessage. A parameter that carries
// a pointer carries it whole.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/string.h"

namespace gnx {

class CMessage : public CAnyObject {
 public:
  // All fields empty or 0.
  CMessage();
  // A message by name (copied; code 0) or, with a null or empty name, an unnamed one.
  // REQUIRES for a non-empty name: the kernel heap exists (the copy's text lives there).
  CMessage(const char16_t* name, int32_t code, CAnyObject* sender, int64_t p1, int64_t p2,
           int64_t p3, int64_t p4);
  // Releases the name and the sender.
  ~CMessage() override;

  CAnyObject* GetSender() const { return m_Sender.Get(); }
  int32_t GetCode() const { return m_Code; }
  // The message name; an empty string (never null) for a message by code.
  CString* GetName() { return &m_Name; }
  const CString* GetName() const { return &m_Name; }
  int64_t GetParam1() const { return m_Param1; }
  int64_t GetParam2() const { return m_Param2; }
  int64_t GetParam3() const { return m_Param3; }
  int64_t GetParam4() const { return m_Param4; }
  int64_t GetResult() const { return m_Result; }
  void SetResult(int64_t value) { m_Result = value; }
  void SetCode(int32_t code) { m_Code = code; }

  // Whether the message is by that name, compared exactly.
  bool IsName(const char16_t* name) const;

 private:
  CPtr<CAnyObject> m_Sender;
  // Embedded rather than counted: a message lives for one call, mostly on the stack,
  // and an empty name (every message by code) then needs no heap block at all.
  CString m_Name;
  int64_t m_Result;
  int64_t m_Param1;
  int64_t m_Param2;
  int64_t m_Param3;
  int64_t m_Param4;
  int32_t m_Code;
};

}  // namespace gnx
