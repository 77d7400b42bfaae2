/*
 * Checks that the settings of pens, brushes, fonts and backgrounds survive being written to a file
 * and read back, both as indented text blocks and as XML elements. Written and Read go through a
 * real temporary file, so expectations are compared with raw bytes on disk. For the element form,
 * Parse turns the written text into a CElement, which then answers the attribute requests of
 * ImportParametersEx. Other tests feed hand-made, damaged or random text to the importers and
 * check which settings change and which keep their earlier values.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "gnx/message.h"
#include "gnx/string.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/pen.h"
#include "gnxsys/text_file.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

using gnxsys::CTextFile;

// An element of the caller's XML reader: answers "GetAttributeValue" from its map.
class CElement final : public CAnyObject {
 public:
  // Keyed by the attribute name exactly as spelled in the text. Leaving a key out is how a test
  // presents an absent attribute.
  std::map<std::u16string, std::u16string> attributes;
  bool DoMessage(CMessage* message) override {
    if (!message->IsName(u"GetAttributeValue")) return CAnyObject::DoMessage(message);
    // Both parameters carry pointers as integers: the first a null-terminated name, the second the
    // CString that receives the value. The casts depend on this order.
    const auto* name = reinterpret_cast<const char16_t*>(message->GetParam1());
    auto* value = reinterpret_cast<CString*>(message->GetParam2());
    const auto it = attributes.find(name);
    // False with the value untouched stands for an absent attribute; ElementReader relies on it
    // when it expects the extra colour to stay as it was.
    if (it == attributes.end()) return false;
    value->SetBuffer(it->second.c_str());
    return true;
  }
};

// Widens char by char without a code page, so it is right only for ASCII; a byte above 0x7F would
// become an unrelated unit where char is signed.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Gives each test a file path of its own, and helpers that write to it, read it back and parse the
// result.
class StyleBlocksTest : public testing::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // The process id keeps test programs running at the same time apart. The serial is static
    // because a new fixture object is made for each test, and a plain member would start again at
    // 0.
    static int serial = 0;
    m_Path = (std::filesystem::temp_directory_path() /
              ("gnx_style_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".txt"))
                 .string();
  }
  void TearDown() override {
    // Removing a path that does not exist is not an error, so tests that never write a file, such
    // as ElementReader, tear down normally.
    std::filesystem::remove(m_Path);
    GraphicsTest::TearDown();
  }
  // Writes through a file opened in mode (bytes by default) and answers the bytes.
  std::string Written(const std::function<void(CTextFile&)>& write, uint32_t mode = 2 | 16) {
    {
      // The inner scope ends the file object's life before Bytes opens the same path; otherwise
      // the bytes could be read while output is still pending.
      CTextFile file;
      EXPECT_TRUE(file.Open(Wide(m_Path).c_str(), mode));
      write(file);
    }
    return Bytes();
  }
  std::string Bytes() const {
    // Binary mode keeps CR LF pairs as they are on disk, which TextModeFilesHoldCrLf needs to see.
    std::ifstream in(m_Path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  void Read(const std::string& bytes, const std::function<void(CTextFile&)>& read, uint32_t mode = 1 | 16) {
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before CTextFile opens it. Opening also truncates, so repeated calls in one
    // test do not add up.
    std::ofstream(m_Path, std::ios::binary) << bytes;
    CTextFile file;
    // A failed ASSERT returns from Read alone: the callback is not run, but the calling test goes
    // on with its objects unchanged.
    ASSERT_TRUE(file.Open(Wide(m_Path).c_str(), mode));
    read(file);
  }
  // The element's attributes as the caller's reader gives them (entities undone).
  static void Parse(const std::string& text, CElement& element) {
    const std::u16string wide = CString(text.c_str()).GetBuffer();
    // The regex works on char, so the wide text is mirrored unit for unit, with '?' for anything
    // beyond ASCII. Match offsets therefore hold in the wide string too, and the real value,
    // Cyrillic letters included, is cut from there.
    std::string narrow;
    for (char16_t c : wide) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    // A value can be matched up to the next apostrophe because the writer turns apostrophes inside
    // it into &apos;.
    static const std::regex attribute("([a-z_]+)='([^']*)'");
    size_t offset = 0;
    for (auto it = std::sregex_iterator(narrow.begin(), narrow.end(), attribute); it != std::sregex_iterator(); ++it) {
      const auto& m = *it;
      std::u16string value = wide.substr(static_cast<size_t>(m.position(2)), static_cast<size_t>(m.length(2)));
      // &amp; is undone last. Undone first, the text "&amp;lt;" would become "&lt;" and then
      // wrongly "<".
      for (auto [entity, unit] : {std::pair{u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&apos;", u'\''}, {u"&amp;", u'&'}}) {
        const std::u16string e = entity;
        for (size_t at; (at = value.find(e)) != std::u16string::npos;) value.replace(at, e.size(), 1, unit);
      }
      element.attributes[Wide(m.str(1))] = value;
      offset = static_cast<size_t>(m.position(0) + m.length(0));
    }
    (void)offset;
  }

  // Narrow for the standard library and the shell; Wide converts it for CTextFile, so the
  // temporary directory's name has to be ASCII.
  std::string m_Path;
};

// Pins the text form byte for byte: spacing, key names, line order and colours as plain decimal
// numbers. Any change here would make files written earlier read differently.
TEST_F(StyleBlocksTest, TextBlocksOfDefaultObjects) {
  CPen pen;
  EXPECT_EQ(Written([&](CTextFile& f) { pen.ExportParameters(f); }),
            "    Pen\n      Type : 1\n      Style : 0\n      Width : 1\n      Color : 0\n      EndType : 0\n"
            "      DashLength : 5\n      ExtraColor : 0\n      IsScaled : 0\n    EndBlock\n");
  // Type and style are taken from the object, so the expectation follows its defaults, while the
  // default colour is pinned to 16777215, which is 0xFFFFFF.
  CBrush brush;
  EXPECT_EQ(Written([&](CTextFile& f) { brush.ExportParameters(f); }),
            "    Brush\n      Type : " + std::to_string(brush.GetType()) + "\n      Style : " +
                std::to_string(brush.GetStyle()) + "\n"
            "      Color : 16777215\n    EndBlock\n");
  CFont font;
  font.SetName(u"Arial");
  // 0x123456 is 1193046 in decimal, the number expected in the block.
  font.SetOreolColor(0x123456);
  EXPECT_EQ(Written([&](CTextFile& f) { font.ExportParameters(f); }),
            "    Font\n      Name : 'Arial'\n      Style : 512\n      Height : 12\n      Color : 0\n"
            "      Alignment : 9\n      Oreol color : 1193046\n      Angle : 0\n    EndBlock\n");
  CBackground background;
  background.SetColor(0xFF);
  EXPECT_EQ(Written([&](CTextFile& f) { background.ExportParameters(f); }),
            "    Background\n      Mode : 0\n      Color : 255\n      Rop : 0\n    EndBlock\n");
}

TEST_F(StyleBlocksTest, ElementBlocksOfDefaultObjects) {
  CPen pen;
  // Red is the lowest byte of a stored colour, while the element form prints hex digits in red,
  // green, blue order. 0x00FF0000 is therefore blue and comes out as 0000ff(0,0,255).
  pen.SetExtraColor(0x00FF0000);
  EXPECT_EQ(Written([&](CTextFile& f) { pen.ExportParametersEx(f); }),
            "      <Pen type='1'\n        style='0'\n        width='1'\n        color='000000(0,0,0)'\n"
            "        end_type='0'\n        dash_length='5'\n        extra_color='0000ff(0,0,255)'\n"
            "        is_scaled='0' >\n      </Pen>\n");
  CBrush brush;
  EXPECT_EQ(Written([&](CTextFile& f) { brush.ExportParametersEx(f); }),
            "      <Brush type='" + std::to_string(brush.GetType()) +
                "'\n        style='" + std::to_string(brush.GetStyle()) +
                "'\n        color='ffffff(255,255,255)' >\n      </Brush>\n");
  CFont font;
  // The name holds an apostrophe, which would end the quoted value, and "<" and "&", which would
  // break the markup; these and ">" must come out as entities.
  font.SetName(u"O'Neil <&>");
  EXPECT_EQ(Written([&](CTextFile& f) { font.ExportParametersEx(f); }),
            "      <Font name='O&apos;Neil &lt;&amp;&gt;'\n        style='512'\n        height='12'\n"
            "        color='000000(0,0,0)'\n        alignment='9'\n        oreol_color='000000(0,0,0)'\n"
            "        angle='0' >\n      </Font>\n");
  CBackground background;
  EXPECT_EQ(Written([&](CTextFile& f) { background.ExportParametersEx(f); }),
            "      <Background mode='0'\n        color='000000(0,0,0)'\n        rop='0' >\n      </Background>\n");
}

// Random settings written and read back in both forms give equal settings.
TEST_F(StyleBlocksTest, RoundTripsInBothForms) {
  // The constant seed repeats the same number sequence on each run, though the order in which call
  // arguments take their numbers is up to the compiler.
  std::mt19937 random(11);
  auto any = [&] { return static_cast<int32_t>(random()); };
  // The + 1 makes n itself possible: upTo(3) takes the number modulo 4 and gives 0 to 3.
  auto upTo = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n + 1)); };
  // These names exercise the quoting, the entities, the code page conversion and the empty name in
  // turn.
  const char16_t* names[] = {u"Arial", u"O'Brien", u"A<B&C>", u"\u0410\u0440\u0438\u0430\u043b", u""};
  for (int round = 0; round < 25; ++round) {
    // The settings are drawn anew for each form, so the two passes of a round do not share values.
    for (bool element : {false, true}) {
      CPen pen, penBack;
      // Type stays within 0 to 3 and style within 0 to 42, because the importer refuses values
      // outside and penBack would then keep its default and compare unequal.
      pen.Create(upTo(3), upTo(42), upTo(40), upTo(0xFFFFFF), any(), upTo(60), upTo(0xFFFFFF));
      pen.SetScaled(random() % 2);
      CBrush brush, brushBack;
      brush.SetType(upTo(3));
      brush.SetStyle(any());
      brush.SetColor(upTo(0xFFFFFF));
      CFont font, fontBack;
      // The last argument runs from -3600 to 3600, so negative values make the trip as well.
      font.Create(names[random() % 5], upTo(200), upTo(0xFFFFFF), upTo(7200) - 3600);
      font.SetStyle(upTo(0x7FF));
      font.SetAlignment(upTo(0x3F));
      font.SetOreolColor(upTo(0xFFFFFF));
      CBackground background, backgroundBack;
      background.SetMode(upTo(1));
      background.SetColor(upTo(0xFFFFFF));
      background.SetRop(upTo(1));
      if (element) {
        CElement p, b, f, g;
        Parse(Written([&](CTextFile& file) { pen.ExportParametersEx(file); }), p);
        Parse(Written([&](CTextFile& file) { brush.ExportParametersEx(file); }), b);
        Parse(Written([&](CTextFile& file) { font.ExportParametersEx(file); }), f);
        Parse(Written([&](CTextFile& file) { background.ExportParametersEx(file); }), g);
        penBack.ImportParametersEx(&p);
        brushBack.ImportParametersEx(&b);
        fontBack.ImportParametersEx(&f);
        backgroundBack.ImportParametersEx(&g);
      } else {
        // The four blocks share one file and are read in the order of writing. Each importer must
        // stop right after its own end line, or the next one would start in the wrong place.
        const std::string all = Written([&](CTextFile& file) {
          pen.ExportParameters(file);
          brush.ExportParameters(file);
          font.ExportParameters(file);
          background.ExportParameters(file);
        });
        Read(all, [&](CTextFile& file) {
          penBack.ImportParameters(file);
          brushBack.ImportParameters(file);
          fontBack.ImportParameters(file);
          backgroundBack.ImportParameters(file);
        });
      }
      EXPECT_TRUE(pen.IsEqualSettings(&penBack)) << round << " element " << element;
      EXPECT_TRUE(brush.IsEqualSettings(&brushBack)) << round << " element " << element;
      EXPECT_TRUE(font.IsEqualSettings(&fontBack)) << round << " element " << element;
      EXPECT_EQ(std::u16string(fontBack.GetName()), std::u16string(font.GetName()));
      EXPECT_EQ(backgroundBack.GetMode(), background.GetMode());
      EXPECT_EQ(backgroundBack.GetColor(), background.GetColor());
      EXPECT_EQ(backgroundBack.GetRop(), background.GetRop());
    }
  }
}

// What the text reader makes of lines that are not as written.
TEST_F(StyleBlocksTest, TextReaderLines) {
  struct Case {
    const char* text;
    int32_t type, style, width, dash;  // the pen afterwards (it starts at 1, 0, 3, 5)
  };
  // The line in the first case is 14 characters long, just the length of the usual "      Width :
  // ", so nothing is left for the number and the width becomes 0. A dash length of 0 is accepted,
  // while -1 is refused.
  const Case cases[] = {
      {"    Pen\n      Width: 7\n    EndBlock\n", 1, 0, 0, 5},                   // the value read past the digit
      {"      Width : 7\n      Width : 9\n", 1, 0, 9, 5},                         // no end line; the last wins
      {"junk\n      Colour : 5\n      Style : 8\n    EndBlock\n", 1, 8, 3, 5},     // unknown lines skipped
      {"      Type : 2.9\n      Style :\n", 2, 0, 3, 5},                           // truncated; missing is 0
      {"    EndBlock\n      Width : 7\n", 1, 0, 3, 5},                             // stops at the end line
      {"      Type : 9\n      Style : 43\n      Width : -2\n      DashLength : -1\n", 1, 0, 3, 5},  // refused
      {"      Style : -1\n      Type : -1\n      DashLength : 0\n", 1, 0, 3, 0},
      {"      width : 7\n       Width : 8\n", 1, 0, 3, 5},  // case and indentation count
  };
  for (const Case& c : cases) {
    CPen pen;
    // Width 3 differs from the default of 1, so a width that was kept can be told from one that
    // was reset.
    pen.SetWidth(3);
    Read(c.text, [&](CTextFile& file) { pen.ImportParameters(file); });
    EXPECT_EQ(pen.GetType(), c.type) << c.text;
    EXPECT_EQ(pen.GetStyle(), c.style) << c.text;
    EXPECT_EQ(pen.GetWidth(), c.width) << c.text;
    EXPECT_EQ(pen.GetDashLength(), c.dash) << c.text;
  }
  // A brush block with a pen's line reads the rest; the font refuses a negative height.
  CBrush brush;
  Read("    Brush\n      Width : 5\n      Color : 255\n    EndBlock\n", [&](CTextFile& f) { brush.ImportParameters(f); });
  EXPECT_EQ(brush.GetColor(), 255);
  // The font refuses a height outside its range, also one cut to 32 bits.
  for (const char* height : {"-5", "32768", "12429496729", "-12429496729"}) {
    CFont font;
    // Cut to 32 bits, 12429496729 becomes -455405159 and its negative becomes 455405159; both lie
    // outside the range, so neither may slip through as a height.
    Read(std::string("      Height : ") + height + "\n      Angle : 450\n", [&](CTextFile& f) { font.ImportParameters(f); });
    // 12 is the default height. The angle after the refused line must still arrive, which shows
    // that reading goes on, and 450 is kept without being brought into one turn.
    EXPECT_EQ(font.GetHeight(), 12) << height;
    EXPECT_EQ(font.GetAngle(), 450) << height;
  }
  CFont largest;
  Read("      Height : 32767\n", [&](CTextFile& f) { largest.ImportParameters(f); });
  EXPECT_EQ(largest.GetHeight(), CFont::kMaxHeight);
}

// The name runs to the last apostrophe of its line; lines that have none after the
// opening keep the name.
TEST_F(StyleBlocksTest, FontNameLines) {
  // Apostrophes are not escaped in the text form, so the first one cannot be taken as the end:
  // 'O'Brien' would then give just O.
  const struct {
    const char* line;
    const char16_t* name;
  } cases[] = {
      {"      Name : 'O'Brien'\n", u"O'Brien"},
      {"      Name : ''\n", CFont::kDefaultFace},  // an empty name reads as the default face
      {"      Name : 'abc\n", u"Keep"},
      {"      Name : abc\n", u"Keep"},
      {"      Name : 'a' b'\n", u"a' b"},
  };
  for (const auto& c : cases) {
    CFont font;
    // A name other than the default shows the difference between a line that is refused and one
    // that resets the name.
    font.SetName(u"Keep");
    Read(c.line, [&](CTextFile& f) { font.ImportParameters(f); });
    EXPECT_EQ(std::u16string(font.GetName()), std::u16string(c.name)) << c.line;
  }
  // A Cyrillic name is written in the 8-bit form and comes back.
  CFont cyrillic, back;
  cyrillic.SetName(u"\u0414\u0435\u0439\u0432\u0443");
  const std::string bytes = Written([&](CTextFile& f) { cyrillic.ExportParameters(f); });
  // The five letters take one byte each, as in windows-1251.
  EXPECT_NE(bytes.find("'\xC4\xE5\xE9\xE2\xF3'"), std::string::npos);
  Read(bytes, [&](CTextFile& f) { back.ImportParameters(f); });
  EXPECT_EQ(std::u16string(back.GetName()), u"\u0414\u0435\u0439\u0432\u0443");
}

// Files opened as text hold CR LF line ends and read back as written.
TEST_F(StyleBlocksTest, TextModeFilesHoldCrLf) {
  CPen pen, back;
  pen.Create(3, 26, 4, 0xABCDEF, 0x0C, 7, 0x123);
  // Without the 16 in the mode the file is opened as text, and each line feed written becomes CR
  // LF on disk.
  const std::string bytes = Written([&](CTextFile& f) { pen.ExportParameters(f); }, 2);
  // Four spaces, "Pen" and CR LF make nine bytes.
  EXPECT_EQ(bytes.substr(0, 9), "    Pen\r\n");
  Read(bytes, [&](CTextFile& f) { back.ImportParameters(f); }, 1);
  EXPECT_TRUE(pen.IsEqualSettings(&back));
}

TEST_F(StyleBlocksTest, ElementReader) {
  CPen pen;
  pen.SetExtraColor(0x77);
  CElement element;
  // The importer asks for attributes by name, so their order here has no meaning. Style 99 lies
  // above the highest accepted style, 42.
  element.attributes = {{u"color", u"0000ff(0,0,255)"}, {u"width", u"4"}, {u"style", u"99"}, {u"type", u"3"}};
  pen.ImportParametersEx(&element);
  // The digits 0000ff mean full blue, which is the third byte of the stored value, hence
  // 0x00FF0000.
  EXPECT_EQ(pen.GetColor(), 0x00FF0000);
  EXPECT_EQ(pen.GetWidth(), 4);
  EXPECT_EQ(pen.GetStyle(), 0);  // out of range: refused
  EXPECT_EQ(pen.GetType(), 3);
  EXPECT_EQ(pen.GetExtraColor(), 0x77);  // absent: unchanged
  CFont font;
  CElement fontElement;
  fontElement.attributes = {{u"name", u"A'B"}, {u"height", u"-4"}, {u"oreol_color", u"ff0000(255,0,0)"}};
  font.ImportParametersEx(&fontElement);
  EXPECT_EQ(std::u16string(font.GetName()), u"A'B");
  // The height of -4 is refused as in the text form, and the default of 12 stays.
  EXPECT_EQ(font.GetHeight(), 12);
  EXPECT_EQ(font.GetOreolColor(), 0xFF);
  pen.ImportParametersEx(nullptr);  // no element: nothing
  EXPECT_EQ(pen.GetWidth(), 4);
}

// The element forms, in a root that declares the 8-bit code page, are well-formed XML
// for names with apostrophes, "<", "&" and Cyrillic letters.
TEST_F(StyleBlocksTest, ElementFormIsWellFormedXml) {
  // The shell's "command -v" gives a non-zero status when the tool is not on the path.
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint (libxml2-utils) missing";
  const std::string body = Written([&](CTextFile& f) {
    // The names are written one byte per letter. An XML reader assumes UTF-8 when no encoding is
    // declared, and the Cyrillic bytes would then be malformed.
    f.WriteString("<?xml version='1.0' encoding='windows-1251'?>\n<Styles>\n");
    // Double quotes need no entity, since the attribute values are enclosed in apostrophes.
    for (const char16_t* name : {u"O'Brien", u"a<b", u"R&D \"x\"", u"\u0414\u0435\u0439\u0432\u0443 '\u0451'"}) {
      CFont font;
      font.SetName(name);
      font.ExportParametersEx(f);
    }
    CPen().ExportParametersEx(f);
    CBrush().ExportParametersEx(f);
    CBackground().ExportParametersEx(f);
    f.WriteString("</Styles>\n");
  });
  ASSERT_FALSE(body.empty());
  // With --noout the tool just parses and reports, and its status is 0 for well-formed input. The
  // file is still there because TearDown removes it later.
  EXPECT_EQ(std::system(("xmllint --noout '" + m_Path + "' 2>&1").c_str()), 0) << body;
}

// Damaged blocks: long lines, missing values, stray keys and random bytes read without
// fault, and the pen's settings stay in their ranges.
TEST_F(StyleBlocksTest, FuzzedTextBlocks) {
  std::mt19937 random(5);
  // Keys of several object types are mixed, so each importer also meets lines that belong to
  // another.
  const char* keys[] = {"      Type : ", "      Style : ", "      Width : ", "      DashLength : ", "      Name : '",
                        "      Height : ", "      Color : ", "      Rop : ", "    EndBlock", "      Oreol color : "};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int line = 0, n = static_cast<int>(random() % 12); line < n; ++line) {
      switch (random() % 4) {
        case 0: text += keys[random() % 10]; break;
        // A run of 200 to 599 equal digits tries long lines and numbers far beyond 32 bits.
        case 1: text += std::string(200 + random() % 400, static_cast<char>('0' + random() % 10)); break;
        case 2:
          for (int i = 0, m = static_cast<int>(random() % 40); i < m; ++i) text += static_cast<char>(random() % 256);
          break;
        default: text += std::string(keys[random() % 10]) + std::to_string(static_cast<int32_t>(random())); break;
      }
      // About one line in four gets no line end and runs on into the next.
      if (random() % 4) text += '\n';
    }
    CPen pen;
    CBrush brush;
    CFont font;
    CBackground background;
    Read(text, [&](CTextFile& f) {
      pen.ImportParameters(f);
      // An importer leaves the position where it stopped, so the file is rewound to show the next
      // one the same text from its start.
      f.GoToPosition(0);
      brush.ImportParameters(f);
      f.GoToPosition(0);
      font.ImportParameters(f);
      f.GoToPosition(0);
      background.ImportParameters(f);
    });
    // The limits are those the importer enforces: a refused value leaves the default, which lies
    // within them too.
    EXPECT_TRUE(pen.GetType() >= 0 && pen.GetType() <= 3);
    EXPECT_TRUE(pen.GetStyle() >= 0 && pen.GetStyle() < 43);
    EXPECT_GE(pen.GetWidth(), 0);
    EXPECT_GE(pen.GetDashLength(), 0);
    EXPECT_TRUE(font.GetHeight() >= 0 && font.GetHeight() <= CFont::kMaxHeight);
    EXPECT_NE(font.GetName(), nullptr);
    // What was read is then used as the drawing uses it.
    EXPECT_NE(font.GetHandle(nullptr, false), 0u);
  }
}

}  // namespace
}  // namespace gnx
