// CStringIndex: a balanced-tree index over a field whose values are texts in several
// languages (CStringTable). Such texts compare in the language that is active while
// they are compared, so one index orders the texts of one language only and records
// which; a table keeps one string index per language it was asked for. Filing and
// finding a record (append, delete, update, its position) run in the index's own
// language, whatever is active then, so the keys stay in order; everything else but
// the stored form is the B-tree index's.
//
// Stored form (little-endian): m_LangID (i32), then the B-tree index's 20 bytes; 24
// bytes in all.
//
// Threads: as every index, the kernel's thread's; its own slots raise
// "internal.gnx.CStringIndex.<operation>.foreign_thread" on another thread.
#pragma once

#include <cstdint>

#include "gnx/btree_index.h"

namespace gnx {

class CStringIndex : public CBTreeIndex {
 public:
  // Language 0, otherwise as a new B-tree index.
  CStringIndex() = default;
  ~CStringIndex() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  // False when the language or the B-tree index's form does not read whole; a
  // language that did not read whole leaves the current one.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredSize; }

  // The B-tree index's, in the index's language.
  bool Append(CAnyObject* object, uint32_t position, bool shift) override;
  bool Delete(CAnyObject* object, bool shift) override;
  bool UpdateItem(CAnyObject* object) override;
  bool IsExist(CAnyObject* value) override;
  int32_t GetPositionInContainer(CAnyObject* object) override;

  int32_t GetLangID() const { return m_LangID; }
  // Under the index's guard.
  void SetLangID(int32_t language);

 private:
  static constexpr uint32_t kStoredSize = 24;

  int32_t m_LangID = 0;

  GNX_MEMBERS(CStringIndex);
};

}  // namespace gnx
