// CAnyDomain: the base of every typed value of the kernel (strings, numbers, dates,
// buffers, collections, and the values other libraries add). A value holds one datum,
// compares itself with another value, copies itself, takes the value of another,
// converts itself to and from text under an optional picture, and reports itself as a
// double or a 64-bit integer.
//
// The picture of IsValidString / ToString / FromString is a zero-terminated text or
// null; each kind gives it its own meaning, and null or empty means the kind's default.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/ptr.h"

namespace gnx {

class CString;

class CAnyDomain : public CAnyObject {
 public:
  // The caller-held state of a find operation of strings and collections: where the
  // piece found last starts and how long it is (an array's position, a dictionary's
  // bucket). A fresh record is all 0; the key is a counted pointer (a dictionary keeps
  // its current node there), released with the record.
  struct TIterator {
    uint32_t m_Position = 0;
    uint32_t m_Size = 0;
    uint32_t m_Reserved = 0;
    CPtr<CString> m_Key;  // not used by the string searches
  };

  CAnyDomain() = default;
  ~CAnyDomain() override = default;

  // The class's inscription when it gives one, else ToString(text, nullptr).
  bool GetInscription(CString& text) override;

  // --- value slots, in slot order ---
  // -1, 0 or 1; the base answers 0.
  virtual int32_t Compare(CAnyDomain* other);
  // A new transient copy of this value on the kernel heap, owned by the caller. The
  // base raises "internal.gnx.CAnyDomain::GetValue" (does not return).
  virtual CAnyDomain* GetDomainValue();
  // This value takes other's value. The base raises "internal.gnx.CAnyDomain::SetValue".
  virtual void SetValue(CAnyDomain* other);
  // The base answers true.
  virtual bool IsValidString(const CString& text, const char16_t* format);
  // The base answers false and leaves text alone.
  virtual bool ToString(CString& text, const char16_t* format);
  // The base does nothing.
  virtual void FromString(const CString& text, const char16_t* format);
  virtual double GetDoubleValue();
  virtual int64_t GetIntegerValue();
};

}  // namespace gnx
