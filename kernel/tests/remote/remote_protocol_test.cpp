/*
 * Pins the wire format of the remote protocol from both ends: the requests that the remote::Build
 * functions produce and the replies that TReply reads. Requests are compared whole with expected
 * messages assembled by Golden from literal offsets, so a shifted field, a wrong length or a stray
 * nonzero byte fails. Replies are made with the helpers of the scripted peer, then altered, cut or
 * replaced by random bytes to check that the readers stay within the size they were given.
 */
#include "gnx/remote_protocol.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "remote_peer.h"
#include "test_files.h"

namespace gnx {
namespace {

using testing::MakeID;
using testing::Bytes;
using testing::PutU16;
using testing::PutU32;

// An expected message written from the layout table: its length, then fields at
// their offsets; every other byte 0.
struct Golden {
  // The payload value at offset 32 is passed in, not derived from length, because the two do not
  // always agree: requests 11 and 12 carry records after offset 40 and still hold 0 there.
  explicit Golden(size_t length, uint32_t code, uint32_t payload) : bytes(length, 0) {
    PutU32(bytes, 0, code);
    PutU32(bytes, 32, payload);
  }
  Golden& U8(size_t at, uint8_t v) {
    bytes.at(at) = v;
    return *this;
  }
  Golden& U16(size_t at, uint16_t v) {
    // at() is here for its bounds check: it throws when the field would pass the end. PutU16 alone
    // would grow the vector and quietly change the expected length.
    bytes.at(at + 1);
    PutU16(bytes, at, v);
    return *this;
  }
  Golden& U32(size_t at, uint32_t v) {
    // The same check as in U16, on the last of the four bytes.
    bytes.at(at + 3);
    PutU32(bytes, at, v);
    return *this;
  }
  // Units of an ASCII text, no 0 unit (the zero fill supplies a text+0's).
  Golden& Units(size_t at, const char* text) {
    for (size_t i = 0; text[i]; ++i) U16(at + 2 * i, uint16_t(text[i]));
    return *this;
  }
  Golden& Raw(size_t at, const Bytes& raw) {
    for (size_t i = 0; i < raw.size(); ++i) bytes.at(at + i) = raw[i];
    return *this;
  }
  Bytes bytes;
};

const Bytes kIdBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};  // MakeID(0x0201, 0x0403, 0x0605, 0x0807)

struct Case {
  const char* what;
  TMessage built;
  Bytes expected;
};

// Builds one row or more per request code, with small distinct field values so that swapped or
// shifted fields show up. The texts are mostly "ab" (6 bytes with its 0 unit) and "c" or "u" (4
// bytes), which makes the offsets easy to add up.
std::vector<Case> Cases() {
  using namespace remote;
  const CObjectID id = MakeID(0x0201, 0x0403, 0x0605, 0x0807);
  const uint8_t auth[3] = {0xA1, 0xA2, 0xA3};
  // A lock record is 12 bytes: the 8 of the identifier, then the number in little-endian order,
  // here 0A 0B 0C 0D.
  TLockObject lock{id, 0x0D0C0B0A};
  Bytes lockBytes = kIdBytes;
  lockBytes.insert(lockBytes.end(), {0x0A, 0x0B, 0x0C, 0x0D});
  std::u16string_view ab = u"ab";
  const uint8_t stream[5] = {1, 2, 3, 4, 5};
  std::vector<Case> cases;
  // user "ab" (6), password "xyz" (6, no 0 unit), host "h" (4): size 6+6+4+32 = 48.
  cases.push_back({"0 login", BuildLogin(0x419, u"ab", u"xyz", u"h"),
                   Golden(88, kLogin, 48).U32(36, 0x419).U16(40, 6).Units(42, "ab").U16(48, 6).Units(50, "xyz")
                       .U16(56, 4).Units(58, "h").bytes});
  cases.push_back({"1 disconnect", BuildPlain(kDisconnect), Golden(40, kDisconnect, 0).bytes});
  // name "db" (6), user "u" (4), password "pw" (6, with its 0 unit): size 4+24+6+6 = 40.
  cases.push_back({"2 open database", BuildOpenDatabase(u"db", u"u", u"pw"),
                   Golden(80, kOpenDatabase, 40).U16(36, 6).Units(38, "db").U16(44, 4).Units(46, "u").U16(50, 6)
                       .Units(52, "pw").bytes});
  // Only the first name has a length field. The second starts right after it, at 40 + 6 = 46, and
  // its 4 bytes end the message at 50. The payload of 10 counts the two texts, not the two numbers
  // before them.
  cases.push_back({"3 create database", BuildCreateDatabase(7, u"db", u"s"),
                   Golden(50, kCreateDatabase, 10).U16(36, 7).U16(38, 6).Units(40, "db").Units(46, "s").bytes});
  cases.push_back({"3 without a storage name sends the name twice", BuildCreateDatabase(7, u"db", u"db"),
                   Golden(52, kCreateDatabase, 12).U16(36, 7).U16(38, 6).Units(40, "db").Units(46, "db").bytes});
  // Only the low 16 bits of the first argument are sent: 0x00050003 arrives as 3. The single
  // record ends at 60, and the remaining 16 bytes up to 76 stay zero.
  cases.push_back({"4 lock objects of a commit", BuildLockCommitObjects(0x00050003, 99, lockBytes.data(), 1),
                   Golden(76, kLockCommitObjects, 36).U32(36, 3).U32(40, 99).U32(44, 1).Raw(48, lockBytes).bytes});
  // The stream starts at 44 and ends the message at 49, yet the payload field holds 17 and not the
  // 9 bytes that lie beyond offset 40.
  cases.push_back({"5 commit objects", BuildCommitObjects(3, 2, stream, 5),
                   Golden(49, kCommitObjects, 17).U16(36, 3).U32(40, 2).Raw(44, {1, 2, 3, 4, 5}).bytes});
  // Each free block takes two 16-bit fields, and -1 travels as 0xFFFF. Two blocks from offset 46
  // end at 54, so the payload is 54 - 40 = 14.
  TPageFreeList two{MakePageKey(9, 4), 5, {{0x100, 7}, {0x40, -1}}};
  cases.push_back({"6 two free blocks", BuildUpdatePages({two}),
                   Golden(54, kUpdatePages, 14).U16(36, 1).U32(40, 0x00040009).U16(44, 5).U16(46, 0x100).U16(48, 7)
                       .U16(50, 0x40).U16(52, 0xFFFF).bytes});
  cases.push_back({"7 end commit", BuildPlain(kEndCommit), Golden(40, kEndCommit, 0).bytes});
  cases.push_back({"8 read page", BuildReadPage(4, 9), Golden(44, kReadPage, 4).U16(36, 4).U16(38, 9).bytes});
  // The number lies inside the first 40 bytes, so the payload stays 0.
  cases.push_back({"9 new page", BuildNewPage(4), Golden(40, kNewPage, 0).U32(36, 4).bytes});
  // Bytes 40 to 47 are a gap that must stay zero.
  cases.push_back({"10 take free page", BuildTakeFreePage(9, 300, 4, true),
                   Golden(60, kTakeFreePage, 20).U32(36, 9).U16(48, 300).U16(50, 4).U8(52, 1).bytes});
  // The record begins at 40 and makes the message 52 bytes long, but the payload field remains 0;
  // the count at 36 tells how many records follow.
  cases.push_back({"11 lock objects", BuildLockObjects({lock}),
                   Golden(52, kLockObjects, 0).U32(36, 1).Raw(40, lockBytes).bytes});
  cases.push_back({"11 with no record", BuildLockObjects({}), Golden(40, kLockObjects, 0).bytes});
  cases.push_back({"12 unlock objects", BuildUnlockObjects({id, id}),
                   Golden(56, kUnlockObjects, 0).U32(36, 2).Raw(40, kIdBytes).Raw(48, kIdBytes).bytes});
  cases.push_back({"13 lock page", BuildLockPage(9, 4), Golden(44, kLockPage, 4).U16(36, 9).U16(38, 4).bytes});
  for (uint32_t code : {kListDatabases, kListUnregisteredDatabases, kUserLanguage, kListUsers, kListGroups})
    cases.push_back({"plain list or language request", BuildPlain(code), Golden(40, code, 0).bytes});
  // first "ab" (6), second "c" (4): size 8.
  cases.push_back({"16 register database", BuildRegisterDatabase(u"ab", u"c"),
                   Golden(48, kRegisterDatabase, 8).U16(36, 6).Units(38, "ab").Units(44, "c").bytes});
  // Nothing is aligned: the name follows the three authenticator bytes directly, at the odd offset
  // 41. The payload 9 is 3 + 6, and two zero bytes close the message.
  cases.push_back({"18 create user", BuildCreateUser(auth, 3, u"ab"),
                   Golden(49, kCreateUser, 9).U16(36, 3).Raw(38, {0xA1, 0xA2, 0xA3}).Units(41, "ab").bytes});
  // A lone name has no length field and starts at 36. It ends at 42, so the last four of the 46
  // bytes are zero.
  for (uint32_t code : {kCreateGroup, kRemoveUser, kRemoveGroup, kListGroupUsers, kListUserGroups})
    cases.push_back({"one name", BuildNamed(code, &ab), Golden(46, code, 6).Units(36, "ab").bytes});
  // A null name is allowed and gives the bare 40 bytes.
  cases.push_back({"33 without a user", BuildNamed(kListUserGroups, nullptr), Golden(40, kListUserGroups, 0).bytes});
  for (uint32_t code : {kAddUserToGroup, kRemoveUserFromGroup})
    cases.push_back({"group and user", BuildGroupAndUser(code, u"g", u"ab"),
                     Golden(50, code, 10).U16(36, 4).Units(38, "g").Units(42, "ab").bytes});
  cases.push_back({"24 change authenticator", BuildChangeAuthenticator(u"ab", auth, 3),
                   Golden(53, kChangeAuthenticator, 13).U16(36, 6).Units(38, "ab").U16(44, 3)
                       .Raw(46, {0xA1, 0xA2, 0xA3}).bytes});
  // The fields sit at the same offsets as in request 16, but the payload is 12 instead of 8, so
  // four zero bytes follow the second name.
  for (uint32_t code : {kRenameUser, kRenameGroup})
    cases.push_back({"rename", BuildRename(code, u"ab", u"c"),
                     Golden(52, code, 12).U16(36, 6).Units(38, "ab").Units(44, "c").bytes});
  // The name starts at 54, not at 52 where the second number ends; the two bytes between them stay
  // zero.
  for (uint32_t code : {kChangeUserRights, kChangeGroupRights})
    cases.push_back({"change rights", BuildChangeRights(code, id, 0x11, 0x33, u"ab"),
                     Golden(66, code, 26).Raw(36, kIdBytes).U32(44, 0x11).U32(48, 0x33).Units(54, "ab").bytes});
  // Shares the layout of the rights change, with the flag as a single byte at 52 and zeros from 44
  // to 51.
  cases.push_back({"29 user rights", BuildUserRightsOnObject(id, true, u"ab"),
                   Golden(66, kUserRightsOnObject, 26).Raw(36, kIdBytes).U8(52, 1).Units(54, "ab").bytes});
  cases.push_back({"30 group rights", BuildGroupRightsOnObject(id, 0x77, u"ab"),
                   Golden(66, kGroupRightsOnObject, 26).Raw(36, kIdBytes).U32(44, 0x77).Units(54, "ab").bytes});
  cases.push_back({"35 register class", BuildRegisterClass(id, 4),
                   Golden(56, kRegisterClass, 16).Raw(36, kIdBytes).U16(44, 4).bytes});
  cases.push_back({"36 set class", BuildSetClass(id, 4, 17),
                   Golden(56, kSetClass, 16).Raw(36, kIdBytes).U16(44, 4).U32(48, 17).bytes});
  // Both 16-bit fields fit below offset 40, so there is no payload.
  cases.push_back({"37 remove class", BuildRemoveClass(17, 4),
                   Golden(40, kRemoveClass, 0).U16(36, 17).U16(38, 4).bytes});
  return cases;
}

TEST(RemoteProtocolTest, EveryRequestHasItsExactBytes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Compares the sizes as well as the bytes, so missing or extra trailing zeros fail too.
    EXPECT_EQ(c.built, c.expected);
  }
}

TEST(RemoteProtocolTest, EdgeLayoutsByteForByte) {
  // 29 without a user: payload 22 and a single 0 unit at 54; 62 bytes.
  Bytes noUser(62, 0);
  // With the user "ab" this request has 66 bytes and payload 26. The empty text takes 2 bytes
  // instead of 6, which lowers both by 4.
  noUser[0] = 29, noUser[32] = 22;
  EXPECT_EQ(remote::BuildUserRightsOnObject(CObjectID(), false, u""), noUser);
  // 10 without a current page: 0xFFFFFFFF at 36, 0 at 52.
  Bytes noPage(60, 0);
  noPage[0] = 10, noPage[32] = 20;
  noPage[36] = noPage[37] = noPage[38] = noPage[39] = 0xFF;
  noPage[48] = 0x40, noPage[50] = 3;
  EXPECT_EQ(remote::BuildTakeFreePage(remote::kNoCurrentPage, 0x40, 3, false), noPage);
  // 6 for one page with an empty free list: 48 bytes, the key, -1 and two zero bytes.
  Bytes onePage = {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 9, 0, 4, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(remote::BuildUpdatePages({TPageFreeList{MakePageKey(9, 4), -1, {}}}), onePage);
  // Texts: n characters are 2n + 2 bytes (the empty text 2); the login's password 2n.
  TMessage login = remote::BuildLogin(0, u"", u"pw", u"");
  // The empty user fills 42 and 43, so the password's length is at 44; its 4 bytes fill 46 to 49
  // and put the host's length at 50.
  EXPECT_EQ(testing::GetU16(login, 40), 2);
  EXPECT_EQ(testing::GetU16(login, 44), 4);
  EXPECT_EQ(testing::GetU16(login, 50), 2);
}

TEST(RemoteProtocolTest, TextsTooLongForTheirLengthFieldBuildNothing) {
  // The length field has 16 bits and counts 2n + 2 bytes: 32766 characters give 65534, which fits,
  // while 32767 give 65536, which would wrap to 0.
  std::u16string longest(32766, u'x'), tooLong(32767, u'x');
  EXPECT_FALSE(remote::BuildNamed(remote::kCreateGroup, nullptr).empty());
  std::u16string_view fits = longest, over = tooLong;
  EXPECT_EQ(remote::BuildGroupAndUser(remote::kAddUserToGroup, fits, u"u").size(), 40u + 65534 + 4);
  EXPECT_TRUE(remote::BuildGroupAndUser(remote::kAddUserToGroup, over, u"u").empty());
  EXPECT_TRUE(remote::BuildOpenDatabase(u"db", u"u", over).empty());
  EXPECT_TRUE(remote::BuildLogin(0, over, u"", u"").empty());
  // The limit holds here too, although this layout has no length field before the name.
  EXPECT_TRUE(remote::BuildNamed(remote::kCreateGroup, &over).empty());
}

TEST(RemoteProtocolTest, RepliesAreAcceptedOnlyWhenWholeWithTheirCodeAndStatusZero) {
  struct {
    Bytes reply;
    bool accepted;
    uint32_t refusal;
  } table[] = {
      {testing::ReplyOf(17), true, 1001},
      {testing::ReplyOf(18), false, 1001},                 // another request's reply
      {testing::ReplyOf(17, 1, 1006), false, 1006},        // refused with a server code
      {testing::ReplyOf(17, 1, 0), false, 1001},           // refused without a code
      {testing::ReplyOf(17, 1, 6001), false, 1001},        // a fatal code is not the peer's to choose
      {testing::ReplyOf(17, 1, 3005), false, 1001},
      {Bytes(39, 0), false, 1001},                          // no whole header
      {Bytes{17, 0, 0, 0}, false, 1001},
      {Bytes(), false, 1001},
  };
  for (const auto& row : table) {
    TReply reply(row.reply.data(), uint32_t(row.reply.size()));
    // The refusal code is checked on accepted rows as well: 1001 is what GetRefusalCode gives
    // whenever the reply has no usable code of its own.
    EXPECT_EQ(reply.IsAccepted(17), row.accepted) << row.reply.size();
    EXPECT_EQ(reply.GetRefusalCode(), row.refusal);
  }
}

TEST(RemoteProtocolTest, ListRepliesAreReadWithinTheirBytes) {
  Bytes good = testing::ListReplyOf(31, {u"admin", u"", u"Гость"});
  // The list starts with an entry to show that ReadList appends and does not clear.
  std::vector<std::u16string> items{u"kept"};
  ASSERT_TRUE(TReply(good.data(), uint32_t(good.size())).ReadList(items));
  EXPECT_EQ(items, (std::vector<std::u16string>{u"kept", u"admin", u"", u"Гость"}));

  Bytes empty = testing::ListReplyOf(31, {});
  items.clear();
  EXPECT_TRUE(TReply(empty.data(), uint32_t(empty.size())).ReadList(items));
  EXPECT_TRUE(items.empty());

  // An item longer than its text: the reader steps over L bytes.
  Bytes padded = testing::ReplyOf(31);
  // The first item claims 8 bytes but its text and 0 unit use 4. The second must be looked for at
  // 44 + 8 = 52, not at 48 where the text ends.
  PutU32(padded, 36, 2);
  PutU32(padded, 40, 8);
  PutU16(padded, 44, u'a');
  PutU16(padded, 46, 0);
  PutU32(padded, 52, 4);
  PutU16(padded, 56, u'b');
  PutU16(padded, 58, 0);
  items.clear();
  ASSERT_TRUE(TReply(padded.data(), uint32_t(padded.size())).ReadList(items));
  EXPECT_EQ(items, (std::vector<std::u16string>{u"a", u"b"}));

  // Counts and lengths that pass the end are refused whole.
  Bytes bigCount = good;
  PutU32(bigCount, 36, 0xFFFFFFFF);
  Bytes bigLength = good;
  // Added to the text's offset 44 in 32 bits, this length wraps to 28, which would look like a
  // position inside the reply.
  PutU32(bigLength, 40, 0xFFFFFFF0);
  Bytes oneMore = good;
  // The reply holds three items, so the fourth would start exactly at its end.
  PutU32(oneMore, 36, 4);
  for (const Bytes* bad : {&bigCount, &bigLength, &oneMore}) {
    items = {u"kept"};
    EXPECT_FALSE(TReply(bad->data(), uint32_t(bad->size())).ReadList(items));
    // A refused list leaves the caller's vector untouched, even though oneMore has three good
    // items before the bad one.
    EXPECT_EQ(items, std::vector<std::u16string>{u"kept"});
  }
}

TEST(RemoteProtocolTest, DamagedRepliesNeverReadPastTheirEnd) {
  // Every truncation and a few thousand bit flips of a list reply and of a class-table
  // reply: the readers answer within the bytes they were given (ASan checks), and a
  // list they accept never holds more items than bytes allow.
  Bytes list = testing::ListReplyOf(32, {u"one", u"two", u"three"});
  // Room for two 8-byte identifiers from offset 52, matching the count put at 46.
  Bytes table = testing::ReplyOf(35, 0, 0, 52 + 16);
  PutU16(table, 46, 2);
  // The fixed seed makes each run try the same damage, so a failure can be repeated.
  std::mt19937 random(20);
  auto probe = [](const Bytes& b) {
    std::vector<uint8_t> copy(b);  // exactly sized, so ASan sees any overread
    TReply reply(copy.data(), uint32_t(copy.size()));
    std::vector<std::u16string> items;
    if (reply.ReadList(items)) {
      // Each item costs at least its 4-byte length field, which bounds the number of items.
      EXPECT_LE(items.size() * 4, copy.size());
    }
    uint16_t count = 0;
    std::vector<CObjectID> classes;
    if (reply.ReadClassTable(count, classes)) {
      EXPECT_LE(52u + 8u * count, copy.size());
    }
  };
  for (const Bytes* source : {&list, &table}) {
    // Cuts at every length, from no bytes up to the undamaged reply.
    for (size_t n = 0; n <= source->size(); ++n) probe(Bytes(source->begin(), source->begin() + n));
    for (int round = 0; round < 2000; ++round) {
      Bytes flipped = *source;
      for (int k = 0; k < 3; ++k) flipped[random() % flipped.size()] ^= uint8_t(1u << (random() % 8));
      probe(flipped);
    }
  }
  for (int round = 0; round < 500; ++round) {
    // Sizes run from 0 to 199, so some of these have less than a whole 40-byte header.
    Bytes garbage(random() % 200);
    for (uint8_t& b : garbage) b = uint8_t(random());
    probe(garbage);
  }
}

TEST(RemoteProtocolTest, ClassTableRepliesAreBounded) {
  Bytes reply = testing::ReplyOf(35, 0, 0, 52 + 8);
  PutU16(reply, 46, 1);
  for (int i = 0; i < 8; ++i) reply[52 + i] = kIdBytes[i];
  uint16_t count = 0;
  std::vector<CObjectID> table;
  ASSERT_TRUE(TReply(reply.data(), uint32_t(reply.size())).ReadClassTable(count, table));
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(table[0].IsEqual(MakeID(0x0201, 0x0403, 0x0605, 0x0807)));
  // The flags are the identifier's last two bytes, 07 08, read in little-endian order.
  EXPECT_EQ(table[0].GetFlags(), 0x0807);

  PutU16(reply, 46, 2);  // one identifier more than the reply holds
  EXPECT_FALSE(TReply(reply.data(), uint32_t(reply.size())).ReadClassTable(count, table));
  // There are bytes enough for all 4096 identifiers, so only the limit on entries can cause the
  // refusal.
  Bytes huge = testing::ReplyOf(35, 0, 0, 52 + 8 * 4096);
  PutU16(huge, 46, 4096);  // more than the class table has entries
  EXPECT_FALSE(TReply(huge.data(), uint32_t(huge.size())).ReadClassTable(count, table));
  // The largest count accepted; the 8 bytes left over at the end do no harm.
  PutU16(huge, 46, 4095);
  EXPECT_TRUE(TReply(huge.data(), uint32_t(huge.size())).ReadClassTable(count, table));
  EXPECT_EQ(count, 4095);
}

}  // namespace
}  // namespace gnx
