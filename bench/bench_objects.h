// What the kernel benchmarks store: an object that is only its bytes, and a database
// directory that knows one database and the folder it lies in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gnx/database_directory.h"
#include "gnx/object.h"
#include "gnx/stream.h"

namespace bench {

class TBlob : public gnx::CAnyObject {
 public:
  bool ObjectToBuffer(gnx::CStream* stream) override {
    stream->Write(m_Bytes.data(), uint32_t(m_Bytes.size()));
    return true;
  }
  bool ObjectFromBuffer(gnx::CStream* stream) override {
    m_Bytes.resize(stream->GetRemaining());
    stream->Read(m_Bytes.data(), uint32_t(m_Bytes.size()));
    return true;
  }
  uint32_t GetPreferredSize() override { return uint32_t(m_Bytes.size()); }
  std::vector<uint8_t> m_Bytes;
};

class TOneDatabaseDirectory : public gnx::IDatabaseDirectory {
 public:
  explicit TOneDatabaseDirectory(uint16_t base) : m_Base(base) {}
  gnx::CDatabaseProxy* GetDatabaseProxy(uint16_t base) override { return base == m_Base ? m_Proxy : nullptr; }
  gnx::CString GetSysDBDir() override { return gnx::CString(m_Folder.c_str()); }
  uint16_t m_Base;
  gnx::CDatabaseProxy* m_Proxy = nullptr;
  std::u16string m_Folder;
};

}  // namespace bench
