// CAnyCartridge: the base of the kernel's plug-in classes (indexes, codecs, converters,
// logins, protocols, locales, languages, the application's tools).
//
// A cartridge is a registered class found and made by class name. Its settings are
// named properties, numbered from 0 without gaps: each has a name, a description, a
// text of its allowed values, a read-only flag and a typed value. The first index
// whose name is empty ends the list. GetProperty / SetProperty find a property by
// name, without regard to case, by asking the (most derived) cartridge for the names
// in index order. A cartridge may also save and load a state through a stream and
// report statistics and exception entries.
//
// Values: GetPropertyValue answers a value object the cartridge owns (the caller reads
// it and never frees it); SetPropertyValue is handed a value the caller keeps (the
// cartridge copies what it needs). An index that names no property gives null and is
// ignored by SetPropertyValue.
//
// Thread safety: none of its own; a cartridge is used by one thread at a time unless
// its class says otherwise.
#pragma once

#include <cstdint>

#include "gnx/domain.h"
#include "gnx/object.h"
#include "gnx/string.h"

namespace gnx {

class CStream;

class CAnyCartridge : public CAnyObject {
 public:
  // A lookup by name asks at most this many indexes.
  static constexpr int32_t kMaxProperties = 1000;

  CAnyCartridge() = default;
  ~CAnyCartridge() override = default;

  // The value of the property called name (any case); null when the cartridge has no
  // such property. The value stays the cartridge's.
  CAnyDomain* GetProperty(const CString& name);
  // Hands value to the property called name (any case) and returns true; false when
  // the cartridge has no such property (also when all kMaxProperties indexes carry
  // names and none matches: nothing is set then).
  bool SetProperty(const CString& name, CAnyDomain* value);

  // --- property slots, in slot order; the defaults describe no property ---
  // The name at index; empty past the last property. The base answers empty.
  virtual CString GetPropertyName(int32_t index);
  virtual CString GetPropertyDescription(int32_t index);
  // The text of the allowed values; the base answers empty.
  virtual CString GetPropertyEnum(int32_t index);
  // The base answers true.
  virtual bool GetPropertyReadOnly(int32_t index);
  // The base answers null.
  virtual CAnyDomain* GetPropertyValue(int32_t index);
  // The base does nothing.
  virtual void SetPropertyValue(int32_t index, CAnyDomain* value);
  // The state kept between runs; the base writes and reads nothing.
  virtual void SaveState(CStream* stream);
  virtual void LoadState(CStream* stream);

 protected:
  // The statistics entry at index as a name, a text and a number; false when there is
  // no such entry (the base has none).
  virtual bool DoGetStatistics(int32_t index, CString& name, CString& text, double& value);
  // The exception entry at index as two texts; false when none (the base has none).
  virtual bool DoGetExceptions(int32_t index, CString& name, CString& text);

 private:
  // The index of the property called name, -1 when none.
  int32_t FindProperty(const CString& name);
};

}  // namespace gnx
