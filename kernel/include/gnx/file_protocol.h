// CFileProtocol: a file on disc as a protocol. Every database file, its crash-recovery
// copy and the commit files are read and written through one.
//
// The file is named by the one property "FileName" (index 0), a full path with '/'
// separators. Connect opens it for reading and writing, creating it empty when it is
// missing; Read and Write address it by 32-bit byte offsets (so at most 4 GB). The
// stored form is the name alone; nothing of the open state is stored.
//
// Reach: databases live on any storage, so an absolute name is opened as it stands; a
// relative name counts from the program folder. An empty name, "/" and a name ending
// in '/' name no file: Connect is false and IsExist false.
//
// Failures of the system layer's file (a failed seek, write or close) are thrown as
// its exception and reach the caller. No lock: the users serialise their calls.
#pragma once

#include <cstdint>

#include "gnx/protocol.h"
#include "gnx/string.h"
#include "gnxsys/file.h"
#include "gnxsys/file_search.h"

namespace gnx {

class CFileProtocol : public CAnyProtocol {
 public:
  CFileProtocol() = default;
  ~CFileProtocol() override = default;  // the file closes itself

  // --- stored form: the file name's ---
  bool ObjectToBuffer(CStream* stream) override;
  // The stored name replaces the current one; false when the name does not read.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // --- properties: 0 "FileName", a CString ---
  CString GetPropertyName(int32_t index) override;
  CString GetPropertyDescription(int32_t index) override;
  // The protocol's own name string for index 0 (not a copy); null otherwise.
  CAnyDomain* GetPropertyValue(int32_t index) override;
  // Index 0 copies the value's text into the name (a change while open changes
  // nothing of the open file); other indexes are ignored.
  void SetPropertyValue(int32_t index, CAnyDomain* value) override;

  // --- protocol ---
  // Opens the named file (made empty when missing). False when already open (the file
  // stays open), for an empty name or a failed open. A relative name counts from the
  // program folder; an absolute one is taken as it stands.
  bool Connect() override;
  // False when not open; else closes the file.
  bool Disconnect() override;
  bool IsCorrect(const CString& text) override;
  bool IsConnected() override;
  // Whether a file stands at exactly that path (no wildcards), open or not.
  bool IsExist() override;
  // The open file's descriptor, 0 when closed.
  uint32_t GetHandle() override;
  // False when not open or when not every byte could be read (past the end, say).
  bool Read(uint32_t offset, uint32_t size, void* buffer) override;
  // False when not open; size 0 is true and changes nothing; otherwise whether the
  // system layer took the bytes (it throws when the system refuses them).
  bool Write(uint32_t offset, uint32_t size, const void* buffer) override;

  // The file position from the start of the file; false when not open.
  bool Seek(int64_t position);
  // Cuts the file at the position; false when not open.
  bool SetEOF();
  // Makes what was written durable (fsync); false when not open or when it fails.
  bool Sync();

 private:
  CString m_FileName;
  gnxsys::CFileSearch m_Search;  // kept for the stored layout; never opened
  gnxsys::CFile m_File;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CFileProtocol);
};

}  // namespace gnx
