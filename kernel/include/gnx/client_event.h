// CClientEvent: an observer of the process client, implemented by the caller.
// Its operations, in slot order, are OnStatistics, OnEnumerate (the client's
// enumerations report through it) and OnException (every error raised by code).
#pragma once

#include <cstdint>

namespace gnx {

class CClientEvent {
 public:
  virtual ~CClientEvent() = default;
  // A statistics entry (name, value, remark). Nothing in the kernel reports one yet.
  virtual void OnStatistics(const char16_t* /*name*/, const char16_t* /*value*/,
                            const char16_t* /*remark*/) {}
  // One item of an enumeration: name, description, remark.
  virtual void OnEnumerate(const char16_t* /*name*/, const char16_t* /*description*/,
                           const char16_t* /*remark*/) {}
  // An error raised by code, before its level takes effect.
  virtual bool OnException(uint32_t /*code*/, const char16_t* /*text*/) { return true; }
};

}  // namespace gnx
