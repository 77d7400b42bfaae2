/*
 * Holds a user's identity, settings, object rights and password hash, and answers whether the user
 * may act on an object or knows a secret. CUser::GetRightsOnObject joins the user's own rights
 * with those of the groups and CheckRights tests the result, while SetAuthenticator stores a hash
 * that IsAuthentic later verifies. CPredefinedUser takes its name from its type, grants all rights
 * without reading the stored ones, and checks the admin against a platform setting until a hash is
 * stored. Both classes are saved and loaded through the shared UserToBuffer and UserFromBuffer.
 */
#include "gnx/user.h"

#include <string>

#include "authenticator.h"
#include "gnx/english_locale.h"
#include "gnx/group.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxsys/locale.h"
#include "kernel_strings.h"
#include "platform/settings.h"
#include "platform/utf16.h"
#include "rights_rules.h"

namespace gnx {
namespace {

constexpr char16_t kSystemName[] = u"system";
constexpr char16_t kAdminName[] = u"admin";

// A text reference's text, or the empty text without creating a target.
void CopyText(CRef<CString>& ref, CString& out) {
  if (ref.IsExist()) out.SetBuffer(ref.Get());
  else out.SetBuffer(u"");
}

}  // namespace

// ---------------------------------------------------------------- CUser

CUser::CUser()
    : m_LangID(gnxsys::CLocale::GetUserDefaultLanguage()), m_ObjectRights(kRightsTableSize) {
  // Settings hold one text per key.
  m_UserSettings.GetMultySet()->SetValue(false);
}

CUser::~CUser() = default;

// The order of the writes is the stored format: UserFromBuffer reads the same fields in the same
// order, so a field added here needs its read at the same place there. CPredefinedUser puts its
// type in front of this body.
bool CUser::UserToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Authenticator.ObjectToBuffer(stream);
  m_Name.ObjectToBuffer(stream);
  m_Description.ObjectToBuffer(stream);
  m_Data.ObjectToBuffer(stream);
  m_Temp.ObjectToBuffer(stream);
  m_Locale.ObjectToBuffer(stream);
  m_Groups.ObjectToBuffer(stream);
  m_UserSettings.ObjectToBuffer(stream);
  stream->WriteI32(m_LangID);
  m_ObjectRights.ObjectToBuffer(stream);
  return true;
}

// Stops at the first field that cannot be read. Fields read before it keep their new values, so
// after false the user is a mix of old and new state.
bool CUser::UserFromBuffer(CStream* stream) {
  if (!stream) return false;
  if (!m_Authenticator.ObjectFromBuffer(stream) || !m_Name.ObjectFromBuffer(stream) ||
      !m_Description.ObjectFromBuffer(stream) || !m_Data.ObjectFromBuffer(stream) ||
      !m_Temp.ObjectFromBuffer(stream) || !m_Locale.ObjectFromBuffer(stream) ||
      !m_Groups.ObjectFromBuffer(stream) || !m_UserSettings.ObjectFromBuffer(stream))
    return false;
  // Read into a local first, so a failed read leaves m_LangID as it was.
  int32_t language = 0;
  if (!stream->ReadI32(language)) return false;
  m_LangID = language;
  return m_ObjectRights.ObjectFromBuffer(stream) && !stream->IsUnderflow();
}

bool CUser::ObjectToBuffer(CStream* stream) { return UserToBuffer(stream); }
bool CUser::ObjectFromBuffer(CStream* stream) { return UserFromBuffer(stream); }

// The authenticator, name, description, locale and language have no term of their own here, so
// kOwnFixedSize has to account for them.
uint32_t CUser::GetPreferredSize() {
  return kOwnFixedSize + m_Data.GetPreferredSize() + m_Temp.GetPreferredSize() +
         m_Groups.GetPreferredSize() + m_UserSettings.GetPreferredSize() +
         m_ObjectRights.GetPreferredSize();
}

void CUser::GetName(CString& name) { CopyText(m_Name, name); }
void CUser::GetDescription(CString& text) { CopyText(m_Description, text); }

// Get makes the text when the reference has none yet; the readers above test IsExist first to
// avoid just that.
void CUser::SetName(const CString& name) { m_Name.Get()->SetBuffer(name); }
void CUser::SetDescription(const CString& text) { m_Description.Get()->SetBuffer(text); }

// Rights only add up: with own rights 1 and a group's 4 the result is 5, and no group can take a
// right away. Without withGroups the result is 1.
uint32_t CUser::GetRightsOnObject(const CObjectID* object, bool withGroups) {
  uint32_t word = rights::Read(m_ObjectRights, object);
  if (!withGroups) return word;
  for (uint32_t i = 0, n = m_Groups.GetCount(); i < n; ++i) {
    if (CGroup* group = m_Groups.GetAt(i)) word |= group->GetRightsOnObject(object);
  }
  return word;
}

// All wanted bits must be present, not just one: rights 5 satisfy wanted 4 or 5, but for wanted 6
// the masked value is 4 and the check fails. A wanted value of 0 always passes.
bool CUser::CheckRights(const CObjectID* object, uint32_t wanted) {
  return (GetRightsOnObject(object, true) & wanted) == wanted;
}

// Changes the user's own rights only. A right that a group grants still shows in CheckRights
// afterwards.
bool CUser::ChangeRights(const CObjectID* object, uint32_t word, uint32_t mask) {
  rights::Change(m_ObjectRights, object, word, mask);
  return true;
}

bool CUser::IsUserInGroup(const CString& group) {
  CString name;
  for (uint32_t i = 0, n = m_Groups.GetCount(); i < n; ++i) {
    CGroup* g = m_Groups.GetAt(i);
    if (!g) continue;
    // Emptied on each round, so a group that leaves the text untouched is not compared under the
    // previous group's name.
    name.SetBuffer(u"");
    g->GetName(name);
    if (name.IsEqual(group, true)) return true;
  }
  return false;
}

// Not a pure read: the first call on a user without a locale stores an English one in m_Locale,
// which is then saved with the user.
CRef<CAnyLocale>& CUser::GetLocale() {
  if (!m_Locale.IsExist()) m_Locale = new CEnglishLocale;
  return m_Locale;
}

// An absent key and a stored value that is not a text both give the empty text, so the caller
// cannot tell them from an empty setting.
CString CUser::GetSettingValue(const CString& key) {
  CString value;
  if (!m_UserSettings.IsExist(key)) return value;
  if (auto* text = dynamic_cast<CString*>(m_UserSettings.DoGetInstance(key))) value.SetBuffer(text);
  return value;
}

void CUser::SetSettingValue(const CString& key, CString& value) {
  // A copy of its own: the caller's text may live on its stack.
  m_UserSettings.DoAppend(key, new CString(value));
}

void CUser::SetGUILangID(int32_t language) {
  if (language == m_LangID) return;
  CModificator guard(this);
  m_LangID = language;
}

// IsExist comes first because Get would make a buffer. A cleared buffer counts as no
// authenticator, which is how SetAuthenticator removes a password.
bool CUser::HasAuthenticator() {
  return m_Authenticator.IsExist() && !m_Authenticator.Get()->IsEmpty();
}

// An empty secret removes the stored hash. For a predefined admin this puts the password from the
// settings back in force.
bool CUser::SetAuthenticator(const CAnyBuffer& secret) {
  if (secret.IsEmpty()) {
    if (m_Authenticator.IsExist()) m_Authenticator.Get()->Clear();
    return true;
  }
  CAnyBuffer hash;
  // Hashed before the stored buffer is touched, so a failure keeps the old password valid.
  if (!authenticator::Hash(secret, hash)) return false;
  CAnyBuffer* stored = m_Authenticator.Get();
  stored->Clear();
  stored->Write(0, hash.GetSize(), hash.GetBuffer());
  return true;
}

bool CUser::IsAuthentic(const CAnyBuffer& secret) {
  return HasAuthenticator() && authenticator::Verify(*m_Authenticator.Get(), secret);
}

// Null entries are skipped but still count in the index: in {null, "a", "b"} the name "b" gives 2.
// The first match wins, and -1 means none.
int32_t CUser::FindUserInList(CPtrArray<CString>& names, CString& name) {
  for (uint32_t i = 0, n = names.GetCount(); i < n; ++i) {
    CString* entry = names.GetAt(i);
    if (entry && entry->IsEqual(name, true)) return static_cast<int32_t>(i);
  }
  return -1;
}

// The descriptor's fields; the rights map is stored but not declared there.
GNX_MEMBER_TABLE(CUser) {
  // Static, because the returned descriptor points into the table after the function has ended.
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CUser, m_Authenticator), GNX_MEMBER(CUser, m_Name),
      GNX_MEMBER(CUser, m_Description),   GNX_MEMBER(CUser, m_Data),
      GNX_MEMBER(CUser, m_Temp),          GNX_MEMBER(CUser, m_Locale),
      GNX_MEMBER(CUser, m_Groups),        GNX_MEMBER(CUser, m_UserSettings),
      GNX_MEMBER(CUser, m_LangID)};
  return {kMembers, sizeof kMembers / sizeof kMembers[0]};
}

// ---------------------------------------------------------------- CPredefinedUser

CPredefinedUser::CPredefinedUser(TType type) : m_Type(type) {}

bool CPredefinedUser::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  stream->WriteI32(m_Type);
  return UserToBuffer(stream);
}

bool CPredefinedUser::ObjectFromBuffer(CStream* stream) {
  int32_t type = 0;
  if (!stream || !stream->ReadI32(type)) return false;
  m_Type = type;
  return UserFromBuffer(stream);
}

uint32_t CPredefinedUser::GetPreferredSize() { return 4 + CUser::GetPreferredSize(); }

// A type other than kSystem and kAdmin, which a stream can bring in unchecked, gets an empty name.
void CPredefinedUser::GetName(CString& name) {
  if (m_Type == kSystem) {
    name.SetBuffer(kSystemName);
  } else if (m_Type == kAdmin) {
    const std::string setting = platform::GetSetting(kAdminNameSetting);
    // The temporary strings live until the end of this full statement, so the pointers from c_str
    // stay valid during the SetBuffer call.
    name.SetBuffer(setting.empty() ? std::u16string(kAdminName).c_str() : platform::FromUtf8(setting).c_str());
  } else {
    name.SetBuffer(u"");
  }
}

void CPredefinedUser::GetDescription(CString& text) {
  if (m_Type == kSystem) {
    text.SetBuffer(kSystemName);
  } else if (m_Type == kAdmin) {
    if (!LoadKernelString(kStringGroupName, text)) text.SetBuffer(u"");
  } else {
    text.SetBuffer(u"");
  }
}

uint32_t CPredefinedUser::GetRightsOnObject(const CObjectID*, bool) { return rights::kAll; }
bool CPredefinedUser::CheckRights(const CObjectID*, uint32_t) { return true; }
bool CPredefinedUser::ChangeRights(const CObjectID*, uint32_t, uint32_t) { return true; }
bool CPredefinedUser::IsUserInGroup(const CString&) { return true; }

// A stored hash takes precedence over the setting. Without one only the admin type can be
// authenticated, and the system type is refused.
bool CPredefinedUser::IsAuthentic(const CAnyBuffer& secret) {
  if (HasAuthenticator()) return CUser::IsAuthentic(secret);
  if (m_Type != kAdmin) return false;
  // The first password, until a hash is stored: the setting's text in the system's
  // text form (UTF-16 units, low byte first). An empty setting lets in an empty secret.
  std::string setting = platform::GetSetting(kAdminPasswordSetting);
  std::u16string password = platform::FromUtf8(setting);
  std::string bytes;
  // Reserved in full so that push_back never moves the bytes and leaves an earlier copy that the
  // wipe below would miss.
  bytes.reserve(password.size() * 2);
  for (char16_t unit : password) {
    // The unit 0x0141 becomes the bytes 41 01.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  const bool ok = authenticator::EqualBytes(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                            secret.GetBuffer(), secret.GetSize());
  // The copies of the password do not outlive the comparison.
  authenticator::Wipe(setting.data(), setting.size());
  authenticator::Wipe(password.data(), password.size() * sizeof(char16_t));
  authenticator::Wipe(bytes.data(), bytes.size());
  return ok;
}

GNX_MEMBER_TABLE(CPredefinedUser) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CPredefinedUser, m_Type)};
  return {kMembers, 1};
}

}  // namespace gnx
