/*
 * Checks what users and groups grant, what they are called, how a user proves who they are, and
 * the exact bytes in which both are stored. The tests build objects directly on the fixture's
 * kernel, change them through their public calls and compare the answers; the later ones compare
 * written bytes with forms put together by hand, then read those forms into fresh objects. PutMap
 * and UserForm supply the parts of these forms that several cases share. Two things reach beyond a
 * single object: the fixture's interface language, which picks the predefined group names, and the
 * platform settings, which a test that sets them empties again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnx/english_locale.h"
#include "gnxsys/locale.h"
#include "platform/settings.h"
#include "server/user_fixture.h"

namespace gnx {
namespace {

using testing::MakeID;
using testing::Put;
using testing::ReadStored;
using testing::StoredBytes;
using testing::Text;

class Users : public testing::UserTest {};

// The rights word for the object goes 0x10, 0x13, 0x10 through the user's own changes, and the
// group then adds 0x40 to what is effective without touching the user's word.
TEST_F(Users, RightsCombineByMaskAndWithGroups) {
  auto* user = new CUser;
  auto* group = new CGroup;
  const CObjectID object = MakeID(7, 3, 2);
  const CObjectID other = MakeID(7, 4, 2);

  EXPECT_EQ(user->GetRightsOnObject(&object, true), 0u);  // no entry: nothing
  user->ChangeRights(&object, 0x10, 0x10);
  user->ChangeRights(&object, 0, 0x40);  // clears a bit that was not set: 0x10 stays
  EXPECT_EQ(user->GetRightsOnObject(&object, false), 0x10u);
  // The new word is (old and not mask) or (value and mask): 0x10 without 0x03 is 0x10, and 0xFF
  // cut to 0x03 adds 0x03, which makes 0x13.
  user->ChangeRights(&object, 0xFF, 0x03);  // only the masked bits are taken
  EXPECT_EQ(user->GetRightsOnObject(&object, false), 0x13u);
  user->ChangeRights(&object, 0, 0x03);
  EXPECT_EQ(user->GetRightsOnObject(&other, false), 0u);  // words are per object

  group->ChangeRights(&object, 0x40, 0x40);
  user->GetGroups()->Append(group);
  EXPECT_EQ(user->GetRightsOnObject(&object, false), 0x10u);
  // True as the second argument joins in the words of the user's groups, 0x10 or 0x40 making 0x50;
  // false, as above, asks for the user's own word.
  EXPECT_EQ(user->GetRightsOnObject(&object, true), 0x50u);
  EXPECT_TRUE(user->CheckRights(&object, 0x50));  // group rights count for a check
  // A check needs all the bits it asks for: 0x10 is held but 0x01 is not, so 0x11 fails.
  EXPECT_FALSE(user->CheckRights(&object, 0x11));
  EXPECT_FALSE(user->CheckRights(&other, 0x10));

  // The identifier's fourth word plays no part; its base does.
  const CObjectID flagged = MakeID(7, 3, 2, 0x0020);
  // Page and block match the object's and just the base differs, which is enough to make it
  // another entry.
  const CObjectID elsewhere = MakeID(7, 3, 5);
  EXPECT_EQ(user->GetRightsOnObject(&flagged, false), 0x10u);
  EXPECT_EQ(user->GetRightsOnObject(&elsewhere, false), 0u);
  // The stored value keeps the word in its low 32 bits, the upper ones 0.
  EXPECT_EQ(user->GetObjectRights()->GetCount(), 1u);
  // An unsigned argument picks an entry by position, here the first; a key would be passed as
  // int64_t, as MapStoredForm does.
  EXPECT_EQ(user->GetObjectRights()->DoGetInstance(0u), 0x10);
  delete user;
  delete group;
}

// Rights given with a null object must be found again through an identifier whose page and block
// are 0, for a user and for a group alike.
TEST_F(Users, NoObjectAndPageBlockZeroBothMeanTheServer) {
  auto* user = new CUser;
  auto* group = new CGroup;
  user->ChangeRights(nullptr, 0x10, 0x10);
  group->ChangeRights(nullptr, 0x80, 0xFF);
  const CObjectID serverish = MakeID(0, 0, 3);  // page and block 0: the server, whatever base
  EXPECT_EQ(user->GetRightsOnObject(&serverish, false), 0x10u);
  EXPECT_EQ(group->GetRightsOnObject(&serverish), 0x80u);
  // A non-zero page and block name an ordinary object, and the server's rights must not spread to
  // it.
  const CObjectID object = MakeID(1, 1);
  EXPECT_EQ(user->GetRightsOnObject(&object, false), 0u);
  EXPECT_TRUE(user->CheckRights(nullptr, 0x10));
  delete user;
  delete group;
}

TEST_F(Users, PredefinedUsersHoldEveryRightAndBelongEverywhere) {
  const CObjectID object = MakeID(9, 1);
  struct Case {
    CPredefinedUser::TType type;
    std::u16string name;
  } cases[] = {{CPredefinedUser::kSystem, u"system"}, {CPredefinedUser::kAdmin, u"admin"}};
  for (const Case& c : cases) {
    auto* user = new CPredefinedUser(c.type);
    EXPECT_EQ(NameOf(user), c.name);
    EXPECT_EQ(user->GetRightsOnObject(&object, false), 0xFFFFFFFFu);
    // On an ordinary user this call would clear every bit. Here it reports success and stores
    // nothing, so the rights stay full and the map of object rights stays empty.
    EXPECT_TRUE(user->ChangeRights(&object, 0, 0xFFFFFFFF));
    EXPECT_EQ(user->GetRightsOnObject(&object, true), 0xFFFFFFFFu);
    EXPECT_TRUE(user->GetObjectRights()->IsEmpty());
    EXPECT_TRUE(user->CheckRights(nullptr, 0xFFFFFFFF));
    // The answer does not depend on a group being there: no group was made or appended, yet
    // membership holds.
    EXPECT_TRUE(user->IsUserInGroup(CString(u"no such group")));
    delete user;
  }
  auto* system = new CPredefinedUser(CPredefinedUser::kSystem);
  auto* admin = new CPredefinedUser(CPredefinedUser::kAdmin);
  CString text;
  system->GetDescription(text);
  EXPECT_EQ(Text(text), u"system");
  admin->GetDescription(text);
  EXPECT_EQ(Text(text), u"Administrators");
  // The first administrator's name is a setting.
  platform::SetSetting(CPredefinedUser::kAdminNameSetting, "chief");
  EXPECT_EQ(NameOf(admin), u"chief");
  // An empty setting counts as none, so the built-in name returns; the name is looked up at each
  // call, since the same object gives three answers in turn.
  platform::SetSetting(CPredefinedUser::kAdminNameSetting, "");
  EXPECT_EQ(NameOf(admin), u"admin");
  delete system;
  delete admin;
}

// The type alone decides rights and texts. Type 3 has no predefined meaning: it grants nothing and
// leaves the caller's strings as they were.
TEST_F(Users, PredefinedGroupsByType) {
  const CObjectID object = MakeID(4, 2);
  struct Case {
    int32_t type;
    uint32_t rights;
    std::u16string name, description;
  } cases[] = {{0, 0xFFFFFFFF, u"Administrators", u"Full access to every object"},
               {1, 0xC0, u"Operators", u"Work with data"},
               {2, 0x10, u"User administrators", u"Management of users, groups and rights"},
               {3, 0, u"kept", u"kept"}};
  for (const Case& c : cases) {
    auto* group = new CPredefinedGroup(c.type);
    EXPECT_EQ(group->GetRightsOnObject(&object), c.rights) << c.type;
    EXPECT_EQ(group->GetRightsOnObject(nullptr), c.rights) << c.type;
    // An ordinary group would hold 0x3 after this; a predefined one reports success and keeps the
    // rights of its type.
    EXPECT_TRUE(group->ChangeRights(&object, 0x3, 0xFFFFFFFF));
    EXPECT_EQ(group->GetRightsOnObject(&object), c.rights) << c.type;
    group->SetName(CString(u"renamed"));
    // The strings start with a text of their own, so that for type 3 an argument left alone can be
    // told from one that was emptied.
    CString name(u"kept"), description(u"kept");
    group->GetName(name);
    group->GetDescription(description);
    EXPECT_EQ(Text(name), c.name) << c.type;
    EXPECT_EQ(Text(description), c.description) << c.type;
    delete group;
  }
  // The names follow the user's interface language.
  m_UserLanguage.m_Language = 1;
  // One group object serves both languages: its name changes with the fixture's language and not
  // with anything set on the group.
  auto* group = new CPredefinedGroup(0);
  EXPECT_EQ(NameOf(group), u"Адміністратори");
  m_UserLanguage.m_Language = 0;
  EXPECT_EQ(NameOf(group), u"Администраторы");
  delete group;
}

TEST_F(Users, NamesGroupsAndMembershipByName) {
  auto* user = new CUser;
  auto* group = new CGroup;
  CString kept(u"kept");
  group->GetName(kept);
  EXPECT_EQ(Text(kept), u"kept");  // a nameless group leaves the argument alone
  // NameOf starts from an empty string, so this shows that a nameless user adds no text, not
  // whether the argument was written.
  EXPECT_EQ(NameOf(user), u"");
  user->SetName(CString(u"ann"));
  group->SetName(CString(u"Staff"));
  group->SetDescription(CString(u"everyone"));
  EXPECT_EQ(NameOf(user), u"ann");
  EXPECT_EQ(NameOf(group), u"Staff");
  EXPECT_FALSE(user->IsUserInGroup(CString(u"Staff")));
  user->GetGroups()->Append(group);
  // The name looked for below is the one type 1 has under the fixture's language 2; another
  // interface language would give the group another name.
  user->GetGroups()->Append(new CPredefinedGroup(1));
  EXPECT_TRUE(user->IsUserInGroup(CString(u"Staff")));
  EXPECT_FALSE(user->IsUserInGroup(CString(u"staff")));  // names compare exactly
  EXPECT_TRUE(user->IsUserInGroup(CString(u"Operators")));
  delete user;
  delete group;
}

TEST_F(Users, SettingsLanguageLocaleAndNameList) {
  auto* user = new CUser;
  // A user whose language was never set answers with the default of the system's locale.
  EXPECT_EQ(user->GetGUILangID(), gnxsys::CLocale::GetUserDefaultLanguage());
  user->SetGUILangID(1);
  EXPECT_EQ(user->GetGUILangID(), 1);

  EXPECT_EQ(Text(user->GetSettingValue(CString(u"colour"))), u"");
  {
    // Both strings die at the end of this block, before the value is read back, so a setting that
    // merely pointed at them would fail.
    CString first(u"red"), second(u"blue");
    user->SetSettingValue(CString(u"colour"), first);
    user->SetSettingValue(CString(u"colour"), second);  // replaces, the caller's text is copied
  }
  EXPECT_EQ(Text(user->GetSettingValue(CString(u"colour"))), u"blue");
  EXPECT_EQ(Text(user->GetSettingValue(CString(u"Colour"))), u"");

  CAnyLocale* locale = user->GetLocale().Get();
  EXPECT_NE(dynamic_cast<CEnglishLocale*>(locale), nullptr);
  EXPECT_EQ(user->GetLocale().Get(), locale);  // made once

  CPtrArray<CString> names;
  names.Append(new CString(u"a"));
  names.Append(new CString(u"b"));
  CString b(u"b"), upper(u"B"), missing(u"c");
  // The result is a position counted from 0, so the second name gives 1, and -1 means that no name
  // matches exactly.
  EXPECT_EQ(CUser::FindUserInList(names, b), 1);
  EXPECT_EQ(CUser::FindUserInList(names, upper), -1);
  EXPECT_EQ(CUser::FindUserInList(names, missing), -1);
  delete user;
}

TEST_F(Users, AuthenticatorIsKeptAsASlowHash) {
  auto* user = new CUser;
  CAnyBuffer* secret = Secret("s3cret pass");
  // Differs from the right secret in the case of its last letter alone, so a comparison that
  // stopped early or ignored case would let it in.
  CAnyBuffer* wrong = Secret("s3cret pasS");
  CAnyBuffer* empty = new CAnyBuffer;
  EXPECT_FALSE(user->HasAuthenticator());
  EXPECT_FALSE(user->IsAuthentic(*empty));  // no authenticator lets nobody in
  ASSERT_TRUE(user->SetAuthenticator(*secret));
  EXPECT_TRUE(user->HasAuthenticator());
  EXPECT_TRUE(user->IsAuthentic(*secret));
  EXPECT_FALSE(user->IsAuthentic(*wrong));
  EXPECT_FALSE(user->IsAuthentic(*empty));
  // What is stored is the hash, not the secret.
  CAnyBuffer* stored = user->GetAuthenticatorRef().Get();
  const std::string bytes(static_cast<const char*>(stored->GetBuffer()), stored->GetSize());
  // Searching backwards from position 0 can match just at the start, which makes this a test for
  // the prefix.
  EXPECT_EQ(bytes.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
  // A damaged hash lets nobody in.
  static_cast<char*>(stored->GetBuffer())[stored->GetSize() - 1] ^= 1;
  // The byte was flipped in the buffer the user itself holds, so even the right secret no longer
  // matches.
  EXPECT_FALSE(user->IsAuthentic(*secret));
  // An empty secret removes the authenticator.
  EXPECT_TRUE(user->SetAuthenticator(*empty));
  EXPECT_FALSE(user->HasAuthenticator());
  EXPECT_FALSE(user->IsAuthentic(*empty));
  delete user;
  delete secret;
  delete wrong;
  delete empty;
}

// Three states are walked in order: no password anywhere, a password in the setting, and a stored
// hash that overrides the setting.
TEST_F(Users, FirstAdministratorPasswordComesFromItsSetting) {
  auto* admin = new CPredefinedUser(CPredefinedUser::kAdmin);
  auto* system = new CPredefinedUser(CPredefinedUser::kSystem);
  CAnyBuffer* empty = new CAnyBuffer;
  // "pw" as the system's texts travel: UTF-16 units, low byte first.
  CAnyBuffer* utf16 = new CAnyBuffer;
  // The length is given by hand because the text holds zero bytes; Secret measures up to the first
  // zero and would write one byte instead of four.
  utf16->Write(0, 4, "p\0w\0");
  CAnyBuffer* plain = Secret("pw");

  EXPECT_TRUE(admin->IsAuthentic(*empty));  // default: no password set yet
  EXPECT_FALSE(admin->IsAuthentic(*utf16));
  EXPECT_FALSE(system->IsAuthentic(*empty));  // the process's own user never logs in
  platform::SetSetting(CPredefinedUser::kAdminPasswordSetting, "pw");
  EXPECT_FALSE(admin->IsAuthentic(*empty));
  // The same letters as single bytes are refused: the setting is matched against the UTF-16 form.
  EXPECT_FALSE(admin->IsAuthentic(*plain));
  EXPECT_TRUE(admin->IsAuthentic(*utf16));
  // Once a hash is stored, it alone decides.
  ASSERT_TRUE(admin->SetAuthenticator(*plain));
  // The hash was made from the single-byte form, so the two forms now change places although the
  // setting still holds its password.
  EXPECT_TRUE(admin->IsAuthentic(*plain));
  EXPECT_FALSE(admin->IsAuthentic(*utf16));
  platform::SetSetting(CPredefinedUser::kAdminPasswordSetting, "");
  // An empty setting let an empty secret in earlier; with a hash stored it no longer does.
  EXPECT_FALSE(admin->IsAuthentic(*empty));
  delete admin;
  delete system;
  delete empty;
  delete utf16;
  delete plain;
}

// ------------------------------------------------------------------ stored forms

std::vector<uint8_t> Bytes(CAnyObject& object) { return StoredBytes(object); }

// The stored form of a map: count, then key and value.
void PutMap(std::vector<uint8_t>& out, std::initializer_list<std::pair<int64_t, int64_t>> entries) {
  // A 4-byte count and then 16 bytes for each entry, so two entries take 36 bytes. Entries are
  // written in the order given, which must be the order in which the map writes them.
  Put(out, entries.size(), 4);
  for (auto [key, value] : entries) {
    Put(out, static_cast<uint64_t>(key), 8);
    Put(out, static_cast<uint64_t>(value), 8);
  }
}

// Builds the bytes expected for a user with no name, groups, settings or authenticator. The order
// of the parts is the format itself. Besides the two package forms it takes 58 bytes plus 16 for
// each right.
std::vector<uint8_t> UserForm(int32_t language, std::initializer_list<std::pair<int64_t, int64_t>> rights) {
  std::vector<uint8_t> out;
  Put(out, 0, 24);  // authenticator, name, description: empty references
  // The form of an empty package is taken from a real one, so a change in how packages are stored
  // does not break the user forms here.
  CPackage* package = new CPackage;
  const std::vector<uint8_t> packageForm = StoredBytes(*package);
  delete package;
  out.insert(out.end(), packageForm.begin(), packageForm.end());  // data
  out.insert(out.end(), packageForm.begin(), packageForm.end());  // temporary
  Put(out, 0, 8);   // locale
  Put(out, 0, 4);   // no groups
  Put(out, 0, 8);   // settings: no buckets, no entries
  out.push_back(1);  // keys compare exactly
  out.push_back(0);  // one text per key
  Put(out, 0, 4);   // no bucket references
  Put(out, static_cast<uint32_t>(language), 4);
  PutMap(out, rights);
  return out;
}

TEST_F(Users, StoredFormsOfUsersAndGroups) {
  const CObjectID object = MakeID(0x0102, 0x0304, 0x0005);
  // The key joins base, page and block from high to low, 16 bits each: 0x0005, 0x0102, 0x0304.
  const int64_t key = 0x0005'0102'0304;

  auto* user = new CUser;
  user->SetGUILangID(1);
  user->ChangeRights(&object, 0x50, 0xFF);
  const std::vector<uint8_t> userForm = UserForm(1, {{key, 0x50}});
  EXPECT_EQ(Bytes(*user), userForm);
  EXPECT_EQ(user->GetPreferredSize(), userForm.size());
  auto* userBack = new CUser;
  // Set by the reader when the whole form was used up; without it, a reader that stopped early
  // could still pass.
  bool atEnd = false;
  ASSERT_TRUE(ReadStored(*userBack, userForm, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(userBack->GetGUILangID(), 1);
  EXPECT_EQ(userBack->GetRightsOnObject(&object, false), 0x50u);

  auto* admin = new CPredefinedUser(CPredefinedUser::kAdmin);
  admin->SetGUILangID(2);
  std::vector<uint8_t> adminForm;
  // The type comes first, then the form of an ordinary user.
  Put(adminForm, 1, 4);
  const std::vector<uint8_t> adminUser = UserForm(2, {});
  for (uint8_t b : adminUser) adminForm.push_back(b);  // GCC 12 takes a range insert here for an overflow
  EXPECT_EQ(Bytes(*admin), adminForm);
  EXPECT_EQ(admin->GetPreferredSize(), adminForm.size());
  // Made without a type, so the type checked below must have come from the bytes.
  auto* adminBack = new CPredefinedUser;
  ASSERT_TRUE(ReadStored(*adminBack, adminForm));
  EXPECT_EQ(adminBack->GetType(), CPredefinedUser::kAdmin);

  auto* group = new CGroup;
  group->ChangeRights(&object, 0x40, 0x40);
  std::vector<uint8_t> groupForm;
  Put(groupForm, 0, 16);  // name, description
  PutMap(groupForm, {{key, 0x40}});
  Put(groupForm, 0, 4);  // no members
  EXPECT_EQ(Bytes(*group), groupForm);
  EXPECT_EQ(group->GetPreferredSize(), groupForm.size());
  auto* groupBack = new CGroup;
  ASSERT_TRUE(ReadStored(*groupBack, groupForm));
  EXPECT_EQ(groupBack->GetRightsOnObject(&object), 0x40u);

  auto* predefined = new CPredefinedGroup(2);
  std::vector<uint8_t> predefinedForm;
  Put(predefinedForm, 2, 4);
  Put(predefinedForm, 0, 16);
  // The map is empty although type 2 grants 0x10: such rights follow from the type and are not
  // stored.
  PutMap(predefinedForm, {});
  Put(predefinedForm, 0, 4);
  EXPECT_EQ(Bytes(*predefined), predefinedForm);
  EXPECT_EQ(predefined->GetPreferredSize(), predefinedForm.size());
  auto* predefinedBack = new CPredefinedGroup;
  ASSERT_TRUE(ReadStored(*predefinedBack, predefinedForm));
  EXPECT_EQ(predefinedBack->GetType(), 2);

  // Each class is given damaged variants of its own valid form, so a new field in a form is
  // covered once the expected bytes above include it.
  testing::ExpectBrokenFormsReadSafely<CUser>(userForm, 1701, 160);
  testing::ExpectBrokenFormsReadSafely<CPredefinedUser>(adminForm, 1702, 160);
  testing::ExpectBrokenFormsReadSafely<CGroup>(groupForm, 1703, 80);
  testing::ExpectBrokenFormsReadSafely<CPredefinedGroup>(predefinedForm, 1704, 80);
  for (CAnyObject* o : std::initializer_list<CAnyObject*>{user, userBack, admin, adminBack, group, groupBack,
                                                          predefined, predefinedBack})
    delete o;
}

TEST_F(Users, MembersAndGroupsTravelAsReferences) {
  // Written and read through a transfer stream (not a storage stream), the arrays keep
  // their elements.
  auto* user = new CUser;
  auto* group = new CGroup;
  group->SetName(CString(u"Staff"));
  user->GetGroups()->Append(group);
  group->GetUsers()->Append(user);
  CStream s;
  ASSERT_TRUE(user->ObjectToBuffer(&s));
  // Writing left the position at the end; reading must start from the beginning.
  s.Seek(0);
  auto* back = new CUser;
  ASSERT_TRUE(back->ObjectFromBuffer(&s));
  ASSERT_EQ(back->GetGroups()->GetCount(), 1u);
  // The very same group comes back, not a copy of it, so the reference is good only while that
  // group lives.
  EXPECT_EQ(back->GetGroups()->GetAt(0), group);
  EXPECT_TRUE(back->IsUserInGroup(CString(u"Staff")));
  // The user and the group list each other, so the lists are emptied before the first delete and
  // none still names a deleted object.
  back->GetGroups()->Clear();
  group->GetUsers()->Clear();
  user->GetGroups()->Clear();
  delete back;
  delete user;
  delete group;
}

TEST_F(Users, MapStoredForm) {
  auto* map = new CAnyMap(8);
  map->DoSetInstance(int64_t(5), int64_t(-1));
  // This key needs more than 32 bits; cut to 32 it would become 1.
  map->DoSetInstance(int64_t(0x7FFF'0000'0001), int64_t(0x10));
  map->DoSetInstance(int64_t(13), int64_t(7));  // same bucket as 5
  // Removes the entry that came first in a shared bucket, so 13 must stay reachable without it.
  map->DoDelete(int64_t(5));
  std::vector<uint8_t> form;
  PutMap(form, {{0x7FFF'0000'0001, 0x10}, {13, 7}});
  EXPECT_EQ(Bytes(*map), form);
  EXPECT_EQ(map->GetPreferredSize(), form.size());

  auto* back = new CAnyMap(8);
  back->DoSetInstance(int64_t(99), int64_t(1));  // replaced by what is read
  ASSERT_TRUE(ReadStored(*back, form));
  EXPECT_EQ(back->GetCount(), 2u);
  EXPECT_EQ(back->DoGetInstance(int64_t(13)), 7);
  EXPECT_EQ(back->DoGetInstance(int64_t(0x7FFF'0000'0001)), 0x10);
  // A key that is absent reads as 0, which shows that the old entry is gone.
  EXPECT_EQ(back->DoGetInstance(int64_t(99)), 0);

  // A key stored twice keeps its last value; a count the bytes cannot hold is refused
  // and leaves the map empty.
  std::vector<uint8_t> twice;
  // The count says two, but both entries have key 3, so the map ends with one.
  PutMap(twice, {{3, 1}, {3, 2}});
  ASSERT_TRUE(ReadStored(*back, twice));
  EXPECT_EQ(back->GetCount(), 1u);
  EXPECT_EQ(back->DoGetInstance(int64_t(3)), 2);
  std::vector<uint8_t> huge;
  // The 16 bytes that follow hold one entry, far from the 4294967295 claimed.
  Put(huge, 0xFFFFFFFF, 4);
  Put(huge, 0, 16);
  EXPECT_FALSE(ReadStored(*back, huge));
  // The map held key 3 before this read, so a refused form also costs the old contents.
  EXPECT_EQ(back->GetCount(), 0u);
  testing::ExpectBrokenFormsReadSafely<CAnyMap>(form, 1705, 80);
  delete map;
  delete back;
}

}  // namespace
}  // namespace gnx
