/*
 * Checks the kernel string class through its public calls: how text is built, compared, converted
 * and hashed, how it acts as a domain value inside a transaction, and how it is stored, saved and
 * loaded. Expected values are written out as literals or computed beside the call. One helper
 * turns a string into a std::u16string, and another turns it into its stored bytes, which the
 * stored-form tests then feed back whole, cut or altered. State outside the strings comes from the
 * fixture's directory and from the installed user language, which the loading test sets and then
 * clears again.
 */
#include "gnx/string.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "gnx/domain.h"
#include "gnx/language_link.h"
#include "gnx/modificator.h"
#include "gnxsys/exception.h"
#include "object_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"
#include "gnx/testing/sink_capture.h"

namespace gnx {
namespace {

using StringTest = testing::KernelTest;

// Copies by length rather than up to the first 0, so a wrong length or a 0 inside the text shows
// in the comparison.
std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

TEST_F(StringTest, EmptyStringsHaveATextButNoBlock) {
  CString s;
  ASSERT_NE(s.GetBuffer(), nullptr);
  EXPECT_EQ(s.GetBuffer()[0], 0);
  EXPECT_EQ(s.GetLength(), 0u);
  EXPECT_TRUE(s.IsEmpty());
  // Sizing to nothing must not allocate, so the capacity stays 0.
  s.Resize(0);
  EXPECT_EQ(s.GetCapacity(), 0u);
  // The cast picks the char16_t constructor; a bare nullptr would fit several pointer
  // constructors.
  CString none(u'x', 0), fromNull(static_cast<const char16_t*>(nullptr)), fromEmpty("");
  EXPECT_TRUE(none.IsEmpty() && fromNull.IsEmpty() && fromEmpty.IsEmpty());
  EXPECT_EQ(none.GetCapacity() + fromNull.GetCapacity() + fromEmpty.GetCapacity(), 0u);

  s = u"abc";
  s.Clear();  // keeps its block
  EXPECT_TRUE(s.IsEmpty());
  // Capacity counts text units without the terminator: "abc" gives 3.
  EXPECT_EQ(s.GetCapacity(), 3u);
  s.Reserve(0);  // an empty string gives its block back
  EXPECT_EQ(s.GetCapacity(), 0u);
  // With the block gone, the buffer must still point at a readable 0.
  EXPECT_EQ(s.GetBuffer()[0], 0);
}

TEST_F(StringTest, SettersAndOperatorsKeepLengthAndTerminator) {
  CString s(u"hello");
  EXPECT_EQ(s.GetLength(), 5u);
  s += u" world";
  s += CString(u"!");
  s += u'?';
  // An 8-bit literal takes the char overload and is widened on the way in.
  s += "ok";
  EXPECT_EQ(Text(s), u"hello world!?ok");
  EXPECT_EQ(s.GetBuffer()[s.GetLength()], 0);
  s.SetBuffer(u'z', 3);
  EXPECT_EQ(Text(s), u"zzz");
  s.Reserve(1);  // a reserve never cuts the text
  EXPECT_EQ(Text(s), u"zzz");
  // The middle operand has to be a CString, since two raw literals cannot be added; this covers a
  // literal on either side.
  EXPECT_EQ(Text(u"a" + CString(u"b") + u"c"), u"abc");
  EXPECT_EQ(Text(u'x' + CString(u"y")), u"xy");
  CString copy(&s), nullCopy(static_cast<const CString*>(nullptr));
  EXPECT_EQ(Text(copy), u"zzz");
  EXPECT_TRUE(nullCopy.IsEmpty());

  // Appending the string to itself reads the source before the block moves.
  CString self(u"ab");
  self += self;
  // The source points into the string's own buffer: "abab" from position 1 is "bab", giving
  // "ababbab" even if the append has to move the block.
  self.Append(self.GetBuffer() + 1);
  EXPECT_EQ(Text(self), u"ababbab");
  // Source and destination overlap here: dropping the first two units of "ababbab" must leave
  // "abbab".
  self.SetBuffer(self.GetBuffer() + 2);
  EXPECT_EQ(Text(self), u"abbab");
}

TEST_F(StringTest, EightBitTextGoesThroughThe1251Table) {
  // "Карта" in Windows-1251, then é (0xE9 reads as й there).
  const char cyr[] = "\xCA\xE0\xF0\xF2\xE0";
  CString s(cyr);
  EXPECT_EQ(Text(s), u"Карта");
  // The way back to 8-bit text uses the same table, so the five original bytes return.
  EXPECT_STREQ(s.GetBufferAnsi(), cyr);
  CString one;
  // Where char is signed, 0xE9 is a negative value, and widening it directly would give U+FFE9.
  one += static_cast<char>(0xE9);
  EXPECT_EQ(Text(one), u"й");  // the byte as 8-bit text, not U+FFE9
  EXPECT_EQ(CString::GetHashsum("ab"), 98u);

  CString raw;
  raw.SetBuffer("a\0b", 3, 0);  // a 0 byte ends the text before the length
  EXPECT_EQ(raw.GetLength(), 3u);
  // Built from the bare pointer on purpose, so it stops at the first 0 although the length says 3.
  EXPECT_EQ(std::u16string(raw.GetBuffer()), u"a");
  CString utf8;
  // 65001 is the Windows code page number of UTF-8. Bytes D0 96 form one unit, Ж, so three bytes
  // give two units.
  utf8.SetBuffer("\xD0\x96x", 3, 65001);
  EXPECT_EQ(Text(utf8), u"Жx");
  utf8.SetBuffer("", 0, 65001);  // nothing given: the text stays
  EXPECT_EQ(Text(utf8), u"Жx");
}

TEST_F(StringTest, CopyToByfferTerminatesInsideTheDestination) {
  CString s(u"hello");
  char16_t d[8];
  // The filler makes a write past the given size visible.
  std::fill(std::begin(d), std::end(d), u'#');
  // The size counts the terminator: 3 leaves room for 'h', 'e' and 0, and d[3] keeps its filler.
  s.CopyToByffer(d, 3);
  EXPECT_EQ(std::u16string(d), u"he");
  EXPECT_EQ(d[3], u'#');
  // With size 0 not even a terminator is written, so the 'h' of the previous copy remains.
  s.CopyToByffer(d, 0);
  EXPECT_EQ(d[0], u'h');
  s.CopyToByffer(d, 8);
  EXPECT_EQ(std::u16string(d), u"hello");
}

TEST_F(StringTest, CharacterClasses) {
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and loop forever.
  for (uint32_t u = 0; u < 0x10000; ++u) {
    auto c = static_cast<char16_t>(u);
    // 0x1B to 0x1F are not whitespace, although they lie between two whitespace ranges; they count
    // as normal.
    bool white = u <= 0x1A || u == 0x20;
    // The range tests come first, so isalnum sees ASCII values only. The underscore is left out of
    // the symbols because identifiers may contain it.
    bool symbol = u > 0x20 && u < 0x7F && !std::isalnum(static_cast<int>(u)) && u != '_';
    ASSERT_EQ(CString::IsWhitespace(c), white) << u;
    ASSERT_EQ(CString::IsSymbol(c), symbol) << u;
    ASSERT_EQ(CString::IsNormal(c), !white && !symbol) << u;
  }
}

TEST_F(StringTest, TextTests) {
  struct Case {
    const char16_t* text;
    bool isFloat, isNumber, isIdentifier, isDigits, isWhitespace;
  };
  // The rows fix these rules: a float has no sign, at most one dot and a digit after that dot; a
  // number may add a leading minus; an identifier may not start with a digit; an empty text passes
  // none of the tests.
  const Case cases[] = {
      {u"12", true, true, false, true, false},       {u".5", true, true, false, false, false},
      {u"0.25", true, true, false, false, false},    {u"12.", false, false, false, false, false},
      {u"1.2.3", false, false, false, false, false}, {u"-1", false, true, false, false, false},
      {u"-1.5", false, true, false, false, false},   {u"-", false, false, false, false, false},
      {u"", false, false, false, false, false},      {u"_a1", false, false, true, false, false},
      {u"1a", false, false, false, false, false},    {u"a-b", false, false, false, false, false},
      {u"Карта", false, false, true, false, false},  {u"\t \r\n", false, false, false, false, true},
      {u"\x1B", false, false, true, false, false},  // U+001B is of class normal
  };
  for (const Case& c : cases) {
    CString s(c.text);
    SCOPED_TRACE(platform::ToUtf8(c.text));
    EXPECT_EQ(s.IsFloat(), c.isFloat);
    EXPECT_EQ(s.IsNumber(), c.isNumber);
    EXPECT_EQ(s.IsIdentifier(), c.isIdentifier);
    EXPECT_EQ(s.IsDigits(), c.isDigits);
    EXPECT_EQ(s.IsWhitespace(), c.isWhitespace);
  }
  EXPECT_TRUE(CString(u"7").IsDigit());
  EXPECT_FALSE(CString(u"77").IsDigit());
  EXPECT_TRUE(CString(u";").IsSymbol());
  EXPECT_TRUE(CString(u"Ж").IsUnicode());
  // ÿ is U+00FF and é is U+00E9, so both fit in one byte; Ж is U+0416 and does not.
  EXPECT_FALSE(CString(u"ÿé").IsUnicode());
  EXPECT_TRUE(CString(u"a\nb").IsMultiline());
  CString hay(u"xxabab");
  EXPECT_TRUE(hay.IsExist(u'b'));
  EXPECT_TRUE(hay.IsExist(u"aba"));
  // The last "ab" of the text matches two units and then meets the end, so the search must stop
  // there. An empty or null pattern counts as not found.
  EXPECT_FALSE(hay.IsExist(u"abb"));
  EXPECT_FALSE(hay.IsExist(u""));
  EXPECT_FALSE(hay.IsExist(static_cast<const char16_t*>(nullptr)));
}

TEST_F(StringTest, Comparisons) {
  CString abc(u"ABC"), empty;
  // In this overload the flag means that case matters: false compares without case.
  EXPECT_TRUE(abc.IsEqual(u"abc", false));
  EXPECT_FALSE(abc.IsEqual(u"abc", true));
  EXPECT_TRUE(CString(u"Карта").IsEqual(u"КАРТА", false));
  // A null pointer compares as an empty text, on either side.
  EXPECT_TRUE(empty.IsEqual(static_cast<const char16_t*>(nullptr), true));
  EXPECT_FALSE(abc.IsEqual(static_cast<const char16_t*>(nullptr), true));
  EXPECT_TRUE(CString::IsEqual(nullptr, u"", true));
  EXPECT_FALSE(CString::IsEqual(u"a", nullptr, true));
  EXPECT_TRUE(CString::IsEqual(static_cast<const char16_t*>(nullptr), nullptr, true));
  EXPECT_TRUE(CString(u"a").IsEqual(u'A', false));
  EXPECT_FALSE(CString(u"a").IsEqual(u'A', true));

  // The overload with a skipped character takes its flag in the opposite sense to the one above:
  // true ignores case.
  struct Skip {
    const char16_t *a, *b;
    bool ignoreCase, equal;
  };
  // Spaces between letters are passed over, but a trailing one still counts: "abc " differs from
  // "abc".
  const Skip skips[] = {{u"a b c", u"abc", false, true}, {u"abc ", u"abc", false, false},
                        {u"a b", u"ab", false, true},   {u"A B", u"ab", true, true},
                        {u"A B", u"ab", false, false},  {u"", u"", false, true}};
  for (const Skip& c : skips)
    EXPECT_EQ(CString(c.a).IsEqual(CString(c.b), c.ignoreCase, u' '), c.equal)
        << platform::ToUtf8(c.a);
  EXPECT_TRUE(empty.IsEqual(static_cast<const CString*>(nullptr), false, u' '));

  struct More {
    const char16_t *a, *b;
    bool orEqual, more;
  };
  // Order goes by code unit and case matters: 'a' (0x61) is more than 'B' (0x42). When one text
  // begins the other, the longer one is more.
  const More mores[] = {{u"b", u"abc", false, true},  {u"ab", u"abc", false, false},
                        {u"abc", u"abc", false, false}, {u"abc", u"abc", true, true},
                        {u"abc", u"ab", false, true},   {u"a", u"B", false, true}};
  for (const More& c : mores)
    EXPECT_EQ(CString(c.a).IsMore(CString(c.b), c.orEqual), c.more) << platform::ToUtf8(c.a);

  EXPECT_TRUE(CString(u"abcd").IsEqualN(CString(u"abxx"), 2));
  // The first text ends before three units are compared, so it cannot match even though its two
  // units agree.
  EXPECT_FALSE(CString(u"ab").IsEqualN(CString(u"abc"), 3));
  EXPECT_TRUE(CString(u"ABcd").IsEqualN(CString(u"abxx"), 2, false));
  EXPECT_FALSE(CString(u"ABcd").IsEqualN(CString(u"abxx"), 2, true));
}

TEST_F(StringTest, TransformsAndHash) {
  EXPECT_EQ(Text(CString(u"aBc1").Invert()), u"AbC1");
  EXPECT_EQ(Text(CString(u"abc").Reverse()), u"cba");
  EXPECT_EQ(Text(CString().Reverse()), u"");
  EXPECT_EQ(Text(CString(u"Карта ab").Upper()), u"КАРТА AB");
  EXPECT_EQ(Text(CString::Lower(u"ÀÉЖ")), u"àéж");
  EXPECT_EQ(CString::Upper(u'ж'), u'Ж');
  EXPECT_EQ(CString::Upper(char16_t(0)), 0);
  EXPECT_EQ(CString::Invert(u'Ж'), u'ж');
  const char16_t* original = u"abc";
  EXPECT_EQ(Text(CString::Reverse(original)), u"cba");

  struct Hash {
    const char16_t* text;
    uint64_t hash;
  };
  // The hash sums unit times position, counted from 0: "abc" gives 97 * 0 + 98 * 1 + 99 * 2 = 296.
  // The first unit has weight 0, so "xbc" hashes the same and a one-unit text gives 0.
  const Hash hashes[] = {{u"", 0}, {u"a", 0}, {u"ab", 98}, {u"abc", 296}, {u"xbc", 296}};
  for (const Hash& c : hashes) EXPECT_EQ(CString(c.text).GetHashsum(), c.hash);
  EXPECT_EQ(CString::GetHashsum(static_cast<const char16_t*>(nullptr)), 0u);
  // Each product is cut to 32 bits before the 64-bit sum: 0xFFFF * i overflows nothing
  // here, but a long text's sum passes 32 bits.
  CString longText(char16_t(0xFFFF), 70000);
  uint64_t expect = 0;
  // The product is formed in 64 bits and then cut. The cut starts to matter at i = 65538, where
  // 65535 * 65538 = 4295032830 becomes 65534.
  for (uint64_t i = 0; i < 70000; ++i) expect += uint32_t(0xFFFFu * i);
  EXPECT_EQ(longText.GetHashsum(), expect);
  // Confirms that the test text is long enough for a 32-bit sum to give a different result.
  EXPECT_GT(expect, 0xFFFFFFFFull);
}

TEST_F(StringTest, PieceByPieceGrowthKeepsTheText) {
  CString s;
  std::u16string expect;
  for (int i = 0; i < 5000; ++i) {
    // The cycling alphabet makes a lost or misplaced unit visible after a block has moved.
    char16_t c = static_cast<char16_t>(u'a' + i % 26);
    s += c;
    expect += c;
  }
  EXPECT_EQ(Text(s), expect);
  EXPECT_GE(s.GetCapacity(), s.GetLength());
  // Bounds the slack that growth may leave: 5000 units must sit in a capacity below 10000.
  EXPECT_LT(s.GetCapacity(), 2 * s.GetLength());
}

TEST_F(StringTest, ValueSlots) {
  auto* value = new CString(u"Map");
  // The copy is a separate object owned by the caller, hence the second delete at the end.
  CAnyDomain* copy = value->GetDomainValue();
  EXPECT_EQ(Text(*static_cast<CString*>(copy)), u"Map");
  EXPECT_EQ(value->Compare(copy), 0);
  CString other(u"map"), bigger(u"maz");
  EXPECT_EQ(value->Compare(&other), 0);  // without case
  EXPECT_LT(value->Compare(&bigger), 0);
  other.SetValue(&bigger);
  EXPECT_EQ(Text(other), u"maz");
  CString shown;
  // A string is its own text form, so the format argument has no effect.
  EXPECT_TRUE(value->ToString(shown, u"ignored"));
  EXPECT_EQ(Text(shown), u"Map");
  EXPECT_TRUE(value->GetInscription(shown));
  shown.FromString(CString(u"x"), nullptr);
  EXPECT_EQ(Text(shown), u"x");
  delete copy;
  delete value;
}

TEST_F(StringTest, AbstractValueOperationsRaise) {
  CAnyDomain plain;
  // Must exist before the throwing calls, because it collects the log lines they write.
  testing::SinkCapture sink;
  EXPECT_THROW(plain.GetDomainValue(), gnxsys::CException);
  EXPECT_THROW(plain.SetValue(&plain), gnxsys::CException);
  // The log names the first call GetValue, not GetDomainValue; the comparison covers the exact
  // text and the order of both lines.
  EXPECT_EQ(sink.Output(),
            testing::SinkCapture::LogLine("internal.gnx.CAnyDomain::GetValue", "Abstract method calling>") +
                testing::SinkCapture::LogLine("internal.gnx.CAnyDomain::SetValue", "Abstract method calling>"));
  CString text(u"keep");
  // The base class reports that it has no text form and must leave the caller's string as it was.
  EXPECT_FALSE(plain.ToString(text, nullptr));
  EXPECT_FALSE(plain.GetInscription(text));
  EXPECT_EQ(Text(text), u"keep");
  EXPECT_TRUE(plain.IsValidString(text, nullptr));
  EXPECT_EQ(plain.Compare(&plain), 0);
  EXPECT_EQ(plain.GetDoubleValue(), 0.0);
  EXPECT_EQ(plain.GetIntegerValue(), 0);
}

TEST_F(StringTest, ChangesOfAStoredStringJoinTheTransaction) {
  auto* s = new CString(u"a");
  MarkStored(s);
  testing::FakeTransaction t(2);
  m_Directory.m_All.push_back(&t);
  m_Directory.Begin(&t);
  // Reserving room changes the block but not the text, so nothing is recorded even with a
  // transaction open.
  s->Reserve(10);  // no guard of its own
  EXPECT_TRUE(t.m_Modified.empty());
  *s += u"b";
  m_Directory.End();
  // Stops the test before element 0 is read from an empty list.
  ASSERT_EQ(t.m_Modified.size(), 1u);
  EXPECT_EQ(t.m_Modified[0], s);
  delete s;
}

std::vector<uint8_t> Stored(const CString& s) {
  std::vector<uint8_t> out;
  s.WriteStoredForm(out);
  return out;
}

TEST_F(StringTest, StoredFormGoldenBytes) {
  CString abc(u"abc"), empty, zhe(u"Жa");
  // The form is a 4-byte little-endian count of units, a width byte (0 for 8-bit, 1 for UTF-16)
  // and the units without a terminator: 4 + 1 + 3 = 8 bytes.
  EXPECT_EQ(Stored(abc), (std::vector<uint8_t>{3, 0, 0, 0, 0, 0x61, 0x62, 0x63}));
  EXPECT_EQ(abc.GetPreferredSize(), 8u);
  EXPECT_EQ(Stored(empty), (std::vector<uint8_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(empty.GetPreferredSize(), 5u);
  // One unit outside ASCII makes the whole text wide: 4 + 1 + 2 * 2 = 9 bytes, with Ж (U+0416)
  // stored as 16 04.
  EXPECT_EQ(Stored(zhe), (std::vector<uint8_t>{2, 0, 0, 0, 1, 0x16, 0x04, 0x61, 0x00}));
  EXPECT_EQ(zhe.GetPreferredSize(), 9u);
  // é has no place in the 8-bit code page: kept as UTF-16 so it reads back as é.
  CString e(u"é");
  EXPECT_EQ(Stored(e), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0xE9, 0x00}));
  EXPECT_EQ(e.GetPreferredSize(), 7u);
}

TEST_F(StringTest, StoredFormRoundTrips) {
  const char16_t* texts[] = {u"", u"abc", u"é ß ©", u"Карта ©", u"Ж", u"ÿ", u"line\r\nend"};
  for (const char16_t* t : texts) {
    // The target starts with other text, so a read that failed to replace it would show.
    CString s(t), back(u"old text");
    std::vector<uint8_t> bytes = Stored(s);
    bytes.push_back(0xAA);  // what follows belongs to the next value
    size_t used = 0;
    ASSERT_TRUE(back.ReadStoredForm(bytes.data(), bytes.size(), used)) << platform::ToUtf8(t);
    EXPECT_EQ(used, bytes.size() - 1);
    EXPECT_EQ(Text(back), std::u16string(t));
    // Reading allocates exactly the units needed, with no room to grow.
    EXPECT_EQ(back.GetCapacity(), back.GetLength());
    EXPECT_EQ(s.GetPreferredSize(), used);
  }
  // 8-bit forms from old files read through the 1251 table.
  const uint8_t old[] = {2, 0, 0, 0, 0, 0xC6, 0x21};
  CString s;
  size_t used = 0;
  // Count 2 and width 0: byte C6 becomes Ж and 21 becomes '!', using all 7 bytes.
  ASSERT_TRUE(s.ReadStoredForm(old, sizeof old, used));
  EXPECT_EQ(Text(s), u"Ж!");
}

TEST_F(StringTest, DamagedStoredFormsLeaveTheTextAlone) {
  CString source(u"Карта map");
  std::vector<uint8_t> good = Stored(source);
  CString s(u"keep");
  // A nonzero start shows that a failed read sets the count of used bytes to 0.
  size_t used = 99;
  // Tries each proper prefix of a valid form, from no bytes to one byte short.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(s.ReadStoredForm(good.data(), n, used)) << n;
    EXPECT_EQ(used, 0u);
  }
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0x41, 0};  // (n + 1) * 2 would wrap
  EXPECT_FALSE(s.ReadStoredForm(huge, sizeof huge, used));
  // Claims 0x7FFFFFFF 8-bit units but supplies one, so the count has to be checked against the
  // bytes that remain.
  const uint8_t bigBytes[] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0x41};
  EXPECT_FALSE(s.ReadStoredForm(bigBytes, sizeof bigBytes, used));
  EXPECT_EQ(Text(s), u"keep");

  // Bit flips and garbage: each read either fails or yields a text of the length it
  // claims, terminated, and never reads past the bytes given.
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes = good;
    // A fixed start value and wrapping unsigned arithmetic repeat the same damage on each run, so
    // a failing round can be reproduced.
    seed = seed * 1103515245u + 12345u;
    // Flips a single bit: the remainder picks the byte, and higher bits of the seed pick the bit
    // within it.
    bytes[seed % bytes.size()] ^= static_cast<uint8_t>(1u << ((seed >> 16) % 8));
    // One round in four is also cut to a length from 0 up to the full size; the + 1 lets the full
    // size occur.
    if (round % 4 == 0) bytes.resize((seed >> 8) % (bytes.size() + 1));
    CString t;
    if (t.ReadStoredForm(bytes.data(), bytes.size(), used)) {
      EXPECT_LE(used, bytes.size());
      EXPECT_EQ(t.GetBuffer()[t.GetLength()], 0);
    }
  }
}

TEST_F(StringTest, SaveToFileWritesTheEightBitText) {
  platform::testing::TempFolder folder;
  std::u16string path = platform::FromUtf8(folder.File("out.txt"));
  ASSERT_TRUE(CString(u"Карта\nmap").SaveToFile(path.c_str()));
  // The file holds just the 1251 bytes: the line feed is not expanded to CR LF and no terminator
  // follows.
  EXPECT_EQ(folder.Read("out.txt"), std::string("\xCA\xE0\xF0\xF2\xE0\nmap"));
  std::u16string bad = platform::FromUtf8(folder.File("no/such/dir/out.txt"));
  // A folder that does not exist is reported by the return value, not by an exception.
  EXPECT_FALSE(CString(u"x").SaveToFile(bad.c_str()));
}

// Loading asks the connected user for its language; the tables of the test program
// hold a neutral text and an English one for id 1.
TEST_F(StringTest, LoadTakesTheResourceInTheUsersLanguage) {
  // Stands in for the connected user; the test changes its language between loads.
  struct TUser : IUserLanguage {
    TLangID language = 0;
    TLangID GetGUILangID() override { return language; }
  } user;
  SetUserLanguage(&user);
  CString s(u"old");
  EXPECT_TRUE(s.Load(0, 1));
  EXPECT_EQ(Text(s), u"Открыть;Відкрити;Open");
  EXPECT_EQ(s.GetBuffer()[s.GetLength()], 0);
  // The same object now answers differently, so Load has to ask for the language again instead of
  // keeping the earlier answer.
  user.language = 2;
  EXPECT_TRUE(s.Load(0, 1));
  EXPECT_EQ(Text(s), u"Open (English table)");
  EXPECT_TRUE(s.Load(0, 20));  // no English block: the neutral text
  EXPECT_EQ(Text(s), u"neutral only");
  for (uint32_t missing : {2u, 3u, 500u}) {  // empty, absent, in no block
    EXPECT_FALSE(s.Load(0, missing)) << missing;
    EXPECT_EQ(Text(s), u"neutral only");
  }
  // Removes the pointer to the local user before it goes out of scope, and sets up the case with
  // no user connected.
  SetUserLanguage(nullptr);
  testing::SinkCapture sink;
  EXPECT_THROW(s.Load(0, 1), gnxsys::CException);
  EXPECT_EQ(sink.Output(), testing::SinkCapture::LogLine("internal.gnx.CClient.GetUser.autorization_error",
                                                         "Client not connected"));
  // The exception leaves the earlier text in place, as the failed loads did.
  EXPECT_EQ(Text(s), u"neutral only");
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

// Text blocks of every length leave the objects made after them 8-aligned, as their
// pointer members need.
TEST_F(StringTest, TextBlocksKeepLaterObjectsAligned) {
  struct TProbe : CAnyObject {
    void* pointer = nullptr;
  };
  std::vector<CString*> texts;
  // Lengths 1 to 17 run the 8-bit size through each remainder of 8 and the 16-bit size through the
  // even ones.
  for (uint32_t length = 1; length <= 17; ++length) {
    auto* text = new CString(u'x', length);
    text->GetBufferAnsi();  // the 8-bit shadow is a block of its own
    // The texts stay alive until the end, so their blocks are not freed and reused between probes.
    texts.push_back(text);
    auto* probe = new TProbe;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(probe) % alignof(TProbe), 0u) << length;
    delete probe;
  }
  for (CString* text : texts) delete text;
}

}  // namespace
}  // namespace gnx
