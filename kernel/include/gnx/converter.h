// CAnyConverter: a cartridge that imports tables into a database or exports them: the
// destination's name, the source and destination tables, a path and a mode. The
// system has no converter of its own; the defaults report nothing to convert.
//
// Stored form: the four strings in their stored form (destination name, source table,
// destination table, path), then the mode as 4 bytes, little-endian.
#pragma once

#include <cstdint>

#include "gnx/cartridge.h"
#include "gnx/string.h"

namespace gnx {

class CAnyConverter : public CAnyCartridge {
 public:
  // What the converter does with the destination; the values are the converters' own.
  enum TMode : int32_t { kModeNone = 0, kModeImport = 1, kModeExport = 2 };

  CAnyConverter() = default;
  ~CAnyConverter() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  // False when a string or the mode does not read whole.
  bool ObjectFromBuffer(CStream* stream) override;
  // The four strings' preferred sizes plus 4.
  uint32_t GetPreferredSize() override;

  CString* GetDestination() { return &m_DestinationName; }
  CString* GetSourceTable() { return &m_SourceTable; }
  CString* GetDestinationTable() { return &m_DestinationTable; }
  CString* GetPath() { return &m_Path; }
  TMode GetMode() const { return m_Mode; }
  void SetMode(TMode mode) { m_Mode = mode; }

  // --- converter slots, in slot order; empty, -1, false or nothing by default ---
  virtual CString GetStatus();
  virtual int32_t GetProgress();
  virtual bool IsImport();
  virtual bool IsExport();
  virtual void Import();
  virtual void Export();
  virtual bool AppendTable();
  virtual bool DeleteTable(uint32_t table);
  virtual bool GetTable(uint32_t table, CString& name);
  virtual bool GetField(uint32_t field, CString& source, CString& destination);
  virtual bool AppendCorrelation(uint32_t source, uint32_t destination);
  virtual bool DeleteCorrelation(uint32_t correlation);
  virtual bool GetCorrelation(uint32_t correlation, CString& source, CString& destination);
  virtual bool IsCorrelated(CString& source, CString& destination);

 private:
  CString m_DestinationName;
  CString m_SourceTable;
  CString m_DestinationTable;
  CString m_Path;
  TMode m_Mode = kModeNone;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CAnyConverter);
};

}  // namespace gnx
