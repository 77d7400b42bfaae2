// CGroup and CPredefinedGroup: the groups of users of the system database.
//
// A group has a name, a description, its members and a table of rights words by
// stored object, kept as a user's are (gnx/user.h): a member's rights with groups are
// its own word OR-ed with the words of all its groups.
//
// The three predefined groups are made with a new server and named by the kernel's
// string table (102-104, descriptions 105-107, in the user's interface language).
// Their words are fixed by type: 0 every bit, 1 0xC0, 2 0x10 (the right to administer
// users, groups and rights), any other type 0; changing them succeeds and changes
// nothing, and so do their SetName and SetDescription.
//
// Stored forms:
//   CGroup            name, description (references), rights map, members (array)
//   CPredefinedGroup  type (i32), then the CGroup form
// Readers answer false on a truncated or malformed form.
//
// Thread safety: none; the server's callers serialise.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/map.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CUser;

class CGroup : public CAnyObject {
 public:
  // Bytes of the fixed stored items: two references.
  static constexpr uint32_t kOwnFixedSize = 2 * 8;

  CGroup();
  ~CGroup() override;
  CGroup(const CGroup&) = delete;
  CGroup& operator=(const CGroup&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // --- slots of the groups, in slot order ---
  // Copies the name into name when the group has one; name is left as it was
  // otherwise.
  virtual void GetName(CString& name);
  // Likewise the description.
  virtual void GetDescription(CString& text);
  virtual void SetName(const CString& name);
  virtual void SetDescription(const CString& text);
  // The group's word on object (the server for null or for an identifier whose page
  // and block are 0).
  virtual uint32_t GetRightsOnObject(const CObjectID* object);
  // The word becomes (old & ~mask) | (rights & mask), under a change guard; true.
  virtual bool ChangeRights(const CObjectID* object, uint32_t rights, uint32_t mask);

  // The members.
  CArray<CUser>* GetUsers() { return &m_Users; }
  CAnyMap* GetObjectRights() { return &m_ObjectRights; }

  GNX_MEMBERS(CGroup);

 protected:
  bool GroupToBuffer(CStream* stream);
  bool GroupFromBuffer(CStream* stream);

 private:
  CRef<CString> m_Name;
  CRef<CString> m_Description;
  CArray<CUser> m_Users;
  CAnyMap m_ObjectRights;
};

class CPredefinedGroup : public CGroup {
 public:
  // The fixed words of the types 1 and 2.
  static constexpr uint32_t kType1Rights = 0xC0;
  static constexpr uint32_t kType2Rights = 0x10;

  explicit CPredefinedGroup(int32_t type = 0);
  ~CPredefinedGroup() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // The kernel's string 102, 103 or 104 for type 0, 1 or 2; other types leave name as
  // it was.
  void GetName(CString& name) override;
  // The kernel's string 105, 106 or 107.
  void GetDescription(CString& text) override;
  void SetName(const CString&) override {}
  void SetDescription(const CString&) override {}
  uint32_t GetRightsOnObject(const CObjectID* object) override;
  bool ChangeRights(const CObjectID*, uint32_t, uint32_t) override { return true; }

  int32_t GetType() const { return m_Type; }

  GNX_MEMBERS(CPredefinedGroup);

 private:
  int32_t m_Type;
};

}  // namespace gnx
