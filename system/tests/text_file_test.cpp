/*
 * Runs CTextFile on files in a temporary folder and checks both what the object returns and which
 * bytes end up stored. Reading tests plant exact bytes with folder_.Write and walk through them
 * with CTextFile; writing tests go the other way and compare with folder_.Read. The number given
 * to Open picks the mode: here 1 reads text, 2 writes text, 6 appends and 17 reads bytes
 * unchanged. Writers whose output is compared sit in inner blocks, so they are destroyed before
 * the comparison.
 */
#include "gnxsys/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace {

using gnxsys::CTextFile;

class TextFileTest : public ::testing::Test {
 protected:
  std::u16string Path(const std::string& name) { return platform::FromUtf8(folder_.File(name)); }
  platform::testing::TempFolder folder_;
};

TEST_F(TextFileTest, LinesCountAndPositionByLine) {
  folder_.Write("abc.txt", "a\nb\nc");
  CTextFile file;
  ASSERT_TRUE(file.Open(Path("abc.txt").c_str(), 1));
  EXPECT_EQ(file.GetStringNum(), 0);
  EXPECT_EQ(file.GetStringCount(), 2u);
  EXPECT_EQ(file.GetPosition(), 0);  // counting does not move
  ASSERT_TRUE(file.GoToString(2));
  EXPECT_EQ(file.GetPosition(), 4);  // at the c
  EXPECT_EQ(file.GetStringNum(), 2);
  char c = 0;
  ASSERT_TRUE(file.ReadChar(c));
  EXPECT_EQ(c, 'c');
  ASSERT_TRUE(file.GoToString(7));
  EXPECT_EQ(file.GetPosition(), 5);  // the end of a shorter file
  EXPECT_FALSE(file.ReadChar(c));
  EXPECT_TRUE(file.GoToString(0));
  EXPECT_EQ(file.GetPosition(), 0);
  EXPECT_EQ(file.GetSize(), 5u);
  EXPECT_EQ(std::u16string(file.GetPath()), Path("abc.txt"));
  file.Close();
  EXPECT_EQ(file.GetPath(), nullptr);
}

TEST_F(TextFileTest, ModesAppendEmptyAndFallBack) {
  std::u16string path = Path("log.txt");
  {
    CTextFile first, second;
    ASSERT_TRUE(first.Open(path.c_str(), 6));  // a missing file is created
    ASSERT_TRUE(first.WriteString("one;"));
    first.Close();
    ASSERT_TRUE(second.Open(path.c_str(), 6));
    // There is no Close here: the text has to be in the file once the block has destroyed the
    // object.
    ASSERT_TRUE(second.WriteString("two;"));
  }
  EXPECT_EQ(folder_.Read("log.txt"), "one;two;");

  CTextFile file;
  ASSERT_TRUE(file.Open(path.c_str(), 5));  // not in the table: "w+", emptied
  EXPECT_EQ(file.GetSize(), 0u);
  ASSERT_TRUE(file.WriteString("x"));
  // A C stream opened for update needs a reposition between a write and the read that follows, and
  // the x is at offset 0.
  ASSERT_TRUE(file.GoToPosition(0));
  char c = 0;
  EXPECT_TRUE(file.ReadChar(c));  // "w+" reads too
  file.Close();

  EXPECT_FALSE(file.Open(u"", 1));
  EXPECT_FALSE(file.Open(nullptr, 1));
  EXPECT_FALSE(file.Open(Path("missing/x.txt").c_str(), 1));
  EXPECT_NE(file.GetPath(), nullptr);  // the path is kept even when the open fails
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(TextFileTest, TextModeWritesCrLfAndReadsLf) {
  std::u16string path = Path("t.txt");
  {
    CTextFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 2));
    ASSERT_TRUE(file.WriteString("a\nb"));
    ASSERT_TRUE(file.WriteChar('\n'));
  }
  EXPECT_EQ(folder_.Read("t.txt"), "a\r\nb\r\n");
  folder_.Write("t.txt", "a\r\nb\rc\n");
  CTextFile file;
  ASSERT_TRUE(file.Open(path.c_str(), 1));
  char line[16];
  ASSERT_TRUE(file.ReadString(line, sizeof line));
  EXPECT_STREQ(line, "a\n");
  ASSERT_TRUE(file.ReadString(line, sizeof line));
  EXPECT_STREQ(line, "b\rc\n");  // a lone CR stays
  EXPECT_FALSE(file.ReadString(line, sizeof line));
  file.Close();

  ASSERT_TRUE(file.Open(path.c_str(), 17));  // bytes as stored
  ASSERT_TRUE(file.ReadString(line, sizeof line));
  EXPECT_STREQ(line, "a\r\n");
}

TEST_F(TextFileTest, ByteFFIsNotTheEnd) {
  // As a signed char, 0xFF equals -1, the usual value of EOF. A reader that compared the char with
  // EOF would stop at the first byte, so the end has to be told by the return value.
  folder_.Write("ya.txt", "\xFF\xFE");
  CTextFile file;
  ASSERT_TRUE(file.Open(Path("ya.txt").c_str(), 17));
  char c = 0;
  ASSERT_TRUE(file.ReadChar(c));
  EXPECT_EQ(static_cast<unsigned char>(c), 0xFF);
  ASSERT_TRUE(file.ReadChar(c));
  EXPECT_FALSE(file.ReadChar(c));
}

TEST_F(TextFileTest, ReadStringSplitsLongLinesAndSizeOneStoresTerminator) {
  folder_.Write("l.txt", "abcdef\ng");
  CTextFile file;
  ASSERT_TRUE(file.Open(Path("l.txt").c_str(), 1));
  char line[4] = {'#', '#', '#', '#'};
  // Size 1 has room for the terminator alone. The call succeeds and takes nothing from the file:
  // the next read still starts at a.
  ASSERT_TRUE(file.ReadString(line, 1));
  EXPECT_EQ(line[0], 0);
  // The size includes the terminator, so 4 leaves room for three characters. The line comes out as
  // abc, def and a lone newline.
  ASSERT_TRUE(file.ReadString(line, 4));
  EXPECT_STREQ(line, "abc");
  ASSERT_TRUE(file.ReadString(line, 4));
  EXPECT_STREQ(line, "def");
  ASSERT_TRUE(file.ReadString(line, 4));
  EXPECT_STREQ(line, "\n");
  ASSERT_TRUE(file.ReadString(line, 4));
  EXPECT_STREQ(line, "g");
  EXPECT_FALSE(file.ReadString(line, 4));
  EXPECT_FALSE(file.ReadString(line, 0));
}

TEST_F(TextFileTest, WideTextIsUtf8OnDisk) {
  std::u16string path = Path("w.txt");
  const std::u16string text = u"\u0416\u0451 \U0001F600\n";
  {
    CTextFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 2));
    ASSERT_TRUE(file.WriteString(text.c_str()));
    ASSERT_TRUE(file.WriteChar(u'\xD800'));  // a lone high surrogate ...
    ASSERT_TRUE(file.WriteChar(u'x'));       // ... becomes U+FFFD
  }
  EXPECT_EQ(folder_.Read("w.txt"), "\xD0\x96\xD1\x91 \xF0\x9F\x98\x80\r\n\xEF\xBF\xBDx");
  CTextFile file;
  ASSERT_TRUE(file.Open(path.c_str(), 1));
  char16_t line[32];
  // Six units come back: the emoji takes two, and the stored CR LF becomes one newline.
  ASSERT_TRUE(file.ReadString(line, 32));
  EXPECT_EQ(std::u16string(line), text);
  char16_t c = 0;
  ASSERT_TRUE(file.ReadChar(c));
  EXPECT_EQ(c, 0xFFFD);
  ASSERT_TRUE(file.ReadChar(c));
  EXPECT_EQ(c, u'x');
  EXPECT_FALSE(file.ReadChar(c));
}

// The D0 byte and the A are separate literals because A is a hex digit and would otherwise be
// taken into the escape.
TEST_F(TextFileTest, MalformedUtf8ReadsAsReplacementWithoutOverrun) {
  // Truncated, overlong, surrogate, out of range and stray continuation bytes.
  folder_.Write("bad.txt", std::string("\xD0", 1) + "A" + "\xC0\xAF" + "\xED\xA0\x80" + "\xF4\x90\x80\x80" + "\x80" +
                               "\xE2\x82");
  CTextFile file;
  ASSERT_TRUE(file.Open(Path("bad.txt").c_str(), 17));
  std::u16string read;
  char16_t c = 0;
  // The bound makes a reader that never reports the end fail the size check below instead of
  // hanging.
  for (int i = 0; i < 64 && file.ReadChar(c); ++i) read += c;
  // D0 announces a second byte, but A is no continuation byte, so it must survive as itself after
  // one replacement.
  EXPECT_EQ(read.substr(0, 2), u"\uFFFDA");
  EXPECT_EQ(read.find_first_not_of(u"\uFFFDA"), std::u16string::npos);
  EXPECT_LT(read.size(), 64u);
}

TEST_F(TextFileTest, ClosedObjectAnswersFailure) {
  CTextFile file;
  char c = 0;
  char16_t w = 0;
  char line[4];
  EXPECT_FALSE(file.ReadChar(c));
  EXPECT_FALSE(file.ReadChar(w));
  EXPECT_FALSE(file.WriteChar('a'));
  EXPECT_FALSE(file.WriteString("a"));
  EXPECT_FALSE(file.ReadString(line, 4));
  // Counts and sizes answer 0, but a position or line number answers -1, since 0 is a valid one.
  EXPECT_EQ(file.GetStringCount(), 0u);
  EXPECT_EQ(file.GetStringNum(), -1);
  EXPECT_EQ(file.GetPosition(), -1);
  EXPECT_EQ(file.GetSize(), 0u);
  EXPECT_FALSE(file.GoToString(1));
  EXPECT_FALSE(file.GoToPosition(0));
  EXPECT_EQ(file.GetPath(), nullptr);
}

}  // namespace
