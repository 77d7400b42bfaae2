// CUser and CPredefinedUser: the registered users of the system database.
//
// A user has a name, a description, an authenticator, two object packages (its data
// and its temporary objects), a locale, the groups it belongs to, settings (text by
// key) and an interface language, and a table of rights words by stored object: the
// low 32 bits of a value are the word, an object without an entry has the word 0, and
// the server's own rights are kept under the server's identifier. Membership is recorded on both
// sides: the server changes a user's groups and the group's members together.
//
// The authenticator is kept only as a salted slow hash (argon2id, in the text form of
// libsodium's crypto_pwhash_str): a user's secret is never stored, logged or shown.
//
// A predefined user ("system", type 0, the process client's user; "admin", type 1,
// the first administrator) has every right on every object, belongs to every group,
// and its rights cannot be changed.
//
// Stored forms (references 8 bytes each; the packages, the group array, the settings
// dictionary and the rights map in their own forms):
//   CUser           authenticator, name, description (references), data package,
//                   temporary package, locale (reference), groups, settings,
//                   language (i32), rights map
//   CPredefinedUser type (i32), then the CUser form
// Readers answer false on a truncated or malformed form.
//
// Thread safety: none; the server's callers serialise.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/buffer.h"
#include "gnx/dictionary.h"
#include "gnx/locale.h"
#include "gnx/map.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CGroup;

class CUser : public CAnyObject {
 public:
  // Buckets of a rights map: users and groups hold a handful of entries.
  static constexpr uint32_t kRightsTableSize = 16;
  // Bytes of the fixed stored items: four references and the language.
  static constexpr uint32_t kOwnFixedSize = 4 * 8 + 4;

  // Empty references, packages, groups, settings and rights; the device's language.
  CUser();
  ~CUser() override;
  CUser(const CUser&) = delete;
  CUser& operator=(const CUser&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // --- slots of the users, in slot order ---
  // Copies the name into name (emptied when the user has none).
  virtual void GetName(CString& name);
  // Copies the description (emptied when there is none).
  virtual void GetDescription(CString& text);
  // The rights word on object (the server for null or for an identifier whose page and
  // block are 0); with withGroups OR-ed with the words of every group of the user.
  virtual uint32_t GetRightsOnObject(const CObjectID* object, bool withGroups);
  // Every bit of rights is set in GetRightsOnObject(object, true).
  virtual bool CheckRights(const CObjectID* object, uint32_t rights);
  // The word on object becomes (old & ~mask) | (rights & mask), under a change guard;
  // true.
  virtual bool ChangeRights(const CObjectID* object, uint32_t rights, uint32_t mask);
  // One of the user's groups has that name (compared exactly).
  virtual bool IsUserInGroup(const CString& group);

  // --- plain members ---
  // Sets the name / description under the texts' change guards.
  void SetName(const CString& name);
  void SetDescription(const CString& text);

  CPackage* GetObjectPackage() { return &m_Data; }
  CPackage* GetTemp() { return &m_Temp; }
  CArray<CGroup>* GetGroups() { return &m_Groups; }

  // The user's locale; a user without one is given a new English locale first.
  CRef<CAnyLocale>& GetLocale();

  // A copy of the text stored under key; empty when there is none.
  CString GetSettingValue(const CString& key);
  // Stores a copy of value under key, replacing an earlier value of that key.
  void SetSettingValue(const CString& key, CString& value);

  int32_t GetGUILangID() const { return m_LangID; }
  // Stores a new language under a change guard; nothing when it is unchanged.
  void SetGUILangID(int32_t language);

  // --- authenticator ---
  // Whether a hashed authenticator is stored.
  bool HasAuthenticator();
  // Replaces the stored hash with the hash of secret; an empty secret removes the
  // authenticator. False, nothing changed, when no hash can be made.
  bool SetAuthenticator(const CAnyBuffer& secret);
  // Whether secret matches the stored hash. False for a user without an
  // authenticator (a predefined "admin" may be let in by its settings, see
  // CPredefinedUser::IsAuthentic).
  virtual bool IsAuthentic(const CAnyBuffer& secret);

  // The position of the first entry of names equal to name (compared exactly), -1
  // when none.
  static int32_t FindUserInList(CPtrArray<CString>& names, CString& name);

  // For the server and the tests: the stored hash bytes and the rights map.
  CRef<CAnyBuffer>& GetAuthenticatorRef() { return m_Authenticator; }
  CAnyMap* GetObjectRights() { return &m_ObjectRights; }

  GNX_MEMBERS(CUser);

 protected:
  // The stored form of CUser itself, for the predefined user's form.
  bool UserToBuffer(CStream* stream);
  bool UserFromBuffer(CStream* stream);

 private:
  CRef<CAnyBuffer> m_Authenticator;
  CRef<CString> m_Name;
  CRef<CString> m_Description;
  CPackage m_Data;
  CPackage m_Temp;
  CRef<CAnyLocale> m_Locale;
  CArray<CGroup> m_Groups;
  CAnyDictionary m_UserSettings;
  int32_t m_LangID;
  CAnyMap m_ObjectRights;
};

class CPredefinedUser : public CUser {
 public:
  enum TType : int32_t { kSystem = 0, kAdmin = 1 };

  // Settings of the first administrator (platform settings: "platform.ini" in the
  // program folder, or GNX_<KEY>): its name ("admin" by default), its first password
  // (empty by default), and whether that password may be empty ("1" by default).
  static constexpr const char* kAdminNameSetting = "AdminName";
  static constexpr const char* kAdminPasswordSetting = "AdminPassword";
  static constexpr const char* kAdminEmptyPasswordSetting = "AdminEmptyPassword";

  explicit CPredefinedUser(TType type = kSystem);
  ~CPredefinedUser() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // "system" for type 0; for type 1 the administrator's name setting ("admin").
  void GetName(CString& name) override;
  // "system" for type 0; for type 1 the kernel's string 102; empty for other types.
  void GetDescription(CString& text) override;
  // Every bit, on every object.
  uint32_t GetRightsOnObject(const CObjectID* object, bool withGroups) override;
  bool CheckRights(const CObjectID* object, uint32_t rights) override;
  // True; the rights of a predefined user do not change.
  bool ChangeRights(const CObjectID* object, uint32_t rights, uint32_t mask) override;
  // True for every group.
  bool IsUserInGroup(const CString& group) override;
  // A stored hash decides as for every user. Without one, the administrator (type 1)
  // is let in by its password setting: a non-empty setting must match secret; an
  // empty setting lets in an empty secret only while empty passwords are allowed.
  // The "system" user never logs in: it is the process's own user.
  bool IsAuthentic(const CAnyBuffer& secret) override;

  TType GetType() const { return static_cast<TType>(m_Type); }

  GNX_MEMBERS(CPredefinedUser);

 private:
  int32_t m_Type;
};

}  // namespace gnx
