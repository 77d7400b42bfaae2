/*
 * Pins down how CString searches, cuts, edits and splits text, mostly through small inputs with
 * their exact results. Searches report through an iterator holding the position and size of the
 * piece found; a first or last call sets it and a next or previous call moves it on. Walk turns
 * such a pair of calls into a list of pieces, which lets the table-driven search be compared
 * directly with the plain one. The remaining tests compare whole results, with attention to
 * positions past the end, null arguments and empty text.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gnx/buffer.h"
#include "gnx/string.h"
#include "object_fixture.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

using StringEditTest = testing::KernelTest;
using TIterator = CAnyDomain::TIterator;
using Pieces = std::vector<std::pair<uint32_t, uint32_t>>;

// Takes the stored length instead of stopping at a zero, so a wrong length shows up as a
// difference.
std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

// Collects what first finds and then what next finds from the same iterator until one returns
// false.
template <typename First, typename Next>
Pieces Walk(First first, Next next) {
  Pieces out;
  TIterator it;
  // The limit of 20 pieces ends the walk when a search fails to advance, so the test fails instead
  // of hanging.
  for (bool more = first(it); more && out.size() < 20; more = next(it))
    out.emplace_back(it.m_Position, it.m_Size);
  return out;
}

TEST_F(StringEditTest, Searches) {
  CString hay(u"xxabab");
  EXPECT_EQ(Walk([&](TIterator& it) { return hay.FindFirst(it, u"ab"); },
                 [&](TIterator& it) { return hay.FindNext(it, u"ab"); }),
            (Pieces{{2, 2}, {4, 2}}));
  TIterator it;
  // An empty pattern matches nowhere, not at position 0.
  EXPECT_FALSE(hay.FindFirst(it, u""));
  CString abab(u"abab");
  // Going backwards gives the same pieces in reverse, the one at 2 before the one at 0.
  EXPECT_EQ(Walk([&](TIterator& it) { return abab.FindLast(it, u"ab"); },
                 [&](TIterator& it) { return abab.FindPrev(it, u"ab"); }),
            (Pieces{{2, 2}, {0, 2}}));
  EXPECT_FALSE(CString(u"b").FindLast(it, u"ab"));

  // With null delimiters the text is split at white space, and a run of blanks counts as one gap:
  // "bc" follows "a" directly, at position 3.
  CString words(u"a  bc d");
  EXPECT_EQ(Walk([&](TIterator& it) { return words.FindFirstToken(it, nullptr); },
                 [&](TIterator& it) { return words.FindNextToken(it, nullptr); }),
            (Pieces{{0, 1}, {3, 2}, {6, 1}}));
  EXPECT_FALSE(CString(u" \t ").FindFirstToken(it, nullptr));
  // Here the iterator stops on the delimiter itself: the last backslash is at 6, while the file
  // name begins at 7. Without a delimiter in the text the call returns false.
  EXPECT_TRUE(CString(u"C:\\dir\\file").FindLastToken(it, u"\\"));
  EXPECT_EQ(it.m_Position, 6u);
  EXPECT_FALSE(CString(u"a").FindLastToken(it, u"\\"));

  struct Lines {
    const char16_t* text;
    Pieces lines;
  };
  // Pieces exclude the line break. "\r\n" counts as one break, and a lone "\r" or "\n" also ends a
  // line. The two ends differ: "ab\r\n" yields an empty last line at 4, whereas "\nab" yields no
  // empty first line. Empty text has no lines.
  const Lines lines[] = {{u"ab\r\ncd", {{0, 2}, {4, 2}}},
                         {u"abc", {{0, 3}}},
                         {u"", {}},
                         {u"ab\r\n", {{0, 2}, {4, 0}}},
                         {u"\nab", {{1, 2}}},
                         {u"a\rb\nc", {{0, 1}, {2, 1}, {4, 1}}}};
  for (const Lines& c : lines) {
    CString s(c.text);
    EXPECT_EQ(Walk([&](TIterator& it) { return s.FindFirstLine(it); },
                   [&](TIterator& it) { return s.FindNextLine(it); }),
              c.lines)
        << platform::ToUtf8(c.text);
  }
  // Backwards, the two-unit break is also skipped whole: "ab" at 3, then "x" at 0 with size 1.
  CString two(u"x\r\nab");
  EXPECT_EQ(Walk([&](TIterator& it) { return two.FindLastLine(it); },
                 [&](TIterator& it) { return two.FindPrevLine(it); }),
            (Pieces{{3, 2}, {0, 1}}));
}

TEST_F(StringEditTest, QuickSearchFindsWhatThePlainSearchFinds) {
  CAnyBuffer table;
  TIterator it;
  EXPECT_TRUE(CString(u"haystack with needle").FindFirstEx(it, u"needle", &table));
  EXPECT_EQ(it.m_Position, 14u);
  // The table holds one 8-byte entry for each 16-bit code unit, found at unit * 8.
  auto shift = [&](char16_t unit) {
    uint64_t entry = 0;
    table.Read(uint32_t(unit) * 8, 8, &entry);
    return entry;
  };
  EXPECT_EQ(table.GetSize(), 0x10000u * 8);
  // An entry is the pattern length minus the last index of the unit in "needle": 'n' at 0 gives 6,
  // 'd' at 3 gives 3, and 'e', last seen at 5, gives 1. A unit that does not occur gives 7, one
  // more than the length, which carries the pattern past it.
  EXPECT_EQ(shift(u'n'), 6u);  // the later 'e' wins: 6 - 5
  EXPECT_EQ(shift(u'e'), 1u);
  EXPECT_EQ(shift(u'd'), 3u);
  EXPECT_EQ(shift(u'x'), 7u);
  EXPECT_EQ(shift(0xFFFF), 7u);

  struct Case {
    const char16_t* text;
    const char16_t* pattern;
  };
  // Among these are overlapping candidates ("aa" in "aaaaaa"), a pattern longer than its text, one
  // equal to its text, an empty text and Cyrillic units.
  const Case cases[] = {{u"xxabab", u"ab"},     {u"aaaaaa", u"aa"},       {u"aaaa", u"b"},
                        {u"ab", u"abc"},        {u"", u"a"},              {u"abcabcab", u"cab"},
                        {u"Карта;Мапа", u"а"},  {u"needle", u"needle"},   {u"a\\b\\c", u"\\"}};
  // The same table buffer serves each pattern in turn, so entries left by the previous one must
  // not affect the result.
  for (const Case& c : cases) {
    CString text(c.text);
    Pieces plain = Walk([&](TIterator& i) { return text.FindFirst(i, c.pattern); },
                        [&](TIterator& i) { return text.FindNext(i, c.pattern); });
    EXPECT_EQ(Walk([&](TIterator& i) { return text.FindFirstEx(i, c.pattern, &table); },
                   [&](TIterator& i) { return text.FindNextEx(i, c.pattern, &table); }),
              plain);
    // Without a prepared table every occurrence is still found.
    CAnyBuffer fresh;
    EXPECT_EQ(Walk([&](TIterator& i) { return text.FindFirstEx(i, c.pattern, nullptr); },
                   [&](TIterator& i) { return text.FindNextEx(i, c.pattern, &fresh); }),
              plain);
  }
  EXPECT_FALSE(CString(u"abc").FindFirstEx(it, u"", &table));
  EXPECT_FALSE(CString(u"abc").FindFirstEx(it, nullptr, &table));
}

TEST_F(StringEditTest, Pieces) {
  CString abcd(u"abcd");
  // The argument of Right is a start index, not a count: Right(1) of "abcd" drops one unit and
  // gives "bcd". Left takes a count, and Mid a start and a count; ranges past the end are clipped.
  EXPECT_EQ(Text(abcd.Right(2)), u"cd");
  EXPECT_EQ(Text(abcd.Right(1)), u"bcd");
  EXPECT_EQ(Text(abcd.Right(9)), u"");
  EXPECT_EQ(Text(abcd.Left(9)), u"abcd");
  EXPECT_EQ(Text(abcd.Mid(1, 2)), u"bc");
  EXPECT_EQ(Text(abcd.Mid(9, 2)), u"");
  // LeftTo stops at the first separator and RightTo starts after the last one. Without a separator
  // RightTo returns the whole text.
  EXPECT_EQ(Text(CString(u"a.b.c").LeftTo(u'.')), u"a");
  EXPECT_EQ(Text(CString(u"a.b.c").RightTo(u'.')), u"c");
  EXPECT_EQ(Text(CString(u"abc").RightTo(u'.')), u"abc");
  EXPECT_EQ(Text(CString::LeftTo(nullptr, u'.')), u"");
  // Both Span calls look through the whole text, not just its leading run: "cabbage" begins with
  // 'c', yet its later a's and b's are kept.
  EXPECT_EQ(Text(CString(u"cabbage").SpanIncluding(u"ab")), u"abba");
  EXPECT_EQ(Text(CString(u"cabbage").SpanExcluding(u"ab")), u"cge");
  EXPECT_EQ(abcd.GetAt(1), u'b');
  // An index past the end reads the last unit, and an empty string reads 0.
  EXPECT_EQ(abcd.GetAt(99), u'd');
  EXPECT_EQ(CString().GetAt(0), 0);

  struct Part {
    const char16_t* text;
    uint32_t part;
    const char16_t* want;
  };
  // Parts count from 0. An empty part between two delimiters keeps its number, a part past the
  // last is empty, and "<>" divides only as a whole, so "a<b>c" has no part 1.
  const Part parts[] = {{u"A;B;C", 0, u"A"}, {u"A;B;C", 1, u"B"}, {u"A;B;C", 2, u"C"},
                        {u"A;B;C", 3, u""},  {u"A;;C", 1, u""},   {u"ABC", 0, u"ABC"},
                        {u"ABC", 1, u""},    {u"", 0, u""},       {u"a<>b<>c", 2, u"c"},
                        {u"a<b>c", 1, u""}};
  for (const Part& c : parts) {
    const char16_t* delimiter = std::u16string(c.text).find(u'<') != std::u16string::npos ? u"<>" : u";";
    EXPECT_EQ(Text(CString(c.text).GetPartOfString(c.part, delimiter)), c.want)
        << platform::ToUtf8(c.text) << " " << c.part;
  }
}

TEST_F(StringEditTest, Editing) {
  EXPECT_EQ(Text(CString(u"xababy").Delete(u"ab")), u"xy");
  // A count reaching past the end is cut to what is there, and a start past the end deletes
  // nothing.
  EXPECT_EQ(Text(CString(u"abc").Delete(1, 10)), u"a");
  EXPECT_EQ(Text(CString(u"abc").Delete(5, 1)), u"abc");
  EXPECT_EQ(Text(CString(u"a-b-c").Delete(u'-')), u"abc");
  // Matches are taken from the left without overlap: the first two units become "b" and the third
  // stays, giving "ba". A null replacement, as in the next check, deletes.
  EXPECT_EQ(Text(CString(u"aaa").Replace(u"aa", u"b")), u"ba");
  EXPECT_EQ(Text(CString(u"a.b").Replace(u".", nullptr)), u"ab");
  EXPECT_EQ(Text(CString(u"a.b").Replace(u'.', u'/')), u"a/b");
  EXPECT_EQ(Text(CString(u"abcd").Replace(1, 2, CString(u"XYZ"))), u"aXYZd");
  EXPECT_EQ(Text(CString(u"abc").Insert(9, u"!")), u"abc!");
  const CString ab(u"ab");
  // A typed null, so that the overload taking a CString pointer is the one called; it must leave
  // the text alone.
  const CString* none = nullptr;
  // "x" becomes "xab", then "ab" inserted at 1 makes "xabab"; the two null calls change nothing.
  EXPECT_EQ(Text(CString(u"x").Append(&ab).Insert(1, &ab).Append(none).Insert(0, none)), u"xabab");
  EXPECT_EQ(Text(CString(u"xaby").Delete(&ab).Delete(none)), u"xy");
  EXPECT_EQ(Text(CString::Replace(u"a.b", u'.', u'/')), u"a/b");
  EXPECT_EQ(Text(CString::Replace(u"abcd", 1, 2, CString(u"-"))), u"a-d");
  EXPECT_EQ(Text(CString(u"abc").Insert(1, u'-', 2)), u"a--bc");
  // Fill overwrites from index 1 and stops at the end of the text; a count of 9 does not lengthen
  // it.
  EXPECT_EQ(Text(CString(u"abc").Fill(u'*', 1, 9)), u"a**");
  EXPECT_EQ(Text(CString(u"abc").SetAt(u'X', 1)), u"aXc");
  CString cut(u"abc");
  // Writing a zero unit shortens the string: its length becomes the index written, 1.
  cut.SetAt(0, 1);
  EXPECT_EQ(cut.GetLength(), 1u);
  // The fraction is dropped, not rounded, so -7.9 appends "-7".
  EXPECT_EQ(Text(CString(u"n=").Append(-7.9)), u"n=-7");
  EXPECT_EQ(Text(CString(u"ab").Append(u'c', 2)), u"abcc");
  CString left(u"  ab");
  left.TrimLeft();
  EXPECT_EQ(Text(left), u"ab");
  EXPECT_EQ(left.GetLength(), 2u);
  EXPECT_EQ(Text(CString(u" \t\r\n").Trim()), u"");
  EXPECT_EQ(Text(CString(u" a b ").Trim()), u"a b");
  // Each line is indented, the first included, and the kind of line break is kept.
  EXPECT_EQ(Text(CString(u"a\r\nb").Shift(2)), u"  a\r\n  b");
  EXPECT_EQ(Text(CString(u"a\nb").Shift(1)), u" a\nb");
  // The rule is as long as the first line and goes directly beneath it, ahead of any further
  // lines. A text of one unit is returned unchanged.
  EXPECT_EQ(Text(CString(u"Title").Subscript(u'=')), u"Title\r\n=====");
  EXPECT_EQ(Text(CString(u"Head\r\nx").Subscript(u'-')), u"Head\r\n----\r\nx");
  EXPECT_EQ(Text(CString(u"a").Subscript(u'=')), u"a");
}

TEST_F(StringEditTest, Splits) {
  struct Key {
    const char16_t *key, *level, *place, *reason;
  };
  // The level word is matched in any case and returned in lower case. A key without one gets
  // "notify" and keeps its first word in the place. The place takes three parts, so a reason
  // exists only when a fourth follows.
  const Key keys[] = {
      {u"internal.gnx.CString.FormatV.bad_parameter", u"internal", u"gnx.CString.FormatV", u"bad_parameter"},
      {u"Warning.gnx.CFile.Open", u"warning", u"gnx.CFile.Open", u""},
      {u"gnx.CX.Run.no_item", u"notify", u"gnx.CX.Run", u"no_item"},
      {u"fatal", u"fatal", u"", u""},
      {u"DEBUG.gnx.CA.Run.not_found", u"debug", u"gnx.CA.Run", u"not_found"},
  };
  for (const Key& c : keys) {
    // The "?" would survive if an output were not written, which matters where the expected text
    // is empty.
    CString level(u"?"), place(u"?"), reason(u"?");
    CString::SplitException(CString(c.key), &level, &place, &reason);
    EXPECT_EQ(Text(level), c.level) << platform::ToUtf8(c.key);
    EXPECT_EQ(Text(place), c.place) << platform::ToUtf8(c.key);
    EXPECT_EQ(Text(reason), c.reason) << platform::ToUtf8(c.key);
  }

  struct Url {
    const char16_t *url, *drive, *directory, *name, *extension;
  };
  // The drive keeps its colon, the directory its separators and the extension its dot. The
  // extension starts at the last dot, so "a.b.c" has the name "a.b". A scheme such as "http:"
  // lands in the drive.
  const Url urls[] = {{u"C:\\maps\\city.gnx", u"C:", u"\\maps\\", u"city", u".gnx"},
                      {u"readme", u"", u"", u"readme", u""},
                      {u"dir/file", u"", u"dir/", u"file", u""},
                      {u"a.b.c", u"", u"", u"a.b", u".c"},
                      {u"http://host/p/x.htm", u"http:", u"//host/p/", u"x", u".htm"},
                      {u"", u"", u"", u"", u""}};
  for (const Url& c : urls) {
    // The first two outputs start as "?" because SplitURL must empty them for each of these
    // inputs.
    CString first(u"?"), second(u"?"), drive, directory, name, extension;
    CString::SplitURL(CString(c.url), &first, &second, &drive, &directory, &name, &extension);
    EXPECT_TRUE(first.IsEmpty() && second.IsEmpty());
    EXPECT_EQ(Text(drive), c.drive) << platform::ToUtf8(c.url);
    EXPECT_EQ(Text(directory), c.directory) << platform::ToUtf8(c.url);
    EXPECT_EQ(Text(name), c.name) << platform::ToUtf8(c.url);
    EXPECT_EQ(Text(extension), c.extension) << platform::ToUtf8(c.url);
  }
  CString name;
  // An output that is not wanted may be null; the name is still found.
  CString::SplitURL(CString(u"a\\b.c"), nullptr, nullptr, nullptr, nullptr, &name, nullptr);
  EXPECT_EQ(Text(name), u"b");
}

}  // namespace
}  // namespace gnx
