// CAnyNameRef: a reference to an object of a database by a dotted path of names
// ("database.name.name ...") instead of by object identifier, so that it survives
// when the object is made again or lives in another database. CNameRef<T> hands the
// found object on as a T.
//
// Resolution: part 0 names the database, "system" (exactly so) the process's system
// database, any other text the server's database of that name. From the database,
// each further part is looked for below the current object: the fields marked
// "CHILD_NODE" are followed depth-first (their own objects are searched, never
// matched), then the items of a collection are matched by inscription, case counting.
// An empty part ends the walk at the current object. An object met twice in one
// resolution is not searched again, so a cyclic tree ends.
//
// A path read from storage chooses what it reads: the connected user must hold the
// read right on the target database, and a reference stored in another database than
// the system database never reaches the system database.
//
// Stored form: m_Path in the string's form.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnx/string.h"

namespace gnx {

class CAnyNameRef : public CAnyObject {
 public:
  // An empty path.
  CAnyNameRef() = default;
  ~CAnyNameRef() override = default;

  CString& GetPath() { return m_Path; }
  // Under a change guard.
  void SetPath(const CString& path);

  // The object the path names; null when any step fails or the right is missing.
  virtual CAnyObject* DoGetInstance();

  bool ObjectToBuffer(CStream* stream) override;
  // False when the stream ends inside the path.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // Message 30001: a typed reference answers the class identifier of CAnyNameRef.
  bool DoMessage(CMessage* message) override;

  GNX_MEMBERS(CAnyNameRef);

  CString m_Path;
};

template <class T>
class CNameRef : public CAnyNameRef {
 public:
  CNameRef() = default;
  ~CNameRef() override = default;
  // The object the path names when it is a T, else null.
  T* Get() { return dynamic_cast<T*>(DoGetInstance()); }
};

}  // namespace gnx
