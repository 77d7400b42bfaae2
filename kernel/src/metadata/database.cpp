/*
 * Finds nested databases by path and stores a database in a stream. A path is followed one level
 * per segment through the m_Databases lists. Writing and reading take the members in the same
 * order, with the common part last, so a change on one side needs the same change on the other.
 */
#include "gnx/database.h"

#include <string>
#include <vector>

#include "gnx/stream.h"
#include "path_segments.h"

namespace gnx {

GNX_MEMBER_TABLE(CDatabase) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CDatabase, m_ClassPackage), GNX_MEMBER(CDatabase, m_ObjectPackage),
      GNX_MEMBER(CDatabase, m_Description),  GNX_MEMBER(CDatabase, m_Version),
      GNX_MEMBER(CDatabase, m_Databases)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

CDatabase* CDatabase::GetDatabase(const CString& path) {
  // An empty path means this database itself; a path that SplitPath refuses, or a segment with no
  // match, gives null.
  if (path.IsEmpty()) return this;
  std::vector<std::u16string> segments;
  if (!metadata::SplitPath(path, CPackage::kMaxSegments, segments)) return nullptr;
  CDatabase* current = this;
  for (const std::u16string& segment : segments) {
    CDatabase* next = nullptr;
    if (current->m_Databases.IsExist()) {
      CArray<CDatabase>* nested = current->m_Databases.Get();
      // The loop stops at the first match, so of two entries with equal names the earlier one
      // wins; null entries are passed over.
      for (uint32_t i = 0; i < nested->GetCount() && !next; ++i) {
        CDatabase* candidate = nested->GetAt(i);
        if (candidate && candidate->GetNameText().IsEqual(segment.c_str(), false)) next = candidate;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return current;
}

bool CDatabase::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Description.ObjectToBuffer(stream);
  m_Version.ObjectToBuffer(stream);
  m_ClassPackage.ObjectToBuffer(stream);
  m_ObjectPackage.ObjectToBuffer(stream);
  m_Databases.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CDatabase::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  // Reading stops at the first failure: members before it already hold the new data, and the
  // common part is not read.
  if (!m_Description.ObjectFromBuffer(stream) || !m_Version.ObjectFromBuffer(stream) ||
      !m_ClassPackage.ObjectFromBuffer(stream) || !m_ObjectPackage.ObjectFromBuffer(stream) ||
      !m_Databases.ObjectFromBuffer(stream))
    return false;
  return CommonFromBuffer(stream);
}

uint32_t CDatabase::GetPreferredSize() { return CommonPreferredSize() + kOwnStoredSize; }

void CDatabase::DoInitialize() {
  m_ClassPackage.Get()->SetAccess(kPublic);
  m_ObjectPackage.Get()->SetAccess(kPublic);
  CAnyMetadata::DoInitialize();
}

}  // namespace gnx
