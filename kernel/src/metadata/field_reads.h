// Reads of one field over many records (a scan of a table, the filing of an index):
// each read first asks whether the field has an owner class, and the owner is a
// reference by identifier, resolved through the instance table. A scope resolves it
// once for all the reads of one pass.
//
// Thread safety: a scope belongs to the thread that opened it and counts only there.
#pragma once

#include <cstdint>

namespace gnx {

class CAnyObject;
class CField;

namespace field_reads {

// While it lives, reads of field on this thread take its owner as found when the scope
// opened. A field without an owner then gets no scope: each read asks again, as
// without one. Scopes nest; only the innermost field counts as known.
// REQUIRES: nothing the pass runs between reads takes the field's owner away.
class TOwnerScope {
 public:
  explicit TOwnerScope(CField* field);
  ~TOwnerScope();
  TOwnerScope(const TOwnerScope&) = delete;
  TOwnerScope& operator=(const TOwnerScope&) = delete;

 private:
  const CField* m_Outer = nullptr;
  bool m_Open = false;
};

// Whether an open scope of this thread stands for field's owner.
bool IsOwnerKnown(const CField* field);

// The read by which CompareField compares an integer field with a plain integer value:
// the number stored at the field's place. For a search that compares one value with
// the field of many objects and keeps what it read.
class TIntegerKey {
 public:
  // Whether CompareField compares field so, with a plain integer value and any object:
  // an integer origin, laid out, with an owner (found now or known by a scope).
  bool Open(CField* field);
  // The number CompareField compares for object; false when the origin has no such
  // read, and CompareField then compares otherwise. REQUIRES: Open answered true.
  bool Read(const CAnyObject* object, int64_t& number) const;

 private:
  int32_t m_Original = 0;
  uint32_t m_Position = 0;
};

}  // namespace field_reads
}  // namespace gnx
