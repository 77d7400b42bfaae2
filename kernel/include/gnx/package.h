// CPackage: one node of a database's package tree: a named group of objects and of
// sub-packages, reached from the root by a dotted path ("gnx.codecs"). Segments compare
// without regard to case; a segment written with a leading "#" makes a PRIVATE package
// when created, others are PUBLIC. A package's owner is the package that holds it.
//
// Stored form: objects (array form), sub-packages (array form), common part.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/metadata.h"

namespace gnx {

class CPackage : public CAnyMetadata {
 public:
  // Paths of more segments are refused.
  static constexpr uint32_t kMaxSegments = 1000;

  CPackage() = default;
  ~CPackage() override = default;

  CArray<CAnyObject>* GetObjects() { return &m_Objects; }
  CArray<CPackage>* GetPackages() { return &m_Packages; }

  // The dotted name: the owners' non-empty names in front of this package's own.
  CString GetPackageName();
  // Slot 7: the dotted name; true.
  bool GetInscription(CString& text) override;
  using CAnyObject::SetInscription;

  // The package reached by the dotted path from this one (this one for an empty path);
  // with create, missing packages are made on the way. Null when a segment is missing
  // and create is false, or when the path has more than kMaxSegments segments.
  CPackage* GetPackage(const CString& path, bool create);
  // Whether this package or one below it holds object; path receives the dotted name
  // of the package that holds it (emptied when not found).
  bool FindObject(CAnyObject* object, CString& path);

  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CPackage);

 private:
  CArray<CAnyObject> m_Objects;
  CArray<CPackage> m_Packages;
};

}  // namespace gnx
