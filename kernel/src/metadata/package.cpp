/*
 * Manages a tree of packages, each holding objects and child packages. GetPackage walks down the
 * tree along a dotted path and can create what is missing, while GetPackageName walks up the
 * owners to build such a path. The two directions rely on different links, the child array and the
 * owner reference, so a new package needs both. FindObject searches downwards and reports its hit
 * through GetPackageName.
 */
#include "gnx/package.h"

#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "path_segments.h"

namespace gnx {

GNX_MEMBER_TABLE(CPackage) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CPackage, m_Objects),
                                           GNX_MEMBER(CPackage, m_Packages)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

namespace {

// Whether the owner is a package: its registered class is (or derives from) CPackage;
// without a registered class, whether it is built as one.
bool IsPackageObject(CAnyMetadata* owner) {
  if (CClass* c = owner->GetClass()) return c->IsClass(u"CPackage");
  return dynamic_cast<CPackage*>(owner) != nullptr;
}

}  // namespace

// Each owner's name is put in front: c owned by b, owned by a, grows from "c" to "b.c" to "a.b.c".
// The walk ends at the first owner that is not a package, and an unnamed owner adds neither name
// nor dot.
CString CPackage::GetPackageName() {
  std::u16string name(GetNameText().GetBuffer(), GetNameText().GetLength());
  CAnyMetadata* current = this;
  // Bounded: a damaged owner chain that loops must still end.
  for (uint32_t depth = 0; depth < kMaxSegments && current->GetOwner().IsExist(); ++depth) {
    CAnyMetadata* owner = current->GetOwner().Get();
    if (!owner || !IsPackageObject(owner)) break;
    const CString& part = owner->GetNameText();
    if (!part.IsEmpty()) name = std::u16string(part.GetBuffer(), part.GetLength()) + u"." + name;
    current = owner;
  }
  return CString(name.c_str());
}

bool CPackage::GetInscription(CString& text) {
  text = GetPackageName();
  return true;
}

// An empty path means this package; a path with more than kMaxSegments segments gives null. Names
// are matched without regard to case. With create set, "a.#b" makes a public package a and in it a
// private package b.
CPackage* CPackage::GetPackage(const CString& path, bool create) {
  if (path.IsEmpty()) return this;
  std::vector<std::u16string> segments;
  if (!metadata::SplitPath(path, kMaxSegments, segments)) return nullptr;
  CPackage* current = this;
  for (std::u16string& segment : segments) {
    TAccess access = kPublic;
    // The mark is stripped before the lookup and its access is used only for a new package; one
    // that already exists keeps the access it has.
    if (!segment.empty() && segment[0] == u'#') {
      segment.erase(0, 1);
      access = kPrivate;
    }
    CPackage* next = nullptr;
    CArray<CPackage>* packages = current->GetPackages();
    for (uint32_t i = 0; i < packages->GetCount() && !next; ++i) {
      CPackage* candidate = packages->GetAt(i);
      if (candidate && candidate->GetNameText().IsEqual(segment.c_str(), false)) next = candidate;
    }
    if (!next) {
      if (!create) return nullptr;
      next = new CPackage;
      // Linked both ways: the array lets later lookups find the package, the owner lets
      // GetPackageName climb from it.
      packages->Append(next);
      next->GetOwner() = current;
      *next->CAnyMetadata::GetName() = segment.c_str();
      next->SetAccess(access);
    }
    current = next;
  }
  return current;
}

// Searches depth first, this package's own objects before its children, and stops at the first
// hit. A miss leaves path empty.
bool CPackage::FindObject(CAnyObject* object, CString& path) {
  // The dotted name of the package that holds the object (the owners' names come
  // with it), not the names of every package passed on the way.
  if (m_Objects.IsExist(object)) {
    path = GetPackageName();
    return true;
  }
  for (uint32_t i = 0; i < m_Packages.GetCount(); ++i) {
    CPackage* child = m_Packages.GetAt(i);
    // A separate text for each child, since a child that finds nothing sets its path to empty.
    CString found;
    if (child && child->FindObject(object, found)) {
      path = found;
      return true;
    }
  }
  path = u"";
  return false;
}

bool CPackage::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Objects.ObjectToBuffer(stream);
  m_Packages.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CPackage::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  if (!m_Objects.ObjectFromBuffer(stream) || !m_Packages.ObjectFromBuffer(stream)) return false;
  return CommonFromBuffer(stream);
}

// Both arrays are measured in full, so the cost grows with the content of the package.
uint32_t CPackage::GetPreferredSize() {
  return m_Objects.GetPreferredSize() + m_Packages.GetPreferredSize() + CommonPreferredSize();
}

}  // namespace gnx
