// CBTreeIndex: the balanced-tree index cartridge. It orders the objects of one
// collection by the value of one field (m_Field) and remembers each object's position
// in that collection. The tree is made of persistent kernel objects: inner nodes and
// leaves (CBTreeNode, CBTreeLeaf) under m_Root; keys are never copied into it, every
// item names an indexed object whose field value is read when compared.
//
// This form holds the index's own state and its life cycle: construction, Clear,
// destruction, the stored form and the commit hook. Filing objects (Append, Delete,
// UpdateItem, Create) and reading (IsExist, positions, the cursor, GroupSelect) come
// with the tree's nodes; until then those slots answer the index family's defaults
// (nothing filed, nothing found), which is what an index with no root holds.
//
// Stored form (little-endian): m_Root (8-byte reference), m_Width (u32), then the
// index family's form: m_Field (8-byte reference); 20 bytes in all. The result routine
// of a group selection and the cursor are memory only.
//
// Thread safety: none; an index belongs to the thread of its owner.
#pragma once

#include <cstdint>

#include "gnx/index.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CBTreeNode;
class CBTreeLeaf;
struct CBLeafKey;

class CBTreeIndex : public CAnyIndex {
 public:
  // The most items a node or leaf keeps after a change, in every new index.
  static constexpr uint32_t kDefaultWidth = 32;
  // m_ElementIndex when the current element is not a key buffer or none of its
  // elements was reached yet.
  static constexpr int16_t kNoElement = -2;

  // A cursor position: the leaf, the element in it and, for a key buffer, the object
  // inside that. Copying copies all three (the leaf as a counted pointer).
  struct TIterator {
    CPtr<CBTreeLeaf> m_Leaf;
    int16_t m_KeyIndex = 0;
    int16_t m_ElementIndex = kNoElement;

    // No leaf, 0, kNoElement.
    void Reset() {
      m_Leaf.DoSetInstance(nullptr);
      m_KeyIndex = 0;
      m_ElementIndex = kNoElement;
    }
  };

  // Adds one leaf element to the result collection of a group selection.
  using TAppendResult = void (CBTreeIndex::*)(CAnyCollection* result, CBLeafKey* element);

  // No field, no root, width 32, no result routine, the cursor reset.
  CBTreeIndex() = default;
  // Releases the cursor's leaf, then the root (the tree goes with its last holder),
  // then the field.
  ~CBTreeIndex() override = default;
  CBTreeIndex(const CBTreeIndex&) = delete;
  CBTreeIndex& operator=(const CBTreeIndex&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // The stored root, width and field replace the current ones, in that order; false
  // when the 20 bytes are not all there (a reference that did not read whole is left
  // empty, a width that did not is left as it was).
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredSize; }
  // Commits the root into the index's own database.
  void DoCommitObject() override;

  // Empties the root; the nodes, leaves and key buffers of the old tree go with their
  // last reference. The field and the indexed collection are not touched.
  void Clear() override;

  // --- slots of the B-tree index, in slot order (nothing in the system calls them) ---
  // True for the double and the single quotation mark.
  virtual bool IsOpeningQuote(char16_t c);
  virtual bool IsClosingQuote(char16_t c);
  // "Balanced Tree Index".
  virtual CString GetTypeTitle();

 private:
  static constexpr uint32_t kStoredSize = 20;

  CRef<CBTreeNode> m_Root;
  uint32_t m_Width = kDefaultWidth;
  TAppendResult m_AppendResultFunc = nullptr;
  TIterator m_Iterator;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CBTreeIndex);
};

}  // namespace gnx
