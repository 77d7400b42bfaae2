// CAnyIndex: a cartridge that indexes the objects of a collection by one field and
// answers query nodes from the index. The B-tree and spatial indexes derive from it;
// the defaults hold nothing and find nothing.
//
// Stored form: the indexed field's reference (8 bytes).
//
// Threads: an index belongs to the kernel's thread (gnx/kernel_thread.h); each index
// refuses its slots to another thread, outside a hand-over, with
// "internal.gnx.<its class>.<slot>.foreign_thread" before it touches anything.
#pragma once

#include <cstdint>

#include "gnx/cartridge.h"
#include "gnx/reference.h"
#include "gnx/sort.h"

namespace gnx {

class CAnyCollection;
class CField;
class CQueryContext;

class CAnyIndex : public CAnyCartridge {
 public:
  CAnyIndex() = default;
  ~CAnyIndex() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  // False when the reference does not read whole.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8; }

  // The indexed field.
  CRef<CField>& GetField() { return m_Field; }

  // --- index slots, in slot order ---
  // Whether the object is filed; false by default.
  virtual bool IsExist(CAnyObject* object);
  virtual void Clear();
  // Files every element of the collection with its position; nothing by default.
  virtual void Create(CAnyCollection* collection);
  // Files the object at position, moving the positions at or above it up when shift.
  virtual bool Append(CAnyObject* object, uint32_t position, bool shift);
  // Removes the object, moving the positions above it down when shift.
  virtual bool Delete(CAnyObject* object, bool shift);
  virtual bool UpdateItem(CAnyObject* object);
  // Adds to result the records that satisfy the query node; nothing by default.
  virtual void GroupSelect(CQueryContext* node, CAnyCollection* result, TSort sort);
  // The stored position of the object; -1 by default.
  virtual int32_t GetPositionInContainer(CAnyObject* object);

 private:
  CRef<CField> m_Field;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CAnyIndex);
};

}  // namespace gnx
