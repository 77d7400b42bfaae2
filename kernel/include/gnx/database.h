// CDatabase: the metadata root of one database: its class package (the registered
// classes by their dotted package names), its object package (named objects and
// settings), a description, a version and nested databases reached by dotted paths of
// database names.
//
// Stored form: description, version, class package, object package, nested databases
// (8-byte references each), common part.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/package.h"
#include "gnx/version.h"

namespace gnx {

class CDatabase : public CAnyMetadata {
 public:
  static constexpr uint32_t kOwnStoredSize = 40;

  CDatabase() = default;
  ~CDatabase() override = default;

  const CString* GetName() { return CAnyMetadata::GetName(); }
  void SetName(const CString& name) { *CAnyMetadata::GetName() = name; }

  // Through the references: an empty one is given an empty target.
  CString* GetDescription() { return m_Description.Get(); }
  CVersion* GetVersion() { return m_Version.Get(); }
  CPackage* GetClassPackage() { return m_ClassPackage.Get(); }
  CPackage* GetObjectPackage() { return m_ObjectPackage.Get(); }
  CArray<CDatabase>* GetDatabases() { return m_Databases.Get(); }

  // The nested database reached by a dotted path of names (without regard to case);
  // this database for an empty path; null when a segment is missing or the path has
  // more than CPackage::kMaxSegments segments.
  CDatabase* GetDatabase(const CString& path);

  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // Makes both root packages, PUBLIC.
  void DoInitialize() override;

 protected:
  GNX_MEMBERS(CDatabase);

 private:
  CRef<CPackage> m_ClassPackage;
  CRef<CPackage> m_ObjectPackage;
  CRef<CString> m_Description;
  CRef<CVersion> m_Version;
  CRef<CArray<CDatabase>> m_Databases;
};

}  // namespace gnx
